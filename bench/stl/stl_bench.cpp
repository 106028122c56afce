// Reading and writing model files: parse rates of the largest accepted binary file and of a
// large ASCII file, and the encoding of exported models.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "stl/stl.hpp"

namespace {

std::vector<designs::StlTriangle> sample_triangles(std::size_t count) {
  std::vector<designs::StlTriangle> triangles(count);
  for (std::size_t i = 0; i < count; ++i) {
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
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (84 + 50 * triangles.size())));
}
BENCHMARK(BM_EncodeBinary)->Arg(483'056 / 60)->Arg(483'056)->Unit(benchmark::kMillisecond);

}  // namespace
