// The 3D world's costs: the start-up scene as a whole and by generator, a fog refresh, the wall
// rebuild of a fortress map, spawning every model, and one frame of part animation over a
// thousand ships.
#include <benchmark/benchmark.h>

#include "bench/world/scene_app.hpp"
#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "icons/icons.hpp"
#include "maps/builtin.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "textures/fx.hpp"
#include "world/sky.hpp"
#include "world/world.hpp"

namespace {

// The App is built and destroyed inside the loop, so its teardown is timed along with the
// start-up.
void BM_SetupWorld(benchmark::State& state) {
  for (auto _ : state) {
    engine::App app;
    vq_bench::scene_app(app);
    benchmark::DoNotOptimize(app.world().entity_count());
  }
}
BENCHMARK(BM_SetupWorld)->Unit(benchmark::kMillisecond);

void BM_Panorama(benchmark::State& state) {
  // The argument is cast straight to the enum, so each value registered below must be a valid
  // world::Lattice.
  const auto lattice = static_cast<world::Lattice>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(world::panorama_pixels(lattice));
}
BENCHMARK(BM_Panorama)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpecularCubeMap(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(world::specular_faces());
}
BENCHMARK(BM_SpecularCubeMap)->Unit(benchmark::kMillisecond);

void BM_DiffuseCubeMap(benchmark::State& state) {
  // sky_samples() runs in the loop as well, so the figure covers the sampling and the faces made
  // from it.
  for (auto _ : state) benchmark::DoNotOptimize(world::diffuse_faces(world::sky_samples()));
}
BENCHMARK(BM_DiffuseCubeMap)->Unit(benchmark::kMillisecond);

void BM_EnvironmentImages(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(world::make_environment_images());
}
BENCHMARK(BM_EnvironmentImages)->Unit(benchmark::kMillisecond);

void BM_Planet(benchmark::State& state) {
  const auto lattice = static_cast<world::Lattice>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(world::planet_pixels(lattice));
}
BENCHMARK(BM_Planet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Ring(benchmark::State& state) {
  const auto lattice = static_cast<world::Lattice>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(world::ring_pixels(lattice));
}
BENCHMARK(BM_Ring)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecorationRocks(benchmark::State& state) {
  for (auto _ : state) {
    // Reseeded in each pass, since a generator carried over would hand every pass different draws
    // and make the work vary.
    sim::Rng rng{world::kVisualSeed};
    benchmark::DoNotOptimize(world::decoration_rocks(rng));
  }
}
BENCHMARK(BM_DecorationRocks)->Unit(benchmark::kMicrosecond);

void BM_ModelAssets(benchmark::State& state) {
  for (auto _ : state) {
    // A new store per pass keeps meshes from piling up across iterations; its destruction is part
    // of the measured time.
    engine::Assets<engine::Mesh> meshes;
    benchmark::DoNotOptimize(models::build_model_assets(meshes, {}));
  }
}
BENCHMARK(BM_ModelAssets)->Unit(benchmark::kMillisecond);

void BM_ModelMaterials(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets<engine::StandardMaterial> materials;
    engine::Assets<engine::Image> images;
    benchmark::DoNotOptimize(models::build_model_materials(materials, images));
  }
}
BENCHMARK(BM_ModelMaterials)->Unit(benchmark::kMillisecond);

void BM_FxTexturesAndIcons(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    benchmark::DoNotOptimize(textures::build_fx_textures(images));
    benchmark::DoNotOptimize(icons::draw_icons(images));
  }
}
BENCHMARK(BM_FxTexturesAndIcons)->Unit(benchmark::kMillisecond);

// A match with `n` objects of the local team spread over the map, sights as ships have them.
sim::GameRes fog_match(int n) {
  sim::GameRes g;
  g.match_counter = 1;
  g.half_size = 300.0f;
  g.fog.side = 96;
  // The cell count has to be the side squared, here 9216.
  g.fog.cells.assign(96 * 96, 0);
  g.players.resize(2);
  g.players[1].team = 1;
  sim::Rng rng{7};
  for (int i = 0; i < n; ++i) {
    sim::SimObject o;
    o.alive = true;
    o.owner = 0;
    // For draws from 0 to 1 the positions span -280 to 280, a margin of 20 inside the half size,
    // and the sights below span 25 to 45. The fixed seed gives the same layout for the same n.
    o.pos = {(sim::rng_f32(rng) - 0.5f) * 560.0f, (sim::rng_f32(rng) - 0.5f) * 560.0f};
    o.sight = 25.0f + 20.0f * sim::rng_f32(rng);
    g.objects.push_back(o);
  }
  return g;
}

