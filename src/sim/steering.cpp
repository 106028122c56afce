#include "sim/steering.hpp"

#include <algorithm>
#include <cmath>

#include "util/mathf.hpp"

namespace sim {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// `a -= 2π` while `a > π`, with the rounding of every single float step, in bounded time.
// Within one binade each step rounds by the same amount (from the second step on, when 2π lies
// halfway between two representable steps and ties-to-even settles the last bit), so the run
// of steps that stays inside the binade is taken in one go; at most a few real steps are made
// per binade. Where 2π is below half an ulp the loop could never move, and the remainder
// stands in for it.
float turns_off(float a) {
  while (a > kPi) {
    int e = 0;
    std::frexp(a, &e);
    const float lo = std::ldexp(1.0f, e - 1);  // a lies in [lo, 2·lo)
    const float first = a - kTwoPi;
    if (first == a) {
      a = static_cast<float>(std::remainder(static_cast<double>(a), static_cast<double>(kTwoPi)));
      continue;
    }
    if (first < lo) {
      a = first;
      continue;
    }
    const float second = first - kTwoPi;
    if (second < lo) {
      a = second;
      continue;
    }
    // Keep one ulp of headroom above the binade so every skipped step's exact difference
    // stays inside it; the last steps are taken for real in the next rounds.
    const double step = static_cast<double>(first) - static_cast<double>(second);
    const double ulp = std::ldexp(1.0, e - 24);
    const double room = static_cast<double>(second) - static_cast<double>(lo) - ulp;
    const double skip = room > 0.0 ? std::floor(room / step) : 0.0;
    a = static_cast<float>(static_cast<double>(second) - skip * step);
  }
  return a;
}

}  // namespace

// Brings an angle into [−π, π] by whole turns exactly as stepping one float subtraction at a
// time would (each step rounds, and a ship that has circled for a while carries that rounding
// into its turn), but in bounded time: headings add up without wrapping. A non-finite error
// means no turn.
float wrap_angle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  if (a > kPi) a = turns_off(a);
  // Rounding is symmetric, so adding 2π to a negative angle mirrors subtracting it.
  if (a < -kPi) a = -turns_off(-a);
  return a;
}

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
