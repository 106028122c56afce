// The set-up frames of the developer scenes that play minutes of a computer match in one
// frame: a guard of the simulation's speed as the game itself uses it.
#include <benchmark/benchmark.h>

#include <string>

#include "ai/ai.hpp"
#include "chat/chat.hpp"
#include "devshot/scenes.hpp"
#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "input/state.hpp"
#include "settings/settings.hpp"
#include "sim/setup.hpp"

namespace {

void set_up_frame(benchmark::State& state, const std::string& word) {
  ai::install_ai();
  for (auto _ : state) {
    state.PauseTiming();
    engine::World world;
    world.insert_resource(sim::new_game_state());
    world.insert_resource(sim::Phase::Menu);
    world.init_resource<sim::Paused>();
    world.init_resource<input::CamState>();
    world.init_resource<input::InputState>();
    world.insert_resource(settings::default_settings());
    world.init_resource<chat::ChatState>();
    world.init_resource<engine::AppExit>();
    world.init_resource<engine::Screenshots>();
    devshot::DevState dev;
    dev.timer = 1.5f;
    state.ResumeTiming();
    devshot::run_scene(world, dev, "x", word);
    benchmark::DoNotOptimize(world.resource<sim::GameRes>().objects.size());
    state.counters["objects"] = static_cast<double>(world.resource<sim::GameRes>().objects.size());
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
