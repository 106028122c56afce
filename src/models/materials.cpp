/*
 * Fills the material palette from constant colour tables and generated texture sets. Surface
 * materials such as hull and rock go through make_material, which binds the maps of a texture set,
 * while glows go through unlit, which takes a bare colour. build_model_materials drives both,
 * stores the finished materials in the asset store and keeps just their handles in Mats. The two
 * lookup functions at the end read those handles back and depend on the fallback entry having been
 * filled. Table colours of the hulls are sRGB and are converted when used; the faction, accent and
 * hot colours go in unconverted.
 */
#include "models/materials.hpp"

#include <array>

namespace models {
namespace {

using engine::srgb;
using engine::StandardMaterial;

constexpr std::array<glm::vec3, 3> kFactionColor{
    {{1.0f, 0.45f, 0.08f}, {0.16f, 1.0f, 0.45f}, {0.16f, 0.62f, 1.0f}}};
constexpr std::array<glm::vec3, 3> kAccentColor{
    {{0.6f, 0.85f, 1.0f}, {0.7f, 1.0f, 0.2f}, {0.6f, 0.97f, 1.0f}}};
// Components lie above 1 on purpose of brightness: glow_hot uses these values unscaled, whereas
// the other two tables are multiplied by a factor for each use.
constexpr std::array<glm::vec3, 3> kHotColor{
    {{6.0f, 3.3f, 0.9f}, {2.1f, 6.0f, 1.8f}, {2.4f, 5.1f, 6.0f}}};

// Nothing is clamped, so results may exceed 1: 4 times the first faction colour is (4.0, 1.8,
// 0.32).
glm::vec3 times(float s, glm::vec3 c) {
  return {s * c.x, s * c.y, s * c.z};
}

// Lit hull materials of slots 0 to 4: sRGB base colour, metallic, roughness, emissive colour.
struct HullEntry {
  glm::vec3 base;
  float metallic;
  float roughness;
  std::optional<glm::vec3> emissive;
};
// Outer index is the faction, inner index the slot. An entry without an emissive colour also ends
// up without an emissive texture, see make_material.
constexpr std::array<std::array<HullEntry, 5>, 3> kHull{{
    {{{{0.58f, 0.60f, 0.63f}, 0.85f, 0.75f, std::nullopt},
      {{0.78f, 0.36f, 0.10f}, 0.35f, 0.70f, std::nullopt},
      {{0.13f, 0.14f, 0.16f}, 0.75f, 0.80f, std::nullopt},
      {{0.75f, 0.70f, 0.60f}, 1.0f, 0.55f, std::nullopt},
      {{0.08f, 0.085f, 0.10f}, 0.5f, 0.9f, std::nullopt}}},
    {{{{0.07f, 0.13f, 0.12f}, 0.0f, 0.9f, glm::vec3{0.05f, 0.9f, 0.4f}},
      {{0.15f, 0.22f, 0.19f}, 0.0f, 0.9f, glm::vec3{0.08f, 1.2f, 0.5f}},
      {{0.035f, 0.06f, 0.045f}, 0.0f, 1.0f, std::nullopt},
      {{0.18f, 0.25f, 0.20f}, 0.6f, 0.6f, std::nullopt},
      {{0.035f, 0.05f, 0.04f}, 0.0f, 1.0f, std::nullopt}}},
    {{{{0.66f, 0.63f, 0.56f}, 0.3f, 1.0f, glm::vec3{0.15f, 0.55f, 1.4f}},
      {{0.55f, 0.44f, 0.28f}, 1.0f, 0.6f, std::nullopt},
      {{0.28f, 0.27f, 0.24f}, 0.3f, 1.0f, std::nullopt},
      {{0.62f, 0.50f, 0.32f}, 1.0f, 0.5f, std::nullopt},
      {{0.17f, 0.17f, 0.15f}, 0.3f, 1.0f, std::nullopt}}},
}};

// The colour is stored as given, without sRGB conversion, so a caller holding an sRGB value must
// convert it first.
StandardMaterial unlit(glm::vec4 color, engine::AlphaMode mode = engine::AlphaMode::Opaque) {
  StandardMaterial m;
  m.base_color = color;
  m.unlit = true;
  m.alpha_mode = mode;
  return m;
}
// Alpha is fixed at 1 here. Additive glows are therefore dimmed through the colour itself, and a
// translucent colour needs the vec4 overload.
StandardMaterial unlit(glm::vec3 color, engine::AlphaMode mode = engine::AlphaMode::Opaque) {
  return unlit(glm::vec4(color, 1.0f), mode);
}

// The caller must keep f in 0 to 2, as the tables are indexed without a check. Slots 0 to 4 are
// textured hull materials; from 5 on they are unlit, and some of those do not depend on the
// faction.
StandardMaterial slot_material_of(const textures::TextureSet& set, std::size_t f,
                                  std::uint8_t slot) {
  if (slot < 5) {
    const HullEntry& e = kHull[f][slot];
    StandardMaterial m =
        make_material(set, srgb(e.base.x, e.base.y, e.base.z), e.metallic, e.roughness, e.emissive);
    // Just these two slots of faction 1 get a clear coat; every other hull material keeps the
    // engine's defaults for these fields.
    if (f == 1 && slot == 0) {
      m.reflectance = 0.7f;
      m.clearcoat = 0.6f;
      m.clearcoat_perceptual_roughness = 0.25f;
    } else if (f == 1 && slot == 1) {
      m.clearcoat = 0.5f;
      m.clearcoat_perceptual_roughness = 0.3f;
    }
    return m;
  }
  const glm::vec3 c = kFactionColor[f];
  const glm::vec3 a = kAccentColor[f];
  switch (slot) {
    case 5:
      return unlit(times(4.0f, c));
    case 6:
      return unlit(times(3.0f, a));
    case 7:
      return unlit(times(1.6f, a));
    case 8:
      return unlit(times(1.2f, c));
    case 9:
      return unlit(times(6.0f, c));
    case 10:
      return unlit(glm::vec3{3.0f, 3.0f, 3.0f});
    case 11:
      return unlit(glm::vec3{6.0f, 5.4f, 3.6f});
    case 12:
      return unlit(glm::vec3{5.0f, 0.4f, 0.25f});
    // Within the palette this is slot 13, since the build loop stops at kSlotCount. Raising that
    // count without adding a case would give the new slots this same green.
    default:
      return unlit(glm::vec3{0.5f, 5.0f, 1.25f});
  }
}

// Fully rough and non-metallic. No emissive colour is passed, so the set's emissive mask is not
// bound either.
StandardMaterial rock_material(const textures::TextureSet& set, float r, float g, float b) {
  return make_material(set, srgb(r, g, b), 0.0f, 1.0f, std::nullopt);
}

}  // namespace

// A faction byte that names no faction (a damaged record) gets plain white rather than a stop.
glm::vec3 faction_color(std::uint8_t faction) {
  return faction < 3 ? kFactionColor[faction] : glm::vec3(1.0f);
}
glm::vec3 accent_color(std::uint8_t faction) {
  return faction < 3 ? kAccentColor[faction] : glm::vec3(1.0f);
}
glm::vec3 hot_color(std::uint8_t faction) {
  return faction < 3 ? kHotColor[faction] : glm::vec3(1.0f);
}

textures::TextureKind faction_texture_kind(std::uint8_t faction) {
  // Besides choosing the default, this check bounds the shift below: a byte of 4 or more would
  // shift a 32-bit value by at least 32, which is undefined.
  if (faction >= 3) return textures::TextureKind::Plating;
  // One byte per faction, lowest first: shifting by 0, 8 and 16 gives 0, 2 and 1. The result is
  // cast straight to the enum, so renumbering TextureKind changes the styles without a compile
  // error.
  return static_cast<textures::TextureKind>((0x10200u >> (8 * faction)) & 0xFFu);
}

engine::StandardMaterial make_material(const textures::TextureSet& set, glm::vec4 base_color,
                                       float metallic, float roughness,
                                       std::optional<glm::vec3> emissive) {
  StandardMaterial m;
  m.base_color = base_color;
  m.base_color_texture = set.base_color;
  m.metallic_roughness_texture = set.metal_rough;
  m.normal_map_texture = set.normal;
  m.metallic = metallic;
  m.perceptual_roughness = roughness;
  // Colour and mask are set together or not at all; without a colour both fields keep their
  // defaults.
  if (emissive) {
    m.emissive = glm::vec4(*emissive, 1.0f);
    m.emissive_texture = set.emissive;
  }
  return m;
}

Mats build_model_materials(engine::Assets<engine::StandardMaterial>& materials,
                           engine::Assets<engine::Image>& images) {
  Mats mats;
  // Generated once and shared by the four rock materials below, which differ in their factors and
  // not in their textures.
  const textures::TextureSet rock_set =
      textures::generate_texture(textures::TextureKind::Rock, images);
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    const std::size_t f = faction;
    const textures::TextureSet set =
        textures::generate_texture(faction_texture_kind(faction), images);
    // The keys made here, 3 factions times 14 slots, are the 42 pairs that slot_material can find.
    for (std::uint8_t slot = 0; slot < kSlotCount; ++slot) {
      mats.by_slot.emplace(std::pair{faction, slot}, materials.add(slot_material_of(set, f, slot)));
    }
    mats.glow_hot.emplace(faction, materials.add(unlit(kHotColor[f])));
    mats.faction_glow.emplace(faction, materials.add(unlit(times(3.0f, kFactionColor[f]))));
    // Additive, so the factor 0.35 sets how much light each layer adds: faction 0 gives about
    // (0.35, 0.16, 0.03).
    mats.glow_add.emplace(
        faction, materials.add(unlit(times(0.35f, kFactionColor[f]), engine::AlphaMode::Add)));
  }

