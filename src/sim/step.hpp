#pragma once
// Advancing a match: one step of at most 0.05 s, and the frame driver that turns a frame's
// time into equal steps.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/game_res.hpp"
#include "sim/search.hpp"

namespace sim {

// The longest step the rules are tuned for, and the longest frame that still counts.
inline constexpr float kMaxStep = 0.05f;
inline constexpr float kMaxFrame = 0.1f;

// Network roles as the network resource states them.
inline constexpr std::uint8_t kNetNone = 0;
inline constexpr std::uint8_t kNetHostLobby = 1;
inline constexpr std::uint8_t kNetHostMatch = 2;
inline constexpr std::uint8_t kNetGuestLobby = 3;
inline constexpr std::uint8_t kNetGuestMatch = 4;

// One step of length dt (at most kMaxStep). The plain search is the reference that the grid
// search must match bit for bit; it is there for the tests that compare the two.
void sim_step(GameRes& game, float dt, PairSearch search = PairSearch::Grid);

// The phases of a step, for a breakdown of where its time goes.
enum class StepPhase : std::uint8_t {
  Supply,      // time and supply
  Obstacles,   // obstacle list and stuck detection
  Avoidance,   // look-ahead avoidance
  Objects,     // per-object pass
  Damage,      // despawn list and both damage phases
  Separation,  // separation
  Bounds,      // map bounds and walls
  Shots,       // shots in flight
  Computers,   // computer players
  Rest,        // fog, victory and mission
};
inline constexpr std::size_t kStepPhaseCount = 10;

// Seconds spent in each phase, summed over the steps it was handed to.
struct StepProfile {
  std::array<double, kStepPhaseCount> seconds{};
  // Seconds on the caller's clock (e.g. the thread's CPU time); the steady clock when null.
  double (*clock)() = nullptr;
};

// sim_step that adds its phases' times to `profile`; the match comes out the same.
void sim_step(GameRes& game, float dt, StepProfile& profile);

// How a frame's time is cut into steps: `count` steps of `dt` each.
struct SubSteps {
  std::uint32_t count = 1;
  float dt = 0.0f;
  friend bool operator==(const SubSteps&, const SubSteps&) = default;
};
SubSteps sub_steps(float frame_seconds, float speed);

// What the simulation system reads besides the match each frame.
struct FrameInput {
  Phase phase = Phase::Menu;
  bool paused = false;
  std::uint8_t net_role = kNetNone;
  float tempo = 1.0f;  // the game-speed setting
  float frame_seconds = 0.0f;
};

// The simulation system's work for one frame: steps the match when it is being played here.
void sim_frame(GameRes& game, const FrameInput& frame);

// The frame driver of matches that are not the one being played (menu background, developer
// scenes): the same cap and steps, no speed factor.
void step_for_frame(GameRes& game, float frame_seconds);

}  // namespace sim
