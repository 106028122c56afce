#include "textures/gamma.hpp"

namespace textures {
namespace {

constexpr float kGamma = 0.45454544f;  // 1/2.2 in single precision

// The byte never falls as x grows (the power, the scaling and the truncation all keep order),
// so a search over the ordered bit patterns of the non-negative floats finds each step.
GammaTable make_table() {
  GammaTable t;
  const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
  for (int k = 1; k <= 255; ++k) {
    std::uint32_t lo = 0;
    std::uint32_t hi = one;  // byte(1) is 255, so every step lies at or below 1
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      if (gamma_byte_direct(std::bit_cast<float>(mid)) >= k) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    t.steps[k - 1] = std::bit_cast<float>(lo);
  }
  for (std::uint32_t b = 0; b < t.start.size(); ++b) {
    const float lowest = std::bit_cast<float>(b << 16);
    t.start[b] = static_cast<std::uint8_t>(
        std::upper_bound(t.steps.begin(), t.steps.end(), lowest) - t.steps.begin());
  }
  return t;
}

}  // namespace

std::uint8_t gamma_byte_direct(float x) {
  return unit_byte(util::pow_f(x, kGamma));
}

const GammaTable& gamma_table() {
  static const GammaTable table = make_table();
  return table;
}

}  // namespace textures
