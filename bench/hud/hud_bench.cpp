// The HUD's per-frame costs in a match of 3,000 objects with 200 selected ships: one rebuild of
// the card, the panel and the texts; the bars with the layout that follows; one minimap repaint
// (with 100 walls) and its write into the image; and a whole in-game frame of all four.
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/app/app.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/camera_math.hpp"
#include "engine/render/components.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "icons/icons.hpp"
#include "maps/builtin.hpp"
#include "settings/settings.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"
#include "ui/ui.hpp"
#include "world/main_cam.hpp"

namespace {

// 3,000 objects spread over the map, the first 200 own ships selected, every tenth damaged,
// 100 walls and a half-explored fog.
sim::GameRes big_match() {
  sim::GameRes g = sim::new_game_state();
  g.players.resize(4);
  for (std::uint8_t p = 0; p < 4; ++p) {
    g.players[p].team = p % 2;
    g.players[p].faction = p % 3;
  }
  g.names = {"Anna", "Bert", "Cora", "Dirk"};
  g.stats.resize(4);
  g.half_size = 400.0f;
  g.fog.extent = 400.0f;
  g.fog.cells.assign(sim::kFogSide * sim::kFogSide, 0);
  for (std::size_t i = 0; i < g.fog.cells.size(); ++i) g.fog.cells[i] = std::uint8_t(i % 3);
  for (int i = 0; i < 3000; ++i) {
    const float a = 0.37f * float(i);
    const float r = 380.0f * std::sqrt(float(i) / 3000.0f);
    const std::uint64_t owner = std::uint64_t(i % 4);
    const std::uint64_t o =
        i % 25 == 0 ? sim::spawn_structure(g, owner, g.players[owner].faction, 12, r * std::cos(a),
                                           r * std::sin(a), true)
                    : sim::spawn_ship(g, owner, g.players[owner].faction, std::uint8_t(1 + i % 8),
                                      r * std::cos(a), r * std::sin(a));
    g.objects[o].visible = i % 2 == 0;
    if (i % 10 == 0) g.objects[o].hull *= 0.5f;
  }
  for (std::uint64_t i = 0; i < g.objects.size() && g.selection.size() < 200; ++i) {
    if (g.objects[i].owner == 0 && sim::is_ship(g.objects[i].kind)) {
      g.objects[i].selected = true;
      g.selection.push_back(i);
    }
  }
  for (int k = 0; k < 100; ++k) {
    const float x = -380.0f + 7.6f * float(k);
    g.walls.push_back({{x, -300.0f}, {x + 20.0f, -260.0f}, 3.0f});
  }
  return g;
}

struct Hud {
  engine::World w;
  Hud() {
    w.insert_resource(engine::ui::UiContext(std::string(VQ_SOURCE_DIR) + "/assets"));
    w.init_resource<engine::ui::UiScale>();
    w.insert_resource(engine::ui::UiWindow{1600.0f, 900.0f, 1.0f, {}});
    w.init_resource<engine::Assets<engine::Image>>();
    w.insert_resource(big_match());
    w.insert_resource(sim::Phase::Playing);
    w.insert_resource(sim::Paused{});
    w.insert_resource(ui::default_ui_state({}));
    w.insert_resource(ui::MapList{maps::builtin_maps()});
    w.insert_resource(settings::default_settings());
    w.insert_resource(input::InputState{});
    w.insert_resource(engine::Time{0.016f, 1.0f, 1.0, 1});
    w.insert_resource(engine::PrimaryWindow{.physical_width = 1600, .physical_height = 900});
    w.insert_resource(icons::draw_icons(w.resource<engine::Assets<engine::Image>>()));
    ui::setup_ui(w);
    w.apply_commands();
    // A camera over the middle of the map, seeing a good part of it.
    w.spawn(engine::Camera{},
            engine::GlobalTransform{engine::look_at_transform({0, 260, 200}, {0, 0, 0}, {0, 1, 0})},
            world::MainCam{});
    ui::ui_update(w);
    engine::ui::ui_layout_system(w);
  }
};

void BM_HudRebuild200Selected(benchmark::State& st) {
  Hud h;
  ui::UiState& state = h.w.resource<ui::UiState>();
  for (auto _ : st) {
    state.hud_refresh_timer = 0.0f;
    ui::ui_update(h.w);
  }
  st.counters["rows"] = double(state.panel_rows.size());
}
BENCHMARK(BM_HudRebuild200Selected)->Unit(benchmark::kMicrosecond);

void BM_BarsAndLayout(benchmark::State& st) {
  Hud h;
  ui::bars_system(h.w);
  engine::ui::ui_layout_system(h.w);
  std::size_t shown = 0;
  for (auto [node, slot] : h.w.query<const engine::ui::Node, const ui::BarSlot>()) {
    shown += node.display == engine::ui::Display::Flex;
  }
  for (auto _ : st) {
    ui::bars_system(h.w);
    engine::ui::ui_layout_system(h.w);
  }
  st.counters["bars"] = double(shown);
  st.counters["layout_work"] =
      double(h.w.resource<engine::ui::UiContext>().document().tree().work_last_compute());
}
BENCHMARK(BM_BarsAndLayout)->Unit(benchmark::kMicrosecond);

// The camera pans a little every frame, so every shown bar moves: the layout's work then shows
// whether moving the bar slots re-lays more than the bar layer.
void BM_BarsAndLayoutPanning(benchmark::State& st) {
  Hud h;
  engine::Entity cam{};
  for (const engine::Entity e : h.w.query<engine::Entity, engine::With<world::MainCam>>()) cam = e;
  float x = 0.0f;
  std::size_t work = 0;
  for (auto _ : st) {
    x += 0.37f;
    if (x > 20.0f) x = 0.0f;
    h.w.get<engine::GlobalTransform>(cam)->matrix =
        engine::look_at_transform({x, 260, 200}, {x, 0, 0}, {0, 1, 0});
    ui::bars_system(h.w);
    engine::ui::ui_layout_system(h.w);
    work = h.w.resource<engine::ui::UiContext>().document().tree().work_last_compute();
  }
  st.counters["layout_work"] = double(work);
}
BENCHMARK(BM_BarsAndLayoutPanning)->Unit(benchmark::kMicrosecond);

void BM_MinimapPaint(benchmark::State& st) {
  Hud h;
  const auto pose = ui::main_camera_pose(h.w);
  const ui::MinimapView view =
      ui::minimap_view(&*pose, 0.3f, 0.0f, 0.0f, input::usual_hud_strip(pose->viewport.y, 1.0f));
  std::vector<std::uint8_t> px;
  const sim::GameRes& g = h.w.resource<sim::GameRes>();
  for (auto _ : st) {
    ui::paint_minimap_into(g, view, px);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_MinimapPaint)->Unit(benchmark::kMicrosecond);

void BM_MinimapSystemWithImageWrite(benchmark::State& st) {
  Hud h;
  ui::UiState& state = h.w.resource<ui::UiState>();
  for (auto _ : st) {
    state.minimap_timer = 0.0f;
    ui::minimap_system(h.w);
  }
}
BENCHMARK(BM_MinimapSystemWithImageWrite)->Unit(benchmark::kMicrosecond);

// A frame in which everything runs: the rebuild, the bars, the repaint and the layout.
void BM_WholeInGameFrame(benchmark::State& st) {
  Hud h;
  ui::UiState& state = h.w.resource<ui::UiState>();
  for (auto _ : st) {
    state.hud_refresh_timer = 0.0f;
    state.minimap_timer = 0.0f;
    ui::bars_system(h.w);
    ui::ui_update(h.w);
    ui::minimap_system(h.w);
    engine::ui::ui_layout_system(h.w);
  }
}
BENCHMARK(BM_WholeInGameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
