#include "geom/hash.hpp"

#include <cmath>

#include "util/mathf.hpp"

namespace geom {
namespace {

float fract(float v) {
  return v - std::floor(v);
}
float blend(float p, float q, float w) {
  return p + (q - p) * w;
}
float smooth(float f) {
  return f * f * (3.0f - 2.0f * f);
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
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float z0 = std::floor(z);
  const float wx = smooth(x - x0);
  const float wy = smooth(y - y0);
  const float wz = smooth(z - z0);
  const float x1 = x0 + 1.0f;
  const float y1 = y0 + 1.0f;
  const float z1 = z0 + 1.0f;
  const float a00 = blend(hash3(x0, y0, z0), hash3(x1, y0, z0), wx);
  const float a10 = blend(hash3(x0, y1, z0), hash3(x1, y1, z0), wx);
  const float a01 = blend(hash3(x0, y0, z1), hash3(x1, y0, z1), wx);
  const float a11 = blend(hash3(x0, y1, z1), hash3(x1, y1, z1), wx);
  return blend(blend(a00, a10, wy), blend(a01, a11, wy), wz);
}

}  // namespace geom
