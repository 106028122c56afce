#include "sim/steering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace sim;

SimObject ship(ObjectKind kind = kKindMiner, float speed = 10.0f) {
  SimObject o;
  o.kind = kind;
  o.speed = speed;
  o.alive = true;
  return o;
}

TEST(Steering, HandlingByKind) {
  EXPECT_EQ(handling_of(kKindMiner).turn, 4.2f);
  EXPECT_EQ(handling_of(kKindMainBase).acceleration, 3.5f);
  EXPECT_EQ(handling_of(kKindShieldCruiser).bank, 0.4f);
  EXPECT_EQ(handling_of(kKindCarrier).turn, 0.7f);
  EXPECT_EQ(handling_of(kKindBattleship).turn, 0.45f);
  EXPECT_EQ(handling_of(kKindBattlecruiser).turn, 0.85f);
  EXPECT_EQ(handling_of(kKindBattlecruiser).climb, 1.2f);
}

TEST(Steering, WantedSpeedBrakesNearArrival) {
  struct Case {
    float distance_beyond;  // beyond the arrival distance
    float expected_speed;
  };
  const Case cases[] = {{6.0f, 10.0f}, {20.0f, 10.0f}, {2.0f, 5.0f}, {0.05f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance_beyond);
    SimObject o = ship();
    steer_toward(o, Vec2{0.0f, 3.0f + c.distance_beyond}, 3.0f, std::nullopt, 1.0f);
    // dt = 1 and acceleration 3.5: the blend is capped, so vel is the wanted velocity.
    EXPECT_NEAR(o.vel.z, c.expected_speed, 1e-5f);
    EXPECT_EQ(o.vel.x, 0.0f);
  }
}

TEST(Steering, WithoutTargetBrakesIgnoringSideStep) {
  SimObject o = ship();
  o.vel = {0.0f, 8.0f};
  o.side_step_vel = {5.0f, 0.0f};
  o.side_step_timer = 1.0f;
  steer_toward(o, std::nullopt, 0.0f, std::nullopt, 0.1f);
  EXPECT_FLOAT_EQ(o.vel.x, 0.0f);
  EXPECT_FLOAT_EQ(o.vel.z, 8.0f - 0.35f * 8.0f);
}

TEST(Steering, SideStepMayExceedSpeedByFivePercent) {
  SimObject o = ship();
  o.side_step_vel = {10.0f, 0.0f};
  o.side_step_timer = 1.0f;
  steer_toward(o, Vec2{0.0f, 100.0f}, 0.0f, std::nullopt, 1.0f);
  EXPECT_NEAR(std::sqrt(length_sq(o.vel)), 10.5f, 1e-4f);
}

TEST(Steering, SideStepDecaysWhenTimerRunsOut) {
  SimObject o = ship();
  o.side_step_vel = {4.0f, 0.0f};
  o.altitude_offset = 2.0f;
  o.side_step_timer = 0.05f;
  steer_toward(o, std::nullopt, 0.0f, std::nullopt, 0.1f);
  EXPECT_FLOAT_EQ(o.side_step_vel.x, 4.0f * (1.0f - 0.4f));
  EXPECT_FLOAT_EQ(o.altitude_offset, 2.0f * (1.0f - 0.08f));
}

