/*
 * Times the human designs in three stages: building them, flattening them into triangles, and
 * working out the assembly order of some. Designs refer to meshes in a primitive library, so the
 * library is filled first and has to be kept for flattening. The first benchmark includes filling
 * the library in its time; the other two prepare library and designs once before their loops.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "designs/assembly.hpp"
#include "designs/human.hpp"
#include "geom/prim_library.hpp"

namespace {

// All twenty human designs on a fresh library, as one catalogue run makes them.
std::vector<designs::Design> build_all(geom::PrimLibrary& library, const geom::PrimTable& prims) {
  std::vector<designs::Design> out;
  for (std::uint8_t kind = 0; kind < 20; ++kind) {
    // Each kind gets its own builder, but all write to the shared library. The parts come before
    // the details, and the design is taken out last.
    designs::DesignBuilder b{library, prims};
    designs::human_design_parts(b, kind);
    designs::human_design_details(b, kind);
    out.push_back(b.take_design());
  }
  return out;
}

void BM_BuildHumanDesigns(benchmark::State& state) {
  for (auto _ : state) {
    geom::PrimLibrary library;
    const geom::PrimTable prims = geom::build_prim_library(library);
    benchmark::DoNotOptimize(build_all(library, prims));
  }
}
BENCHMARK(BM_BuildHumanDesigns)->Unit(benchmark::kMillisecond);

void BM_FlattenHumanDesigns(benchmark::State& state) {
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  const std::vector<designs::Design> all = build_all(library, prims);
  std::size_t triangles = 0;
  for (auto _ : state) {
    for (const designs::Design& d : all) {
      const auto flat = designs::flatten_design(library.meshes, d);
      triangles += flat.size();
      benchmark::DoNotOptimize(flat.data());
    }
  }
  // The sum over all iterations is divided by their number, which gives the triangles of one pass
  // over all twenty designs.
  state.counters["triangles"] =
      benchmark::Counter(static_cast<double>(triangles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FlattenHumanDesigns)->Unit(benchmark::kMillisecond);

void BM_AssemblyOrderOfStructures(benchmark::State& state) {
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  const std::vector<designs::Design> all = build_all(library, prims);
  for (auto _ : state) {
    // Both ends are included, so one iteration orders seven designs.
    for (std::size_t kind = 10; kind <= 16; ++kind) {
      benchmark::DoNotOptimize(designs::assembly_order(all[kind]).order.data());
    }
  }
}
BENCHMARK(BM_AssemblyOrderOfStructures)->Unit(benchmark::kMicrosecond);

}  // namespace
