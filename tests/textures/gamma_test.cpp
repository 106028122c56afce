#include "textures/gamma.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace textures_test {
namespace {

// The step table must give the formula's byte for every value; checked on a dense spread of
// bit patterns over [0, 1] and on every value near each step.
TEST(GammaByte, TableEqualsFormula) {
  const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
  for (std::uint32_t b = 0; b <= one; b += 4099) {
    const float x = std::bit_cast<float>(b);
    ASSERT_EQ(textures::gamma_byte(x), textures::gamma_byte_direct(x)) << x;
  }
  for (int k = 1; k <= 255; ++k) {
    // The smallest x whose byte is k, found by the formula itself from an approximate start.
    const float approx = static_cast<float>(std::pow((k - 0.5) / 255.0, 2.2));
    std::uint32_t bits = std::bit_cast<std::uint32_t>(approx);
    for (std::uint32_t d = 0; d < 64 && bits > d; ++d) {
      const float x = std::bit_cast<float>(bits - d);
      ASSERT_EQ(textures::gamma_byte(x), textures::gamma_byte_direct(x)) << x;
      const float y = std::bit_cast<float>(std::min(bits + d, one));
      ASSERT_EQ(textures::gamma_byte(y), textures::gamma_byte_direct(y)) << y;
    }
  }
  for (const float x : {0.0f, -0.0f, 1.0f, -0.5f, 2.0f, NAN, INFINITY}) {
    EXPECT_EQ(textures::gamma_byte(x), textures::gamma_byte_direct(x)) << x;
  }
  EXPECT_EQ(textures::gamma_byte(0.0f), 0);
  EXPECT_EQ(textures::gamma_byte(1.0f), 255);
}

TEST(UnitByte, NearestByteClamped) {
  EXPECT_EQ(textures::unit_byte(0.0f), 0);
  EXPECT_EQ(textures::unit_byte(1.0f), 255);
  EXPECT_EQ(textures::unit_byte(0.5f), 128);
  EXPECT_EQ(textures::unit_byte(0.85f), 217);
  EXPECT_EQ(textures::unit_byte(-3.0f), 0);
  EXPECT_EQ(textures::unit_byte(7.0f), 255);
}

}  // namespace
}  // namespace textures_test
