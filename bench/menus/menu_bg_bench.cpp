// The background battle: building one (done on the frame of a leave or a park) and one frame of
// a battle that has run for 400 seconds with its reinforcements, as median and 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "menu_bg/menu_bg.hpp"
#include "sim/game_res.hpp"

namespace {

void BM_StartMenuBattle(benchmark::State& st) {
  std::uint64_t seed = 1;
  for (auto _ : st) {
    sim::MatchState m = menu_bg::start_menu_battle(seed++);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_StartMenuBattle)->Unit(benchmark::kMillisecond);

// A battle that is still undecided after 400 s of frames of a tenth of a second.
sim::GameRes battle_at_400(menu_bg::BgState& state) {
  for (std::uint64_t seed = 1;; ++seed) {
    sim::GameRes g;
    static_cast<sim::MatchState&>(g) = menu_bg::start_menu_battle(seed);
    state = {};
    double t = 0.0;
    while (state.restarts == 0 && g.time < 400.0f) {
      menu_bg::menu_bg_frame(g, state, sim::Phase::Menu, 0.1f, t, nullptr);
      t += 0.1;
    }
    if (state.restarts == 0) return g;
  }
}

void BM_MenuBattleFrameAfter400s(benchmark::State& st) {
  menu_bg::BgState state;
  sim::GameRes g = battle_at_400(state);
  double t = 400.0;
  std::vector<double> ms;
  for (auto _ : st) {
    const auto start = std::chrono::steady_clock::now();
    menu_bg::menu_bg_frame(g, state, sim::Phase::Menu, 1.0f / 60.0f, t, nullptr);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    t += 1.0 / 60.0;
  }
  std::sort(ms.begin(), ms.end());
  st.counters["median_ms"] = ms[ms.size() / 2];
  st.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  st.counters["objects"] = static_cast<double>(g.objects.size());
}
// 600 frames: ten seconds of the battle, within its 420 s before the restart.
BENCHMARK(BM_MenuBattleFrameAfter400s)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
