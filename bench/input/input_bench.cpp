// The input module's per-frame costs in a large battle: the command card of a big selection,
// picking under the cursor, an idle frame of the input system and the order lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/gizmo/gizmo.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "input/camera.hpp"
#include "input/card.hpp"
#include "input/gizmos.hpp"
#include "input/orders.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "support/hand_match.hpp"
#include "world/markers.hpp"

namespace {

constexpr int kObjects = 3000;
constexpr int kSelected = 200;

// Two players with 3,000 ships and structures spread over a 300 map, every one visible; the
// local player's first 200 ships (a miner among every ten) are selected and under way.
struct Battle {
  sim::GameRes game = sim::new_game_state();
  input::InputState state;
  input::CamState cam;
  input::View view;

  Battle() {
    vq_test::open_map(game, "Messfeld");
    for (sim::Faction f : {0, 1}) vq_test::add_player(game, f, f, 5000.0f, 2000.0f);
    game.players[0].research = 0x1FF;
    for (int i = 0; i < 40; ++i) {
      const float x = -270.0f + 60.0f * static_cast<float>(i % 10);
      const float z = -200.0f + 100.0f * static_cast<float>(i / 10);
      sim::spawn_structure(game, i % 2, static_cast<sim::Faction>(i % 2),
                           static_cast<sim::ObjectKind>(10 + i % 7), x, z, true);
    }
    std::vector<std::uint64_t> selected;
    for (int i = 0; static_cast<int>(game.objects.size()) < kObjects; ++i) {
      const std::uint64_t owner = i % 2;
      const float x = -280.0f + static_cast<float>((i * 37) % 560);
      const float z = -280.0f + static_cast<float>((i * 91) % 560);
      const auto kind = static_cast<sim::ObjectKind>(i % 20 == 0 ? 0 : 1 + i % 8);
      const std::uint64_t o =
          sim::spawn_ship(game, owner, static_cast<sim::Faction>(owner), kind, x, z);
      game.objects[o].visible = true;
      if (owner == 0 && static_cast<int>(selected.size()) < kSelected) {
        if (selected.size() % 10 == 0) game.objects[o].kind = sim::kKindMiner;
        game.objects[o].order = sim::order::Move{{x + 20.0f, z - 10.0f}, 0};
        selected.push_back(o);
      }
    }
    input::set_selection(game, selected);
    cam.distance = cam.target_distance = 330.0f;
    view = input::make_view(input::camera_transform(cam).matrix(), engine::Perspective{},
                            glm::vec2(1600.0f, 900.0f));
  }
};

void BM_CommandCard(benchmark::State& st) {
  Battle b;
  for (auto _ : st) {
    std::vector<input::CardEntry> card = input::command_card(b.game, b.state);
    benchmark::DoNotOptimize(card.data());
  }
}
BENCHMARK(BM_CommandCard)->Unit(benchmark::kMicrosecond);

void BM_PickAtCursor(benchmark::State& st) {
  Battle b;
  for (auto _ : st) {
    const input::Pick pick = input::pick_at_cursor(b.game, b.view, {811.0f, 433.0f}, true);
    benchmark::DoNotOptimize(pick);
  }
}
BENCHMARK(BM_PickAtCursor)->Unit(benchmark::kMicrosecond);

// One frame of the system over a world as the game holds it: a match being played, the cursor
// in the window over the battle, nothing pressed.
void BM_InputFrame(benchmark::State& st) {
  Battle b;
  engine::App app;
  engine::World& w = app.world();
  w.insert_resource(std::move(b.game));
  w.insert_resource(b.state);
  w.insert_resource(b.cam);
  w.insert_resource(sim::Phase::Playing);
  w.init_resource<sim::Paused>();
  w.init_resource<engine::Time>();
  engine::PrimaryWindow window;
  window.physical_width = 1600;
  window.physical_height = 900;
  w.insert_resource(window);
  engine::Input hands;
  hands.cursor_inside = true;
  hands.cursor_x = 811.0f;
  hands.cursor_y = 433.0f;
  w.insert_resource(hands);
  w.init_resource<engine::ui::UiScale>();
  w.spawn(engine::Transform{}, engine::GlobalTransform{b.view.world_from_view}, engine::Camera{},
          world::MainCam{});
  for (auto _ : st) {
    input::input_system(w);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InputFrame)->Unit(benchmark::kMicrosecond);

void BM_OrderGizmos(benchmark::State& st) {
  Battle b;
  engine::gizmo::Gizmos gizmos;
  for (auto _ : st) {
    gizmos.clear();
    input::draw_order_gizmos(b.game, b.state, sim::Phase::Playing, gizmos);
    benchmark::DoNotOptimize(gizmos.lines().data());
  }
  st.counters["lines"] = static_cast<double>(gizmos.lines().size());
}
BENCHMARK(BM_OrderGizmos)->Unit(benchmark::kMicrosecond);

}  // namespace
