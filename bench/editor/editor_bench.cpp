// Every click in the map editor rebuilds the preview match from scratch and may search the map
// for the object to erase.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "editor/editor.hpp"
#include "maps/builtin.hpp"

namespace {

// Returns a copy, since the list is local. The list must not be empty, or the end iterator would
// be dereferenced; among equal sizes the first one wins.
maps::MapDef largest_builtin() {
  const std::vector<maps::MapDef> all = maps::builtin_maps();
  return *std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return maps::effective_half_size(a) < maps::effective_half_size(b);
  });
}

// Half-size 560 with eight start points, 40 fields and 60 walls.
maps::MapDef crowded_map() {
  maps::MapDef map;
  map.name = "Voll";
  map.half_size = 560.0f;
  for (int i = 0; i < 8; ++i) {
    // About an eighth of a full turn, which places the starts evenly on a circle of radius 440.
    const float a = static_cast<float>(i) * 0.785398f;
    map.starts.push_back({440.0f * std::cos(a), 440.0f * std::sin(a)});
  }
  for (int i = 0; i < 40; ++i) {
    // Forty steps of 0.157 make roughly one turn while the radius grows from 120 to 393, so the
    // fields form a spiral.
    const float a = static_cast<float>(i) * 0.157f;
    const float r = 120.0f + 7.0f * static_cast<float>(i);
    // The last value is true for every fifth field, eight of the forty.
    map.fields.push_back({r * std::cos(a), r * std::sin(a), 8, 1300.0f, i % 5 == 0});
  }
  for (int i = 0; i < 60; ++i) {
    // Sixty steps again make about one turn, with the radius growing from 200 to 436. Each wall
    // runs in the same direction, about 31.6 long.
    const float a = static_cast<float>(i) * 0.1047f;
    const float r = 200.0f + 4.0f * static_cast<float>(i);
    const util::Vec2 p{r * std::cos(a), r * std::sin(a)};
    map.walls.push_back({p, {p.x + 30.0f, p.z + 10.0f}, 10.0f});
  }
  return map;
}

void BM_RebuildPreview(benchmark::State& state) {
  editor::EditorState editor_state;
  editor_state.map = state.range(0) == 0 ? largest_builtin() : crowded_map();
  // Kept across iterations, so each rebuild after the first replaces an existing preview, as
  // repeated clicks do.
  sim::GameRes game;
  for (auto _ : state) {
    editor::rebuild_editor_preview(editor_state, game);
    benchmark::DoNotOptimize(game.objects.data());
  }
  state.counters["objects"] = static_cast<double>(game.objects.size());
}
BENCHMARK(BM_RebuildPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EraseNearest(benchmark::State& state) {
  const maps::MapDef map = crowded_map();
  editor::EditorState editor_state;
  for (auto _ : state) {
    state.PauseTiming();
    // Erasing changes the map, so it is restored before each call with the timer paused; otherwise
    // later iterations would search an ever emptier map.
    editor_state.map = map;
    state.ResumeTiming();
    benchmark::DoNotOptimize(editor::editor_erase_nearest(editor_state, 250.0f, 60.0f));
  }
}
BENCHMARK(BM_EraseNearest)->Unit(benchmark::kMicrosecond);

}  // namespace
