#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/window/window.hpp"

namespace engine {
namespace {

void push_key(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A small hidden window whose input starts empty, with what the system had queued polled away.
class WindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowSettings ws;
    ws.width = 64;
    ws.height = 64;
    ws.visible = false;
    std::string error;
    window = Window::open(ws, &error);
    ASSERT_NE(window, nullptr) << error;
    window->poll(input);
    input.begin_frame();
  }

  std::unique_ptr<Window> window;
  Input input;
};

// A key press carries the text it typed: the character with Shift applied, next to the
// unshifted character of the key itself.
TEST_F(WindowKeys, PressCarriesTheTextItTyped) {
  push_key(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);  // Shift+A
  push_text("A");
  push_key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL);  // Ctrl+A types nothing
  push_key(SDL_SCANCODE_SPACE, SDLK_SPACE, 0);
  push_text(" ");
  push_text("ü");  // composed text that no key press of this frame claims
  window->poll(input);

  ASSERT_EQ(input.key_events.size(), 3u);
  EXPECT_EQ(input.key_events[0].code, KeyCode::KeyA);
  EXPECT_EQ(input.key_events[0].key, Key::Character);
  EXPECT_EQ(input.key_events[0].text, "a");
  EXPECT_EQ(input.key_events[0].typed, "A");
  EXPECT_EQ(input.key_events[1].text, "a");
  EXPECT_EQ(input.key_events[1].typed, "");
  EXPECT_EQ(input.key_events[2].key, Key::Space);
  EXPECT_EQ(input.key_events[2].typed, " ");
  EXPECT_EQ(input.text, (std::vector<std::string>{"A", " ", "ü"}));
}

// A numpad digit with Num Lock on has no character of its own, yet types one: its logical key
// is that character, so text entry takes it like any other digit.
TEST_F(WindowKeys, NumpadDigitsTypeTheirDigit) {
  push_key(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM);
  push_text("1");
  push_key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM);
  push_key(SDL_SCANCODE_KP_2, SDLK_KP_2, 0);  // Num Lock off: a cursor key, no text
  window->poll(input);

  ASSERT_EQ(input.key_events.size(), 3u);
  EXPECT_EQ(input.key_events[0].code, KeyCode::Numpad1);
  EXPECT_EQ(input.key_events[0].key, Key::Character);
  EXPECT_EQ(input.key_events[0].text, "1");
  EXPECT_EQ(input.key_events[0].typed, "1");
  EXPECT_EQ(input.key_events[1].code, KeyCode::NumpadEnter);
  EXPECT_EQ(input.key_events[1].key, Key::Enter);
  EXPECT_EQ(input.key_events[1].typed, "");
  EXPECT_EQ(input.key_events[2].key, Key::Unidentified);
  EXPECT_EQ(input.key_events[2].typed, "");
}

}  // namespace
}  // namespace engine
