#pragma once
// A world with the resources the developer scenes use, without a window: screenshot requests
// stay queued, so a test reads which pictures a scene asked for and when.
#include <optional>
#include <string>
#include <vector>

#include "chat/chat.hpp"
#include "devshot/devshot.hpp"
#include "editor/editor.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "engine/render/components.hpp"
#include "input/state.hpp"
#include "maps/builtin.hpp"
#include "net/state.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "settings/test_env.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "ui/state.hpp"

namespace devshot_test {

// The scene's word set and the other scene switches unset: a test sets the ones it names after
// this, and nothing of the machine's own environment reaches the scene.
struct SceneEnv {
  explicit SceneEnv(std::optional<std::string> word) : scene("VANTORQUEL_DEVSCENE", word) {}
  settings_test::ScopedEnv scene;
  settings_test::ScopedEnv fps{"VANTORQUEL_FPSLOG", std::nullopt};
  settings_test::ScopedEnv map{"VANTORQUEL_DEVMAP", std::nullopt};
  settings_test::ScopedEnv dist{"VANTORQUEL_DEVDIST", std::nullopt};
  settings_test::ScopedEnv netmenu{"VANTORQUEL_DEVNETMENU", std::nullopt};
  settings_test::ScopedEnv kind{"VANTORQUEL_DEVKIND", std::nullopt};
  settings_test::ScopedEnv yaw{"VANTORQUEL_DEVYAW", std::nullopt};
  settings_test::ScopedEnv faction{"VANTORQUEL_DEVFACTION", std::nullopt};
  settings_test::ScopedEnv select{"VANTORQUEL_DEVSELECT", std::nullopt};
  settings_test::ScopedEnv mission{"VANTORQUEL_DEVMISSION", std::nullopt};
};

struct SceneWorld {
  engine::World world;
  devshot::DevState dev;
  std::string prefix = "shots/x";

  SceneWorld() {
    world.insert_resource(sim::new_game_state());
    world.insert_resource(sim::Phase::Menu);
    world.init_resource<sim::Paused>();
    world.init_resource<input::CamState>();
    world.init_resource<input::InputState>();
    world.insert_resource(settings::default_settings());
    world.init_resource<chat::ChatState>();
    world.init_resource<engine::AppExit>();
    world.init_resource<engine::Screenshots>();
    world.insert_resource(ui::default_ui_state());
    world.insert_resource(ui::MapList{maps::builtin_maps()});
    world.init_resource<net::Net>();
    world.init_resource<settings::SettingsOpen>();
    world.init_resource<settings::SettingsUi>();
    world.init_resource<editor::EditorState>();
  }

  // n frames of dt seconds each.
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) devshot::devshot_frame(world, dev, prefix, dt);
  }
  // Frames of dt until the scene asks to quit (at most `limit`); the number run.
  int until_quit(float dt, int limit) {
    int n = 0;
    while (n < limit && !quitting()) {
      frames(1, dt);
      ++n;
    }
    return n;
  }

  bool quitting() { return world.resource<engine::AppExit>().requested; }
  sim::GameRes& game() { return world.resource<sim::GameRes>(); }
  input::CamState& cam() { return world.resource<input::CamState>(); }
  chat::ChatState& chat() { return world.resource<chat::ChatState>(); }

  // The file names asked for so far, in order.
  std::vector<std::string> shots() {
    std::vector<std::string> names;
    for (const engine::ScreenshotRequest& r : world.resource<engine::Screenshots>().pending) {
      names.push_back(r.path.string());
    }
    return names;
  }
};

}  // namespace devshot_test
