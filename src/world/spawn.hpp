#pragma once
// The entities of one model: a root, one entity per pivot with the component that moves it,
// and one entity per part with its mesh and material, build-site record and light effect.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ecs/world.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/material.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "sim/rng.hpp"

namespace world {

struct SpawnedModel {
  engine::Entity root;
  std::optional<engine::Entity> aim;  // the last aiming pivot, if any
  // Each turret mount in pivot order, with its translation relative to the root.
  std::vector<std::pair<engine::Entity, glm::vec3>> turrets;
};

// Queues the model's entities on `commands`; they exist with their components once the
// commands are applied, children attached after their components. `override` replaces every
// part's palette material and leaves out the light parts and the build-site records (the
// placement preview). Draws from `rng`: the model's phase offset first, then per spawned part
// its assembly seed (if any) before its light phase (if any).
SpawnedModel spawn_model_entities(engine::Commands commands, const models::Model& model,
                                  const models::Mats& mats, std::uint8_t faction,
                                  const engine::Handle<engine::StandardMaterial>* override,
                                  sim::Rng& rng);

}  // namespace world
