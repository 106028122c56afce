// One frame of the settings window's four systems: closed, and open with nothing happening.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "settings_ui/settings_ui.hpp"
#include "world/main_cam.hpp"

namespace {

// The game's resources around the window, a main camera, two lights and a running match.
struct Scene {
  engine::App app;

  explicit Scene(bool open) {
    engine::ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    app.insert_resource(engine::Input{});
    engine::PrimaryWindow window;
    window.physical_width = 1600;
    window.physical_height = 900;
    app.insert_resource(std::move(window));
    app.insert_resource(sim::Phase::Playing);
    app.init_resource<sim::Paused>();
    sim::GameRes game;
    game.players.resize(2);
    game.players[1].computer = true;
    game.computers_active = true;
    app.insert_resource(std::move(game));
    app.insert_resource(settings::default_settings());
    app.init_resource<settings::SettingsOpen>();
    app.init_resource<settings::SettingsUi>();
    app.add_startup_system("settings::setup_settings_ui", settings::setup_settings_ui);
    add_systems(app);
    engine::World& w = app.world();
    w.spawn(engine::Camera{}, world::MainCam{});
    w.spawn(engine::DirectionalLight{.illuminance = 3000.0f});
    w.spawn(engine::DirectionalLight{.illuminance = 9000.0f});
    w.resource<settings::SettingsOpen>().open = open;
    w.resource<settings::SettingsUi>().tab = 3;  // the fullest page: 31 keys
    for (int i = 0; i < 3; ++i) app.update(1.0f / 60.0f);
  }

  static void add_systems(engine::App& app) {
    app.add_chain(engine::Schedule::Update,
                  {{"settings::settings_keys", settings::settings_keys},
                   {"settings::settings_buttons", settings::settings_buttons},
                   {"settings::settings_ui_update", settings::settings_ui_update},
                   {"settings::apply_settings", settings::apply_settings}});
  }

  // The four systems as the schedule runs them, each with its own local state.
  void frame() {
    engine::World& w = app.world();
    w.set_running_system(1001);
    settings::settings_keys(w);
    w.set_running_system(1002);
    settings::settings_buttons(w);
    w.set_running_system(1003);
    settings::settings_ui_update(w);
    w.set_running_system(1004);
    settings::apply_settings(w);
    w.set_running_system(0);
  }
};

void BM_SettingsFrameClosed(benchmark::State& state) {
  Scene scene(false);
  scene.frame();
  for (auto _ : state) scene.frame();
}
BENCHMARK(BM_SettingsFrameClosed);

void BM_SettingsFrameOpenIdle(benchmark::State& state) {
  Scene scene(true);
  scene.frame();
  for (auto _ : state) scene.frame();
}
BENCHMARK(BM_SettingsFrameOpenIdle);

}  // namespace
