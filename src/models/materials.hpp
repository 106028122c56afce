#pragma once
// The material palette of the models and of the recurring scene objects that are not models
// (asteroids, geysers, rocks, tethers, shields, shots). Built once at start-up; a part's
// material is looked up by (faction, slot) in `by_slot`.
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <utility>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "textures/surface.hpp"

namespace models {

using MaterialHandle = engine::Handle<engine::StandardMaterial>;

// Resource.
struct Mats {
  MaterialHandle rock;
  MaterialHandle rock_dark;
  MaterialHandle mineral_glow;
  MaterialHandle gas_rock;
  MaterialHandle gas_glow;
  MaterialHandle brass;
  MaterialHandle flare;
  MaterialHandle glass;
  MaterialHandle green_glow;
  MaterialHandle rock_pale;
  MaterialHandle veil;
  std::map<std::pair<std::uint8_t, std::uint8_t>, MaterialHandle> by_slot;  // (faction, slot)
  std::map<std::uint8_t, MaterialHandle> glow_hot;
  std::map<std::uint8_t, MaterialHandle> faction_glow;
  std::map<std::uint8_t, MaterialHandle> glow_add;
  // A plain default material for lookups that miss.
  MaterialHandle fallback;
};

inline constexpr std::uint8_t kSlotCount = 14;

// Faction colour tables (linear), by faction 0..2; white for any other byte.
glm::vec3 faction_color(std::uint8_t faction);
glm::vec3 accent_color(std::uint8_t faction);
glm::vec3 hot_color(std::uint8_t faction);

// The texture style of a faction's hull materials: Plating, Cells, Panels for 0, 1, 2
// (Plating for any other byte).
textures::TextureKind faction_texture_kind(std::uint8_t faction);

// A lit palette material: base colour (linear, alpha included) over the set's base-colour
// texture, the set's metallic-roughness and normal maps, the given factors, and, when an
// emissive colour is given, that colour with the set's emissive mask (if the set has one).
engine::StandardMaterial make_material(const textures::TextureSet& set, glm::vec4 base_color,
                                       float metallic, float roughness,
                                       std::optional<glm::vec3> emissive);

// Generates the Rock set and the three faction sets into `images` and adds every material to
// `materials`.
Mats build_model_materials(engine::Assets<engine::StandardMaterial>& materials,
                           engine::Assets<engine::Image>& images);

// The palette entry of (faction, slot), or the fallback when there is none.
const MaterialHandle& slot_material(const Mats& mats, std::uint8_t faction, std::uint8_t slot);
// The entry of a faction map, or the fallback.
const MaterialHandle& faction_material(const Mats& mats,
                                       const std::map<std::uint8_t, MaterialHandle>& map,
                                       std::uint8_t faction);

}  // namespace models
