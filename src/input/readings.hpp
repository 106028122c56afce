#pragma once
// What the input systems read of modules that own a window of their own: while the settings
// window or the chat's input line is open, keys, mouse and wheel belong to them.
#include "engine/ecs/world.hpp"

namespace input {

bool settings_window_open(engine::World& world);
bool chat_input_open(engine::World& world);

}  // namespace input
