// The game's start without a window: building the app and running its start-up schedule and
// first frame; and one idle menu frame of the per-frame schedule, without drawing. Each module
// that registers systems adds its share to both.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "main/app.hpp"

namespace {

// An empty data folder, so that no settings file of the machine takes part.
void empty_data_folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / "vq-bench-shell";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
  }();
  ::setenv("APPDATA", folder.c_str(), 1);
  // The start-up update check and the lobby chat go to loopback, where nothing listens.
  ::setenv("VANTORQUEL_SERVER", "http://127.0.0.1:1", 1);
}

void BM_BuildAndFirstFrame(benchmark::State& state) {
  empty_data_folder();
  for (auto _ : state) {
    engine::App app;
    shell::build_app(app, {.seed = 11, .window = false});
    app.update(1.0f / 60.0f);
    benchmark::DoNotOptimize(app.world());
  }
}
BENCHMARK(BM_BuildAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_IdleMenuFrame(benchmark::State& state) {
  empty_data_folder();
  engine::App app;
  shell::build_app(app, {.seed = 11, .window = false});
  app.update(1.0f / 60.0f);
  for (auto _ : state) app.update(1.0f / 60.0f);
}
BENCHMARK(BM_IdleMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
