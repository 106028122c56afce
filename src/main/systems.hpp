#pragma once
// The shell's own systems: the simulation step, the window icon and the line-drawing set-up.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/ecs/world.hpp"

namespace shell {

inline constexpr int kIconSize = 64;
inline constexpr std::size_t kIconBytes = std::size_t{kIconSize} * kIconSize * 4;

// The window icon: 64 × 64 pixels, RGBA with straight alpha, rows from the top.
extern const std::array<std::uint8_t, kIconBytes> kWindowIcon;

// Steps the match while it is played on this machine, by the frame's time (capped) times the
// game speed.
void sim_system(engine::World& world);

// Hands the icon to the window in the first frame that has an open window; never again.
void set_window_icon(engine::World& world);

// Puts the line drawings of the 3D view in front of all scene geometry.
void setup_gizmos(engine::World& world);

}  // namespace shell
