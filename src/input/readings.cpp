#include "input/readings.hpp"

#include "chat/chat.hpp"
#include "settings/screen.hpp"

namespace input {

bool settings_window_open(engine::World& world) {
  const auto* open = world.try_resource<settings::SettingsOpen>();
  return open != nullptr && open->open;
}

bool chat_input_open(engine::World& world) {
  const auto* chat = world.try_resource<chat::ChatState>();
  return chat != nullptr && chat->open;
}

}  // namespace input
