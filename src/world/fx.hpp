#pragma once
// Short-lived effect entities (sprites, sparks, debris, beams, rings, flash lights): their
// component, the spawners and the recipes that the match mirroring and the build sites call,
// and the system that ages, moves, fades and removes them.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <variant>

#include "engine/ecs/world.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/material.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "sim/game_res.hpp"
#include "sim/rng.hpp"
#include "textures/fx.hpp"

namespace world {

namespace fx {
struct Blast {
  glm::vec3 vel{0.0f};
  float from = 0.0f;
  float to = 0.0f;
};
struct Smoke {
  glm::vec3 vel{0.0f};
  float from = 0.0f;
  float to = 0.0f;
};
struct Trail {
  glm::vec3 vel{0.0f};
  float from = 0.0f;
  float to = 0.0f;
};
struct Flash {
  float size = 0.0f;
};
struct Shockwave {
  float size = 0.0f;
};
struct Spark {
  glm::vec3 vel{0.0f};
  float width = 0.0f;
};
struct Debris {
  glm::vec3 vel{0.0f};
  glm::vec3 tumble{0.0f};  // rad/s about the world axes
  float size = 0.0f;
};
struct Light {
  float intensity = 0.0f;  // at birth
};
struct Beam {
  float width = 0.0f;
};
struct Ring {};
}  // namespace fx

// The variant index is the kind's tag.
using FxKind = std::variant<fx::Blast, fx::Smoke, fx::Trail, fx::Flash, fx::Shockwave, fx::Spark,
                            fx::Debris, fx::Light, fx::Beam, fx::Ring>;

// How the sprites of a group blend: added to what lies behind, or covering it by their alpha.
enum class FxMode : std::uint8_t { Additive, Blend };

// The colour of one recipe call's sprites, which fade together and independently of every other
// call. All effect quads share one material; each carries the group's colour, premultiplied,
// in its engine::InstanceColor.
struct FxGroup {
  glm::vec4 color{1.0f};  // linear RGBA as the fade leaves it
  FxMode mode = FxMode::Additive;
  std::uint64_t written = 0;  // the fx_system run that wrote `color` last
};
using FxGroupRef = std::shared_ptr<FxGroup>;

// The instance colour of a group colour: blended sprites carry it multiplied by its alpha,
// additive ones with alpha 0, so that the premultiplied blend adds them.
glm::vec4 premultiplied(glm::vec4 color, FxMode mode);

// The materials that every effect shares: the sprite material (the atlas, premultiplied, unlit,
// double-sided, fog-free) of every effect quad and cloud puff, the beams' and the order
// markers'. Made once from textures::FxTex.
struct FxMaterials {
  engine::Handle<engine::StandardMaterial> sprite;
  engine::Handle<engine::StandardMaterial> beam;
  engine::Handle<engine::StandardMaterial> marker;
};
FxMaterials make_fx_materials(engine::Assets<engine::StandardMaterial>& materials,
                              const textures::FxTex& tex);
// The resource, made on first use when the scene's set-up has not made it (nothing without a
// material store or textures::FxTex).
const FxMaterials* fx_materials(engine::World& world);

// One effect entity. `group` carries the colour that the system fades (shared by the sprites
// of one recipe call); none for debris and lights.
struct FxLife {
  FxGroupRef group;
  FxKind kind;
  glm::vec4 color{1.0f};  // linear; above 1 shines brighter than white
  float age = 0.0f;
  float life = 0.0f;
  float delay = 0.0f;
  float spin = 0.0f;
  float spin_rate = 0.0f;
};

// The hot colour ramp of blasts and sparks, x in [0, 1] (clamped outside).
glm::vec3 hot_ramp(float x);

// While this many effect entities live, recipe calls spawn nothing: a flood of records must not
// grow the world without end.
inline constexpr std::size_t kMaxLiveEffects = 20000;

// What the recipes need; `live` counts the effect entities alive (plus those queued).
struct FxContext {
  engine::Commands commands;
  const FxMaterials& fxm;
  const models::Prims& prims;
  const models::Mats& mats;
  const textures::FxTex& tex;
  sim::Rng& rng;
  std::size_t live = 0;
  bool full() const { return live >= kMaxLiveEffects; }
};

// A new group for one recipe call.
FxGroupRef fx_group(glm::vec4 color, FxMode mode);

// One camera-facing quad of the sprite material showing `sprite`; scale 0 while delayed. Draws
// two numbers (spin, spin rate).
void world_entity_helper(FxContext& cx, glm::vec3 position, float size, const FxGroupRef& group,
                         textures::FxSprite sprite, glm::vec4 color, float life, float delay,
                         const FxKind& kind);
// One tumbling debris piece with a shared material that is never faded.
void spawn_fx_entity(FxContext& cx, const engine::Handle<engine::Mesh>& mesh,
                     const engine::Handle<engine::StandardMaterial>& material, glm::vec3 position,
                     float size, glm::vec3 vel, float life);

// A uniformly random unit direction.
glm::vec3 random_direction(sim::Rng& rng);

// The match's effect records.
void spawn_explosion(FxContext& cx, glm::vec3 pos, float size, glm::vec3 colour);
void spawn_impact(FxContext& cx, glm::vec3 pos, float size, glm::vec3 colour);
void spawn_beam(FxContext& cx, glm::vec3 from, glm::vec3 to, float width, glm::vec3 colour);
void spawn_marker(FxContext& cx, glm::vec3 pos, glm::vec3 colour);
void spawn_wreck(FxContext& cx, std::uint8_t faction, glm::vec3 pos, float size);

// The small recipes of tethers, geysers and shots; d is a unit direction, m a shot size factor.
void gas_wisp(FxContext& cx, glm::vec3 q, glm::vec3 d);
void rock_chip(FxContext& cx, glm::vec3 q, glm::vec3 d);
void chip_dust(FxContext& cx, glm::vec3 q, glm::vec3 d);
void weld_sparks(FxContext& cx, glm::vec3 q, glm::vec3 d);
void geyser_puff(FxContext& cx, glm::vec3 at, float radius, float fullness);
void shot_dust(FxContext& cx, glm::vec3 at, float m);
void shot_drip(FxContext& cx, glm::vec3 at, float m);

// Turns one effect record into entities. Records with a number that is not finite are dropped.
void spawn_record(FxContext& cx, const sim::SimEffect& record);

// Ages, moves, turns to the camera, fades and removes every effect; frozen while paused.
void fx_system(engine::World& world);

}  // namespace world
