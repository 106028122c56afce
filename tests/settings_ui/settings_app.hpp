#pragma once
// The settings window's app without the rest of the game, for the window's tests and its
// benchmark: the interface with the fonts from the source tree, a 1600 × 900 primary window,
// the settings record, the tree built at start-up and the four systems in their order. Free of
// GoogleTest, so that the benchmark can include it.
#include <string>
#include <utility>

#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "settings_ui/settings_ui.hpp"

namespace settings_ui_test {

inline void build_settings_app(engine::App& app, sim::Phase phase, sim::GameRes game) {
  engine::ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  app.insert_resource(engine::Input{});
  engine::PrimaryWindow window;
  window.physical_width = 1600;
  window.physical_height = 900;
  app.insert_resource(std::move(window));
  app.insert_resource(phase);
  app.init_resource<sim::Paused>();
  app.insert_resource(std::move(game));
  app.insert_resource(settings::default_settings());
  app.init_resource<settings::SettingsOpen>();
  app.init_resource<settings::SettingsUi>();
  app.add_startup_system("settings::setup_settings_ui", settings::setup_settings_ui);
  app.add_chain(engine::Schedule::Update,
                {{"settings::settings_keys", settings::settings_keys},
                 {"settings::settings_buttons", settings::settings_buttons},
                 {"settings::settings_ui_update", settings::settings_ui_update},
                 {"settings::apply_settings", settings::apply_settings}});
}

}  // namespace settings_ui_test
