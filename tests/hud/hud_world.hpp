#pragma once
// A headless world with the whole interface spawned and a small match of two players running:
// the local player 0 (faction 0, team 0) with a base and a few ships, and player 1 on team 1.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera_math.hpp"
#include "engine/render/components.hpp"
#include "engine/window/window_resources.hpp"
#include "input/state.hpp"
#include "menus/menu_world.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"
#include "world/main_cam.hpp"

namespace hud_test {

// A camera 200 above the origin, 150 back on +z, looking at the origin.
inline ui::CameraPose test_pose(float w = 1600.0f, float h = 900.0f) {
  ui::CameraPose pose;
  pose.world_from_view =
      engine::look_at_transform({0.0f, 200.0f, 150.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  pose.viewport = {w, h};
  return pose;
}

inline sim::GameRes two_player_match() {
  sim::GameRes g = sim::new_game_state();
  g.players.resize(2);
  g.players[0].team = 0;
  g.players[0].faction = 0;
  g.players[1].team = 1;
  g.players[1].faction = 1;
  g.names = {"Anna", "Bert"};
  g.stats.resize(2);
  g.half_size = 300.0f;
  g.fog.cells.assign(sim::kFogSide * sim::kFogSide, sim::kFogVisible);
  return g;
}

struct HudWorld : menus_test::MenuWorld {
  HudWorld() {
    w.insert_resource(two_player_match());
    w.insert_resource(sim::Phase::Playing);
    w.insert_resource(input::InputState{});
    w.insert_resource(engine::Time{});
  }
  sim::GameRes& game() { return w.resource<sim::GameRes>(); }
  // One in-game frame that rebuilds the HUD.
  void rebuild() {
    state().hud_refresh_timer = 0.0f;
    frame();
  }
  engine::ui::Node& node(ui::NodeKind kind, std::uint64_t index = 0) {
    for (auto [n, marker] : w.query<engine::ui::Node, const ui::UiNode>()) {
      if (marker.kind == kind && marker.index == index) return n;
    }
    ADD_FAILURE() << "no node of kind " << int(kind);
    static engine::ui::Node none;
    return none;
  }
};

inline bool same(engine::ui::Color a, engine::ui::Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace hud_test
