/*
 * Checks the generated sky: the pixels of panorama, planet and ring, the light of single stars,
 * and the diffuse and specular cube maps. The generators are called directly, without an app or a
 * world. Results are compared either with a second way of computing the same thing or with values
 * worked out by hand.
 */
#include "world/sky.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "textures/noise.hpp"

namespace world {
namespace {

// The generators look the noise lattice up instead of hashing it anew; the pictures must not
// change by a single byte for it.
TEST(Sky, CachedLatticeGivesTheSameBytesAsPlainHashing) {
  EXPECT_EQ(panorama_pixels(Lattice::Cached), panorama_pixels(Lattice::Plain));
  EXPECT_EQ(planet_pixels(Lattice::Cached), planet_pixels(Lattice::Plain));
  EXPECT_EQ(ring_pixels(Lattice::Cached), ring_pixels(Lattice::Plain));
}

TEST(Sky, PanoramaRowsAreTheRowsOfTheWholeImage) {
  // Row ranges exclude their end, so {255, 257} is two rows. They begin 255 - 250 = 5 rows into
  // the larger piece, and their bytes must not depend on the row where the generation started.
  const std::vector<std::uint8_t> whole = panorama_pixels(Lattice::Cached, {250, 262});
  const std::vector<std::uint8_t> part = panorama_pixels(Lattice::Cached, {255, 257});
  ASSERT_EQ(part.size(), 2u * kPanoramaWidth * 4);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 5 * kPanoramaWidth * 4));
}

TEST(Sky, DiffuseTexelWithoutSampleAboveItsHorizonIsBlack) {
  const std::vector<SkySample> below = {{{0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
                                        {{0.6f, -0.8f, 0.0f}, {0.5f, 0.2f, 0.1f}},
                                        {{1.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}}};  // on it
  // Against the upward normal the cosines are -1, -0.8 and 0, so no sample has any weight. The
  // result must then be black and not the quotient 0 / 0, which would put NaN into the map.
  EXPECT_EQ(irradiance({0.0f, 1.0f, 0.0f}, below), glm::vec3(0.0f));
  // Seen from below, the two lower samples count by their cosines.
  EXPECT_NEAR(irradiance({0.0f, -1.0f, 0.0f}, below).x, (1.0f + 0.8f * 0.5f) / 1.8f, 1e-6f);
  // The real sample set covers the sphere: every texel of the diffuse map is lit.
  const auto faces = diffuse_faces(sky_samples());
  for (const auto& face : faces) {
    for (const glm::vec3& t : face[0]) EXPECT_GT(t.x + t.y + t.z, 0.0f);
  }
}

TEST(Sky, StarsOnlyAboveTheThresholdAndWhiteUnlessTheTintHashIsLow) {
  EXPECT_EQ(star_light(0.9975f, 0.5f), glm::vec3(0.0f));
  EXPECT_EQ(star_light(0.5f, 0.1f), glm::vec3(0.0f));
  // This is the smallest float above the threshold. A star there already has a brightness of about
  // 0.3, so stars do not fade in from black.
  const float s = std::nextafter(0.9975f, 1.0f);
  const glm::vec3 white = star_light(s, 0.3f);
  EXPECT_GT(white.x, 0.29f);
  EXPECT_EQ(white.x, white.z);
  const glm::vec3 warm = star_light(s, 0.1f);
  EXPECT_GT(warm.x, warm.z);
  const glm::vec3 cold = star_light(s, 0.2f);
  EXPECT_LT(cold.x, cold.z);
  EXPECT_NEAR(star_light(0.99999f, 0.9f).x, 1.2f, 0.01f);
}

TEST(Sky, RingIsTransparentInsideSevenHundredAndOutsideItsEdge) {
  // Both edges, 700 and 1050, count as outside. 1485 is about 1050 · √2, the distance to the
  // corner of a square with half side 1050.
  for (float r : {0.0f, 400.0f, 699.0f, 700.0f, 1050.0f, 1051.0f, 1300.0f, 1485.0f}) {
    EXPECT_EQ(ring_alpha(r), 0.0f) << r;
  }
  float most = 0.0f;
  for (float r = 700.0f; r < 1050.0f; r += 5.0f) most = std::max(most, ring_alpha(r));
  EXPECT_GT(most, 0.2f);
  const std::vector<std::uint8_t> ring = ring_pixels();
  // Corners and centre of the quad are clear.
  EXPECT_EQ(ring[3], 0);
  EXPECT_EQ(ring[(kRingSize * kRingSize - 1) * 4 + 3], 0);
  EXPECT_EQ(ring[((kRingSize / 2) * kRingSize + kRingSize / 2) * 4 + 3], 0);
}

TEST(Sky, CubeFaceCentresLookAlongTheAxesInFaceOrder) {
  const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    // On a face of 2 × 2 texels, a texel centre lies 0.5 off the axis both ways. Its own axis then
    // gives 1 / √1.5, about 0.82, and the other axes at most 0.41, so 0.5 tells the faces apart.
    const glm::vec3 d = cube_direction(f, 2, 0, 0);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-6f);
    EXPECT_GT(glm::dot(d, axes[f]), 0.5f) << f;
  }
  // Row 0 is the top of a side face.
  EXPECT_GT(cube_direction(0, 16, 8, 0).y, 0.0f);
}

TEST(Sky, SpecularMipsAreTheMeansOfTheLevelAbove) {
  const auto faces = specular_faces();
  ASSERT_EQ(faces[0].size(), kSpecularLevels);
  EXPECT_EQ(faces[0][7].size(), 1u);
  const auto& top = faces[2][kSpecularLevels - 2];  // 2 × 2
  const glm::vec3 mean = (top[0] + top[1] + top[2] + top[3]) * 0.25f;
  EXPECT_NEAR(faces[2][kSpecularLevels - 1][0].x, mean.x, 1e-6f);
}

TEST(Sky, GammaBytesTruncateTheEncodedValue) {
  EXPECT_EQ(gamma_byte(0.0f), 0);
  EXPECT_EQ(gamma_byte(1.0f), 255);
  EXPECT_EQ(gamma_byte(7.0f), 255);
  EXPECT_EQ(gamma_byte(-1.0f), 0);
  // Converting NaN or an out-of-range float to an integer is undefined in C++, so such values have
  // to be caught before the cast.
  EXPECT_EQ(gamma_byte(std::nanf("")), 0);
  EXPECT_EQ(gamma_byte(0.5f), 186);  // 255 · 0.5^(1/2.2) = 186.08
}

}  // namespace
}  // namespace world
