/*
 * Collects from optional world resources which window or text field claims the keyboard, one flag
 * per claimant. The flags are raw claims: several can be true at once, for example the settings
 * window and the lobby chat's field, and no order among them is decided here.
 */
#include "input/readings.hpp"

#include "chat/chat.hpp"
#include "editor/editor.hpp"
#include "input/keyboard.hpp"
#include "lobbychat/lobbychat.hpp"
#include "net/state.hpp"
#include "settings/screen.hpp"
#include "sim/game_res.hpp"
#include "ui/net_view.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"

namespace input {

bool settings_window_open(engine::World& world) {
  const auto* open = world.try_resource<settings::SettingsOpen>();
  return open != nullptr && open->open;
}

bool chat_input_open(engine::World& world) {
  return keyboard_owner(world) == KeyOwner::Chat;
}

// A module that has not joined the world claims nothing.
KeyClaims key_claims(engine::World& world) {
  const sim::Phase* phase = world.try_resource<sim::Phase>();
  // A missing phase counts as the menu, so menu claims can still hold while the match chat's
  // cannot.
  const bool menu = phase == nullptr || *phase == sim::Phase::Menu;
  KeyClaims c;
  if (const auto* dialog = world.try_resource<updater::UpdateUi>()) {
    c.update_dialog = menu && dialog->visible;
  }
  c.settings = settings_window_open(world);
  const auto* game = world.try_resource<sim::GameRes>();
  if (const auto* editor = world.try_resource<editor::EditorState>()) {
    c.editor_name = game != nullptr && game->editor_preview && editor->name_editing;
  }
  if (const auto* chat = world.try_resource<chat::ChatState>()) c.chat = !menu && chat->open;
  if (const auto* ui = world.try_resource<ui::UiState>(); ui != nullptr && menu) {
    const bool lan_page = ui->menu_tab == ui::kLanTab;
    if (const auto* lobby = world.try_resource<lobbychat::LobbyChat>()) {
      c.lobby_chat = lan_page && lobby->focused;
    }
    const auto* net = world.try_resource<net::Net>();
    const net::NetRole role = net != nullptr ? net->role : net::NetRole::Idle;
    // Without a network resource the role is Idle and nobody is a guest, so the address field then
    // depends on the page state alone.
    const bool guest = net != nullptr && ui::seated_guest(role, net->my_slot);
    c.host_address = lan_page && ui::lan_browser_shown(*ui, role, guest);
  }
  return c;
}

}  // namespace input
