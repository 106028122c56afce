/*
 * Checks procedural surface textures at three stages: raw float samples, the byte maps made from
 * them, and the images finally registered as assets. The Surfaces fixture generates the samples of
 * four kinds once, and its tests read that shared array without changing it, comparing it with the
 * per-texel formulas or looking for the features of a kind. The SurfacePixels tests feed hand-made
 * samples into the conversion, so that expected bytes can be worked out by hand. The last test
 * runs the whole path for each kind and inspects formats, mip counts and channel contents.
 */
#include "textures/surface.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "textures/noise.hpp"

namespace textures_test {
namespace {

using textures::SurfaceSample;
using textures::TextureKind;

// The order matters: the fixture stores the samples under the same index, and later tests use 0
// for Plating, 1 for Panels and 2 for Cells directly.
constexpr TextureKind kKinds[] = {TextureKind::Plating, TextureKind::Panels, TextureKind::Cells,
                                  TextureKind::Rock};
constexpr int kN = textures::kSurfaceSize;

// Compares bit patterns instead of values, which is stricter than ==: 0.0 and -0.0 count as
// different, while two NaNs with the same bits count as equal. A new field of the sample has to be
// added to both arrays and to the loop bound, or it goes unchecked.
bool same_bits(const SurfaceSample& a, const SurfaceSample& b) {
  const float fa[] = {a.brightness, a.tint_r,    a.tint_g,   a.tint_b,
                      a.height,     a.roughness, a.metallic, a.emissive};
  const float fb[] = {b.brightness, b.tint_r,    b.tint_g,   b.tint_b,
                      b.height,     b.roughness, b.metallic, b.emissive};
  for (int i = 0; i < 8; ++i) {
    if (std::bit_cast<std::uint32_t>(fa[i]) != std::bit_cast<std::uint32_t>(fb[i])) return false;
  }
  return true;
}

// Every kind's samples, generated once with the caches.
struct Surfaces : ::testing::Test {
  // Runs once before the first test of the suite, so the tests share one generation of 512 x 512
  // samples per kind.
  static void SetUpTestSuite() {
    for (int k = 0; k < 4; ++k) samples[k] = textures::surface_samples(kKinds[k]);
  }
  // Assigning an empty vector releases the samples when the suite ends; being static, they would
  // otherwise live until the program exits.
  static void TearDownTestSuite() {
    for (auto& s : samples) s = {};
  }
  static std::vector<SurfaceSample> samples[4];
};
std::vector<SurfaceSample> Surfaces::samples[4];

// The caches of lattice, cell and plate values must give exactly the formulas' bits.
TEST_F(Surfaces, CachedEqualsPlainFormulasOnSampleRows) {
  for (int k = 0; k < 4; ++k) {
    // The rows include both sides of the border between 63 and 64 as well as the first and last
    // row, where an index error in a cache would show.
    for (const int y : {0, 1, 63, 64, 200, 383, 511}) {
      for (int x = 0; x < kN; ++x) {
        const SurfaceSample plain = textures::surface_sample(kKinds[k], x, y);
        ASSERT_TRUE(same_bits(plain, samples[k][std::size_t(y) * kN + x]))
            << "kind " << k << " texel " << x << "," << y;
      }
    }
  }
}

// generate_texture converts each texel as it is sampled; the two-pass conversion of the
// stored samples must give the same bytes.
TEST_F(Surfaces, FusedConversionEqualsTwoPasses) {
  for (int k = 0; k < 4; ++k) {
    const textures::SurfacePixels fused = textures::generate_pixels(kKinds[k]);
    // Uses the fixture's stored samples, so a difference here comes from sampling or converting in
    // generate_pixels, not from a second run of the same path.
    const textures::SurfacePixels two = textures::surface_pixels(kKinds[k], samples[k]);
    EXPECT_EQ(fused.base_color, two.base_color) << k;
    EXPECT_EQ(fused.metal_rough, two.metal_rough) << k;
    EXPECT_EQ(fused.normal, two.normal) << k;
    EXPECT_EQ(fused.emissive, two.emissive) << k;
  }
}

TEST_F(Surfaces, PlateBordersAreSeams) {
  // Rows 0 and 63 of a band lie on a plate border: the seam darkens and de-metals them.
  for (const int y : {0, 63, 64, 127, 511}) {
    for (int x = 0; x < kN; ++x) {
      const SurfaceSample& s = samples[0][std::size_t(y) * kN + x];
      ASSERT_LE(s.metallic, 0.4f) << x << "," << y;
      ASSERT_LE(s.brightness, 0.45f * 1.2f) << x << "," << y;
    }
  }
  // Three rows in, most texels are on a plate face with full metal (grime aside).
  int metal = 0;
  // The comparison adds 0 or 1 per texel, so the test asks for more than 256 of the 512 texels in
  // row 3.
  for (int x = 0; x < kN; ++x) metal += samples[0][std::size_t(3) * kN + x].metallic > 0.69f;
  EXPECT_GT(metal, kN / 2);
}

TEST_F(Surfaces, PanelsShowLinesOnlyInMarkedCells) {
  int lines = 0;
  for (const int y : {5, 77, 300}) {
    for (int x = 0; x < kN; ++x) {
      // The factor is exactly 1/512, so texel indices become coordinates in [0, 1) without
      // rounding: x = 256 gives 0.5.
      const float u = static_cast<float>(x) * 0.001953125f;
      const float v = static_cast<float>(y) * 0.001953125f;
      const float id = textures::cellular_noise(u, v, 11, 21.0f).value;
      const float e = samples[1][std::size_t(y) * kN + x].emissive;
      // The noise value decides which bound holds: up to 0.45 the emission may not exceed 0.8,
      // above it the texels brighter than 0.8 are counted.
      if (id <= 0.45f) {
        ASSERT_LE(e, 0.8f) << "rings only at " << x << "," << y;
      } else {
        lines += e > 0.8f;
      }
    }
  }
  // Without this count the test would also pass for a texture that has no lines at all.
  EXPECT_GT(lines, 0);
}

TEST_F(Surfaces, CellBordersGlow) {
  int borders = 0;
  // A step of 7 keeps the test short and still reaches the last row, since 7 * 73 = 511.
  for (int y = 0; y < kN; y += 7) {
    for (int x = 0; x < kN; ++x) {
      const float u = static_cast<float>(x) * 0.001953125f;
      const float v = static_cast<float>(y) * 0.001953125f;
      const textures::Cellular a = textures::cellular_noise(u, v, 9, 51.0f);
      // An exact tie is rare on a texel grid, so a gap below 0.001 already counts as a border.
      if (a.f2 - a.f1 < 1e-3f) {
        ++borders;
        ASSERT_GE(samples[2][std::size_t(y) * kN + x].emissive, 0.999f) << x << "," << y;
      }
    }
  }
  EXPECT_GT(borders, 0);
}

TEST(SurfacePixels, FlatHeightsGiveTheUpNormal) {
  std::vector<SurfaceSample> flat(std::size_t(kN) * kN);
  for (SurfaceSample& s : flat) {
    // Equal heights leave no slope. Brightness, roughness and emissive are out of range on
    // purpose, to show that the conversion clamps at both ends.
    s.height = 0.7f;
    s.brightness = 2.0f;
    s.tint_r = s.tint_g = s.tint_b = 1.0f;
    s.roughness = -1.0f;
    s.metallic = 0.5f;
    s.emissive = -3.0f;
  }
  const textures::SurfacePixels px = textures::surface_pixels(TextureKind::Cells, flat);
  // The step of 997 visits 263 texels spread over different rows and columns; the byte index is
  // four times the texel index.
  for (std::size_t i = 0; i < flat.size(); i += 997) {
    // A zero component sits in the middle of the byte range, 0.5 * 255 = 127.5, which is expected
    // as 128. The metallic value of 0.5 below gives the same byte.
    EXPECT_EQ(px.normal[4 * i], 128);
    EXPECT_EQ(px.normal[4 * i + 1], 128);
    EXPECT_EQ(px.normal[4 * i + 2], 255);
    EXPECT_EQ(px.normal[4 * i + 3], 255);
    EXPECT_EQ(px.base_color[4 * i], 255) << "brightness is clamped to 1";
    EXPECT_EQ(px.metal_rough[4 * i + 1], 0) << "negative roughness is 0";
    EXPECT_EQ(px.metal_rough[4 * i + 2], 128);
    EXPECT_EQ(px.emissive[4 * i], 0);
  }
}

// The normal map sees its neighbours across the edges: a bump in the corner texel tilts the
// normals on the opposite edges.
TEST(SurfacePixels, NormalNeighboursWrapAround) {
  std::vector<SurfaceSample> flat(std::size_t(kN) * kN);
  flat[0].height = 1.0f;
  const textures::SurfacePixels px = textures::surface_pixels(TextureKind::Rock, flat);
  const std::size_t right_end = kN - 1;  // (511, 0): its right neighbour is (0, 0)
  const std::size_t bottom_end =
      std::size_t(kN - 1) * kN;  // (0, 511): its lower neighbour is (0, 0)
  // The bump lies to the right in the same row, so x tilts while y stays at the neutral 128. For
  // the bottom texel the two axes swap roles.
  EXPECT_LT(px.normal[4 * right_end], 128);
  EXPECT_EQ(px.normal[4 * right_end + 1], 128);
  EXPECT_EQ(px.normal[4 * bottom_end], 128);
  EXPECT_LT(px.normal[4 * bottom_end + 1], 128);
  EXPECT_TRUE(px.emissive.empty());
}

TEST(GenerateTexture, SetsAndInvariants) {
  for (const TextureKind kind : kKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    // A new store per kind, so the size below counts the images of this kind alone.
    engine::Assets<engine::Image> images;
    const textures::TextureSet set = textures::generate_texture(kind, images);
    const bool emissive = kind == TextureKind::Panels || kind == TextureKind::Cells;
    EXPECT_EQ(set.emissive.valid(), emissive);
    EXPECT_EQ(images.size(), emissive ? 4u : 3u);
    for (const auto* h : {&set.base_color, &set.metal_rough, &set.normal, &set.emissive}) {
      if (!h->valid()) continue;
      const engine::Image* img = images.get(*h);
      ASSERT_NE(img, nullptr);
      EXPECT_EQ(img->width, 512u);
      // Halving 512 down to 1 gives ten levels, both ends included.
      EXPECT_EQ(img->mip_levels, 10u);
      EXPECT_EQ(img->sampler.address, engine::AddressMode::Repeat);
    }
    EXPECT_EQ(images.get(set.base_color)->format, engine::ImageFormat::Rgba8Srgb);
    EXPECT_EQ(images.get(set.normal)->format, engine::ImageFormat::Rgba8Unorm);
    const engine::Image& mr = *images.get(set.metal_rough);
    EXPECT_EQ(mr.format, engine::ImageFormat::Rgba8Unorm);
    for (std::size_t i = 0; i < std::size_t(kN) * kN; ++i) {
      ASSERT_EQ(mr.data[4 * i], 255);
      ASSERT_EQ(mr.data[4 * i + 3], 255);
      if (kind == TextureKind::Rock) {
        // 217 of 255 is about 0.85, the lowest roughness accepted for Rock.
        ASSERT_GE(mr.data[4 * i + 1], 217);
        ASSERT_EQ(mr.data[4 * i + 2], 0);
      }
    }
    if (emissive) {
      const engine::Image& e = *images.get(set.emissive);
      EXPECT_EQ(e.format, engine::ImageFormat::Rgba8Srgb);
      EXPECT_EQ(e.data[0], e.data[1]);
      EXPECT_EQ(e.data[1], e.data[2]);
    }
  }
}

}  // namespace
}  // namespace textures_test
