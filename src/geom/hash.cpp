/*
 * Turns coordinates, or a seed and a draw number, into repeatable fractions by scaling a sine and
 * keeping what follows the point.
 */
#include "geom/hash.hpp"

#include <cmath>

#include "util/mathf.hpp"

namespace geom {
namespace {

// Floor, unlike truncation, keeps negatives in range: -0.25 gives 0.75.
float fract(float v) {
  return v - std::floor(v);
}

}  // namespace

float hash3(float x, float y, float z) {
  return fract(util::sin_f(x * 127.1f + y * 311.7f + z * 74.7f) * 43758.547f);
}

float detail_hash(float s, int j) {
  const float jf = static_cast<float>(j);
  return hash3(1.37f * s + 0.11f, 2.11f * jf + 0.37f, 0.71f * s + 0.53f * jf + 1.9f);
}

float value_noise(float x, float y, float z) {
  return value_noise_on(hash3, x, y, z);
}

}  // namespace geom
