// The full model build that runs at start-up and after every model import: time, the heap it
// needs at its peak, and how many triangles it makes.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "designs/catalogue.hpp"
#include "support/heap.hpp"

namespace {

void BM_BuildDesigns(benchmark::State& state) {
  std::size_t peak = 0;
  std::size_t library_triangles = 0;
  std::size_t design_triangles = 0;
  for (auto _ : state) {
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    geom::PrimLibrary library;
    const designs::DesignCatalogue catalogue = designs::build_designs(library, {});
    benchmark::DoNotOptimize(catalogue.designs.size());
    peak = std::max(peak, vq_bench::heap_peak_since(mark));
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
