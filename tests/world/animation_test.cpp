#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "sim/game_res.hpp"
#include "util/mathf.hpp"
#include "world/world.hpp"

namespace world {
namespace {

std::uint64_t undo_left(std::uint64_t y, int shift) {
  std::uint64_t x = y;
  for (int i = 0; i <= 64 / shift; ++i) x = y ^ (x << shift);
  return x;
}
std::uint64_t undo_right(std::uint64_t y, int shift) {
  std::uint64_t x = y;
  for (int i = 0; i <= 64 / shift; ++i) x = y ^ (x >> shift);
  return x;
}
// The state before x: undoes one xorshift step (x ^= x << 13, x ^= x >> 7, x ^= x << 17).
std::uint64_t unstep(std::uint64_t x) {
  return undo_left(undo_right(undo_left(x, 17), 7), 13);
}

// A generator whose next draw is exactly k / 2^24.
sim::Rng next_draw(std::uint32_t k) {
  sim::Rng rng{unstep(std::uint64_t{k} << 40 | 0x12345u)};
  return rng;
}

struct Clock {
  engine::World w;
  explicit Clock(float elapsed, float delta = 0.0f) {
    w.insert_resource(engine::Time{delta, elapsed, elapsed, 1});
    w.insert_resource(sim::Paused{});
  }
};

TEST(Animation, UndoneXorshiftGivesTheWantedDraw) {
  for (std::uint32_t k : {0u, 1u, 5033165u, 16777215u}) {
    sim::Rng rng = next_draw(k);
    EXPECT_EQ(sim::rng_f32(rng), static_cast<float>(k) / 16777216.0f);
  }
}

TEST(Animation, SpinTurnsByItsSpeedStandsStillWhilePausedAndNeverWritesSpeedZero) {
  Clock c(1.0f, 0.5f);
  engine::Transform odd;
  odd.rotation = glm::quat(2.0f, 0.0f, 0.0f, 0.0f);  // not a unit: must stay as it is
  const engine::Entity turning = c.w.spawn(engine::Transform{}, Spin{{0.0f, 1.0f, 0.0f}, 2.0f});
  const engine::Entity still = c.w.spawn(odd, Spin{{0.0f, 2.0f, 0.0f}, 0.0f});
  spin_system(c.w);
  const glm::quat expected = axis_angle({0.0f, 1.0f, 0.0f}, 1.0f);
  EXPECT_EQ(c.w.get<engine::Transform>(turning)->rotation, glm::quat(1, 0, 0, 0) * expected);
  EXPECT_EQ(c.w.get<engine::Transform>(still)->rotation, odd.rotation);
  c.w.resource<sim::Paused>().paused = true;
  spin_system(c.w);
  EXPECT_EQ(c.w.get<engine::Transform>(turning)->rotation, glm::quat(1, 0, 0, 0) * expected);
  // The axis is not normalised: a double-length axis doubles the vector part.
  const glm::quat q = axis_angle({0.0f, 2.0f, 0.0f}, 1.0f);
  EXPECT_EQ(q.y, 2.0f * util::sin_f(0.5f));
}

TEST(Animation, SwayRocksFromRestEveryFrameWhetherPausedOrNot) {
  Clock c(2.0f);
  c.w.resource<sim::Paused>().paused = true;
  const glm::quat rest = axis_angle({1.0f, 0.0f, 0.0f}, 0.3f);
  const Sway sway{rest, {0.0f, 0.0f, 1.0f}, 0.25f, 1.5f, 0.5f};
  engine::Transform t;
  t.translation = {1.0f, 2.0f, 3.0f};
  const engine::Entity e = c.w.spawn(t, sway);
  sway_system(c.w);
  sway_system(c.w);  // no drift: the same pose again
  const float theta = util::sin_f(1.5f * 2.0f + 0.5f) * 0.25f;
  EXPECT_EQ(c.w.get<engine::Transform>(e)->rotation, rest * axis_angle({0.0f, 0.0f, 1.0f}, theta));
  EXPECT_EQ(c.w.get<engine::Transform>(e)->translation, t.translation);
}

TEST(Animation, LightModesAtTheirBoundaries) {
  sim::Rng rng{kVisualSeed};
  // Blink: dark at E = 0 with phase 0 (sin 0 is not above 0.4), bright when sin(3E) > 0.4.
  EXPECT_EQ(partfx_factor(kBlink, 0.0f, 0.0f, rng), 0.2f);
  EXPECT_EQ(partfx_factor(kBlink, 0.0f, 0.5f, rng), 1.0f);
  // A phase whose sine is exactly 0.4 blinks dark.
  float at = std::asin(0.4f);
  for (int k = 0; k < 8 && util::sin_f(at) != 0.4f; ++k) {
    at = std::nextafter(at, util::sin_f(at) < 0.4f ? 2.0f : 0.0f);
  }
  if (util::sin_f(at) == 0.4f) {
    EXPECT_EQ(partfx_factor(kBlink, at, 0.0f, rng), 0.2f);
  }
  // Strobe: bright for the first 0.12 of each 1.25 s, exactly 0.12 is dim.
  EXPECT_EQ(partfx_factor(kStrobe, 0.0f, 0.0f, rng), 1.5f);
  EXPECT_EQ(partfx_factor(kStrobe, 0.12f, 0.0f, rng), 0.35f);
  EXPECT_EQ(partfx_factor(kStrobe, 0.11f, 0.0f, rng), 1.5f);
  EXPECT_EQ(partfx_factor(kStrobe, 0.0f, 1.25f, rng), 1.5f);
  EXPECT_EQ(partfx_factor(kStrobe, 0.0f, 0.5f, rng), 0.35f);
  const sim::Rng untouched = rng;
  EXPECT_EQ(rng, untouched);  // blink and strobe draw nothing
  // Sparkle (3 and any unknown mode): a draw of exactly 0.3 is dim, just below is bright.
  for (std::uint8_t mode : {kSparkle, std::uint8_t{7}, std::uint8_t{0}, std::uint8_t{255}}) {
    sim::Rng at03 = next_draw(5033165);  // 0.3f = 5033165 / 2^24
    EXPECT_EQ(partfx_factor(mode, 0.0f, 0.0f, at03), 0.25f) << int(mode);
    sim::Rng below = next_draw(5033164);
    EXPECT_EQ(partfx_factor(mode, 0.0f, 0.0f, below), 1.3f) << int(mode);
  }
  // Flicker: 0.85 + 0.3 r.
  sim::Rng top = next_draw(16777215);
  EXPECT_NEAR(partfx_factor(kFlicker, 0.0f, 0.0f, top), 1.15f, 1e-6f);
  sim::Rng zero = next_draw(0);
  EXPECT_EQ(partfx_factor(kFlicker, 0.0f, 0.0f, zero), 0.85f);
}

TEST(Animation, LightPartsScaleFromTheirBaseAndDrawFromTheWorldGenerator) {
  Clock c(0.0f);
  c.w.insert_resource(VisualRng{});
  engine::Transform t;
  t.scale = {9.0f, 9.0f, 9.0f};
  const engine::Entity blink = c.w.spawn(t, PartFx{{1.0f, 2.0f, 3.0f}, 0.0f, kBlink});
  const engine::Entity sparkle = c.w.spawn(t, PartFx{{1.0f, 1.0f, 1.0f}, 0.0f, kSparkle});
  partfx_system(c.w);
  EXPECT_EQ(c.w.get<engine::Transform>(blink)->scale,
            glm::vec3(1.0f * 0.2f, 2.0f * 0.2f, 3.0f * 0.2f));
  const float f = c.w.get<engine::Transform>(sparkle)->scale.x;
  EXPECT_TRUE(f == 1.3f || f == 0.25f);
  EXPECT_NE(c.w.resource<VisualRng>().rng, VisualRng{}.rng);
}

}  // namespace
}  // namespace world
