#include "main/app.hpp"

#include "ai/ai.hpp"
#include "engine/gizmo/gizmo.hpp"
#include "engine/platform/asset_root.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "main/schedule.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "settings_ui/settings_ui.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"

// The resources' modules, one line each; a module that lands puts its include in its own
// line, and the blank lines between keep parallel additions apart.
// chat
#include "chat/chat.hpp"

// editor
#include "editor/editor.hpp"

// input
#include "input/keyboard.hpp"
#include "input/state.hpp"

// lobbychat
#include "lobbychat/lobbychat.hpp"

// menu_bg
#include "menu_bg/menu_bg.hpp"

// net
#include "net/state.hpp"

// online
#include "online/state.hpp"

// ui
#include "maps/map_files.hpp"
#include "ui/state.hpp"

// updater
#include "updater/dialog.hpp"

// world
#include "world/mirror.hpp"

namespace shell {

std::uint64_t seed_from_time(std::chrono::system_clock::time_point now) {
  const auto since_1970 = now - std::chrono::system_clock::time_point{};
  if (since_1970 < std::chrono::system_clock::duration::zero()) return 7;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_1970).count());
}

void build_app(engine::App& app, const AppOptions& options) {
  app.add_plugin(engine::render_plugin);
  app.add_plugin(
      [](engine::App& a) { engine::ui::ui_plugin(a, engine::platform::asset_root() / "assets"); });
  app.add_plugin(engine::gizmo::gizmo_plugin);
  if (options.window) {
    engine::WindowSettings window;
    window.title = "Vantorquel";
    window.width = 1600;
    window.height = 900;
    window.min_width = settings::kMinWindowWidth;
    window.min_height = settings::kMinWindowHeight;
    engine::use_window_runner(app, std::move(window));
  }

  const std::uint64_t seed =
      options.seed ? *options.seed : seed_from_time(std::chrono::system_clock::now());
  const std::vector<SystemRow> systems = system_table();

  // Each numbered step below is one line, or one marker line until its module lands; the
  // blank lines between keep parallel additions apart.

  // 1 sim::GameRes: the match behind the main menu (the menus bring its battle for `seed`).
  sim::GameRes game;
  static_cast<sim::MatchState&>(game) = menu_bg::start_menu_battle(seed);
  game.match_counter = 1;
  app.insert_resource(std::move(game));

  // 2 sim::Phase
  app.insert_resource(sim::Phase::Menu);

  // 3 group A
  register_group_a(app, systems);

  // 4 sim::Paused
  app.init_resource<sim::Paused>();

  // 5 world::Visuals
  app.init_resource<world::Visuals>();

  // 6 input::CamState
  app.init_resource<input::CamState>();

  // 7 input::InputState
  app.init_resource<input::InputState>();

  // 8 ui::UiState
  app.insert_resource(ui::default_ui_state());

  // 9 net::Net
  app.init_resource<net::Net>();

  // 10, 11 settings::Settings: defaults, default keys, then the file; the key table is
  // complete before the loop.
  app.insert_resource(settings::load_settings());

  // 12 settings::SettingsOpen
  app.init_resource<settings::SettingsOpen>();

  // 13 settings::SettingsUi
  app.init_resource<settings::SettingsUi>();

  // 14 chat::ChatState
  app.init_resource<chat::ChatState>();

  // 15 ui::MapList
  app.insert_resource(ui::MapList{maps::load_map_list()});

  // 16 editor::EditorState
  app.init_resource<editor::EditorState>();

  // 17 updater::UpdateUi
  app.init_resource<updater::UpdateUi>();

  // 18 online::OnlineState
  app.init_resource<online::OnlineState>();

  // 19 lobbychat::LobbyChat
  app.init_resource<lobbychat::LobbyChat>();

  // 20 input::KeyboardFocus: who has the keys of a frame
  app.init_resource<input::KeyboardFocus>();

  // 21 to 23: start-up systems, chain B, chain C
  register_startup_and_chains(app, systems);
}

int run_game() {
  ai::install_ai();
  engine::App app;
  build_app(app, AppOptions{});
  // Nothing is saved or written after the loop: the settings are saved as they change.
  return app.run();
}

}  // namespace shell