  mats.rock = materials.add(rock_material(rock_set, 0.36f, 0.33f, 0.30f));
  mats.rock_dark = materials.add(rock_material(rock_set, 0.2f, 0.17f, 0.16f));
  mats.mineral_glow = materials.add(unlit(glm::vec3{3.0f, 2.25f, 0.9f}));
  {
    StandardMaterial m = rock_material(rock_set, 0.11f, 0.105f, 0.12f);
    // Set after rock_material so that the faint glow has no mask texture bound to it.
    m.emissive = glm::vec4(0.0f, 0.012f, 0.014f, 1.0f);
    mats.gas_rock = materials.add(std::move(m));
  }
  mats.gas_glow = materials.add(unlit(glm::vec3{0.12f, 0.55f, 0.5f}, engine::AlphaMode::Add));
  {
    // Built without a texture set, so the factors alone determine the surface.
    StandardMaterial m;
    m.base_color = srgb(0.78f, 0.70f, 0.55f);
    m.emissive = glm::vec4(0.6f, 0.25f, 0.05f, 1.0f);
    m.perceptual_roughness = 0.3f;
    m.metallic = 1.0f;
    mats.brass = materials.add(std::move(m));
  }
  mats.flare = materials.add(unlit(glm::vec3{3.2f, 1.4f, 0.35f}, engine::AlphaMode::Add));
  {
    StandardMaterial m;
    m.base_color = srgb(0.32f, 0.78f, 0.18f, 0.78f);
    // Goes with the alpha of 0.78 in the base colour; the two have to be changed together.
    m.alpha_mode = engine::AlphaMode::Blend;
    m.emissive = glm::vec4(0.05f, 0.35f, 0.06f, 1.0f);
    m.perceptual_roughness = 0.12f;
    m.metallic = 0.0f;
    m.reflectance = 0.9f;
    m.clearcoat = 1.0f;
    m.clearcoat_perceptual_roughness = 0.05f;
    mats.glass = materials.add(std::move(m));
  }
  mats.green_glow = materials.add(unlit(glm::vec3{0.77f, 2.2f, 0.55f}));
  mats.rock_pale = materials.add(rock_material(rock_set, 0.86f, 0.83f, 0.77f));
  // srgb yields a vec4, which picks the overload that keeps the alpha of 0.3. Unlike the other
  // unlit colours this one is converted from sRGB.
  mats.veil = materials.add(unlit(srgb(0.3f, 1.0f, 0.5f, 0.3f), engine::AlphaMode::Blend));
  mats.fallback = materials.add(StandardMaterial{});
  return mats;
}

// The reference points into mats, so it must not outlive mats or the entry it names.
const MaterialHandle& slot_material(const Mats& mats, std::uint8_t faction, std::uint8_t slot) {
  const auto it = mats.by_slot.find({faction, slot});
  return it == mats.by_slot.end() ? mats.fallback : it->second;
}

// The map is meant to be one of those in mats, but a hit refers into the map passed and a miss
// into mats, so both must outlive the result.
const MaterialHandle& faction_material(const Mats& mats,
                                       const std::map<std::uint8_t, MaterialHandle>& map,
                                       std::uint8_t faction) {
  const auto it = map.find(faction);
  return it == map.end() ? mats.fallback : it->second;
}

}  // namespace models
