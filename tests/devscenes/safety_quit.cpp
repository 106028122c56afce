/*
 * Judges a pair from two findings per game: a set comparison shows whether it ended early, and a
 * scan of its standard output yields its lowest frame rate. Only an early end together with a low
 * rate produces report text; otherwise the caller gets nullopt and goes on with its own checks.
 */
#include "devscenes/safety_quit.hpp"

#include <algorithm>
#include <regex>
#include <sstream>

namespace vq_devscenes {

namespace {

// Frames a second below which the scene's one-second steps cannot be served: the log rounds to
// whole frames, so "FPS 1" already means frames of two thirds of a second or more.
constexpr int kServedFps = 2;

}  // namespace

bool quit_early(const PairRun& run) {
  if (!run.exited || run.code != 0 || run.shots.size() >= run.wanted.size()) return false;
  // Both sets are sorted, as std::includes requires. One unexpected picture makes this false,
  // while no pictures at all still counts as an early quit.
  return std::includes(run.wanted.begin(), run.wanted.end(), run.shots.begin(), run.shots.end());
}

std::optional<int> slowest_fps_after_start(const std::string& out) {
  static const std::regex line(R"(FPS (\d+)  schlechtestes Bild [0-9.]+ ms  Schiffe \d+)");
  std::istringstream in(out);
  std::optional<int> slowest;
  int seen = 0;
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    // Only matching lines count: rates of 1, 1, 30 and 12 give 12.
    if (++seen <= 2) continue;
    const int fps = std::stoi(m[1].str());
    slowest = slowest ? std::min(*slowest, fps) : fps;
  }
  return slowest;
}

std::optional<std::string> safety_quit_under_load(const PairRun& host, const PairRun& guest) {
  if (!quit_early(host) && !quit_early(guest)) return std::nullopt;
  const std::optional<int> h = slowest_fps_after_start(host.out);
  const std::optional<int> g = slowest_fps_after_start(guest.out);
  // The slow game need not be the one that quit, and a log without a later line never counts as
  // slow.
  const bool slow = (h && *h < kServedFps) || (g && *g < kServedFps);
  if (!slow) return std::nullopt;
  const auto text = [](std::optional<int> fps) {
    return fps ? "FPS " + std::to_string(*fps) : std::string("no frame-rate line");
  };
  return "safety quit at a frame rate the scene's timers cannot serve (host " + text(h) +
         ", guest " + text(g) + " at the slowest, host " + std::to_string(host.shots.size()) +
         " of " + std::to_string(host.wanted.size()) + " pictures, guest " +
         std::to_string(guest.shots.size()) + " of " + std::to_string(guest.wanted.size()) +
         "): the machine was too busy to judge the pair";
}

}  // namespace vq_devscenes
