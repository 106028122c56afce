#pragma once
// The byte of an sRGB-encoded value: byte(x^(1/2.2)) with a single-precision power. The
// surface textures need it three times per texel; a table of the 255 values of x at which the
// byte steps up gives the same bytes without the power function.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "textures/noise.hpp"
#include "util/mathf.hpp"

namespace textures {

// trunc(min(max(clamp01(t) · 255 + 0.5, 0), 255)): the nearest byte of a value in [0, 1].
inline std::uint8_t unit_byte(float t) {
  return static_cast<std::uint8_t>(
      util::sat_cast<std::int32_t>(std::min(std::max(clamp01(t) * 255.0f + 0.5f, 0.0f), 255.0f)));
}

// unit_byte(pow(x, 0.45454544)), straight from the formula.
std::uint8_t gamma_byte_direct(float x);

struct GammaTable {
  // steps[k - 1]: the smallest x in [0, 1] whose byte is at least k.
  std::array<float, 255> steps{};
  // The byte at the smallest value of each bucket of floats that share their top 16 bits. A
  // bucket is narrower than the distance between two steps, so it holds at most one.
  std::array<std::uint8_t, (0x3F800000u >> 16) + 1> start{};
};
const GammaTable& gamma_table();

// gamma_byte_direct through the step table.
inline std::uint8_t gamma_byte(const GammaTable& t, float x) {
  if (!(x >= 0.0f && x <= 1.0f)) return gamma_byte_direct(x);
  // -0 passes the range test: its sign bit is dropped.
  unsigned byte = t.start[(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu) >> 16];
  while (byte < 255 && x >= t.steps[byte]) ++byte;
  return static_cast<std::uint8_t>(byte);
}
inline std::uint8_t gamma_byte(float x) {
  return gamma_byte(gamma_table(), x);
}

}  // namespace textures
