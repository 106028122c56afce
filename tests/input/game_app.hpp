#pragma once
// The game as the shell builds it, without a window: the test plays the window's part (size,
// cursor, buttons, keys) and the world's (the main camera).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "input/camera.hpp"
#include "input/selection.hpp"
#include "maps/builtin.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "support/temp_dir.hpp"
#include "support/windowless_game.hpp"

namespace input_test {

struct GameApp {
  vq_test::TempDir temp;
  vq_test::DataFolder data{temp.path()};
  engine::App app;
  engine::Entity camera = vq_test::start_windowless_game(app);

  engine::World& world() { return app.world(); }
  sim::GameRes& game() { return world().resource<sim::GameRes>(); }
  engine::Input& hands() { return world().resource<engine::Input>(); }

  // One frame; afterwards the frame's edges and events are gone as the window runner would
  // drop them.
  void frame() {
    app.update(0.02f);
    hands().begin_frame();
  }
  void point_at(glm::vec2 p) {
    hands().cursor_inside = true;
    hands().cursor_x = p.x;
    hands().cursor_y = p.y;
  }
  void click(engine::MouseButton b) {
    hands().mouse.press(b);
    frame();
    hands().mouse.release(b);
    frame();
  }
  // The camera as the last picture showed it.
  input::View view() {
    const auto* g = world().get<engine::GlobalTransform>(camera);
    return input::make_view(g->matrix, engine::Perspective{}, glm::vec2(1600.0f, 900.0f));
  }
  std::optional<glm::vec2> on_screen(glm::vec3 p) {
    return engine::camera_world_to_viewport(world(), camera, p);
  }

  // A match of two players on the first built-in map, both played by people, the camera at
  // the local player's start; the first frame has drawn it.
  void start_match() {
    const maps::MapDef map = maps::builtin_maps().front();
    sim::replace_match(
        game(), sim::new_game({{"Testpilot", 0, 0, 0}, {"", 0, 1, 1}}, sim::AiSettings{}, 3, map));
    world().resource<sim::Phase>() = sim::Phase::Playing;
    const util::Vec2 start = game().starts.at(0);
    input::start_camera_pose(world().resource<input::CamState>(), start.x, start.z);
    frame();
  }
  std::vector<std::uint64_t> own(sim::ObjectKind kind) {
    std::vector<std::uint64_t> found;
    for (std::uint64_t i = 0; i < game().objects.size(); ++i) {
      const sim::SimObject& o = game().objects[i];
      if (o.alive && o.owner == game().local_player && o.kind == kind) found.push_back(i);
    }
    return found;
  }

  // --- Keys as the window reports them: the physical key goes down (and stays held) and its
  // press event carries the character it typed.
  void key(engine::KeyCode code, engine::Key key, std::string typed = {}) {
    hands().keys.press(code);
    hands().key_events.push_back({code, key, typed, true, false, typed});
  }
  // Letters and blanks as on a German keyboard; "/" is Shift+7 there.
  void type(std::string_view text) {
    for (const char c : text) {
      if (c == ' ') {
        key(engine::KeyCode::Space, engine::Key::Space, " ");
      } else if (c == '/') {
        hands().keys.press(engine::KeyCode::ShiftLeft);
        key(engine::KeyCode::Digit7, engine::Key::Character, "/");
      } else if (c >= '0' && c <= '9') {
        key(c == '0' ? engine::KeyCode::Digit0
                     : static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::Digit1) +
                                                    (c - '1')),
            engine::Key::Character, std::string(1, c));
      } else {
        key(static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::KeyA) + (c - 'a')),
            engine::Key::Character, std::string(1, c));
      }
    }
  }
  void enter() { key(engine::KeyCode::Enter, engine::Key::Enter); }
  // Every key goes up, as it does some frames after the typing.
  void release_keys() { hands().keys.release_all(); }
};

}  // namespace input_test
