#include "textures/noise.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "geom/hash.hpp"
#include "util/mathf.hpp"

namespace textures_test {
namespace {

TEST(Hash3, IsTheGeometryHashWrittenOut) {
  for (float i = -6.0f; i <= 6.0f; i += 0.75f) {
    for (float j = -3.0f; j <= 3.0f; j += 1.5f) {
      for (float k = 0.0f; k <= 90.0f; k += 17.0f) {
        const float written = util::sin_f((i * 127.1f + j * 311.7f) + k * 74.7f) * 43758.546875f;
        const float expected = written - std::floor(written);
        ASSERT_EQ(textures::hash3(i, j, k), expected) << i << " " << j << " " << k;
        ASSERT_EQ(textures::hash3(i, j, k), geom::hash3(i, j, k));
        ASSERT_GE(expected, 0.0f);
        ASSERT_LT(expected, 1.0f);
      }
    }
  }
  EXPECT_EQ(textures::hash3(0, 0, 0), 0.0f);
}

TEST(ValueNoise3, SharedWithGeometryAndHashAtLatticePoints) {
  for (float x = -2.0f; x <= 2.0f; x += 0.37f) {
    for (float y = -1.0f; y <= 1.0f; y += 0.29f) {
      ASSERT_EQ(textures::value_noise3(x, y, 0.4f), geom::value_noise(x, y, 0.4f));
    }
  }
  for (int i = -3; i <= 3; ++i) {
    const float f = static_cast<float>(i);
    EXPECT_EQ(textures::value_noise3(f, 2.0f * f, -f), textures::hash3(f, 2.0f * f, -f));
  }
  EXPECT_EQ(textures::value_noise3(0, 0, 0), 0.0f);
}

TEST(Wrap, NonNegativeRemainder) {
  EXPECT_EQ(textures::wrap(-1, 16), 15);
  EXPECT_EQ(textures::wrap(-16, 16), 0);
  EXPECT_EQ(textures::wrap(17, 16), 1);
  EXPECT_EQ(textures::wrap(-7, 11), 4);
}

TEST(TileNoise, RepeatsWithItsPeriod) {
  for (const int p : {4, 11, 16, 128}) {
    const float pf = static_cast<float>(p);
    for (float x = -3.375f; x < 5.0f; x += 0.625f) {
      for (float y = -2.125f; y < 3.0f; y += 0.375f) {
        // Lattice corners and weights are both the same a whole period away (the offsets
        // are exact in binary, so the fractions are too).
        const float xs = x + 2.0f * pf;
        const float ys = y - pf;
        const float a = textures::tile_noise(x, y, p, 5.0f);
        ASSERT_EQ(a, textures::tile_noise(xs, y, p, 5.0f)) << p << " " << x;
        ASSERT_EQ(a, textures::tile_noise(x, ys, p, 5.0f)) << p << " " << y;
        ASSERT_GE(a, 0.0f);
        ASSERT_LT(a, 1.0f);
      }
    }
  }
  // At a lattice point the noise is the hash of the wrapped corner.
  EXPECT_EQ(textures::tile_noise(-1.0f, 3.0f, 4, 2.0f), textures::hash3(3.0f, 3.0f, 2.0f));
}

TEST(TileFbm, TilesOverTheUnitSquare) {
  for (float x = 0.0f; x < 1.0f; x += 0.093f) {
    for (float y = 0.0f; y < 1.0f; y += 0.131f) {
      const float a = textures::tile_fbm(x, y, 4, 4, 11.0f);
      ASSERT_NEAR(a, textures::tile_fbm(x + 1.0f, y, 4, 4, 11.0f), 2e-6f);
      ASSERT_NEAR(a, textures::tile_fbm(x, y + 1.0f, 4, 4, 11.0f), 2e-6f);
      ASSERT_GE(a, 0.0f);
      ASSERT_LT(a, 1.0f);
    }
  }
}

TEST(CellularNoise, PeriodicAndOrdered) {
  for (const int n : {7, 9, 11, 22, 27}) {
    for (float x = 0.0f; x < 1.0f; x += 0.0371f) {
      for (float y = 0.0f; y < 1.0f; y += 0.0413f) {
        const textures::Cellular c = textures::cellular_noise(x, y, n, 21.0f);
        ASSERT_LE(c.f1, c.f2);
        ASSERT_LT(c.f2, 9.0f);
        ASSERT_GE(c.value, 0.0f);
        ASSERT_LT(c.value, 1.0f);
        // Only the nearest and second nearest points count: within the searched cells.
        ASSERT_LT(c.f1, 1.5f);
        const textures::Cellular shifted = textures::cellular_noise(x + 1.0f, y, n, 21.0f);
        ASSERT_NEAR(c.f1, shifted.f1, 1e-4f);
        ASSERT_NEAR(c.f2, shifted.f2, 1e-4f);
        ASSERT_EQ(c.value, shifted.value);
      }
    }
  }
}

const glm::vec3 kSun{-0.6202481f, 0.48019207f, -0.6202481f};
const glm::vec3 kPlanet{-0.13396327f, -0.96007013f, 0.24559934f};

// Straight into an exactly unit sun direction the three glow terms add to 60.68. (The game's
// sun vector is a little short of unit length, so its own core stays a hair below.)
TEST(FbmColor, SunCoreIsHot) {
  const glm::vec3 up{0.0f, 1.0f, 0.0f};
  const glm::vec3 c = textures::fbm_color(up, up, kPlanet);
  EXPECT_GE(c.r, 60.68f);
  EXPECT_GT(c.r, c.g);
  EXPECT_GT(c.g, c.b);
  EXPECT_GT(textures::fbm_color(kSun, kSun, kPlanet).r, 60.6f);
}

// The planet is a disc of dot products strictly above 0.780495.
TEST(FbmColor, PlanetOnlyStrictlyInsideItsDisc) {
  // A direction at the border angle, then its y nudged one step at a time until the dot
  // product is exactly the border value.
  const glm::vec3 perp = glm::normalize(glm::cross(kPlanet, glm::vec3(0, 0, 1)));
  const double angle = std::acos(0.780495);
  glm::vec3 d{};
  for (int c = 0; c < 3; ++c) {
    d[c] = static_cast<float>(kPlanet[c] * std::cos(angle) + perp[c] * std::sin(angle));
  }
  const auto dot = [&](glm::vec3 v) {
    return (v.x * kPlanet.x + v.y * kPlanet.y) + v.z * kPlanet.z;
  };
  bool found = false;
  for (int step = 0; step < 4000 && !found; ++step) {
    if (dot(d) == 0.780495f) {
      found = true;
    } else {
      d.y = std::nextafter(d.y, dot(d) < 0.780495f ? -1.0f : 1.0f);
    }
  }
  ASSERT_TRUE(found);
  // With the planet turned away the sky alone remains.
  EXPECT_EQ(textures::fbm_color(d, kSun, kPlanet), textures::fbm_color(d, kSun, -kPlanet));
  // Straight at the planet its body is all there is.
  const glm::vec3 body = textures::fbm_color(kPlanet, kSun, kPlanet);
  EXPECT_NE(body, textures::fbm_color(kPlanet, kSun, -kPlanet));
  EXPECT_LE(body.r, 0.62f);
  EXPECT_GE(body.r, 0.3f * 0.12f);
}

}  // namespace
}  // namespace textures_test
