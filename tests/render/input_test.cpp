/*
 * Checks how Input keeps held buttons apart from the events of a single frame, and how scancodes
 * map to key codes. A press sets both the held state and an edge; begin_frame ends the edges and
 * empties wheel and text, but leaves held keys held.
 */
#include "engine/window/input.hpp"

#include <gtest/gtest.h>

#include "engine/window/window.hpp"

namespace engine {
namespace {

TEST(Input, HeldKeysWithTheEdgesOfTheFrame) {
  Input in;
  in.keys.press(KeyCode::KeyW);
  in.keys.press(KeyCode::KeyW);  // a repeat is no new edge
  EXPECT_TRUE(in.keys.pressed(KeyCode::KeyW));
  EXPECT_TRUE(in.keys.just_pressed(KeyCode::KeyW));
  in.wheel.push_back({0.0f, -1.0f});
  in.text.push_back("ä");
  in.begin_frame();
  EXPECT_TRUE(in.keys.pressed(KeyCode::KeyW));
  EXPECT_FALSE(in.keys.just_pressed(KeyCode::KeyW));
  EXPECT_TRUE(in.wheel.empty());
  EXPECT_TRUE(in.text.empty());
  in.keys.release(KeyCode::KeyW);
  EXPECT_TRUE(in.keys.just_released(KeyCode::KeyW));
  EXPECT_FALSE(in.keys.pressed(KeyCode::KeyW));
  in.keys.release(KeyCode::KeyA);  // never held: no edge
  EXPECT_FALSE(in.keys.just_released(KeyCode::KeyA));
  in.mouse.press(MouseButton::Middle);
  // Releasing everything at once must leave the same edge as releasing the one button would.
  in.mouse.release_all();
  EXPECT_TRUE(in.mouse.just_released(MouseButton::Middle));
  EXPECT_FALSE(in.mouse.any_pressed());
}

TEST(Input, PhysicalKeysFollowTheUsbUsageNumbers) {
  struct Case {
    int scancode;
    KeyCode code;
  };
  // KeyA at 4 and KeyZ at 29 are 25 apart, as in the alphabet, while Digit0 is nine past Digit1,
  // not one before it. Zero, negative and too large scancodes must give Unknown.
  const Case cases[] = {{4, KeyCode::KeyA},       {29, KeyCode::KeyZ},       {30, KeyCode::Digit1},
                        {39, KeyCode::Digit0},    {41, KeyCode::Escape},     {58, KeyCode::F1},
                        {80, KeyCode::ArrowLeft}, {225, KeyCode::ShiftLeft}, {0, KeyCode::Unknown},
                        {-3, KeyCode::Unknown},   {300, KeyCode::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(key_code_from_scancode(c.scancode), c.code) << c.scancode;
}

}  // namespace
}  // namespace engine
