// A battle of N ships of 30 parts each, drawn through the world (transform propagation,
// extraction, culling, batching, shadows, bloom, tone mapping) on whatever GL the process
// gets; with SDL's offscreen driver that is Mesa's software renderer.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "engine/render/render_world.hpp"
#include "engine/window/window.hpp"

namespace engine {
namespace {

// Builds a repeatable fleet scene in a hidden window and times it two ways: whole frames through
// GL, and the CPU work of updating the world and extracting the scene. Both benchmarks call
// make_battle once before their timed loop, so set-up stays out of the results. Inside the loop
// the app update has to come before drawing or extraction, because it propagates the transforms
// they read. Counters are filled in after the loop.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kPartsPerShip = 30;

// Members are destroyed in reverse order: the app with its world first, then the renderer, and the
// window last, mirroring the order make_battle creates them in.
struct Battle {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<App> app;
};

Battle make_battle(int ships, bool shadows) {
  // The 0 keeps a driver already set in the environment, so the bench can be pointed at another
  // one.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Battle b;
  WindowSettings ws;
  ws.width = kWidth;
  ws.height = kHeight;
  ws.visible = false;
  ws.vsync = false;
  std::string error;
  b.window = Window::open(ws, &error);
  if (!b.window) std::abort();
  b.renderer = Renderer::create(&error);
  if (!b.renderer) std::abort();
  b.app = std::make_unique<App>();
  b.app->add_plugin(render_plugin);
  World& w = b.app->world();
  auto& meshes = w.resource<Assets<Mesh>>();
  auto& mats = w.resource<Assets<StandardMaterial>>();
  // Six part shapes and five materials per faction: at most 90 (mesh, material) pairs.
  std::vector<Handle<Mesh>> parts = {
      meshes.add(box_mesh(glm::vec3(1.0f))), meshes.add(uv_sphere(0.6f, 12, 6)),
      meshes.add(uv_sphere(0.5f, 8, 4)),     meshes.add(uv_sphere(0.4f, 16, 8)),
      meshes.add(rectangle(1.0f, 0.5f)),     meshes.add(uv_sphere(0.3f, 6, 3))};
  std::vector<Handle<StandardMaterial>> palette;
  for (int f = 0; f < 3; ++f) {
    for (int s = 0; s < 5; ++s) {
      StandardMaterial m;
      m.base_color = srgb(0.3f + 0.2f * f, 0.4f + 0.1f * s, 0.5f);
      m.metallic = s * 0.2f;
      m.perceptual_roughness = 0.4f + 0.1f * s;
      if (s == 4) {
        m.unlit = true;
        // Replaces the colour set above, so the fifth material looks the same in all three
        // factions, though each faction still adds its own handle. Channels above 1 rely on the
        // HDR camera below.
        m.base_color = glm::vec4(4.0f, 2.0f, 0.5f, 1.0f);
      }
      palette.push_back(mats.add(m));
    }
  }
  StandardMaterial ground_m;
  ground_m.base_color = srgb(0.2f, 0.2f, 0.25f);
  Transform ground_t;
  ground_t.rotation = glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0));
  w.spawn(ground_t, Mesh3d{meshes.add(rectangle(700, 700))}, MeshMaterial3d{mats.add(ground_m)});

  // The fixed seed repeats the layout on every run of one build. All draws share this sequence, so
  // an added draw shifts everything placed after it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-300.0f, 300.0f), unit(-1.0f, 1.0f);
  for (int i = 0; i < ships; ++i) {
    Transform t = Transform::from_xyz(pos(rng), 3.0f, pos(rng));
    t.rotation = glm::angleAxis(unit(rng) * 3.14f, glm::vec3(0, 1, 0));
    const Entity ship = w.spawn(t);
    const int faction = i % 3;
    for (int p = 0; p < kPartsPerShip; ++p) {
      Transform pt = Transform::from_xyz(unit(rng) * 2.0f, unit(rng) * 0.8f, unit(rng) * 3.0f);
      pt.scale = glm::vec3(0.5f + 0.5f * std::abs(unit(rng)));
      // p % 6 picks the shape and p / 6 the material, so a ship's 30 parts are 30 different pairs.
      // Part 29 of a faction 2 ship takes shape 5 and palette entry 2 * 5 + 4 = 14, the last one.
      const Entity part = w.spawn(pt, Mesh3d{parts[p % parts.size()]},
                                  MeshMaterial3d{palette[faction * 5 + (p / 6) % 5]});
      w.set_parent(part, ship);
    }
  }
  Camera cam;
  cam.hdr = true;
  w.spawn(Transform::from_xyz(0, 200, 200).looking_at({0, 0, 0}, {0, 1, 0}), cam,
          Projection{{0.87266463f, 0.1f, 9000.0f}}, Bloom{});
  DirectionalLight key;
  key.color = srgb(1.0f, 0.94f, 0.85f);
  key.illuminance = 11000.0f;
  key.shadows_enabled = shadows;
  w.spawn(Transform::from_xyz(-62.02481f, 48.019207f, -62.02481f).looking_at({0, 0, 0}, {0, 1, 0}),
          key, CascadeShadowConfig{{3, 1.0f, 650.0f, 140.0f, 0.25f}});
  w.resource<DirectionalLightShadowMap>().size = 4096;
  w.resource<AmbientLight>() = AmbientLight{srgb(0.45f, 0.5f, 0.65f), 70.0f};
  return b;
}

void BM_Battle(benchmark::State& state) {
  Battle b = make_battle(static_cast<int>(state.range(0)), state.range(1) != 0);
  World& w = b.app->world();
  for (auto _ : state) {
    b.app->update(1.0f / 60.0f);  // transform propagation
    render_frame(w, *b.renderer, {kWidth, kHeight});
    // Waits until GL has finished the frame; without it the loop could time little more than the
    // queuing of commands.
    glFinish();
  }
  const RenderStats& s = w.resource<RenderInfo>().stats;
  state.counters["parts"] = static_cast<double>(state.range(0) * kPartsPerShip);
  state.counters["draws"] = s.draw_calls;
  state.counters["shadow_draws"] = s.shadow_draw_calls;
  state.counters["instances"] = s.instances;
  state.counters["culled"] = s.culled;
}
BENCHMARK(BM_Battle)
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}})
    ->ArgNames({"ships", "shadows"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The CPU side alone: transform propagation through the ship hierarchies and the extraction
// of the frame's scene, without GL.
void BM_PropagateAndExtract(benchmark::State& state) {
  Battle b = make_battle(static_cast<int>(state.range(0)), false);
  World& w = b.app->world();
  for (auto _ : state) {
    b.app->update(1.0f / 60.0f);
    // Built and freed in each iteration, so its allocations are part of the time.
    SceneFrame f = extract_scene(w);
    benchmark::DoNotOptimize(f.items.data());
  }
  state.counters["parts"] = static_cast<double>(state.range(0) * kPartsPerShip);
}
BENCHMARK(BM_PropagateAndExtract)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->ArgName("ships")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
