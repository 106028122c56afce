// One drawn frame of a big battle: a thousand ships of every kind and faction around the map's
// centre, two hundred shots, thirty explosions in flight and ten build sites, mirrored and
// drawn offscreen (run with SDL_VIDEODRIVER=offscreen). The counters tell whether draws follow
// the kinds of things drawn rather than their number.
#include <benchmark/benchmark.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "bench/world/scene_app.hpp"
#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "engine/window/window.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "world/world.hpp"

namespace {

// Kinds 10 to 16 are left out here because big_battle places them as the unfinished build sites.
constexpr std::uint8_t kShipKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 19};

// Builds the match state by hand, without a simulation step, so every run draws the same scene.
sim::GameRes big_battle() {
  sim::GameRes g;
  g.match_counter = 1;
  g.fog_off = true;
  g.half_size = 300.0f;
  g.players.resize(3);
  for (std::uint8_t p = 0; p < 3; ++p) g.players[p].faction = p;
  for (int i = 0; i < 1000; ++i) {
    sim::SimObject o;
    o.alive = true;
    o.visible = true;
    o.finished = true;
    o.build_progress = 1.0f;
    o.kind = kShipKinds[static_cast<std::size_t>(i) % std::size(kShipKinds)];
    // Thirteen ships in a row share an owner and take each kind once, then the owner moves on:
    // ships 0 to 12 belong to 0, 13 to 25 to 1, 39 to 0 again. So 39 ships cover every pairing of
    // kind and faction.
    o.owner = static_cast<std::uint64_t>(i / 13 % 3);
    o.faction = static_cast<std::uint8_t>(o.owner);
    const float a = 2.399963f * static_cast<float>(i);  // golden-angle spiral
    // The square root keeps the density even as the spiral grows; the radius runs from 4 to about
    // 73.5 at ship 999, inside the ring of build sites at 85.
    const float r = 4.0f + 2.2f * std::sqrt(static_cast<float>(i));
    o.pos = {r * std::cos(a), r * std::sin(a)};
    o.heading = a + 1.5f;
    o.altitude = 2.0f + static_cast<float>(i % 5);
    o.bob_phase = 0.37f * static_cast<float>(i);
    o.radius = 1.2f;
    // Thirteen further is the same kind under the next owner, as from ship 0 to 13. The last
    // thirteen wrap round to 0 to 12.
    o.target = static_cast<std::uint64_t>((i + 13) % 1000);
    o.shield_flash = i % 10 == 0 ? 0.2f : 0.0f;
    g.objects.push_back(o);
  }
  for (int s = 0; s < 10; ++s) {
    sim::SimObject o;
    o.alive = true;
    o.visible = true;
    // Ten sites over seven kinds: 10 to 16 appear once, then 10 to 12 a second time.
    o.kind = static_cast<std::uint8_t>(10 + s % 7);
    o.owner = static_cast<std::uint64_t>(s % 3);
    o.faction = static_cast<std::uint8_t>(o.owner);
    const float a = 0.628f * static_cast<float>(s);
    o.pos = {85.0f * std::cos(a), 85.0f * std::sin(a)};
    o.radius = 4.0f;
    // Runs from 0.2 to 0.74, so the sites stand at different stages and none is complete.
    o.build_progress = 0.2f + 0.06f * static_cast<float>(s);
    g.objects.push_back(o);
  }
  for (int i = 0; i < 200; ++i) {
    sim::Shot s;
    s.id = static_cast<std::uint64_t>(i + 1);
    const float a = 0.1f * static_cast<float>(i);
    s.pos = {30.0f * std::cos(a), 3.0f, 30.0f * std::sin(a)};
    // The tangent of the circle at the shot's position, so the shots fly around the centre rather
    // than out from it.
    s.dir = {-std::sin(a), 0.0f, std::cos(a)};
    s.speed = 30.0f;
    s.size = 0.5f;
    s.faction = static_cast<std::uint8_t>(i % 3);
    g.shots.push_back(s);
  }
  for (int i = 0; i < 30; ++i) {
    const float a = 0.21f * static_cast<float>(i);
    // The radius grows from 10 to 53.5 over about one turn, which spreads the explosions among the
    // ships.
    const float r = 10.0f + 1.5f * static_cast<float>(i);
    g.effects.push_back(sim::effect::Explosion{{r * std::cos(a), 3.0f, r * std::sin(a)},
                                               0.6f + 0.02f * static_cast<float>(i),
                                               {1.0f, 0.6f, 0.3f}});
  }
  return g;
}

