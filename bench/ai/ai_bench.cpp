// Whole matches of computer opponents: simulated seconds per wall-clock second, and the share
// of the step spent thinking and searching paths.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "ai_match/ai_match.hpp"
#include "nav/nav.hpp"
#include "sim/computer_players.hpp"
#include "sim/step.hpp"

// The mangled symbol of nav::find_path, spelled out because the linker's --wrap option works on
// symbol names. Under that option a call to the symbol lands in the __wrap_ function, and __real_
// reaches the search itself. The string encodes the namespace and all parameter types, so changing
// the signature of find_path means changing this name and both declarations below with it.
#define VQ_FIND_PATH \
  _ZN3nav9find_pathERNS_7NavGridESt4spanIKN4maps11WallSegmentELm18446744073709551615EEPKNS_9WallIndexERKNS_5MoverERNS_10PathMemoryESt8optionalIN4util4Vec2EEff
// Two levels are needed because ## pastes its operands unexpanded. VQ_CAT expands VQ_FIND_PATH
// first and hands the result on; a direct paste would give __real_VQ_FIND_PATH.
#define VQ_CAT(a, b) VQ_CAT2(a, b)
#define VQ_CAT2(a, b) a##b

namespace {

using Clock = std::chrono::steady_clock;

// Read by both timing hooks and set by run() only around a measured match. It and the two sums are
// plain variables without synchronisation, so the hooks count on running on one thread at a time.
bool g_timing = false;
// Nanoseconds of the current match only. A path search called from within a think is counted in
// both sums, so the two shares may overlap and must not be added.
std::int64_t g_think_ns = 0;
std::int64_t g_path_ns = 0;

std::int64_t ns_since(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

// Both branches make the same call, so measuring does not change the decisions; the untimed one
// merely avoids two clock reads.
void timed_think(sim::GameRes& game, std::uint64_t player, float dt) {
  if (!g_timing) {
    ai_match::think_with_own_preset(game, player, dt);
    return;
  }
  const Clock::time_point t0 = Clock::now();
  ai_match::think_with_own_preset(game, player, dt);
  g_think_ns += ns_since(t0);
}

}  // namespace

extern "C" nav::SteerTarget VQ_CAT(__real_, VQ_FIND_PATH)(
    nav::NavGrid& grid, std::span<const maps::WallSegment> walls, const nav::WallIndex* index,
    const nav::Mover& mover, nav::PathMemory& memory, std::optional<util::Vec2> destination,
    float arrival, float dt);

// Hands every argument on unchanged, with grid and memory by reference, so what the search writes
// there reaches the caller as usual. The result is kept in a local so that the clock can be read
// before returning.
extern "C" nav::SteerTarget VQ_CAT(__wrap_, VQ_FIND_PATH)(
    nav::NavGrid& grid, std::span<const maps::WallSegment> walls, const nav::WallIndex* index,
    const nav::Mover& mover, nav::PathMemory& memory, std::optional<util::Vec2> destination,
    float arrival, float dt) {
  if (!g_timing) {
    return VQ_CAT(__real_, VQ_FIND_PATH)(grid, walls, index, mover, memory, destination, arrival,
                                         dt);
  }
  const Clock::time_point t0 = Clock::now();
  const nav::SteerTarget target =
      VQ_CAT(__real_, VQ_FIND_PATH)(grid, walls, index, mover, memory, destination, arrival, dt);
  g_path_ns += ns_since(t0);
  return target;
}

namespace {

using settings::AiPreset;

// Plays the match to a result or the limit and reports the rate; with `shares` set the think
// and path-search time is measured as well (which costs a few clock reads per ship and step).
void run(benchmark::State& state, const std::vector<ai_match::Contender>& players,
         const maps::MapDef& map, std::uint32_t minutes, bool through) {
  const bool shares = state.range(0) != 0;
  // Sums over all iterations; the rates at the end are quotients of these sums, so a long match
  // weighs more than a short one.
  double sim_seconds = 0.0;
  double wall_seconds = 0.0;
  double think_ns = 0.0;
  double path_ns = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ai_match::AiMatch match = ai_match::new_ai_match(players, 1, map);
    // Declared after the match and therefore destroyed before it, while match.presets still
    // exists.
    const ai_match::PresetScope scope(match.presets);
    sim::install_computer_think(&timed_think);
    g_timing = shares;
    g_think_ns = 0;
    g_path_ns = 0;
    state.ResumeTiming();
    const Clock::time_point t0 = Clock::now();
    // 1200 steps count as one minute: a limit of 60 gives 72,000 steps, one of 20 gives 24,000.
    const std::uint64_t steps = std::uint64_t{minutes} * 1200;
    sim::GameRes& game = match.game;
    for (std::uint64_t s = 0; s < steps && (through || !game.result); ++s) {
      sim::sim_step(game, sim::kMaxStep);
      // Both lists are emptied after each step, so that their entries do not pile up over a whole
      // match.
      game.effects.clear();
      game.messages.clear();
    }
    wall_seconds += static_cast<double>(ns_since(t0)) * 1e-9;
    sim_seconds += static_cast<double>(game.time);
    think_ns += static_cast<double>(g_think_ns);
    path_ns += static_cast<double>(g_path_ns);
    g_timing = false;
  }
  state.counters["sim_s_per_wall_s"] = sim_seconds / wall_seconds;
  state.counters["sim_seconds"] = sim_seconds / static_cast<double>(state.iterations());
  if (shares) {
    // Nanoseconds become seconds before the division: 3e9 ns of thinking in 12 s of wall time
    // gives 25 percent.
    state.counters["think_share_pct"] = 100.0 * think_ns * 1e-9 / wall_seconds;
    state.counters["path_share_pct"] = 100.0 * path_ns * 1e-9 / wall_seconds;
  }
}

void BM_SchwerAgainstLeicht(benchmark::State& state) {
  run(state, {{0, 0, AiPreset::Schwer}, {1, 1, AiPreset::Leicht}}, ai_match::builtin_map(0), 60,
      false);
}
BENCHMARK(BM_SchwerAgainstLeicht)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_NormalAgainstNormal(benchmark::State& state) {
  run(state, {{0, 0, AiPreset::Normal}, {2, 1, AiPreset::Normal}}, ai_match::builtin_map(0), 60,
      false);
}
BENCHMARK(BM_NormalAgainstNormal)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// Twenty minutes, on after a winner is found.
void BM_EightSchwer(benchmark::State& state) {
  std::vector<ai_match::Contender> eight;
  for (std::uint8_t p = 0; p < 8; ++p) {
    // Factions repeat as 0, 1, 2, 0, 1, 2, 0, 1, while the second field differs for each of the
    // eight.
    eight.push_back({static_cast<sim::Faction>(p % 3), p, AiPreset::Schwer});
  }
  run(state, eight, ai_match::largest_builtin_map(), 20, true);
}
BENCHMARK(BM_EightSchwer)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
