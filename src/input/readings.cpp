#include "input/readings.hpp"

#include "settings/screen.hpp"

namespace input {

bool settings_window_open(engine::World& world) {
  const auto* open = world.try_resource<settings::SettingsOpen>();
  return open != nullptr && open->open;
}

// There is no chat yet: its input line is never open.
bool chat_input_open(engine::World&) {
  return false;
}

}  // namespace input
