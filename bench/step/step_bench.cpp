// Cost of one simulation sub-step: in busy matches after ten minutes, in a late eight-player
// battle, and against the number of ships in flight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bench/support/played_match.hpp"
#include "nav/nav.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace {

using namespace sim;

using vq_bench::map_named;
using vq_bench::played_match;

// CPU time of this thread in microseconds: a busy machine does not stretch it.
double thread_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Times single steps (CPU time of the stepping thread) and reports their median, 90th and 99th
// percentile in microseconds, with the mean time of each phase.
void time_steps(benchmark::State& state, GameRes& game) {
  std::size_t alive_before = 0;
  for (const SimObject& o : game.objects) alive_before += o.alive ? 1 : 0;
  state.counters["alive_start"] = static_cast<double>(alive_before);
  std::vector<double> us;
  // Path-search work per step: misses, and the open-list entries taken, which is what a slow
  // step mostly spends on a walled map.
  std::vector<double> misses;
  std::vector<double> pops;
  double new_fields = 0.0;
  double archive_runs = 0.0;
  double archive_pops = 0.0;
  double wall_tests = 0.0;
  StepProfile profile;
  profile.clock = [] { return thread_us() / 1e6; };
  for (auto _ : state) {
    const nav::SearchWork w0 = nav::search_work();
    const double t0 = thread_us();
    sim_step(game, kMaxStep, profile);
    us.push_back(thread_us() - t0);
    const nav::SearchWork w1 = nav::search_work();
    misses.push_back(static_cast<double>(w1.misses - w0.misses));
    pops.push_back(static_cast<double>(w1.pops - w0.pops));
    new_fields += static_cast<double>(w1.new_fields - w0.new_fields);
    archive_runs += static_cast<double>(w1.archive_runs - w0.archive_runs);
    archive_pops += static_cast<double>(w1.archive_pops - w0.archive_pops);
    wall_tests += static_cast<double>(w1.wall_tests - w0.wall_tests);
    game.effects.clear();
    game.messages.clear();
  }
  if (us.empty()) return;
  // The search work of the slowest steps, before the times are sorted apart from their steps.
  std::vector<std::size_t> order(us.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return us[a] > us[b]; });
  const std::size_t slow = std::max<std::size_t>(1, us.size() / 20);
  double slow_pops = 0.0;
  double slow_misses = 0.0;
  for (std::size_t k = 0; k < slow; ++k) {
    slow_pops += pops[order[k]];
    slow_misses += misses[order[k]];
  }
  double all_pops = 0.0;
  double all_misses = 0.0;
  for (std::size_t i = 0; i < us.size(); ++i) {
    all_pops += pops[i];
    all_misses += misses[i];
  }
  const auto steps = static_cast<double>(us.size());
  state.counters["path_misses"] = all_misses / steps;
  state.counters["path_pops"] = all_pops / steps;
  state.counters["path_new_fields"] = new_fields / steps;
  state.counters["path_archive_runs"] = archive_runs / steps;
  state.counters["path_archive_pops"] = archive_pops / steps;
  state.counters["path_wall_tests"] = wall_tests / steps;
  state.counters["path_archive_mb"] = static_cast<double>(nav::search_archive_bytes()) / 1e6;
  state.counters["slow5_path_misses"] = slow_misses / static_cast<double>(slow);
  state.counters["slow5_path_pops"] = slow_pops / static_cast<double>(slow);
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p90_us"] = us[std::min(us.size() - 1, us.size() * 90 / 100)];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  static constexpr const char* kPhases[kStepPhaseCount] = {
      "supply_us",   "obstacles_us", "avoid_us", "objects_us",   "damage_us",
      "separate_us", "bounds_us",    "shots_us", "computers_us", "rest_us"};
  for (std::size_t p = 0; p < kStepPhaseCount; ++p) {
    state.counters[kPhases[p]] = profile.seconds[p] * 1e6 / static_cast<double>(us.size());
  }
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

// Eight computer players of the default behaviour play "Zitadelle" for three minutes; then
// every player's base is topped up with warships of its faction until N objects are alive,
// and all of them attack-move toward the centre. Scan timers are spread as ships built at
// different times would have them. The clock runs once the fleets have closed in.
GameRes late_battle(std::size_t live) {
  ai::install_ai();
  std::vector<PlayerSpec> player_list;
  for (std::size_t p = 0; p < 8; ++p) {
    player_list.push_back({"", 1, static_cast<Faction>(p % 3), static_cast<std::uint8_t>(p)});
  }
  GameRes game = new_game(player_list, AiSettings{}, 4242, map_named("Zitadelle"));
  for (int step = 0; step < 180 * 20; ++step) {
    sim_step(game, kMaxStep);
    game.effects.clear();
    game.messages.clear();
  }
  std::size_t alive = 0;
  for (const SimObject& o : game.objects) alive += o.alive ? 1 : 0;
  static constexpr ObjectKind kFleet[] = {
      kKindScout,   kKindInterceptor, kKindFlakFrigate, kKindGunship,       kKindBomber,
      kKindCarrier, kKindBattleship,  kKindRepair,      kKindTorpedoBoat,   kKindInterceptor,
      kKindGunship, kKindScout,       kKindFlakFrigate, kKindShieldCruiser, kKindBattlecruiser};
  for (std::size_t k = 0; alive < live; ++k, ++alive) {
    const std::uint64_t owner = k % 8;
    const Vec2 base = game.starts[owner];
    const float a = 6.2831853f * rng_f32(game.rng);
    const float d = 25.0f + 55.0f * rng_f32(game.rng);
    // Towards the centre from the base, so the fleets do not start inside the structures.
    const Vec2 at{base.x * 0.8f + d * std::cos(a), base.z * 0.8f + d * std::sin(a)};
    const std::uint64_t s =
        spawn_ship(game, owner, game.players[owner].faction, kFleet[(k / 8) % 15], at.x, at.z);
    SimObject& ship = game.objects[s];
    ship.order = order::AttackMove{{0.0f, 0.0f}, 0};
    ship.scan_timer = 0.3f * rng_f32(game.rng);
  }
  for (int step = 0; step < 20 * 20; ++step) {  // let the fleets meet
    sim_step(game, kMaxStep);
    game.effects.clear();
    game.messages.clear();
  }
  return game;
}

void BM_EightPlayersLate(benchmark::State& state) {
  GameRes game = late_battle(static_cast<std::size_t>(state.range(0)));
  time_steps(state, game);
}
BENCHMARK(BM_EightPlayersLate)
    ->Arg(2500)
    ->Arg(5000)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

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
