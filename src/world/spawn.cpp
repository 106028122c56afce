/*
 * Builds a model in two passes over one command queue: pivots first, gathered in model order, then
 * parts, which find their parent in that list by index. A pivot receives one moving component, and
 * aim and turret pivots are also reported in the result so that the caller can turn them later.
 * Parts without a pivot hang directly from the root.
 */
#include "world/spawn.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/render/components.hpp"
#include "world/markers.hpp"

namespace world {

SpawnedModel spawn_model_entities(engine::Commands commands, const models::Model& model,
                                  const models::Mats& mats, std::uint8_t faction,
                                  const engine::Handle<engine::StandardMaterial>* override,
                                  sim::Rng& rng) {
  SpawnedModel out;
  // One offset for every pivot of the model, so that its turrets sweep in step.
  const float offset = sim::rng_f32(rng) * 6.0f;
  out.root = commands.spawn(engine::Transform{}, engine::Visibility::Visible, MatchObj{});

  std::vector<engine::Entity> pivots;
  pivots.reserve(model.pivots.size());
  for (const models::PivotNode& p : model.pivots) {
    const engine::Entity e = commands.spawn(p.transform, engine::Visibility::Inherited);
    if (p.aim) {
      commands.insert(e, Aim{});
      out.aim = e;
    } else if (p.turret) {
      // Tested before the amplitude, so a turret that also has a positive amplitude becomes a
      // mount and not a `Sway`.
      commands.insert(e, TurretMount{p.phase + offset, p.speed, p.amplitude});
      out.turrets.emplace_back(e, p.transform.translation);
    } else if (p.amplitude > 0.0f) {
      commands.insert(e,
                      Sway{p.transform.rotation, p.axis, p.amplitude, p.speed, p.phase + offset});
    } else {
      commands.insert(e, Spin{p.axis, p.speed});
    }
    commands.set_parent(e, out.root);
    pivots.push_back(e);
  }

  for (const models::ModelPart& part : model.parts) {
    // With an override, the parts that remain have effect 0 and get no `BuildPart`, so a preview
    // draws just the one phase offset from `rng`.
    if (override != nullptr && part.effect != 0) continue;
    const engine::Handle<engine::StandardMaterial>& material =
        override != nullptr ? *override : models::slot_material(mats, faction, part.material);
    const engine::Entity e =
        commands.spawn(engine::Mesh3d{part.mesh}, engine::MeshMaterial3d{material}, part.transform);
    if (override == nullptr && part.order) {
      commands.insert(
          e, BuildPart{part.transform, out.root, *part.order, sim::rng_f32(rng), part.effect != 0});
    }
    if (part.effect != 0) {
      commands.insert(e, PartFx{part.transform.scale, sim::rng_f32(rng) * 10.0f, part.effect});
    }
    engine::Entity parent = out.root;
    if (part.pivot) {
      // With three pivots the valid indices are 0 to 2; an index of 3 stops the program instead of
      // reading past the list.
      if (*part.pivot >= pivots.size()) {
        std::fprintf(stderr, "spawn_model_entities: Teil an Drehpunkt %u von %zu\n", *part.pivot,
                     pivots.size());
        std::abort();
      }
      parent = pivots[*part.pivot];
    }
    commands.set_parent(e, parent);
  }
  return out;
}

}  // namespace world
