#include <benchmark/benchmark.h>

#include "util/numfmt.hpp"
#include "util/parse.hpp"

// Map files and snapshots format and parse thousands of numbers; keep an eye on both.
static void BM_fixed_one_decimal(benchmark::State& state) {
  float v = 123.456f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(util::fixed(v, 1));
    v += 0.37f;
  }
}
BENCHMARK(BM_fixed_one_decimal);

static void BM_parse_f32(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(util::parse_f32("-1234.5"));
}
BENCHMARK(BM_parse_f32);
