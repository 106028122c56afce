// Everything the model assets build at start-up: the four surface texture sets (alone and
// together), the mip chain of one texture, the model meshes, the palette, the pictograms and
// the effect sprites, and the heap that the texture generation needs at its peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "icons/icons.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "support/heap.hpp"
#include "textures/fx.hpp"
#include "textures/images.hpp"
#include "textures/noise.hpp"
#include "textures/surface.hpp"

namespace {

// The noise functions run millions of times per start: they must not allocate.
void BM_NoiseCalls(benchmark::State& state) {
  // A sum over all iterations, not an average, so a single allocation anywhere keeps the counter
  // from being zero.
  std::size_t allocations = 0;
  float sink = 0.0f;
  for (auto _ : state) {
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    for (int i = 0; i < 1000; ++i) {
      // Runs from 0 to 0.999, so the calls sample many different points and not one repeated
      // input.
      const float t = static_cast<float>(i) * 0.001f;
      sink += textures::value_noise3(t * 7.0f, t * 3.0f, 0.5f);
      sink += textures::tile_noise(t * 64.0f, t * 32.0f, 64, 9.0f);
      sink += textures::tile_fbm(t, 1.0f - t, 8, 5, 41.0f);
      sink += textures::cellular_noise(t, 1.0f - t, 11, 21.0f).f1;
      // The y component of 1 keeps the vector's length above zero, which normalize needs.
      sink += textures::fbm_color(glm::normalize(glm::vec3(t, 1.0f, 0.3f)),
                                  glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f))
                  .r;
    }
    allocations += vq_bench::allocations_since(mark);
  }
  // All results flow into sink, and using it here keeps the compiler from dropping the calls.
  benchmark::DoNotOptimize(sink);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_NoiseCalls)->Unit(benchmark::kMillisecond);

void BM_GenerateTexture(benchmark::State& state) {
  // The argument is the enum's number, so the range 0 to 3 registered below has to match the
  // values of TextureKind.
  const auto kind = static_cast<textures::TextureKind>(state.range(0));
  std::size_t peak = 0;
  for (auto _ : state) {
    // A fresh store per iteration, created before the mark, so images from earlier rounds do not
    // add to the peak.
    engine::Assets<engine::Image> images;
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    const textures::TextureSet set = textures::generate_texture(kind, images);
    // Read while the set and the store are still alive. The largest value of all iterations is
    // kept, since a peak must not be averaged away.
    peak = std::max(peak, vq_bench::heap_peak_since(mark));
    benchmark::DoNotOptimize(set.base_color.id());
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GenerateTexture)
    ->ArgName("kind")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// All four sets go into one store under one mark. The peak therefore covers the whole run,
// including whatever the earlier sets still hold while a later one is being built, and can exceed
// the highest peak of a single set.
void BM_GenerateAllTextures(benchmark::State& state) {
  std::size_t peak = 0;
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    for (int k = 0; k < 4; ++k) {
      benchmark::DoNotOptimize(
          textures::generate_texture(static_cast<textures::TextureKind>(k), images).normal.id());
    }
    peak = std::max(peak, vq_bench::heap_peak_since(mark));
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GenerateAllTextures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MakeTextureImage512(benchmark::State& state) {
  // Four bytes for each of 512 × 512 pixels, 1,048,576 in all.
  std::vector<std::uint8_t> pixels(512 * 512 * 4);
  // The cast keeps the low eight bits, so the values wrap around: i = 37 gives 259, stored as 3.
  // Neighbouring bytes differ, which gives the mip chain more than a flat colour to work on.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  for (auto _ : state) {
    state.PauseTiming();
    // The call takes over the pixel buffer by move, so each iteration needs its own copy; it is
    // made with the timer paused to keep the copying out of the result.
    std::vector<std::uint8_t> copy = pixels;
    state.ResumeTiming();
    const engine::Image img = textures::make_texture_image(512, std::move(copy), true, true);
    benchmark::DoNotOptimize(img.data.data());
  }
}
BENCHMARK(BM_MakeTextureImage512)->Unit(benchmark::kMillisecond);

void BM_BuildModelAssets(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets<engine::Mesh> meshes;
    const models::ModelAssets assets = models::build_model_assets(meshes, {});
    benchmark::DoNotOptimize(assets.set.models.size());
    // Runs inside the timed part and while assets is still alive, so its cost belongs to the
    // measured time.
    meshes.collect();
  }
}
BENCHMARK(BM_BuildModelAssets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both stores start empty in each iteration and are destroyed within it, so their teardown is
// timed as well.
void BM_BuildModelMaterials(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets<engine::StandardMaterial> materials;
    engine::Assets<engine::Image> images;
    const models::Mats mats = models::build_model_materials(materials, images);
    benchmark::DoNotOptimize(mats.by_slot.size());
  }
}
BENCHMARK(BM_BuildModelMaterials)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawIcons(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    const icons::Icons drawn = icons::draw_icons(images);
    benchmark::DoNotOptimize(drawn.images.size());
  }
}
BENCHMARK(BM_DrawIcons)->Unit(benchmark::kMillisecond);

void BM_BuildFxTextures(benchmark::State& state) {
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    const textures::FxTex fx = textures::build_fx_textures(images);
    benchmark::DoNotOptimize(fx.glow_sprite.id());
  }
}
BENCHMARK(BM_BuildFxTextures)->Unit(benchmark::kMillisecond);

}  // namespace
