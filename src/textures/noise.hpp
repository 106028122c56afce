#pragma once
// The noise every procedural image is made of: the sine hash, value noise in space, periodic
// value noise and its octave sum for tiling textures, periodic cellular noise, and the sky
// colour of a view direction. Single precision in the written order, correctly rounded sine
// and power; nothing here allocates.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>

namespace textures {

// fract(sin((i·127.1 + j·311.7) + k·74.7) · 43758.546875), in [0, 1).
float hash3(float i, float j, float k);

// Smooth value noise on the lattice of hash3, in [0, 1).
float value_noise3(float x, float y, float z);

// The non-negative remainder of i modulo p (p > 0).
constexpr std::int32_t wrap(std::int32_t i, std::int32_t p) {
  const std::int32_t r = i % p;
  return r < 0 ? r + p : r;
}

// Value noise at lattice coordinates (x, y) whose lattice repeats every `period` cells, hash
// layer `layer`.
float tile_noise(float x, float y, std::int32_t period, float layer);

// `octaves` octaves of tile_noise at frequencies f0·2^o and amplitudes 0.5^(o+1), layers
// o·17 + offset, normalised by the amplitude total.
float tile_fbm(float x, float y, std::int32_t f0, int octaves, float offset);

struct Cellular {
  float f1 = 9.0f;     // distance to the nearest feature point
  float f2 = 9.0f;     // distance to the second nearest
  float value = 0.0f;  // random value of the nearest point's cell
};

// Cellular noise of `cells` cells per unit with period 1 in x and y, seed `seed`; distances in
// cell widths.
Cellular cellular_noise(float x, float y, std::int32_t cells, float seed);

// Linear sky colour in view direction d: nebula, haze, the sun's glow and a lit planet disc.
glm::vec3 fbm_color(glm::vec3 d, glm::vec3 sun, glm::vec3 planet);

// Helpers of the formulas, shared by the image builders.
inline float fract(float t) {
  return t - std::floor(t);
}
inline float smooth(float t) {
  return (3.0f - (t + t)) * (t * t);
}
inline float clamp01(float t) {
  return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}
inline float lerp(float p, float q, float t) {
  return (q - p) * t + p;
}

}  // namespace textures
