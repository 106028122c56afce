// The input systems inside the game as the shell builds it, without a window: the test plays
// the window's part (size, cursor, buttons) and the world's (the main camera).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "input/camera.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "main/app.hpp"
#include "maps/builtin.hpp"
#include "net/net_system.hpp"
#include "settings/key_bindings.hpp"
#include "sim/game_res.hpp"
#include "sim/player_commands.hpp"
#include "sim/setup.hpp"
#include "support/temp_dir.hpp"
#include "support/windowless_game.hpp"
#include "world/fx.hpp"
#include "world/markers.hpp"

namespace {

struct Game {
  vq_test::TempDir temp;
  vq_test::DataFolder data{temp.path()};
  engine::App app;
  engine::Entity camera = vq_test::start_windowless_game(app);

  engine::World& world() { return app.world(); }
  sim::GameRes& game() { return world().resource<sim::GameRes>(); }
  engine::Input& hands() { return world().resource<engine::Input>(); }

  // One frame; afterwards the frame's edges are gone as the window runner would drop them.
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
};

TEST(GameFrame, ClickSelectsRightClickMovesAndTheShipComesNearer) {
  Game g;
  const maps::MapDef map = maps::builtin_maps().front();
  sim::replace_match(
      g.game(), sim::new_game({{"Testpilot", 0, 0, 0}, {"", 1, 1, 1}}, sim::AiSettings{}, 3, map));
  g.world().resource<sim::Phase>() = sim::Phase::Playing;
  const util::Vec2 start = g.game().starts.at(0);
  input::start_camera_pose(g.world().resource<input::CamState>(), start.x, start.z);
  g.frame();  // the camera takes its pose; the picture of this frame shows it

  std::optional<std::uint64_t> ship;
  for (std::uint64_t i = 0; i < g.game().objects.size(); ++i) {
    const sim::SimObject& o = g.game().objects[i];
    if (o.alive && o.owner == g.game().local_player && o.kind == sim::kKindMiner) {
      ship = i;
      break;
    }
  }
  ASSERT_TRUE(ship);
  const auto at = [&](glm::vec3 p) {
    return engine::camera_world_to_viewport(g.world(), g.camera, p);
  };
  const auto on_screen = at(input::object_centre(g.game().objects[*ship], g.game().time + 0.02f));
  ASSERT_TRUE(on_screen);
  g.point_at(*on_screen);
  g.click(engine::MouseButton::Left);
  EXPECT_EQ(g.game().selection, std::vector<std::uint64_t>{*ship});

  // An empty spot of ground toward the map centre, in the middle of the picture.
  const util::Vec2 from = g.game().objects[*ship].pos;
  std::optional<util::Vec2> target;
  std::optional<glm::vec2> target_screen;
  for (float d = 30.0f; d <= 60.0f && !target; d += 5.0f) {
    const float len = std::sqrt(from.x * from.x + from.z * from.z);
    const util::Vec2 p{from.x - from.x / len * d, from.z - from.z / len * d};
    const auto screen = at(glm::vec3(p.x, 0.0f, p.z));
    if (!screen || screen->y < 60.0f || screen->y > 640.0f) continue;
    const input::Pick pick =
        input::pick_at_cursor(g.game(), g.view(), {screen->x, screen->y}, true);
    if (pick.what != input::Pick::What::Nothing) continue;
    target = p;
    target_screen = screen;
  }
  ASSERT_TRUE(target);
  g.point_at(*target_screen);
  g.game().effects.clear();
  g.hands().mouse.press(engine::MouseButton::Right);
  g.frame();
  g.hands().mouse.release(engine::MouseButton::Right);

  // The network system took the queue in the same frame and gave the order.
  EXPECT_TRUE(g.world().resource<input::InputState>().queue.empty());
  const auto* move = std::get_if<sim::order::Move>(&g.game().objects[*ship].order);
  ASSERT_NE(move, nullptr);
  EXPECT_NEAR(move->point.x, target->x, 0.05f);
  EXPECT_NEAR(move->point.z, target->z, 0.05f);
  // The world turned the marker record into a green ring on the ground at the point.
  bool green = false;
  for (auto [life, t] : g.world().query<const world::FxLife, const engine::Transform>()) {
    if (std::holds_alternative<world::fx::Ring>(life.kind) &&
        life.color == glm::vec4(2.5f * glm::vec3(0.3f, 1.0f, 0.55f), 1.0f) &&
        std::abs(t.translation.x - move->point.x) < 1e-3f &&
        std::abs(t.translation.z - move->point.z) < 1e-3f) {
      green = true;
    }
  }
  EXPECT_TRUE(green);

  const auto gap = [&] {
    const util::Vec2 p = g.game().objects[*ship].pos;
    return std::hypot(p.x - target->x, p.z - target->z);
  };
  const float before = gap();
  for (int i = 0; i < 100; ++i) g.frame();  // two simulated seconds
  EXPECT_LT(gap(), before - 5.0f);
}

TEST(GameFrame, QueuedCommandsAreAppliedWhilePlayingAndDroppedOtherwise) {
  for (sim::Phase phase : {sim::Phase::Playing, sim::Phase::Menu, sim::Phase::Over}) {
    Game g;
    sim::GameRes& game = g.game();
    game.players.resize(2);
    game.players[1].faction = 1;
    const auto own = sim::spawn_ship(game, 0, 0, 2, 0.0f, 0.0f);
    const auto foreign = sim::spawn_ship(game, 1, 1, 2, 10.0f, 0.0f);
    g.world().resource<sim::Phase>() = phase;
    g.world().resource<sim::Paused>().paused = true;  // not consulted
    auto& queue = g.world().resource<input::InputState>().queue;
    queue.push_back({{own, foreign}, sim::cmd::Hold{}});
    net::net_system(g.world());
    EXPECT_TRUE(queue.empty());
    const bool applied = phase == sim::Phase::Playing;
    EXPECT_EQ(std::holds_alternative<sim::order::Hold>(game.objects[own].order), applied);
    EXPECT_FALSE(std::holds_alternative<sim::order::Hold>(game.objects[foreign].order));
  }
}

}  // namespace
