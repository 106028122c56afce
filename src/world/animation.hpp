#pragma once
// The small motions of a model's own: spinning and swaying pivots and pulsing light parts.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ecs/world.hpp"
#include "sim/rng.hpp"

namespace world {

// (a · sin(θ/2), cos(θ/2)); the axis is used as it is, not normalised.
glm::quat axis_angle(glm::vec3 axis, float angle);

// The scale factor of a light part of `mode` with `phase` at elapsed time E; Flicker and
// Sparkle (mode 3 and every unknown mode) draw one number from `rng`.
float partfx_factor(std::uint8_t mode, float phase, float elapsed, sim::Rng& rng);

// Turns every world::Spin pivot by speed · dt about its axis; stands still while
// sim::Paused is set. A pivot of speed 0 is never written.
void spin_system(engine::World& world);
// Sets every world::Sway pivot to its rest rotation rocked by sin(frequency · E + phase) ·
// amplitude.
void sway_system(engine::World& world);
// Scales every world::PartFx part by its light mode's factor.
void partfx_system(engine::World& world);

}  // namespace world
