// One frame of the settings window's four systems: closed, and open with nothing happening.
#include <benchmark/benchmark.h>

#include <utility>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "settings_ui/settings_app.hpp"
#include "settings_ui/settings_ui.hpp"
#include "world/main_cam.hpp"

namespace {

// The game's resources around the window, a main camera, two lights and a running match.
struct Scene {
  engine::App app;

  explicit Scene(bool open) {
    sim::GameRes game;
    game.players.resize(2);
    game.players[1].computer = true;
    game.computers_active = true;
    settings_ui_test::build_settings_app(app, sim::Phase::Playing, std::move(game));
    engine::World& w = app.world();
    w.spawn(engine::Camera{}, world::MainCam{});
    w.spawn(engine::DirectionalLight{.illuminance = 3000.0f});
    w.spawn(engine::DirectionalLight{.illuminance = 9000.0f});
    w.resource<settings::SettingsOpen>().open = open;
    w.resource<settings::SettingsUi>().tab = 3;  // the fullest page: 31 keys
    for (int i = 0; i < 3; ++i) app.update(1.0f / 60.0f);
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
