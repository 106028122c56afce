/*
 * Checks the palette that build_model_materials() puts into a material store and an image store. A
 * test goes from faction and slot number to a handle through slot_material(), then from the handle
 * to the material through the store. The palette is built once before the first test and is only
 * read afterwards, so the tests do not depend on their order. Sharing of textures is checked by
 * comparing handles, not pixels. The last test calls plain functions of the faction number and
 * needs no palette.
 */
#include "models/materials.hpp"

#include <gtest/gtest.h>

#include <set>

namespace models_test {
namespace {

using engine::StandardMaterial;

// One palette for the whole suite: it generates four texture sets.
struct Palette : ::testing::Test {
  // Both stores must exist before the palette is built, because the builder fills them and the
  // handles in mats refer to their entries.
  static void SetUpTestSuite() {
    materials = new engine::Assets<StandardMaterial>();
    images = new engine::Assets<engine::Image>();
    mats = new models::Mats(models::build_model_materials(*materials, *images));
  }
  // The handles go first and the stores they refer to afterwards, the reverse of the order in
  // which they were made.
  static void TearDownTestSuite() {
    delete mats;
    delete images;
    delete materials;
  }
  // Throws instead of using ASSERT, which works only in functions returning void. GoogleTest turns
  // the exception into a failure of the running test.
  static const StandardMaterial& get(const models::MaterialHandle& h) {
    const StandardMaterial* m = materials->get(h);
    if (m == nullptr) throw std::runtime_error("Material fehlt");
    return *m;
  }
  // A faction or slot outside the table does not throw here: slot_material() answers with the
  // fallback, which is a real material in the store. A wrong number therefore shows up as wrong
  // values, not as a missing material.
  static const StandardMaterial& slot(std::uint8_t f, std::uint8_t s) {
    return get(models::slot_material(*mats, f, s));
  }
  // Static because GoogleTest makes a new fixture object for each test, while the palette has to
  // outlive them all.
  static engine::Assets<StandardMaterial>* materials;
  static engine::Assets<engine::Image>* images;
  static models::Mats* mats;
};
engine::Assets<StandardMaterial>* Palette::materials = nullptr;
engine::Assets<engine::Image>* Palette::images = nullptr;
models::Mats* Palette::mats = nullptr;

// Alpha is not compared; tests that care about it check it themselves. The comparison tolerates
// tiny rounding differences, which values computed by multiplication need.
void expect_rgb(glm::vec4 c, float r, float g, float b) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
}

TEST_F(Palette, Counts) {
  // Three factions with 14 slots each, numbered 0 to 13, give 42.
  EXPECT_EQ(mats->by_slot.size(), 42u);
  EXPECT_EQ(mats->glow_hot.size(), 3u);
  EXPECT_EQ(mats->faction_glow.size(), 3u);
  EXPECT_EQ(mats->glow_add.size(), 3u);
  // 42 + 9 + 11 + the fallback; 4 + 3 · 3 + 2 images (emissive for two kinds).
  EXPECT_EQ(materials->size(), 42u + 9u + 11u + 1u);
  EXPECT_EQ(images->size(), 14u);
}

TEST_F(Palette, FactionHullTexturesAndEmissives) {
  const StandardMaterial& human = slot(0, 3);
  EXPECT_EQ(human.metallic, 1.0f);
  EXPECT_EQ(human.perceptual_roughness, 0.55f);
  // The colour is given in sRGB here but stored linear, so the expected values go through the same
  // conversion.
  expect_rgb(human.base_color, engine::srgb_to_linear(0.75f), engine::srgb_to_linear(0.70f),
             engine::srgb_to_linear(0.60f));
  ASSERT_TRUE(human.base_color_texture.valid());
  // A colour texture is marked sRGB so that sampling turns it into linear values. A normal map
  // holds directions, which that conversion would bend, so it must stay plain Unorm.
  EXPECT_EQ(images->get(human.base_color_texture)->format, engine::ImageFormat::Rgba8Srgb);
  EXPECT_EQ(images->get(human.normal_map_texture)->format, engine::ImageFormat::Rgba8Unorm);
  for (std::uint8_t s = 0; s < 5; ++s) {
    EXPECT_FALSE(slot(0, s).emissive_texture.valid()) << int(s);
    // The faction's own set throughout the hull slots.
    EXPECT_EQ(slot(0, s).base_color_texture, human.base_color_texture);
  }

  const StandardMaterial& skarr = slot(1, 0);
  ASSERT_TRUE(skarr.emissive_texture.valid());
  expect_rgb(skarr.emissive, 0.05f, 0.9f, 0.4f);
  EXPECT_EQ(skarr.reflectance, 0.7f);
  EXPECT_EQ(skarr.clearcoat, 0.6f);
  EXPECT_EQ(skarr.clearcoat_perceptual_roughness, 0.25f);
  EXPECT_EQ(slot(1, 1).clearcoat, 0.5f);
  // The glow belongs to single slots, not to the whole faction: slot 0 has an emissive texture and
  // colour, slot 2 has neither.
  EXPECT_FALSE(slot(1, 2).emissive_texture.valid());
  expect_rgb(slot(1, 2).emissive, 0.0f, 0.0f, 0.0f);

  const StandardMaterial& guardian = slot(2, 0);
  ASSERT_TRUE(guardian.emissive_texture.valid());
  expect_rgb(guardian.emissive, 0.15f, 0.55f, 1.4f);
  // The two factions with an emissive texture each have their own, so neither can show the other's
  // pattern.
  EXPECT_NE(guardian.emissive_texture, skarr.emissive_texture);
  EXPECT_NE(guardian.base_color_texture, human.base_color_texture);
  EXPECT_NE(skarr.base_color_texture, human.base_color_texture);
}

TEST_F(Palette, GlowSlotsAndFactionMaps) {
  // Slots 12 and 13 have the same colour for every faction, unlike slots such as 6 and 9, which
  // are checked for one faction each below.
  for (std::uint8_t f = 0; f < 3; ++f) {
    expect_rgb(slot(f, 12).base_color, 5.0f, 0.4f, 0.25f);
    expect_rgb(slot(f, 13).base_color, 0.5f, 5.0f, 1.25f);
    // Slots 5 to 13 are unlit and untextured, so their base colour alone decides how they look.
    // Values above 1 are intended and must not be clamped.
    for (std::uint8_t s = 5; s < 14; ++s) {
      EXPECT_TRUE(slot(f, s).unlit);
      EXPECT_FALSE(slot(f, s).base_color_texture.valid());
    }
  }
  expect_rgb(slot(2, 9).base_color, 0.96f, 3.72f, 6.0f);
  expect_rgb(slot(0, 6).base_color, 1.8f, 2.55f, 3.0f);
  const StandardMaterial& glow = get(mats->faction_glow.at(0));
  expect_rgb(glow.base_color, 3.0f, 1.35f, 0.24f);
  EXPECT_TRUE(glow.unlit);
  const StandardMaterial& add = get(mats->glow_add.at(1));
  // This is the faction colour times 0.35: (0.16, 1.0, 0.45) becomes (0.056, 0.35, 0.1575). The
  // material is added to what lies behind it, so small values give a faint glow.
  expect_rgb(add.base_color, 0.056f, 0.35f, 0.1575f);
  EXPECT_EQ(add.alpha_mode, engine::AlphaMode::Add);
  expect_rgb(get(mats->glow_hot.at(2)).base_color, 2.4f, 5.1f, 6.0f);
}

TEST_F(Palette, SharedMaterials) {
  const StandardMaterial& rock = get(mats->rock);
  // The rock variants reuse the three textures of the plain rock instead of having their own, so a
  // change to that set alters all four.
  for (const auto* h : {&mats->rock_dark, &mats->gas_rock, &mats->rock_pale}) {
    const StandardMaterial& m = get(*h);
    EXPECT_EQ(m.base_color_texture, rock.base_color_texture);
    EXPECT_EQ(m.metallic_roughness_texture, rock.metallic_roughness_texture);
    EXPECT_EQ(m.normal_map_texture, rock.normal_map_texture);
    EXPECT_EQ(m.perceptual_roughness, 1.0f);
  }
  EXPECT_FALSE(rock.emissive_texture.valid());
  expect_rgb(get(mats->gas_rock).emissive, 0.0f, 0.012f, 0.014f);
  EXPECT_EQ(get(mats->gas_glow).alpha_mode, engine::AlphaMode::Add);
  EXPECT_EQ(get(mats->flare).alpha_mode, engine::AlphaMode::Add);
  const StandardMaterial& glass = get(mats->glass);
  // Glass is blended but still lit, which lets its clearcoat and reflectance take effect. The veil
  // below is blended too, but unlit: at alpha 0.3 it leaves 70 percent of the background visible.
  EXPECT_EQ(glass.alpha_mode, engine::AlphaMode::Blend);
  EXPECT_FLOAT_EQ(glass.base_color.a, 0.78f);
  EXPECT_FALSE(glass.unlit);
  EXPECT_FALSE(glass.base_color_texture.valid());
  EXPECT_EQ(glass.clearcoat, 1.0f);
  EXPECT_EQ(glass.reflectance, 0.9f);
  const StandardMaterial& veil = get(mats->veil);
  EXPECT_TRUE(veil.unlit);
  EXPECT_EQ(veil.alpha_mode, engine::AlphaMode::Blend);
  EXPECT_FLOAT_EQ(veil.base_color.a, 0.3f);
  EXPECT_EQ(get(mats->brass).metallic, 1.0f);
}

TEST_F(Palette, MissesGiveTheFallback) {
  // Factions end at 2 and slots at 13, so 3 and 14 are the first numbers past each end.
  EXPECT_EQ(models::slot_material(*mats, 3, 0), mats->fallback);
  EXPECT_EQ(models::slot_material(*mats, 0, 14), mats->fallback);
  EXPECT_EQ(models::faction_material(*mats, mats->glow_add, 7), mats->fallback);
  // The counter-check: a faction that is in the map must not get the fallback.
  EXPECT_NE(models::faction_material(*mats, mats->glow_add, 2), mats->fallback);
  const StandardMaterial& f = get(mats->fallback);
  // The fallback is opaque white and lit, so a part with a wrong number is still drawn.
  EXPECT_EQ(f.base_color, glm::vec4(1.0f));
  EXPECT_FALSE(f.unlit);
}

TEST(FactionTextureKind, PlatingCellsPanels) {
  EXPECT_EQ(models::faction_texture_kind(0), textures::TextureKind::Plating);
  EXPECT_EQ(models::faction_texture_kind(1), textures::TextureKind::Cells);
  EXPECT_EQ(models::faction_texture_kind(2), textures::TextureKind::Panels);
  // An unknown faction gets the same texture kind as faction 0, but its colour is plain white, as
  // the check for faction 3 shows.
  EXPECT_EQ(models::faction_texture_kind(200), textures::TextureKind::Plating);
  EXPECT_EQ(models::faction_color(1), glm::vec3(0.16f, 1.0f, 0.45f));
  EXPECT_EQ(models::faction_color(3), glm::vec3(1.0f));
}

}  // namespace
}  // namespace models_test
