#include "sim/steering.hpp"

#include <algorithm>
#include <cmath>

#include "util/mathf.hpp"

namespace sim {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Brings an angle into [−π, π] by whole turns, one float subtraction at a time: each step
// rounds, and a ship that has circled for a while carries that rounding into its turn.
// Headings add up without wrapping, so only an error beyond hours of steady circling is first
// reduced in one go, where the loop would take too long (or, at float precision, never end);
// a non-finite error means no turn.
float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  if (std::fabs(a) > 16384.0f * kTwoPi) {
    a = static_cast<float>(std::remainder(static_cast<double>(a), static_cast<double>(kTwoPi)));
  }
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

}  // namespace

Handling handling_of(ObjectKind kind) {
  switch (hull_class(kind)) {
    case HullClass::Medium:
      return {2.4f, 2.2f, 1.6f, 0.4f};
    case HullClass::Carrier:
      return {1.4f, 1.2f, 0.7f, 0.12f};
    case HullClass::Battleship:
      return {1.4f, 1.2f, 0.45f, 0.12f};
    case HullClass::Battlecruiser:
      return {1.4f, 1.2f, 0.85f, 0.12f};
    case HullClass::Light:
      break;
  }
  return {3.5f, 3.5f, 4.2f, 1.0f};
}

void steer_toward(SimObject& o, std::optional<Vec2> target, float arrival, std::optional<Vec2> face,
                  float dt) {
  const Handling h = handling_of(o.kind);

  Vec2 wanted{};
  if (target) {
    const Vec2 to = *target - o.pos;
    const float e = length(to);
    if (e > 0.05f + arrival) {
      // Brake over the last 6 units before the arrival distance.
      const float scale = std::min(0.25f + 0.125f * (e - arrival), 1.0f);
      wanted = normalize_or_zero(to) * (o.speed * scale);
    }
  }
  if (wanted != Vec2{}) {
    wanted = wanted + o.side_step_vel;
    const float cap = 1.05f * o.speed;
    const float len = length(wanted);
    if (len > cap) wanted = normalize_or_zero(wanted) * cap;
  }

  o.vel = o.vel + (wanted - o.vel) * std::min(h.acceleration * dt, 1.0f);

  o.side_step_timer -= dt;
  if (o.side_step_timer <= 0.0f) {
    o.altitude_offset *= 1.0f - std::min(0.8f * dt, 1.0f);
    o.side_step_vel = o.side_step_vel * (1.0f - std::min(4.0f * dt, 1.0f));
  }

  o.altitude += std::min(h.climb * dt, 1.0f) * (o.cruise_altitude + o.altitude_offset - o.altitude);
  o.pos = o.pos + o.vel * dt;

  float error = 0.0f;
  if (face) {
    error = util::atan2_f(face->x - o.pos.x, face->z - o.pos.z) - o.heading;
  } else if (util::length_sq(o.vel) > 0.3f) {
    error = util::atan2_f(o.vel.x, o.vel.z) - o.heading;
  }
  error = wrap_angle(error);
  // A negative or broken step length must not turn the clamp inside out.
  const float max_turn = std::max(h.turn * dt, 0.0f);
  o.heading += std::clamp(error, -max_turn, max_turn);

  const float lean = std::clamp(-1.2f * error, -0.7f, 0.7f) * h.bank;
  o.bank += std::min(4.0f * dt, 1.0f) * (lean - o.bank);

  o.moving = util::length_sq(o.vel) > 1.0f;
}

}  // namespace sim
