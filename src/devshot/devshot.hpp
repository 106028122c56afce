#pragma once
// The developer mode: switched on by `VANTORQUEL_DEVSHOT`, it sets up a scene, points the
// camera, saves screenshots at fixed moments, prints a frame-rate log and test lines, and ends
// the program by itself. Without the variable nothing here does anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/world.hpp"
#include "sim/game_res.hpp"

namespace devshot {

// The developer system's own state, zero when the mode starts and kept for the whole run.
struct DevState {
  std::uint64_t step = 0;  // the running scene's step; 0 before its set-up
  float timer = 0.0f;      // seconds; grows every frame, some scene steps set it back
  float fps_time = 0.0f;   // frame time since the last frame-rate line
  std::uint32_t fps_frames = 0;
  float fps_worst = 0.0f;  // longest frame since the last frame-rate line
  float fps_countdown = 0.0f;
  friend bool operator==(const DevState&, const DevState&) = default;
};

// --- Environment switches, read afresh wherever they are needed and never kept.

// The value when the variable is present and valid UTF-8 (an empty value counts); else none.
std::optional<std::string> dev_env_text(const char* name);
bool dev_env_set(const char* name);
// A decimal float (sign, digits, point, exponent, inf, nan; no blanks); none when the variable
// is unset or no such number.
std::optional<float> dev_env_float(const char* name);
// The same, but an infinity or NaN counts as unreadable: camera poses and map sizes only take
// finite numbers.
std::optional<float> dev_env_finite(const char* name);

// --- Systems

// Every frame: the master switch, the frame-rate log and the scene of `VANTORQUEL_DEVSCENE`.
void devshot_system(engine::World& world);
// Every frame before the menu buttons: the tests that work through the menu's buttons.
void devshot_resume(engine::World& world);

// One frame of the mode with the frame time `dt`, for a prefix already read: what
// `devshot_system` does after its switch.
void devshot_frame(engine::World& world, DevState& dev, std::string_view prefix, float dt);

// --- Screenshots and quitting

// Asks for a picture of the window, saved as the PNG file prefix + suffix once the frame is
// drawn; returns at once.
void take_dev_screenshot(engine::World& world, std::string_view prefix, std::string_view suffix);
// Ends the program after this frame with exit code 0; asking again changes nothing.
void dev_quit(engine::World& world);

// --- Frame-rate log

// Living objects of every player that are no structure (drones count).
std::uint64_t count_ships(const sim::MatchState& game);
// "FPS {}  schlechtestes Bild {} ms  Schiffe {}" with the rate as a whole number and the worst
// frame in milliseconds with one decimal.
std::string fps_line(float fps, float worst_seconds, std::uint64_t ships);
// Counts a frame of `dt` seconds; returns the line when one is due (the first frame, then
// every 5 s of frame time), with the ships of the match, and starts the next period.
std::optional<std::string> fps_log_frame(DevState& dev, float dt, const sim::MatchState& game);

}  // namespace devshot
