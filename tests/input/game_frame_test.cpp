// The input systems inside the game as the shell builds it, without a window: the test plays
// the window's part (size, cursor, buttons) and the world's (the main camera).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "game_app.hpp"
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
#include "ui/markers.hpp"
#include "world/fx.hpp"
#include "world/markers.hpp"

namespace {

using Game = input_test::GameApp;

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

// The hull bar drawn over an object in the last picture: of the shown hull tracks, the one whose
// lower edge sits nearest the point the bars hang from.
std::optional<engine::ui::Rect> hull_bar_of(Game& g, std::uint64_t object) {
  const sim::SimObject& o = g.game().objects[object];
  const float bob = 0.35f * std::sin(1.4f * g.game().time + o.bob_phase);
  const auto anchor = g.on_screen(glm::vec3(o.pos.x, o.altitude + o.radius + 1.2f + bob, o.pos.z));
  if (!anchor) return std::nullopt;
  std::optional<engine::ui::Rect> best;
  float best_gap = 1e9f;
  for (auto [track, node] : g.world().query<const ui::BarTrack, const engine::ui::ComputedNode>()) {
    if (track.kind != ui::kBarHull || !node.displayed) continue;
    const engine::ui::Rect& r = node.rect;
    const float gap = std::hypot(r.x + 0.5f * r.w - anchor->x, r.y + r.h - anchor->y);
    if (gap < best_gap) {
      best_gap = gap;
      best = r;
    }
  }
  return best_gap < 8.0f ? best : std::nullopt;
}

// The bars hang inside their units' pick circles; a click there is a click on the unit.
TEST(GameFrame, AClickOnAUnitsBarReachesTheUnit) {
  struct Case {
    const char* name;
    bool enemy;  // the damaged ship is the opponent's and the local player's gunship is selected
    engine::MouseButton button;
  };
  const Case cases[] = {
      {"left click on an own damaged ship's bar selects it", false, engine::MouseButton::Left},
      {"right click on a damaged enemy's bar attacks it", true, engine::MouseButton::Right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.start_match();
    sim::GameRes& game = g.game();
    const input::CamState& cam = g.world().resource<input::CamState>();
    const util::Vec2 start = game.starts.at(0);
    const std::uint64_t gunship = sim::spawn_ship(game, 0, 0, sim::kKindGunship, start.x, start.z);
    const std::uint64_t target =
        c.enemy ? sim::spawn_ship(game, 1, 1, sim::kKindGunship, cam.focus_x, cam.focus_z)
                : gunship;
    if (c.enemy) {
      game.objects[gunship].pos = {cam.focus_x - 20.0f * std::sin(cam.yaw),
                                   cam.focus_z - 20.0f * std::cos(cam.yaw)};
    } else {
      game.objects[gunship].pos = {cam.focus_x, cam.focus_z};
    }
    for (int i = 0; i < 10; ++i) g.frame();  // seen by the next fog pass
    game.objects[target].hull = 0.5f * game.objects[target].max_hull;
    g.frame();
    if (c.enemy) {
      ASSERT_TRUE(game.objects[target].visible);
    }

    const std::optional<engine::ui::Rect> bar = hull_bar_of(g, target);
    ASSERT_TRUE(bar);
    // The point of the bar nearest the unit's centre that picks the unit in the world.
    const input::View view = g.view();
    const auto centre = g.on_screen(input::object_centre(game.objects[target], game.time));
    ASSERT_TRUE(centre);
    std::optional<glm::vec2> aim;
    for (float y = std::floor(bar->y) + 0.5f; y < bar->y + bar->h; y += 1.0f) {
      for (float x = std::floor(bar->x) + 0.5f; x < bar->x + bar->w; x += 1.0f) {
        const input::Pick pick = input::pick_at_cursor(game, view, {x, y}, true);
        if (pick.what != input::Pick::What::Object || pick.index != target) continue;
        if (!aim || glm::distance(glm::vec2(x, y), *centre) < glm::distance(*aim, *centre)) {
          aim = glm::vec2(x, y);
        }
      }
    }
    ASSERT_TRUE(aim) << "the bar lies inside the unit's pick circle";

    if (c.enemy) input::set_selection(game, {gunship});
    g.point_at(*aim);
    g.click(c.button);
    if (c.enemy) {
      const auto* attack = std::get_if<sim::order::Attack>(&game.objects[gunship].order);
      ASSERT_NE(attack, nullptr);
      EXPECT_EQ(attack->target, target);
    } else {
      EXPECT_EQ(game.selection, std::vector<std::uint64_t>{target});
    }
  }
}

}  // namespace
