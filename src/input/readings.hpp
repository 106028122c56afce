#pragma once
// What the input systems read of modules that own a window or a text field of their own: while
// the settings window is open, or the chat's input line has the keyboard, keys, mouse and wheel
// belong to them.
#include "engine/ecs/world.hpp"

namespace input {

bool settings_window_open(engine::World& world);
// The chat's line has this frame's keys: it is open, or it was at some moment of the frame.
bool chat_input_open(engine::World& world);

}  // namespace input