void BM_FogRefresh(benchmark::State& state) {
  const sim::GameRes game = fog_match(static_cast<int>(state.range(0)));
  world::FogState fog;
  // Four bytes for each pixel of a 576 by 576 image; the side passed to paint_fog has to agree
  // with this size.
  std::vector<std::uint8_t> pixels(576 * 576 * 4);
  world::paint_fog(fog, game, pixels, 576);  // the noise is built once per run
  for (auto _ : state) {
    world::paint_fog(fog, game, pixels, 576);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_FogRefresh)->Arg(0)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WallRebuildFestungen(benchmark::State& state) {
  sim::GameRes game;
  for (const maps::MapDef& m : maps::builtin_maps()) {
    if (m.name == "Festungen") {
      game.walls = m.walls;
      game.half_size = m.half_size;
    }
  }
  engine::World w;
  w.insert_resource(models::Prims{});
  w.insert_resource(models::Mats{});
  w.insert_resource(std::move(game));
  std::size_t walls = 0;
  for (auto _ : state) {
    // Gives each pass a match number that differs from the last one, as a new match would, so that
    // the walls are due for a rebuild.
    w.resource<sim::GameRes>().match_counter += 1;
    world::terrain_system(w);
    // No App drives this world, so the commands are applied by hand before the query can count the
    // pieces. The count is timed too, and the counter reports the last pass.
    w.apply_commands();
    walls = w.query<engine::Entity, engine::With<world::WallVis>>().count();
  }
  state.counters["pieces"] = static_cast<double>(walls);
}
BENCHMARK(BM_WallRebuildFestungen)->Unit(benchmark::kMillisecond);

// Member order matters: the initialisers of assets and mats fill the three stores, which must
// already be constructed, and members are initialised in declaration order.
struct Models {
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::StandardMaterial> materials;
  engine::Assets<engine::Image> images;
  models::ModelAssets assets = models::build_model_assets(meshes, {});
  models::Mats mats = models::build_model_materials(materials, images);
};
Models& shared_models() {
  // Built on the first call and then shared; both callers fetch it ahead of their loop, so the
  // build is not timed.
  static Models m;
  return m;
}

void BM_SpawnAllModels(benchmark::State& state) {
  Models& m = shared_models();
  for (auto _ : state) {
    engine::World w;
    sim::Rng rng{world::kVisualSeed};
    for (const auto& [key, model] : m.assets.set.models) {
      world::spawn_model_entities(w.commands(), model, m.mats, key.first, nullptr, rng);
    }
    w.apply_commands();
    benchmark::DoNotOptimize(w.entity_count());
  }
}
BENCHMARK(BM_SpawnAllModels)->Unit(benchmark::kMillisecond);

void BM_PartAnimation1000Ships(benchmark::State& state) {
  Models& m = shared_models();
  engine::World w;
  // 600 frames of 1/60 s make the 10 s elapsed. The loop does not advance the clock, so every pass
  // animates the same instant.
  w.insert_resource(engine::Time{1.0f / 60.0f, 10.0f, 10.0, 600});
  w.insert_resource(sim::Paused{});
  w.insert_resource(world::VisualRng{});
  sim::Rng rng{world::kVisualSeed};
  const std::uint8_t ships[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19};
  for (int i = 0; i < 1000; ++i) {
    // The faction changes with every ship and the type with every third, so 36 pairs repeat in
    // turn: i = 40 gives faction 1 and (40 / 3) % 12 = 1, the second type. The set must hold a
    // model for each pair.
    const std::uint8_t faction = static_cast<std::uint8_t>(i % 3);
    const models::Model* model = m.assets.set.find(faction, ships[(i / 3) % 12]);
    world::spawn_model_entities(w.commands(), *model, m.mats, faction, nullptr, rng);
  }
  // Spawning stays outside the timed loop, but has to be applied here for the systems to find any
  // entities.
  w.apply_commands();
  for (auto _ : state) {
    world::spin_system(w);
    world::sway_system(w);
    world::partfx_system(w);
  }
  state.counters["spin"] =
      static_cast<double>(w.query<engine::Entity, engine::With<world::Spin>>().count());
  state.counters["sway"] =
      static_cast<double>(w.query<engine::Entity, engine::With<world::Sway>>().count());
  state.counters["fx"] =
      static_cast<double>(w.query<engine::Entity, engine::With<world::PartFx>>().count());
}
BENCHMARK(BM_PartAnimation1000Ships)->Unit(benchmark::kMicrosecond);

}  // namespace
