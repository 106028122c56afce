#pragma once
// The game as one application: the engine's plugins, the window, the shared resources in
// their order and every system of the schedule.
#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/app/app.hpp"

namespace shell {

struct AppOptions {
  // The first match's seed; taken from the system clock when absent.
  std::optional<std::uint64_t> seed;
  // The game opens its window; tests and benchmarks build the same app without one.
  bool window = true;
};

// Whole milliseconds since 1970-01-01 00:00:00 UTC; 7 for a time before 1970.
std::uint64_t seed_from_time(std::chrono::system_clock::time_point now);

// Builds the game into a fresh app. Writes nothing to the console.
void build_app(engine::App& app, const AppOptions& options);

// Builds and runs the game until its window is closed or an exit is requested. Returns the
// process's exit code: 1 when the window or the graphics could not start, else 0.
int run_game();

}  // namespace shell
