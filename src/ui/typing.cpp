// The host address typed on the LAN browser page.
#include "engine/window/input.hpp"
#include "lobbychat/lobbychat.hpp"
#include "settings/screen.hpp"
#include "sim/game_res.hpp"
#include "ui/actions.hpp"

namespace ui {

bool type_host_address(UiState& state, std::span<const engine::KeyEvent> events) {
  bool changed = false;
  for (const engine::KeyEvent& event : events) {
    if (!event.pressed) continue;
    if (event.key == engine::Key::Backspace) {
      if (!state.host_address.empty()) {
        state.host_address.pop_back();
        changed = true;
      }
    } else if (event.key == engine::Key::Enter) {
      state.join_requested = true;
      changed = true;
    } else {
      // Only digits and full stops: the port cannot be typed, the join always uses its own.
      for (const char c : event.typed) {
        const bool allowed = (c >= '0' && c <= '9') || c == '.';
        if (allowed && state.host_address.size() < kHostAddressMax) {
          state.host_address.push_back(c);
          changed = true;
        }
      }
    }
  }
  return changed;
}

void ip_typing(engine::World& world) {
  const engine::Input* input = world.try_resource<engine::Input>();
  if (input == nullptr || input->key_events.empty()) return;
  if (world.resource<sim::Phase>() != sim::Phase::Menu) return;
  const settings::SettingsOpen* open = world.try_resource<settings::SettingsOpen>();
  if (open != nullptr && open->open) return;
  // The lobby chat's line takes the keys while it is edited.
  const lobbychat::LobbyChat* chat = world.try_resource<lobbychat::LobbyChat>();
  if (chat != nullptr && chat->focused) return;
  UiState& state = world.resource<UiState>();
  if (state.net_page != 2) return;
  type_host_address(state, input->key_events);
}

}  // namespace ui
