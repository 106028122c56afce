/*
 * Animates model parts by writing their transforms. Spinning adds a step to the rotation already
 * there, so it depends on the frame's delta and can halt in a pause. Swaying and light pulsing are
 * worked out afresh from a stored rest rotation or base scale, so no error builds up from frame to
 * frame.
 */
#include "world/animation.hpp"

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "sim/game_res.hpp"
#include "util/mathf.hpp"
#include "world/markers.hpp"

namespace world {

glm::quat axis_angle(glm::vec3 axis, float angle) {
  const float s = util::sin_f(angle * 0.5f);
  // glm's constructor takes w first. An axis that is not of unit length gives a quaternion that
  // scales as well as turns.
  return glm::quat(util::cos_f(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}

float partfx_factor(std::uint8_t mode, float phase, float elapsed, sim::Rng& rng) {
  switch (mode) {
    case kFlicker:
      return 0.85f + 0.3f * sim::rng_f32(rng);
    case kBlink:
      return util::sin_f(phase + 3.0f * elapsed) > 0.4f ? 1.0f : 0.2f;
    case kStrobe: {
      const float u = phase + 0.8f * elapsed;
      // The fraction of u is the place in the cycle, with the flash in its first 12 %: phase 0 at
      // elapsed 2.6 gives u = 2.08, fraction 0.08, factor 1.5.
      return u - std::trunc(u) < 0.12f ? 1.5f : 0.35f;
    }
    default:
      return sim::rng_f32(rng) < 0.3f ? 1.3f : 0.25f;
  }
}

void spin_system(engine::World& world) {
  if (const sim::Paused* paused = world.try_resource<sim::Paused>(); paused && paused->paused) {
    return;
  }
  const float dt = world.resource<engine::Time>().delta;
  for (auto [t, spin] : world.query<engine::Transform, const Spin>()) {
    if (spin.speed == 0.0f) continue;
    // Multiplied on the right, the step turns about the pivot's own axis, not its parent's.
    t.rotation = t.rotation * axis_angle(spin.axis, spin.speed * dt);
  }
}

void sway_system(engine::World& world) {
  const float elapsed = world.resource<engine::Time>().elapsed;
  for (auto [t, sway] : world.query<engine::Transform, const Sway>()) {
    const float theta = util::sin_f(sway.frequency * elapsed + sway.phase) * sway.amplitude;
    t.rotation = sway.rest * axis_angle(sway.axis, theta);
  }
}

void partfx_system(engine::World& world) {
  const float elapsed = world.resource<engine::Time>().elapsed;
  sim::Rng& rng = world.init_resource<VisualRng>().rng;
  for (auto [t, fx] : world.query<engine::Transform, const PartFx>()) {
    const float f = partfx_factor(fx.mode, fx.phase, elapsed, rng);
    t.scale = glm::vec3(fx.base_scale.x * f, fx.base_scale.y * f, fx.base_scale.z * f);
  }
}

}  // namespace world
