/*
 * Drives the developer mode once per frame: it reads the master switch, reports pictures that
 * failed, advances the timers, prints the frame-rate line when due and hands over to the scene.
 * What must outlast a frame lives in DevState, while the switches are read from the environment
 * each time. Screenshots pass through a shared resource: requests are queued in its pending list,
 * and results are picked up from its done list in a later frame.
 */
#include "devshot/devshot.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "devshot/scenes.hpp"
#include "engine/app/app.hpp"
#include "engine/platform/env.hpp"
#include "engine/render/components.hpp"
#include "sim/kinds.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"

namespace devshot {

std::optional<std::string> dev_env_text(const char* name) {
  return engine::platform::env_var(name);
}

bool dev_env_set(const char* name) {
  return dev_env_text(name).has_value();
}

std::optional<float> dev_env_float(const char* name) {
  const std::optional<std::string> text = dev_env_text(name);
  if (!text) return std::nullopt;
  return util::parse_decimal_f32(*text);
}

std::optional<float> dev_env_finite(const char* name) {
  const std::optional<float> value = dev_env_float(name);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

void take_dev_screenshot(engine::World& world, std::string_view prefix, std::string_view suffix) {
  // The two are joined as plain text with no separator: "out/a" and "_1.png" name the file
  // out/a_1.png.
  std::string name(prefix);
  name += suffix;
  world.init_resource<engine::Screenshots>().pending.push_back(
      engine::ScreenshotRequest{std::filesystem::path(name), {}});
}

void dev_quit(engine::World& world) {
  engine::request_exit(world);
}

std::uint64_t count_ships(const sim::MatchState& game) {
  std::uint64_t n = 0;
  for (const sim::SimObject& o : game.objects) {
    if (o.alive && !sim::is_structure(o.kind)) ++n;
  }
  return n;
}

// The worst time arrives in seconds: 0.0163 is printed as 16.3 ms.
std::string fps_line(float fps, float worst_seconds, std::uint64_t ships) {
  const float worst_ms = worst_seconds * 1000.0f;
  return "FPS " + util::fixed(fps, 0) + "  schlechtestes Bild " + util::fixed(worst_ms, 1) +
         " ms  Schiffe " + std::to_string(ships);
}

// The rate is the frames of the period divided by their summed time, not a mean of single rates:
// 300 frames in 5 s give 60. The countdown starts at zero, so the first positive frame time
// already takes it below and yields a line.
std::optional<std::string> fps_log_frame(DevState& dev, float dt, const sim::MatchState& game) {
  dev.fps_time += dt;
  dev.fps_frames += 1;
  if (dt > dev.fps_worst) dev.fps_worst = dt;  // a NaN frame leaves it
  dev.fps_countdown -= dt;
  if (dev.fps_countdown > 0.0f) return std::nullopt;
  // The lower bound keeps a period without any frame time from dividing by zero; one frame with dt
  // = 0 reads as 10000.
  const float fps = static_cast<float>(dev.fps_frames) / std::max(dev.fps_time, 0.0001f);
  std::string line = fps_line(fps, dev.fps_worst, count_ships(game));
  // The sums may only be cleared after the line has been made from them.
  dev.fps_time = 0.0f;
  dev.fps_frames = 0;
  dev.fps_worst = 0.0f;
  // Set afresh rather than added to, so time by which the last period overran is not taken off the
  // next one.
  dev.fps_countdown = 5.0f;
  return line;
}

namespace {

// Saving is the renderer's; a picture that could not be written is named on standard error so
// that an unattended run shows why a file is missing. The scene goes on either way.
void report_failed_shots(engine::World& world) {
  auto* shots = world.try_resource<engine::Screenshots>();
  if (shots == nullptr) return;
  for (const engine::ScreenshotResult& r : shots->done) {
    if (r.error) std::fprintf(stderr, "%s: %s\n", r.path.string().c_str(), r.error->c_str());
  }
  // Emptying the list makes each failure appear once instead of in every later frame.
  shots->done.clear();
}

}  // namespace

void devshot_frame(engine::World& world, DevState& dev, std::string_view prefix, float dt) {
  // Advanced before the scene runs, so the scene's time tests already include this frame.
  dev.timer += dt;
  // Only presence counts, so a value of "0" switches the log on as well.
  if (dev_env_set("VANTORQUEL_FPSLOG")) {
    if (std::optional<std::string> line = fps_log_frame(dev, dt, world.resource<sim::GameRes>())) {
      std::printf("%s\n", line->c_str());
      // Standard output is often buffered when sent to a file or pipe; flushing lets the line show
      // up while the program still runs.
      std::fflush(stdout);
    }
  }
  const std::optional<std::string> word = dev_env_text("VANTORQUEL_DEVSCENE");
  run_scene(world, dev, prefix, word);
}

void devshot_system(engine::World& world) {
  DevState& dev = world.local<DevState>();
  const std::optional<std::string> prefix = dev_env_text("VANTORQUEL_DEVSHOT");
  if (!prefix) return;
  report_failed_shots(world);
  const engine::Time* time = world.try_resource<engine::Time>();
  // Without a Time resource the frame counts as 0 s, so timed scene steps wait.
  devshot_frame(world, dev, *prefix, time != nullptr ? time->delta : 0.0f);
}

}  // namespace devshot