TEST(Steering, HeadingErrorWrapsAndHeadingDoesNot) {
  SimObject o = ship();
  o.heading = 3.0f * 3.1415927f / 2.0f;  // facing −x
  // Face +z: error −3π/2 wraps to +π/2; the turn is limited to 4.2 × 0.1.
  steer_toward(o, std::nullopt, 0.0f, Vec2{0.0f, 10.0f}, 0.1f);
  EXPECT_FLOAT_EQ(o.heading, 3.0f * 3.1415927f / 2.0f + 0.42f);

  SimObject spin = ship();
  spin.heading = 100.0f;
  steer_toward(spin, std::nullopt, 0.0f, Vec2{0.0f, 10.0f}, 0.1f);
  EXPECT_GT(spin.heading, 99.0f);  // no wrapping of the heading itself

  // After many turns the error is wrapped step by step, and each step rounds: the turn
  // carries that rounding (0.14738369 here, not the 0.14403439 of an exact remainder).
  SimObject circled = ship();
  circled.heading = 1873.03064f;
  steer_toward(circled, std::nullopt, 0.0f, Vec2{10.0f, 10.0f}, 0.1f);
  EXPECT_EQ(circled.heading, 1873.03064f + 0.14738369f);
  EXPECT_EQ(circled.bank, 0.4f * (-1.2f * 0.14738369f));

  // A heading far beyond any turn still turns by at most one step's worth and leans within
  // bounds; a broken heading gives no turn, and the bank eases back toward level.
  SimObject far = ship();
  far.heading = 1e30f;
  steer_toward(far, std::nullopt, 0.0f, Vec2{0.0f, 10.0f}, 0.1f);
  EXPECT_EQ(far.heading, 1e30f);
  EXPECT_LE(std::abs(far.bank), 0.4f * 0.7f);
  for (const float heading : {NAN, INFINITY, -INFINITY}) {
    SimObject broken = ship();
    broken.heading = heading;
    broken.bank = 0.2f;
    steer_toward(broken, std::nullopt, 0.0f, Vec2{0.0f, 10.0f}, 0.1f);
    EXPECT_EQ(std::isnan(broken.heading), std::isnan(heading)) << heading;
    if (!std::isnan(heading)) {
      EXPECT_EQ(broken.heading, heading);
    }
    EXPECT_FLOAT_EQ(broken.bank, 0.2f + 0.4f * (0.0f - 0.2f)) << heading;
  }
}

// The turn error is wrapped as a loop of single float steps would wrap it, in bounded time.
TEST(Steering, WrapAngleMatchesStepByStepWrapping) {
  const auto stepwise = [](float a) {
    while (a > 3.1415927f) a -= 6.2831855f;
    while (a < -3.1415927f) a += 6.2831855f;
    return a;
  };
  std::vector<float> angles = {0.0f,        3.1415927f, 3.1415929f, 6.2831855f, 9.424778f,
                               1873.03064f, 402.0f,     131072.0f,  200000.0f};
  // Binade edges, where the rounding of one step changes.
  for (int e = 2; e <= 17; ++e) {
    const float edge = std::ldexp(1.0f, e);
    float below = edge, above = edge;
    for (int k = 0; k < 8; ++k) {
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, 1e9f);
      angles.push_back(below);
      angles.push_back(above);
    }
  }
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Magnitudes spread evenly over the binades up to 2^17.
    const double unit = static_cast<double>(x >> 11) / 9007199254740992.0;
    angles.push_back(static_cast<float>(std::exp2(1.0 + 16.0 * unit)));
  }
  for (const float a : angles) {
    EXPECT_EQ(sim::wrap_angle(a), stepwise(a)) << a;
    EXPECT_EQ(sim::wrap_angle(-a), stepwise(-a)) << -a;
  }
  // Where 2π is below half an ulp the loop could never end; the wrap still lands in range.
  for (const float a : {1e9f, -1e30f, 3.4e38f}) {
    EXPECT_LE(std::fabs(sim::wrap_angle(a)), 3.1415927f) << a;
  }
  EXPECT_EQ(sim::wrap_angle(NAN), 0.0f);
  EXPECT_EQ(sim::wrap_angle(-INFINITY), 0.0f);
}

TEST(Steering, SlowShipKeepsHeadingAndLevelsBank) {
  SimObject o = ship();
  o.heading = 1.0f;
  o.bank = 0.5f;
  o.vel = {0.3f, 0.3f};
  steer_toward(o, std::nullopt, 0.0f, std::nullopt, 0.1f);
  EXPECT_EQ(o.heading, 1.0f);
  EXPECT_FLOAT_EQ(o.bank, 0.5f - 0.4f * 0.5f);
  EXPECT_FALSE(o.moving);
}

TEST(Steering, MovesClimbsAndSetsMoving) {
  SimObject o = ship();
  o.cruise_altitude = 2.0f;
  steer_toward(o, Vec2{0.0f, 100.0f}, 0.0f, std::nullopt, 1.0f);
  EXPECT_EQ(o.pos, (Vec2{0.0f, 10.0f}));
  EXPECT_EQ(o.altitude, 2.0f);
  EXPECT_TRUE(o.moving);
  // Banks into the turn: heading error 0 here, so the bank stays level.
  EXPECT_EQ(o.bank, 0.0f);
}

TEST(Steering, NegativeStepDoesNotInvertTheClamp) {
  SimObject o = ship();
  steer_toward(o, std::nullopt, 0.0f, Vec2{10.0f, 0.0f}, -0.1f);
  EXPECT_EQ(o.heading, 0.0f);
}

}  // namespace
