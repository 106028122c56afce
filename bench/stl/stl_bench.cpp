// Reading and writing model files: parse rates of the largest accepted binary file and of a
// large ASCII file, the encoding of exported models, and the frames of the export and import
// buttons.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ecs/world.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/mesh.hpp"
#include "models/model_set.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "stl/stl.hpp"
#include "support/heap.hpp"
#include "world/model_io.hpp"

namespace {

// Times the model file code at two levels, on synthetic triangles that are the same on every run.
// The parse and encode benchmarks work on memory alone and report bytes per second. The export and
// import benchmarks drive run_model_io the way the settings window does, by placing a request in
// SettingsUi, and need a BenchAppData alive before any file is touched. They check the status text
// after the loop, so a failed run is reported as an error and not as a time.
std::vector<designs::StlTriangle> sample_triangles(std::size_t count) {
  std::vector<designs::StlTriangle> triangles(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Coordinates repeat every 1,000 triangles and the last field every 14. Triangle 1234 gets f =
    // 2.34 and 1234 % 14 = 2.
    const float f = static_cast<float>(i % 1000) * 0.01f;
    triangles[i] = {
        {util::Vec3{f, 1.0f, -f}, util::Vec3{f + 0.5f, 0.0f, f}, util::Vec3{-f, f, 2.0f}},
        static_cast<std::uint8_t>(i % 14)};
  }
  return triangles;
}

void BM_ParseBinary(benchmark::State& state) {
  const std::string bytes = stl::encode_binary_stl(
      "bench", 0, sample_triangles(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    stl::ParseResult r = stl::parse_stl(bytes, 0);
    benchmark::DoNotOptimize(r.triangles.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseBinary)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void BM_ParseAscii(benchmark::State& state) {
  std::string text = "solid bench\n";
  for (const designs::StlTriangle& t : sample_triangles(static_cast<std::size_t>(state.range(0)))) {
    text += "  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n    outer loop\n";
    for (const util::Vec3& v : t.corners) {
      // std::to_string writes six fixed decimals, as in 2.340000, while the normals above use
      // exponents, so the parser meets both notations.
      text += "      vertex " + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
              std::to_string(v.z) + "\n";
    }
    text += "    endloop\n  endfacet\n";
  }
  text += "endsolid bench\n";
  for (auto _ : state) {
    stl::ParseResult r = stl::parse_stl(text, 0);
    benchmark::DoNotOptimize(r.triangles.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAscii)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_EncodeBinary(benchmark::State& state) {
  const std::vector<designs::StlTriangle> triangles =
      sample_triangles(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string bytes = stl::encode_binary_stl(stl::export_header(2, 8), 2, triangles);
    benchmark::DoNotOptimize(bytes.data());
  }
  // The size comes from the binary STL layout: an 80-byte header and a 4-byte count, then 50 bytes
  // per triangle. The smaller run has 483,056 / 60 = 8,050 triangles, so 402,584 bytes per
  // iteration.
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (84 + 50 * triangles.size())));
}
BENCHMARK(BM_EncodeBinary)->Arg(483'056 / 60)->Arg(483'056)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A data folder of its own for the file benchmarks, removed at the end.
struct BenchAppData {
  std::filesystem::path dir;
  BenchAppData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vq_bench_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so dir may only be taken from
    // pattern after this call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    ::setenv("APPDATA", dir.c_str(), 1);
  }
  ~BenchAppData() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// Gives the world the resources the two file benchmarks use. With imported set it reads the import
// folder at once, so the files must be there before the call. The imports are moved into the world
// last because build_model_assets still reads them.
void fill_model_world(engine::World& world, bool imported) {
  auto& meshes = world.init_resource<engine::Assets<engine::Mesh>>();
  models::ModelImports imports;
  if (imported) imports.models = stl::import_stl().imports;
  world.insert_resource(models::build_model_assets(meshes, imports).set);
  world.insert_resource(std::move(imports));
  settings::Settings s;
  s.imported_models = imported;
  world.insert_resource(std::move(s));
  world.insert_resource(settings::SettingsUi{});
  world.insert_resource(sim::GameRes{});
}

// The frame of a click on "MODELLE EXPORTIEREN": every design built and 60 files written.
void BM_ExportAllModels(benchmark::State& state) {
  BenchAppData appdata;
  engine::World world;
  fill_model_world(world, false);
  std::optional<bool> last_seen;
  for (auto _ : state) {
    // Set again before each call, so every iteration carries a request whatever the last one left
    // here.
    world.resource<settings::SettingsUi>().model_request = settings::kModelExport;
    world::run_model_io(world, last_seen);
  }
  if (!world.resource<settings::SettingsUi>().status.starts_with("60 "))
    state.SkipWithError("export");
}
BENCHMARK(BM_ExportAllModels)->Unit(benchmark::kMillisecond);

// The frame of a click on "MODELLE IMPORTIEREN" with 60 models of 60,000 triangles each: the
// files read and parsed, and every model rebuilt; the peak heap above what was live before.
void BM_ImportSixtyLargeModels(benchmark::State& state) {
  BenchAppData appdata;
  const std::vector<designs::StlTriangle> model = sample_triangles(60'000);
  std::filesystem::create_directories(stl::import_folder());
  for (std::uint8_t f = 0; f < 3; ++f) {
    for (std::uint8_t k = 0; k < 20; ++k) {
      std::ofstream(stl::import_folder() / stl::model_file_stem(f, k), std::ios::binary)
          << stl::encode_binary_stl("bench", f, model);
    }
  }
  // The 3 * 20 files are complete by now, since each temporary stream closes at the end of its
  // statement.
  engine::World world;
  fill_model_world(world, true);
  std::optional<bool> last_seen = true;
  std::size_t peak = 0;
  for (auto _ : state) {
    // The mark is taken with the models from fill_model_world already live, so the peak counts
    // only what a repeated import adds on top of them.
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    world.resource<settings::SettingsUi>().model_request = settings::kModelImport;
    world::run_model_io(world, last_seen);
    peak = std::max(peak, vq_bench::heap_peak_since(mark));
  }
  if (!world.resource<settings::SettingsUi>().status.starts_with("60 "))
    state.SkipWithError("import");
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ImportSixtyLargeModels)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
