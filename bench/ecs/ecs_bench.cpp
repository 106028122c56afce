/*
 * Measures the entity store and the app's frame loop: walking queries, fetching components in
 * random order, spawning and despawning, and running systems that do nothing. Most benchmarks fill
 * a world with the same number of entities before their loop and report throughput per entity.
 * Related ones come in pairs that do the same work by two routes, so their difference is the cost
 * of the route.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/app/app.hpp"

namespace {

struct Pos {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
// The values are not zero, so every step really changes the position.
struct Vel {
  float x = 1.0f, y = 2.0f, z = 3.0f;
};

constexpr int kEntities = 100'000;

void fill(engine::World& world) {
  for (int i = 0; i < kEntities; ++i) world.spawn(Pos{}, Vel{});
}

// Shared by the range loop and the each() variant, so that the two differ only in how they
// iterate.
void step(Pos& p, const Vel& v) {
  p.x += v.x;
  p.y += v.y;
  p.z += v.z;
}

void BM_QueryTwoComponents(benchmark::State& state) {
  engine::World world;
  fill(world);
  for (auto _ : state) {
    for (auto [p, v] : world.query<Pos, const Vel>()) step(p, v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_QueryTwoComponents)->Unit(benchmark::kMicrosecond);

void BM_QueryTwoComponentsEach(benchmark::State& state) {
  engine::World world;
  fill(world);
  for (auto _ : state) {
    // The item is a tuple of references; std::apply unpacks it into the two parameters of step.
    world.query<Pos, const Vel>().each([](auto item) { std::apply(step, item); });
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_QueryTwoComponentsEach)->Unit(benchmark::kMicrosecond);

// Half the entities lack the second component and a tenth carry a filter tag.
void BM_QueryMixed(benchmark::State& state) {
  struct Frozen {};
  engine::World world;
  // Of 100,000 entities the 50,000 even ones get Vel. Every tenth is Frozen and also even, so
  // 40,000 match the query. The throughput still counts all 100,000.
  for (int i = 0; i < kEntities; ++i) {
    const engine::Entity e = world.spawn(Pos{});
    if (i % 2 == 0) world.insert(e, Vel{});
    if (i % 10 == 0) world.insert(e, Frozen{});
  }
  for (auto _ : state) {
    for (auto [p, v] : world.query<Pos, const Vel, engine::Without<Frozen>>()) p.x += v.x;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_QueryMixed)->Unit(benchmark::kMicrosecond);

// Random get of one component, as hot paths that follow stored entities do: through the
// world (a type lookup each time) and through a view held across calls.
std::vector<engine::Entity> shuffled_entities(engine::World& world) {
  std::vector<engine::Entity> entities;
  for (int i = 0; i < kEntities; ++i) entities.push_back(world.spawn(Pos{}, Vel{}));
  // A fixed start value gives the same order in every run, so results stay comparable. It must not
  // be zero, since xorshift would then yield only zeros.
  std::uint64_t x = 88172645463325252ull;
  // A Fisher-Yates shuffle: x % i picks from 0 to i - 1, so an entry may also stay in place. The
  // scattered order defeats the benefit of walking memory in sequence.
  for (std::size_t i = entities.size(); i > 1; --i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::swap(entities[i - 1], entities[x % i]);
  }
  return entities;
}

void BM_RandomGet(benchmark::State& state) {
  engine::World world;
  const std::vector<engine::Entity> entities = shuffled_entities(world);
  for (auto _ : state) {
    float sum = 0.0f;
    // The pointer is used unchecked because every entity in the list was spawned with Vel.
    for (const engine::Entity e : entities) sum += world.get<Vel>(e)->x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RandomGet)->Unit(benchmark::kMicrosecond);

void BM_RandomGetByView(benchmark::State& state) {
  engine::World world;
  const std::vector<engine::Entity> entities = shuffled_entities(world);
  // Taken after all spawns and outside the loop, so the type lookup is not part of the measured
  // time.
  const engine::ComponentView<Vel> vels = world.component_view<Vel>();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const engine::Entity e : entities) sum += vels.get(e)->x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RandomGetByView)->Unit(benchmark::kMicrosecond);

void BM_SpawnDespawn(benchmark::State& state) {
  engine::World world;
  // Full size from the start, so the vector does not grow within the timed loop.
  std::vector<engine::Entity> entities(kEntities);
  for (auto _ : state) {
    for (int i = 0; i < kEntities; ++i) entities[i] = world.spawn(Pos{}, Vel{});
    for (engine::Entity e : entities) world.despawn(e);
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_SpawnDespawn)->Unit(benchmark::kMillisecond);

void BM_SpawnDespawnByCommands(benchmark::State& state) {
  engine::World world;
  std::vector<engine::Entity> entities(kEntities);
  for (auto _ : state) {
    engine::Commands commands = world.commands();
    for (int i = 0; i < kEntities; ++i) entities[i] = commands.spawn(Pos{}, Vel{});
    // The spawns are applied before the despawns are queued, so the entities exist by then; the
    // second apply empties the world for the next iteration.
    world.apply_commands();
    for (engine::Entity e : entities) commands.despawn(e);
    world.apply_commands();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_SpawnDespawnByCommands)->Unit(benchmark::kMillisecond);

void empty_system(engine::World&) {}

void BM_FrameOf50EmptySystems(benchmark::State& state) {
  engine::App app;
  for (int i = 0; i < 50; ++i) app.add_system("empty_" + std::to_string(i), empty_system);
  app.startup();
  for (auto _ : state) app.update(1.0f / 60.0f);
  // An item here is one system call, 50 per frame, which gives the overhead per system.
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_FrameOf50EmptySystems)->Unit(benchmark::kMicrosecond);

}  // namespace
