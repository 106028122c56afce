#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "util/mathf.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"

namespace {

TEST(NumFmt, FixedRoundsTheExactBinaryValueAndKeepsNegativeZero) {
  EXPECT_EQ(util::fixed(0.25, 1), "0.2");   // exact tie: to even
  EXPECT_EQ(util::fixed(0.35f, 1), "0.3");  // 0.35f is 0.3499999940...
  EXPECT_EQ(util::fixed(-0.0f, 1), "-0.0");
  EXPECT_EQ(util::fixed(-0.04f, 1), "-0.0");
  EXPECT_EQ(util::fixed(1234.5678f, 2), "1234.57");
  EXPECT_EQ(util::fixed(1e20, 0), "100000000000000000000");
}

// The fast path must write exactly what printf's "%.*f" writes, ties and extremes included.
TEST(NumFmt, FixedMatchesPrintfOverManyValues) {
  std::uint32_t state = 12345;
  char buffer[512];
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    float v;
    if (i % 4 == 0) {
      v = static_cast<float>(static_cast<std::int32_t>(state) % 200000) / 8.0f;  // ties
    } else {
      std::uint32_t bits = state;
      std::memcpy(&v, &bits, sizeof v);  // any bit pattern, NaN and infinity included
    }
    const int decimals = i % 4;
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(v));
    ASSERT_EQ(util::fixed(v, decimals), buffer) << v;
  }
}

TEST(NumFmt, ShortestReadsBackWithoutExponent) {
  EXPECT_EQ(util::shortest(0.1f), "0.1");
  EXPECT_EQ(util::shortest(1e10f), "10000000000");
  EXPECT_EQ(util::shortest(-2.5f), "-2.5");
  EXPECT_EQ(util::shortest(3.0f), "3");
  EXPECT_EQ(util::shortest(1e-7f), "0.0000001");
}

TEST(Parse, FloatsAreStrict) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5f}, {"-3", true, -3.0f}, {"1e3", true, 1000.0f}, {".5", true, 0.5f},
      {"", false, 0},      {" 1", false, 0},    {"1 ", false, 0},       {"+1", false, 0},
      {"0x10", false, 0},  {"nan", false, 0},   {"inf", false, 0},      {"-inf", false, 0},
      {"1e39", false, 0},  {"1,5", false, 0},   {"--1", false, 0},      {"1e-50", true, 0.0f},
  };
  for (const Case& c : cases) {
    const auto parsed = util::parse_f32(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    if (c.ok && parsed) {
      EXPECT_EQ(*parsed, c.value) << c.text;
    }
  }
}

