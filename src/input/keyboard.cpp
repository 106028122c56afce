/*
 * Settles who gets the keys of a frame: the first question stores the winner with the frame
 * number, and later ones read it back until that number changes.
 */
#include "input/keyboard.hpp"

#include <algorithm>

#include "engine/app/app.hpp"

namespace input {

KeyOwner key_owner(const KeyClaims& c) {
  if (c.update_dialog) return KeyOwner::UpdateDialog;
  if (c.settings) return KeyOwner::Settings;
  if (c.editor_name) return KeyOwner::EditorName;
  if (c.chat) return KeyOwner::Chat;
  if (c.lobby_chat) return KeyOwner::LobbyChat;
  if (c.host_address) return KeyOwner::HostAddress;
  return KeyOwner::Game;
}

KeyOwner keyboard_owner(engine::World& world) {
  KeyboardFocus* focus = world.try_resource<KeyboardFocus>();
  const engine::Time* time = world.try_resource<engine::Time>();
  if (focus == nullptr || time == nullptr) return key_owner(key_claims(world));
  // A new resource holds frame 0, which may equal the clock's, so `decided` forces the first
  // decision.
  if (!focus->decided || focus->frame != time->frame) {
    focus->owner = key_owner(key_claims(world));
    focus->frame = time->frame;
    focus->decided = true;
  }
  return focus->owner;
}

// Asking first fixes the frame's decision, which a later question would otherwise write over the
// taken owner. The smaller enum value wins: Chat replaces Game but not Settings.
void take_keyboard(engine::World& world, KeyOwner owner) {
  const KeyOwner now = keyboard_owner(world);
  if (KeyboardFocus* focus = world.try_resource<KeyboardFocus>())
    focus->owner = std::min(now, owner);
}

}  // namespace input
