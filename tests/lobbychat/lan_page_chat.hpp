// The lobby chat on the LAN page of the menu, as an app of its own: the resources the chat's
// systems read and its panel, with workers that the test words itself.
#pragma once

#include <string>
#include <utility>

#include "engine/app/app.hpp"
#include "lobbychat/lobbychat.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/state.hpp"

namespace lobbychat_test {

// Workers that start nothing; a test replaces the ones it answers for.
inline lobbychat::LobbyChat silent_chat() {
  lobbychat::LobbyChat chat;
  chat.workers.ping = [](lobbychat::LobbySender, std::string, std::string, std::string) {};
  chat.workers.read = [](lobbychat::LobbySender, std::uint64_t) {};
  chat.workers.send = [](lobbychat::LobbySender, std::string, std::string, std::string) {};
  return chat;
}

inline void add_lan_page_chat(engine::App& app, lobbychat::LobbyChat chat) {
  app.insert_resource(sim::Phase::Menu);
  ui::UiState state = ui::default_ui_state({});
  state.menu_tab = ui::kLanTab;
  app.insert_resource(std::move(state));
  settings::Settings s = settings::default_settings();
  s.online_id = "0123456789abcdef0123456789abcdef";
  app.insert_resource(std::move(s));
  app.init_resource<settings::SettingsOpen>();
  app.insert_resource(std::move(chat));
  app.add_startup_system("lobbychat::setup_lobby_chat", lobbychat::setup_lobby_chat);
  app.add_system("lobbychat::lobby_chat_system", lobbychat::lobby_chat_system);
}

}  // namespace lobbychat_test