// Propagation comes last so that the global transforms include what the mirror systems have just
// written.
void mirror_frame(engine::World& w) {
  vq_bench::mirror_systems(w);
  engine::propagate_transforms(w);
}

// Sets up window, renderer and world, warms the scene up, times mirroring, drawing and swapping
// together, then counts what the last frame contained. The app is declared after the renderer and
// the window, so it is destroyed before them.
void BM_WorldFrame1000Ships(benchmark::State& state) {
  engine::WindowSettings ws;
  ws.title = "Bench";
  ws.width = 1280;
  ws.height = 720;
  ws.visible = false;
  ws.vsync = false;
  std::string error;
  const std::unique_ptr<engine::Window> window = engine::Window::open(ws, &error);
  // Without a window no renderer is created, so the one check below covers both failures and
  // reports whichever error was set.
  std::unique_ptr<engine::Renderer> renderer = window ? engine::Renderer::create(&error) : nullptr;
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  const glm::uvec2 size(static_cast<unsigned>(window->physical_width()),
                        static_cast<unsigned>(window->physical_height()));
  engine::App app;
  vq_bench::scene_app(app);
  engine::World& w = app.world();
  w.insert_resource(big_battle());
  w.insert_resource(engine::Time{0.016f, 1.0f, 1.0, 1});
  w.init_resource<sim::Paused>();
  for (engine::Transform& t : w.query<engine::Transform, engine::With<world::MainCam>>()) {
    t = engine::Transform::from_xyz(0.0f, 70.0f, 95.0f).looking_at({0, 0, 0}, {0, 1, 0});
  }
  for (int i = 0; i < 4; ++i) mirror_frame(w);  // models spawned, explosions under way
  // One frame is drawn before the loop so that work only the first draw needs stays out of the
  // timing.
  engine::render_frame(w, *renderer, size);
  for (auto _ : state) {
    auto& clock = w.resource<engine::Time>();
    // The loop does not run the app's update, so the clock has to be moved on by hand.
    clock.elapsed += clock.delta;
    ++clock.frame;
    mirror_frame(w);
    engine::render_frame(w, *renderer, size);
    window->swap();
  }
  const engine::RenderStats stats = w.resource<engine::RenderInfo>().stats;
  // Distinct mesh and material pairs among the visible entities, the number to read the draws
  // against: 300 entities sharing one mesh and material add a single pair.
  std::set<std::pair<engine::AssetId, engine::AssetId>> pairs;
  std::set<std::pair<engine::AssetId, engine::AssetId>> fx_pairs;
  std::size_t fx_items = 0;
  for (auto [e, mesh, mat, vis] :
       w.query<engine::Entity, const engine::Mesh3d, const engine::MeshMaterial3d,
               const engine::ComputedVisibility>()) {
    if (!vis.visible) continue;
    const std::pair key{mesh.mesh.id(), mat.material.id()};
    pairs.insert(key);
    // Effects and build site decoration are also counted apart: fx_items has each entity, fx_pairs
    // only their distinct pairs.
    if (w.get<world::FxLife>(e) != nullptr || w.get<world::BuildDeco>(e) != nullptr) {
      ++fx_items;
      fx_pairs.insert(key);
    }
  }
  state.counters["draws"] = stats.draw_calls;
  state.counters["transparent_draws"] = stats.transparent_draw_calls;
  state.counters["pairs"] = static_cast<double>(pairs.size());
  state.counters["fx_items"] = static_cast<double>(fx_items);
  state.counters["fx_pairs"] = static_cast<double>(fx_pairs.size());
  state.counters["instances"] = stats.instances;
}
BENCHMARK(BM_WorldFrame1000Ships)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
