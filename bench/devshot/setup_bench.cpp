// The set-up frames of the developer scenes that play minutes of a computer match in one
// frame: a guard of the simulation's speed as the game itself uses it.
#include <benchmark/benchmark.h>

#include <string>

#include "ai/ai.hpp"
#include "devshot/devshot_fixture.hpp"
#include "devshot/scenes.hpp"

namespace {

void set_up_frame(benchmark::State& state, const std::string& word) {
  ai::install_ai();
  for (auto _ : state) {
    state.PauseTiming();
    devshot_test::SceneWorld scene;
    scene.dev.timer = 1.5f;
    state.ResumeTiming();
    devshot::run_scene(scene.world, scene.dev, "x", word);
    benchmark::DoNotOptimize(scene.game().objects.size());
    state.counters["objects"] = static_cast<double>(scene.game().objects.size());
  }
}

}  // namespace

BENCHMARK_CAPTURE(set_up_frame, vier, std::string("vier"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(set_up_frame, acht, std::string("acht"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(set_up_frame, team, std::string("team"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(set_up_frame, gelaende, std::string("gelaende"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
