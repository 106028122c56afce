// Everything the model assets build at start-up: the four surface texture sets (alone and
// together), the mip chain of one texture, the model meshes, the palette, the pictograms and
// the effect sprites, and the heap that the texture generation needs at its peak.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "icons/icons.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "textures/fx.hpp"
#include "textures/images.hpp"
#include "textures/noise.hpp"
#include "textures/surface.hpp"

namespace {

// Bytes live on the heap now and at most since the last reset, counted by the allocator hooks
// below (this program only).
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_allocations{0};

void note_alloc(void* p) {
  if (p == nullptr) return;
  ++g_allocations;
  const std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void note_free(void* p) {
  if (p != nullptr) g_live -= malloc_usable_size(p);
}

// The noise functions run millions of times per start: they must not allocate.
void BM_NoiseCalls(benchmark::State& state) {
  std::size_t allocations = 0;
  float sink = 0.0f;
  for (auto _ : state) {
    const std::size_t before = g_allocations.load();
    for (int i = 0; i < 1000; ++i) {
      const float t = static_cast<float>(i) * 0.001f;
      sink += textures::value_noise3(t * 7.0f, t * 3.0f, 0.5f);
      sink += textures::tile_noise(t * 64.0f, t * 32.0f, 64, 9.0f);
      sink += textures::tile_fbm(t, 1.0f - t, 8, 5, 41.0f);
      sink += textures::cellular_noise(t, 1.0f - t, 11, 21.0f).f1;
      sink += textures::fbm_color(glm::normalize(glm::vec3(t, 1.0f, 0.3f)),
                                  glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f))
                  .r;
    }
    allocations += g_allocations.load() - before;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_NoiseCalls)->Unit(benchmark::kMillisecond);

void BM_GenerateTexture(benchmark::State& state) {
  const auto kind = static_cast<textures::TextureKind>(state.range(0));
  std::size_t peak = 0;
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    const std::size_t base = g_live.load();
    g_peak = base;
    const textures::TextureSet set = textures::generate_texture(kind, images);
    peak = std::max(peak, g_peak.load() - base);
    benchmark::DoNotOptimize(set.base_color.id());
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GenerateTexture)
    ->ArgName("kind")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

void BM_GenerateAllTextures(benchmark::State& state) {
  std::size_t peak = 0;
  for (auto _ : state) {
    engine::Assets<engine::Image> images;
    const std::size_t base = g_live.load();
    g_peak = base;
    for (int k = 0; k < 4; ++k) {
      benchmark::DoNotOptimize(
          textures::generate_texture(static_cast<textures::TextureKind>(k), images).normal.id());
    }
    peak = std::max(peak, g_peak.load() - base);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GenerateAllTextures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MakeTextureImage512(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(512 * 512 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  for (auto _ : state) {
    state.PauseTiming();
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
    meshes.collect();
  }
}
BENCHMARK(BM_BuildModelAssets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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

// The replaced allocation functions pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  note_free(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  note_free(p);
  std::free(p);
}
