// The mirrored match: a late eight-player match per frame (mirroring, build sites, part
// animation, effects, fog, terrain and the transform propagation), and the effect system
// over ten thousand live effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/support/heap.hpp"
#include "bench/support/played_match.hpp"
#include "bench/world/scene_app.hpp"
#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "sim/step.hpp"
#include "world/world.hpp"

namespace {

// Twenty minutes at 20 steps a second make 24000 simulation steps, all run before timing starts.
sim::GameRes late_match() {
  sim::GameRes game = vq_bench::played_match(8, "Schlachtfeld", 20);
  game.match_counter = 1;
  return game;
}

// Fog and terrain run after the mirror systems, and propagation closes the frame so that it sees
// all their changes.
void world_frame(engine::World& w) {
  vq_bench::mirror_systems(w);
  world::fog_system(w);
  world::terrain_system(w);
  engine::propagate_transforms(w);
}

// Steps the match once per iteration but times only the world frame that follows, and reports
// percentiles beside the mean because single slow frames would vanish in it.
void BM_MirrorLateMatch(benchmark::State& state) {
  engine::App app;
  vq_bench::scene_app(app);
  engine::World& w = app.world();
  w.insert_resource(late_match());
  w.insert_resource(engine::Time{0.05f, 1.0f, 1.0, 1});
  w.init_resource<sim::Paused>();
  for (int i = 0; i < 20; ++i) world_frame(w);  // models spawned, effects under way
  std::vector<double> us;
  std::uint64_t allocs = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    sim::GameRes& game = w.resource<sim::GameRes>();
    sim::sim_step(game, sim::kMaxStep);
    // Nothing here reads the messages, so they would pile up over the 400 frames.
    game.messages.clear();
    auto& clock = w.resource<engine::Time>();
    clock.elapsed += 0.05f;
    ++clock.frame;
    // Marked after the simulation step, so the step's own allocations are not charged to the
    // frame.
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    const auto t0 = std::chrono::steady_clock::now();
    world_frame(w);
    const auto t1 = std::chrono::steady_clock::now();
    allocs += vq_bench::allocations_since(mark);
    ++frames;
    const double d = std::chrono::duration<double>(t1 - t0).count();
    // Appending comes after both the clock and the allocation count are read, so growth of the
    // vector enters neither.
    us.push_back(d * 1e6);
    state.SetIterationTime(d);
  }
  std::sort(us.begin(), us.end());
  std::size_t effects = 0;
  for ([[maybe_unused]] engine::Entity e : w.query<engine::Entity, engine::With<world::FxLife>>()) {
    ++effects;
  }
  // With 400 sorted samples the median is index 200 and the 99th percentile index 396.
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  state.counters["entities"] = static_cast<double>(w.entity_count());
  state.counters["effects"] = static_cast<double>(effects);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_MirrorLateMatch)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);

// Times the effect system alone over a fixed population; the clock is not advanced between passes.
void BM_FxSystem10k(benchmark::State& state) {
  engine::App app;
  vq_bench::scene_app(app);
  engine::World& w = app.world();
  w.insert_resource(engine::Time{0.016f, 1.0f, 1.0, 1});
  w.init_resource<sim::Paused>();
  std::vector<world::FxGroupRef> groups;
  // Even groups blend and odd ones add, giving 250 of each mode.
  for (int g = 0; g < 500; ++g) {
    groups.push_back(
        world::fx_group(glm::vec4(1), g % 2 ? world::FxMode::Additive : world::FxMode::Blend));
  }
  const world::FxKind kinds[] = {
      world::fx::Blast{{1, 0, 0}, 1, 2}, world::fx::Smoke{{0, 1, 0}, 1, 3},
      world::fx::Trail{{1, 1, 0}, 1, 2}, world::fx::Flash{1},
      world::fx::Spark{{3, 1, 0}, 0.2f}, world::fx::Shockwave{1}};
  for (int i = 0; i < 10000; ++i) {
    // Each group gets 20 effects. Group and kind both follow the parity of i, so Blast, Trail and
    // Spark land in Blend groups, and Smoke, Flash and Shockwave in Additive ones.
    w.spawn(engine::Transform{}, engine::InstanceColor{},
            world::FxLife{groups[i % groups.size()], kinds[i % 6], glm::vec4(1), 0.0f, 1e9f, 0.0f,
                          0.0f, 0.1f},
            world::MatchObj{});
  }
  for (auto _ : state) {
    world::fx_system(w);
    // Applying the commands inside the loop counts their cost and keeps them from piling up
    // between passes.
    w.apply_commands();
  }
}
BENCHMARK(BM_FxSystem10k)->Unit(benchmark::kMicrosecond);

}  // namespace
