// The host address typed on the LAN browser page.
#include "engine/window/input.hpp"
#include "input/keyboard.hpp"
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

// The field types only while it is on screen and nothing above it has the keys: not on another
// tab, not under a window, not while the lobby chat's line is being typed in.
void ip_typing(engine::World& world) {
  if (input::keyboard_owner(world) != input::KeyOwner::HostAddress) return;
  const engine::Input* input = world.try_resource<engine::Input>();
  if (input == nullptr || input->key_events.empty()) return;
  type_host_address(world.resource<UiState>(), input->key_events);
}

}  // namespace ui