// Both readers give the C library's correctly rounded float, however many digits stand on
// either side of the point and wherever the exponent puts them; the strict one refuses only
// what is not finite. strtof is the reference, read in the "C" locale the tests run in.
TEST(Parse, LongAndBoundaryNumbersReadAsStrtofRoundsThem) {
  const std::string zeros(400, '0');
  const std::vector<std::string> words = {
      "0." + zeros + "1",
      "1" + zeros + "e-5",
      "1" + zeros + "e-400",
      "1" + zeros + "e-361",
      "0." + zeros + "1e401",
      "0." + zeros + "1e362",
      zeros + "1" + zeros + "e-800",
      "0." + zeros + "e99999",
      "1e99999999999999999999999",
      "1e-99999999999999999999999",
      "0.1" + zeros + "1",
      // The smallest subnormal and the points halfway below and above it.
      "1.401298464324817e-45",
      "7.006492321624085e-46",
      "7.006492321624086e-46",
      "7.0064923216240853546186479164495806564013097093825788587853414194e-46",
      "7.0064923216240853546186479164495806564013097093825788587853414195e-46",
      "2.1019476964872256e-45",
      // The largest subnormal and the smallest normal.
      "1.1754942e-38",
      "1.17549435e-38",
      "1.1754943508222875e-38",
      // The largest float, and the rounding boundary to infinity: exactly halfway rounds to
      // the even neighbour, which is infinity.
      "3.4028235e38",
      "3.40282356779733661637539395458142568447e38",
      "3.40282356779733661637539395458142568448e38",
      "340282356779733661637539395458142568448",
      "340282356779733661637539395458142568447.9999999999999999999999" + zeros,
      "3.5e38",
      "1e39",
      "1e-46",
      // Ties between neighbouring floats far behind many digits.
      "16777217",
      "16777217.00000000000000000000000000000000000000000000000001",
      "0.1",
      "123456789012345678901234567890e-20",
  };
  for (const std::string& word : words) {
    for (const std::string& text : {word, "-" + word}) {
      errno = 0;
      const float expected = std::strtof(text.c_str(), nullptr);
      const auto free_text = util::parse_decimal_f32(text);
      ASSERT_TRUE(free_text) << text.substr(0, 80);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*free_text), std::bit_cast<std::uint32_t>(expected))
          << text.substr(0, 80);
      const auto strict = util::parse_f32(text);
      if (std::isfinite(expected)) {
        ASSERT_TRUE(strict) << text.substr(0, 80);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*strict), std::bit_cast<std::uint32_t>(expected))
            << text.substr(0, 80);
      } else {
        EXPECT_FALSE(strict) << text.substr(0, 80);
      }
    }
  }
  // The two words that read as the wrong extreme before.
  EXPECT_EQ(util::parse_decimal_f32("0." + zeros + "1"), 0.0f);
  EXPECT_EQ(util::parse_decimal_f32("1" + zeros + "e-5"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(util::parse_decimal_f32("+1" + zeros + "e-5"), std::numeric_limits<float>::infinity());
}

TEST(Parse, IntegersAreStrictAndRangeChecked) {
  EXPECT_EQ(util::parse_int<int>("42"), 42);
  EXPECT_EQ(util::parse_int<int>("-7"), -7);
  EXPECT_FALSE(util::parse_int<int>("+7"));
  EXPECT_FALSE(util::parse_int<int>("7x"));
  EXPECT_FALSE(util::parse_int<int>(""));
  EXPECT_FALSE(util::parse_int<std::uint8_t>("256"));
  EXPECT_FALSE(util::parse_int<unsigned>("-1"));
}

TEST(MathF, SaturatingCastNeverSeesUndefinedValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(util::sat_cast<int>(nan), 0);
  EXPECT_EQ(util::sat_cast<int>(inf), std::numeric_limits<int>::max());
  EXPECT_EQ(util::sat_cast<int>(-inf), std::numeric_limits<int>::min());
  EXPECT_EQ(util::sat_cast<int>(3e9f), std::numeric_limits<int>::max());
  EXPECT_EQ(util::sat_cast<int>(-2.7f), -2);
  EXPECT_EQ(util::sat_cast<std::uint8_t>(300.0f), 255);
  EXPECT_EQ(util::sat_cast<std::uint8_t>(-4.0f), 0);
  EXPECT_EQ(util::sat_cast<std::int64_t>(1e30), std::numeric_limits<std::int64_t>::max());
}

// The grid look-ups take a cell with grid_index instead of the rounding call; every float,
// ordinary or not, must land in the cell the rounding call gives.
TEST(MathF, GridIndexIsTheClampedFloor) {
  const auto reference = [](float t, int n) {
    return std::clamp(util::sat_cast<int>(std::floor(t)), 0, n - 1);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {nan,
                               -nan,
                               inf,
                               -inf,
                               0.0f,
                               -0.0f,
                               2147483648.0f,
                               2147483520.0f,
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               -1e-30f};
  for (int k = -300; k <= 300; ++k) {
    const auto v = static_cast<float>(k);
    values.insert(values.end(), {v, std::nextafter(v, -inf), std::nextafter(v, inf), v + 0.5f});
  }
  std::uint32_t bits = 12345u;
  for (int k = 0; k < 200000; ++k) {
    bits = bits * 1664525u + 1013904223u;
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(static_cast<float>(bits >> 8) / 65536.0f);  // 0 to 256, fine steps
  }
  for (const int n : {1, 2, 7, 128, 5000, std::numeric_limits<int>::max()}) {
    for (const float t : values) {
      ASSERT_EQ(util::grid_index(t, n), reference(t, n)) << t << " in " << n << " cells";
    }
  }
}

TEST(MathF, SingleRoundingOfDoubleResult) {
  // Rounded once from the double result; the float library may differ in the last bit.
  for (float x : {0.5f, 1.0f, 100.0f, 12345.678f, -3.25f}) {
    EXPECT_EQ(util::sin_f(x), static_cast<float>(std::sin(static_cast<double>(x))));
  }
  EXPECT_EQ(util::round_f(2.5f), 3.0f);
  EXPECT_EQ(util::round_f(-2.5f), -3.0f);
}

}  // namespace
