#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "maps/builtin.hpp"
#include "nav/nav.hpp"
#include "sim/fog.hpp"
#include "sim/path.hpp"
#include "sim/setup.hpp"

namespace {

using namespace sim;

// The largest built-in map that has walls (the most walls among equals).
maps::MapDef largest_walled_map() {
  maps::MapDef best;
  for (const maps::MapDef& m : maps::builtin_maps()) {
    if (m.walls.empty()) continue;
    const float h = maps::effective_half_size(m);
    const float best_h = best.walls.empty() ? 0.0f : maps::effective_half_size(best);
    if (h > best_h || (h == best_h && m.walls.size() > best.walls.size())) best = m;
  }
  return best;
}

struct PathCase {
  GameRes game;
  SimObject ship;
  Vec2 dest;
};

// A ship in one corner sent to the opposite corner, so the search crosses the whole map.
PathCase corner_to_corner() {
  const maps::MapDef map = largest_walled_map();
  PathCase c{new_game_state(), {}, {}};
  place_resource_fields(c.game, map);
  const float h = c.game.half_size;
  c.ship.pos = push_out_of_walls(c.game, {-h + 20.0f, -h + 20.0f}, 5.0f);
  c.ship.radius = 2.0f;
  c.dest = push_out_of_walls(c.game, {h - 20.0f, h - 20.0f}, 5.0f);
  return c;
}

// CPU time of this thread in microseconds.
double thread_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void percentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// How a miss finds the path-search archive: 0 off (the plain search from the goal), 1 with
// the goal's search from an earlier question (the field was dropped from the match's cache),
// 2 on but without the goal (a goal never asked for).
void prepare_archive(benchmark::State& state) {
  static constexpr const char* kLabels[] = {"archive off", "goal in the archive", "new goal"};
  nav::set_search_archive_limit(0);
  nav::set_search_archive_limit(nav::kSearchArchiveDefault);
  nav::set_search_archive_enabled(state.range(0) != 0);
  state.SetLabel(kLabels[state.range(0)]);
}

// A miss: a new goal cell builds a fresh flow field over the whole grid.
void BM_FindPathMiss(benchmark::State& state) {
  PathCase c = corner_to_corner();
  SimObject ship = c.ship;
  std::vector<double> us;
  prepare_archive(state);
  for (auto _ : state) {
    state.PauseTiming();
    c.game.nav.flow_fields.clear();
    ship = c.ship;
    state.ResumeTiming();
    const double t0 = thread_us();
    benchmark::DoNotOptimize(find_path(c.game, ship, c.dest, 1.0f, 0.05f));
    us.push_back(thread_us() - t0);
  }
  state.counters["cells"] = static_cast<double>(c.game.nav.n * c.game.nav.n);
  percentiles(state, us);
}
BENCHMARK(BM_FindPathMiss)->Arg(0)->Arg(1);  // a new goal: the pairs below

// Misses between 1,000 random pairs of open points whose straight line crosses a wall, each
// with the goal's field not cached yet (the cache holds 24 other goals, as in a busy match).
void BM_FindPathMissPairs(benchmark::State& state) {
  PathCase c = corner_to_corner();
  const float h = c.game.half_size;
  Rng rng;
  rng_seed(rng, 36);
  auto point = [&] {
    const Vec2 p{(2.0f * rng_f32(rng) - 1.0f) * (h - 10.0f),
                 (2.0f * rng_f32(rng) - 1.0f) * (h - 10.0f)};
    return push_out_of_walls(c.game, p, 5.0f);
  };
  std::vector<std::pair<Vec2, Vec2>> pairs;
  while (pairs.size() < 1000) {
    const Vec2 a = point();
    const Vec2 b = point();
    if (nav::segment_hits_wall(c.game.walls, a, b, 1.6f)) pairs.emplace_back(a, b);
  }
  // 24 other goals fill the cache, so every pair's goal is a miss that takes the place of the
  // least recently used field.
  std::vector<nav::FlowField> warm;
  {
    SimObject ship = c.ship;
    for (int g = 0; g < 24; ++g) {
      ship.replan_timer = 0.0f;
      find_path(c.game, ship, point(), 1.0f, 0.05f);
    }
    warm = c.game.nav.flow_fields;
  }
  std::vector<double> us;
  std::size_t k = 0;
  prepare_archive(state);
  for (auto _ : state) {
    state.PauseTiming();
    const auto& [from, to] = pairs[k++ % pairs.size()];
    if (state.range(0) == 1) {
      // Asked before by a ship in the corner and one at the start, then dropped from the
      // match's cache.
      for (const Vec2 at : {c.ship.pos, from}) {
        SimObject earlier = c.ship;
        earlier.pos = at;
        find_path(c.game, earlier, to, 1.0f, 0.05f);
        c.game.nav.flow_fields.clear();
      }
    }
    c.game.nav.flow_fields = warm;
    SimObject ship = c.ship;
    ship.pos = from;
    state.ResumeTiming();
    const double t0 = thread_us();
    benchmark::DoNotOptimize(find_path(c.game, ship, to, 1.0f, 0.05f));
    us.push_back(thread_us() - t0);
  }
  percentiles(state, us);
}
BENCHMARK(BM_FindPathMissPairs)->Arg(0)->Arg(1)->Arg(2)->Iterations(1000);

// A hit: the field for the goal is cached and already reaches the ship's cell; the ship
// re-plans (its timer has run out), so only the walk down the field runs.
void BM_FindPathHit(benchmark::State& state) {
  PathCase c = corner_to_corner();
  SimObject ship = c.ship;
  find_path(c.game, ship, c.dest, 1.0f, 0.05f);
  for (auto _ : state) {
    ship.replan_timer = 0.0f;
    benchmark::DoNotOptimize(find_path(c.game, ship, c.dest, 1.0f, 0.05f));
  }
}
BENCHMARK(BM_FindPathHit);

// Straight-line wall tests as path search makes them: half from ships to far destinations, half
// to cells near by. Arg 0: the plain test over every wall; 1: through the wall index. Maps:
// "Zitadelle" (18 walls), "Festungen" (80), "Flusslauf" (20, the largest).
void BM_SegmentHitsWall(benchmark::State& state) {
  static constexpr const char* kMaps[] = {"Zitadelle", "Festungen", "Flusslauf"};
  maps::MapDef map;
  for (const maps::MapDef& m : maps::builtin_maps()) {
    if (m.name == kMaps[state.range(1)]) map = m;
  }
  const float h = maps::effective_half_size(map);
  nav::WallIndex index;
  nav::build_wall_index(index, map.walls, h, nav::kMaxLineClearance);
  Rng rng;
  rng_seed(rng, 3);
  auto u = [&] { return rng_f32(rng); };
  std::vector<std::pair<Vec2, Vec2>> lines;
  for (int i = 0; i < 4096; ++i) {
    const Vec2 a{(2 * u() - 1) * h, (2 * u() - 1) * h};
    const float reach = i % 2 == 0 ? 2.0f * h : 30.0f;
    lines.emplace_back(a, Vec2{a.x + reach * (u() - 0.5f), a.z + reach * (u() - 0.5f)});
  }
  std::size_t k = 0;
  std::size_t hits = 0;
  for (auto _ : state) {
    const auto& [a, b] = lines[k++ % lines.size()];
    const bool hit = state.range(0) == 0 ? nav::segment_hits_wall(map.walls, a, b, 1.6f)
                                         : nav::segment_hits_wall(map.walls, index, a, b, 1.6f);
    hits += hit ? 1 : 0;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(k);
  state.SetLabel(std::string(kMaps[state.range(1)]) + (state.range(0) == 0 ? " plain" : " index"));
}
BENCHMARK(BM_SegmentHitsWall)->ArgsProduct({{0, 1}, {0, 1, 2}});

// 1,000 own viewers of mixed sight spread over the map and 1,000 enemy ships to classify.
void BM_UpdateFog1000Viewers(benchmark::State& state) {
  GameRes game = new_game_state();
  game.half_size = 420.0f;
  game.players.resize(2);
  game.players[1].team = 1;
  Rng rng;
  rng_seed(rng, 7);
  const ObjectKind kinds[] = {kKindMiner, kKindScout, kKindGunship, kKindBattleship, kKindMainBase};
  for (int i = 0; i < 2000; ++i) {
    const float x = (rng_f32(rng) * 2.0f - 1.0f) * 400.0f;
    const float z = (rng_f32(rng) * 2.0f - 1.0f) * 400.0f;
    const ObjectKind kind = kinds[i % 5];
    if (is_structure(kind)) {
      spawn_structure(game, static_cast<std::uint64_t>(i % 2), 0, kind, x, z, true);
    } else {
      spawn_ship(game, static_cast<std::uint64_t>(i % 2), 0, kind, x, z);
    }
  }
  for (auto _ : state) {
    update_fog(game);
    benchmark::DoNotOptimize(game.fog.cells.data());
  }
}
BENCHMARK(BM_UpdateFog1000Viewers);

}  // namespace
