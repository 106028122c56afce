#include <benchmark/benchmark.h>

#include "geom/prim_library.hpp"

// Start-up and every model import build the whole primitive library once from scratch.
static void BM_build_prim_library(benchmark::State& state) {
  for (auto _ : state) {
    geom::PrimLibrary library;
    benchmark::DoNotOptimize(geom::build_prim_library(library));
    benchmark::DoNotOptimize(library.meshes.data());
  }
}
BENCHMARK(BM_build_prim_library)->Unit(benchmark::kMillisecond);
