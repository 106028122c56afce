#pragma once
// The movement step of one ship: a steering target becomes a velocity, then the ship moves,
// eases its altitude, turns and banks.
#include <optional>

#include "sim/game_res.hpp"

namespace sim {

struct Handling {
  float acceleration;
  float climb;
  float turn;  // radians per second
  float bank;  // bank factor
};

Handling handling_of(ObjectKind kind);

// An angle brought into [−π, π] by whole turns of 2π, rounding as single float steps would;
// 0 for a non-finite angle.
float wrap_angle(float a);

void steer_toward(SimObject& object, std::optional<Vec2> target, float arrival,
                  std::optional<Vec2> face, float dt);

}  // namespace sim
