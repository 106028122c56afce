#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/window/window.hpp"

namespace engine {
namespace {

// A window with a smallest size opens at least that large, and no resize, by the player or by
// the program, makes it smaller; growing it stays free.
TEST(WindowSize, NoResizeGoesBelowTheSmallestSize) {
  WindowSettings ws;
  ws.width = 200;
  ws.height = 100;
  ws.min_width = 320;
  ws.min_height = 240;
  ws.visible = false;
  std::string error;
  const std::unique_ptr<Window> window = Window::open(ws, &error);
  ASSERT_NE(window, nullptr) << error;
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

}  // namespace
}  // namespace engine
