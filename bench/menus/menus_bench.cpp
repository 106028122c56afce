// The main menu's per-frame costs: one frame of the update system with nothing changed (on the
// single-player and the campaign tab), the map preview's key and one repaint on the largest
// built-in map, and the layout of the whole menu tree, first and unchanged.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/ui.hpp"
#include "icons/icons.hpp"
#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "menus/menu_resources.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/preview.hpp"
#include "ui/ui.hpp"

namespace {

// The resources the menu reads as the game starts, without the tree.
void menu_resources(engine::World& w) {
  menus_test::insert_menu_resources(w, settings::default_settings());
  w.insert_resource(icons::draw_icons(w.resource<engine::Assets<engine::Image>>()));
}

void menu_frame(benchmark::State& st, std::uint8_t tab) {
  engine::World w;
  menu_resources(w);
  ui::setup_ui(w);
  w.apply_commands();
  w.resource<ui::UiState>().menu_tab = tab;
  const ui::NetView net;
  ui::ui_update_with(w, net);
  for (auto _ : st) ui::ui_update_with(w, net);
}

void BM_MenuFrameSinglePlayer(benchmark::State& st) {
  menu_frame(st, 1);
}
BENCHMARK(BM_MenuFrameSinglePlayer)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameCampaign(benchmark::State& st) {
  menu_frame(st, 0);
}
BENCHMARK(BM_MenuFrameCampaign)->Unit(benchmark::kMicrosecond);

// The built-in map with the longest text.
maps::MapDef largest_map() {
  maps::MapDef best;
  std::size_t size = 0;
  for (const maps::MapDef& m : maps::builtin_maps()) {
    const std::size_t n = maps::write_map_file(m).size();
    if (n > size) {
      size = n;
      best = m;
    }
  }
  return best;
}

void BM_PreviewKeyLargestMap(benchmark::State& st) {
  const maps::MapDef map = largest_map();
  const std::vector<std::uint8_t> teams = {0, 1, 2, 3, 4, 5, 6, 7};
  for (auto _ : st) benchmark::DoNotOptimize(ui::preview_key(&map, teams));
}
BENCHMARK(BM_PreviewKeyLargestMap)->Unit(benchmark::kMicrosecond);

void BM_PreviewRepaintLargestMap(benchmark::State& st) {
  const maps::MapDef map = largest_map();
  const std::vector<std::uint8_t> teams = {0, 1, 2, 3, 4, 5, 6, 7};
  for (auto _ : st) benchmark::DoNotOptimize(ui::paint_map_preview(&map, teams));
}
BENCHMARK(BM_PreviewRepaintLargestMap)->Unit(benchmark::kMicrosecond);

// The whole tree's first layout after the set-up (with the first frame's texts).
void BM_LayoutFirst(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    {
      engine::World w;
      menu_resources(w);
      ui::setup_ui(w);
      w.apply_commands();
      ui::ui_update_with(w, {});
      st.ResumeTiming();
      engine::ui::ui_layout_system(w);
      st.PauseTiming();
    }
    st.ResumeTiming();
  }
}
BENCHMARK(BM_LayoutFirst)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LayoutUnchanged(benchmark::State& st) {
  engine::World w;
  menu_resources(w);
  ui::setup_ui(w);
  w.apply_commands();
  ui::ui_update_with(w, {});
  engine::ui::ui_layout_system(w);
  for (auto _ : st) engine::ui::ui_layout_system(w);
}
BENCHMARK(BM_LayoutUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
void BM_MapTextLargestMap(benchmark::State& st) {
  const maps::MapDef map = largest_map();
  st.counters["bytes"] = static_cast<double>(maps::write_map_file(map).size());
  for (auto _ : st) benchmark::DoNotOptimize(maps::write_map_file(map));
}
BENCHMARK(BM_MapTextLargestMap)->Unit(benchmark::kMicrosecond);
}  // namespace
