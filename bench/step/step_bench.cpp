// Cost of one simulation sub-step: in busy matches after ten minutes, and against the number
// of ships in flight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/support/played_match.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace {

using namespace sim;

using vq_bench::map_named;
using vq_bench::played_match;

// Times single steps and reports their median and 99th percentile in microseconds.
void time_steps(benchmark::State& state, GameRes& game) {
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    sim_step(game, kMaxStep);
    const auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    game.effects.clear();
    game.messages.clear();
  }
  std::sort(us.begin(), us.end());
  if (us.empty()) return;
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  std::size_t alive = 0;
  for (const SimObject& o : game.objects) alive += o.alive ? 1 : 0;
  state.counters["alive"] = static_cast<double>(alive);
  state.counters["decided"] = game.result ? 1.0 : 0.0;
}

void BM_SubStepAfterTenMinutes(benchmark::State& state) {
  const auto players = static_cast<std::size_t>(state.range(0));
  GameRes game = played_match(players, players > 2 ? "Zitadelle" : "Zwillingsringe");
  time_steps(state, game);
}
BENCHMARK(BM_SubStepAfterTenMinutes)
    ->Arg(2)
    ->Arg(8)
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond);

// N ships of two players criss-crossing an open map.
void BM_SubStepMovers(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<PlayerSpec> player_list = {{"", 0, 0, 0}, {"", 0, 1, 0}};
  GameRes game = new_game(player_list, AiSettings{}, 99, map_named("Zwillingsringe"));
  static constexpr ObjectKind kMix[] = {kKindScout, kKindInterceptor, kKindFlakFrigate,
                                        kKindGunship};
  for (std::size_t i = 0; i < n; ++i) {
    const float u = rng_f32(game.rng);
    const float v = rng_f32(game.rng);
    const std::uint64_t owner = i % 2;
    const std::uint64_t s = spawn_ship(game, owner, static_cast<Faction>(owner), kMix[i % 4],
                                       560.0f * u - 280.0f, 560.0f * v - 280.0f);
    game.objects[s].order =
        order::Move{{280.0f - 560.0f * u, 560.0f * rng_f32(game.rng) - 280.0f}, 0};
  }
  for (int i = 0; i < 20; ++i) sim_step(game, kMaxStep);  // get them moving
  time_steps(state, game);
}
BENCHMARK(BM_SubStepMovers)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
