#pragma once
// The game as the shell builds it, without a window, for tests that drive whole frames: the
// test plays the window's part (its size, the keys and the pointer) and the data folder is one
// of the test's own.
#include <filesystem>

#include "engine/app/app.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "main/app.hpp"
#include "settings/key_bindings.hpp"
#include "settings/test_env.hpp"
#include "support/main_camera.hpp"

namespace vq_test {

// APPDATA points at `folder` for the life of the object, so that nothing of the machine's own
// settings leaks in; afterwards the old value is back and the key bindings, which the game read
// from that folder's settings, are the defaults again.
class DataFolder {
 public:
  explicit DataFolder(const std::filesystem::path& folder) : appdata_("APPDATA", folder.string()) {}
  ~DataFolder() { settings::reset_key_bindings(); }

 private:
  settings_test::ScopedEnv appdata_;
};

// Builds the game into `app` with a 1600 × 900 window's resources and runs the first frame, in
// which the start-up systems set up the scene; returns the scene's main camera.
inline engine::Entity start_windowless_game(engine::App& app) {
  shell::build_app(app, {.seed = 5, .window = false});
  engine::World& w = app.world();
  engine::PrimaryWindow window;
  window.physical_width = 1600;
  window.physical_height = 900;
  w.insert_resource(window);
  w.init_resource<engine::Input>();
  app.update(0.02f);
  return main_camera(w);
}

}  // namespace vq_test
