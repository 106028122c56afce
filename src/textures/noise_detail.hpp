#pragma once
// Pieces of the periodic noises that the plain functions and the cached texture generator
// share, so that both give the same bits: the octave sum over any source of tile noise, and
// the feature point of one cell.
#include <cmath>
#include <cstdint>

#include "textures/noise.hpp"
#include "util/mathf.hpp"

namespace textures::detail {

constexpr std::int32_t wrap64(std::int64_t i, std::int32_t p) {
  const std::int64_t r = i % p;
  return static_cast<std::int32_t>(r < 0 ? r + p : r);
}

// The noise source of the formulas without any cache.
struct PlainNoise {
  float tile(float x, float y, std::int32_t period, float layer) {
    return tile_noise(x, y, period, layer);
  }
  Cellular cell(float x, float y, std::int32_t cells, float seed) {
    return cellular_noise(x, y, cells, seed);
  }
};

template <class Noise>
float fbm(Noise& noise, float x, float y, std::int32_t f0, int octaves, float offset) {
  float sum = 0.0f;
  float total = 0.0f;
  float amplitude = 0.5f;
  for (int o = 0; o < octaves; ++o) {
    const std::int32_t f = f0 << o;
    const float ff = static_cast<float>(f);
    sum += amplitude * noise.tile(x * ff, y * ff, f, static_cast<float>(o * 17) + offset);
    total += amplitude;
    amplitude *= 0.5f;
  }
  return sum / total;
}

struct CellSeed {
  float s0, s1, s2;
};
inline CellSeed cell_seed(float seed) {
  return {seed * 74.7f, (seed + 3.1f) * 74.7f, (seed + 7.7f) * 74.7f};
}

// The feature point of a wrapped cell as offsets from the cell's corner, and its value.
struct CellPoint {
  float dx, dy, value;
};
inline CellPoint cell_point(const CellSeed& s, std::int32_t wi, std::int32_t wj) {
  const float base = static_cast<float>(wi) * 127.1f + static_cast<float>(wj) * 311.7f;
  return {fract(util::sin_f(s.s0 + base) * 43758.546875f),
          fract(util::sin_f(s.s1 + base) * 43758.546875f),
          fract(util::sin_f(base + s.s2) * 43758.546875f)};
}

// One searched point; ties keep the earlier one.
inline void cell_visit(Cellular& out, float fx, float fy, float value, float px, float py) {
  const float ddx = fx - px;
  const float ddy = fy - py;
  const float dist = std::sqrt(ddy * ddy + ddx * ddx);
  if (dist < out.f1) {
    out.f2 = out.f1;
    out.f1 = dist;
    out.value = value;
  } else if (dist < out.f2) {
    out.f2 = dist;
  }
}

}  // namespace textures::detail
