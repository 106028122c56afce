#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/window/placement.hpp"
#include "engine/window/window.hpp"

namespace engine {
namespace {

// A hidden window of the size asked, with a smallest size of 320 × 240.
std::unique_ptr<Window> open_hidden(int width, int height) {
  WindowSettings ws;
  ws.width = width;
  ws.height = height;
  ws.min_width = 320;
  ws.min_height = 240;
  ws.visible = false;
  std::string error;
  std::unique_ptr<Window> window = Window::open(ws, &error);
  EXPECT_NE(window, nullptr) << error;
  return window;
}

// A window with a smallest size opens at least that large, and no resize, by the player or by
// the program, makes it smaller; growing it stays free.
TEST(WindowSize, NoResizeGoesBelowTheSmallestSize) {
  const std::unique_ptr<Window> window = open_hidden(200, 100);
  ASSERT_NE(window, nullptr);
  SDL_Window* sdl = SDL_GL_GetCurrentWindow();
  ASSERT_NE(sdl, nullptr);

  struct Case {
    int asked_w, asked_h;  // 0: as it opens
    int w, h;
  };
  const Case cases[] = {
      {0, 0, 320, 240},     {100, 50, 320, 240},  {400, 100, 400, 240},
      {100, 300, 320, 300}, {640, 480, 640, 480}, {319, 239, 320, 240},
  };
  for (const Case& c : cases) {
    if (c.asked_w > 0) SDL_SetWindowSize(sdl, c.asked_w, c.asked_h);
    const float f = window->scale_factor();
    EXPECT_EQ(window->physical_width(), static_cast<int>(static_cast<float>(c.w) * f))
        << c.asked_w << " × " << c.asked_h;
    EXPECT_EQ(window->physical_height(), static_cast<int>(static_cast<float>(c.h) * f))
        << c.asked_w << " × " << c.asked_h;
  }
}

// A window opens as asked where that fits the usable part of its display (without panels and
// docks), else as large as fits with its frame, centred there; its smallest size never goes
// beyond that part either.
TEST(WindowSize, TheWindowAndItsSmallestSizeFitTheUsablePartOfTheDisplay) {
  struct Case {
    const char* what;
    DesktopRect usable;
    FrameSize frame;
    WindowPlacement placed;
  };
  const Case cases[] = {
      {"1920 × 1080", {0, 0, 1920, 1080}, {}, {{160, 90, 1600, 900}, 1088, 640}},
      {"1920 × 1080 mit Rahmen",
       {0, 0, 1920, 1080},
       {2, 24, 2, 2},
       {{160, 101, 1600, 900}, 1088, 640}},
      {"1366 × 768 mit Leiste", {0, 0, 1366, 728}, {0, 30, 0, 0}, {{0, 30, 1366, 698}, 1088, 640}},
      {"1024 × 768", {0, 0, 1024, 768}, {}, {{0, 0, 1024, 768}, 1024, 640}},
      {"1024 × 600", {0, 0, 1024, 600}, {}, {{0, 0, 1024, 600}, 1024, 600}},
      {"1024 × 600 mit Leiste und Rahmen",
       {0, 24, 1024, 576},
       {1, 20, 1, 1},
       {{1, 44, 1022, 555}, 1022, 555}},
      {"zweiter Bildschirm 1280 × 1024",
       {1920, 0, 1280, 1024},
       {},
       {{1920, 62, 1280, 900}, 1088, 640}},
  };
  WindowSettings asked;
  asked.width = 1600;
  asked.height = 900;
  asked.min_width = 1088;
  asked.min_height = 640;
  for (const Case& c : cases) {
    const WindowPlacement p = place_window(asked, c.usable, c.frame);
    EXPECT_EQ(p.window, c.placed.window) << c.what << ": " << p.window.x << ", " << p.window.y
                                         << ", " << p.window.width << " × " << p.window.height;
    EXPECT_EQ(p.min_width, c.placed.min_width) << c.what;
    EXPECT_EQ(p.min_height, c.placed.min_height) << c.what;
  }
  // A window that asks for no smallest size gets none.
  asked.min_width = 0;
  asked.min_height = 0;
  const WindowPlacement free = place_window(asked, {0, 0, 1024, 600}, {});
  EXPECT_EQ(free.min_width, 0);
  EXPECT_EQ(free.min_height, 0);
}

// Window managers hold a full-screen window to the smallest size as well, even beyond the
// display: in full screen the window asks for none, and gets its own back when windowed again.
TEST(WindowSize, FullScreenAsksForNoSmallestSize) {
  const std::unique_ptr<Window> window = open_hidden(400, 300);
  ASSERT_NE(window, nullptr);
  SDL_Window* sdl = SDL_GL_GetCurrentWindow();
  ASSERT_NE(sdl, nullptr);
  const auto smallest = [&] {
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(sdl, &w, &h);
    return std::to_string(w) + " × " + std::to_string(h);
  };
  EXPECT_EQ(smallest(), "320 × 240");
  window->set_mode(WindowMode::Borderless);
  ASSERT_EQ(window->mode(), WindowMode::Borderless);
  EXPECT_EQ(smallest(), "1 × 1");
  window->set_mode(WindowMode::Windowed);
  EXPECT_EQ(smallest(), "320 × 240");
}

}  // namespace
}  // namespace engine
