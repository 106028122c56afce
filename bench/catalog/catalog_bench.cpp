// The full model build that runs at start-up and after every model import: time, the heap it
// needs at its peak, and how many triangles it makes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "designs/catalogue.hpp"

namespace {

// Bytes live on the heap now and at most since the last reset, counted by the allocator hooks
// below (this program only).
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(void* p) {
  if (p == nullptr) return;
  const std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void note_free(void* p) {
  if (p != nullptr) g_live -= malloc_usable_size(p);
}

void BM_BuildDesigns(benchmark::State& state) {
  std::size_t peak = 0;
  std::size_t library_triangles = 0;
  std::size_t design_triangles = 0;
  for (auto _ : state) {
    const std::size_t base = g_live.load();
    g_peak = base;
    geom::PrimLibrary library;
    const designs::DesignCatalogue catalogue = designs::build_designs(library, {});
    benchmark::DoNotOptimize(catalogue.designs.size());
    peak = std::max(peak, g_peak.load() - base);
    state.PauseTiming();
    library_triangles = 0;
    for (const geom::TriMesh& m : library.meshes) library_triangles += m.triangle_count();
    design_triangles = 0;
    for (const auto& [key, design] : catalogue.designs) {
      design_triangles += designs::flatten_design(library.meshes, design).size();
    }
    state.ResumeTiming();
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["design_tris"] = static_cast<double>(design_triangles);
  state.counters["library_tris"] = static_cast<double>(library_triangles);
}
BENCHMARK(BM_BuildDesigns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
