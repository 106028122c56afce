#pragma once
// Deterministic sine hashes and value noise. Every scattered detail of a design and every
// noisy primitive draws from these instead of a random generator, so the models are the same
// on every run. Single precision throughout, with a correctly rounded sine.

#include <cmath>

namespace geom {

// fract(sin(x·127.1 + y·311.7 + z·74.7) · 43758.547), in [0, 1); also the lattice hash of the
// value noise.
float hash3(float x, float y, float z);

// Draw j (1 to 6) of the item seed s.
float detail_hash(float s, int j);

// Smooth value noise over the integer lattice of hash3, in [0, 1).
float value_noise(float x, float y, float z);

// The same noise over any source of lattice values `hash(x, y, z)` (called with whole
// numbers), so that a generator may look the lattice up instead of hashing it again and still
// get the same bits.
template <class Hash>
float value_noise_on(Hash&& hash, float x, float y, float z) {
  const auto blend = [](float p, float q, float w) { return p + (q - p) * w; };
  const auto smooth = [](float f) { return f * f * (3.0f - 2.0f * f); };
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float z0 = std::floor(z);
  const float wx = smooth(x - x0);
  const float wy = smooth(y - y0);
  const float wz = smooth(z - z0);
  const float x1 = x0 + 1.0f;
  const float y1 = y0 + 1.0f;
  const float z1 = z0 + 1.0f;
  const float a00 = blend(hash(x0, y0, z0), hash(x1, y0, z0), wx);
  const float a10 = blend(hash(x0, y1, z0), hash(x1, y1, z0), wx);
  const float a01 = blend(hash(x0, y0, z1), hash(x1, y0, z1), wx);
  const float a11 = blend(hash(x0, y1, z1), hash(x1, y1, z1), wx);
  return blend(blend(a00, a10, wy), blend(a01, a11, wy), wz);
}

}  // namespace geom
