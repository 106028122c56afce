/*
 * Provides the noise that textures are computed from, and one complete sky colour built on it. The
 * tiling functions wrap cell numbers before hashing them, which makes the pattern repeat without a
 * seam. fbm_color samples value_noise3 along a direction and layers clouds, a glow around `sun`
 * and a banded disc around `planet`. Nothing is remembered here between calls.
 */
#include "textures/noise.hpp"

#include <cstdio>
#include <cstdlib>

#include "geom/hash.hpp"
#include "textures/noise_detail.hpp"
#include "util/mathf.hpp"

namespace textures {

float hash3(float i, float j, float k) {
  return geom::hash3(i, j, k);
}

float value_noise3(float x, float y, float z) {
  return geom::value_noise(x, y, z);
}

// Blends the hashes of the four lattice corners around the point. With period 4 and x = 3.5 the
// corners are 3 and 4, and 4 wraps to 0, so the right edge meets the left. `layer` picks an
// independent pattern.
float tile_noise(float x, float y, std::int32_t period, float layer) {
  if (period <= 0) {
    std::fprintf(stderr, "tile_noise: Periode %d\n", period);
    std::abort();
  }
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const std::int32_t ix = util::sat_cast<std::int32_t>(fx);
  const std::int32_t iy = util::sat_cast<std::int32_t>(fy);
  // One is added before the conversion, because ix + 1 would overflow when ix is already the
  // largest integer.
  const std::int32_t ix1 = util::sat_cast<std::int32_t>(fx + 1.0f);
  const std::int32_t iy1 = util::sat_cast<std::int32_t>(fy + 1.0f);
  const auto h = [&](std::int32_t a, std::int32_t b) {
    return hash3(static_cast<float>(wrap(a, period)), static_cast<float>(wrap(b, period)), layer);
  };
  const float sx = smooth(x - fx);
  const float sy = smooth(y - fy);
  return lerp(lerp(h(ix, iy), h(ix1, iy), sx), lerp(h(ix, iy1), h(ix1, iy1), sx), sy);
}

float tile_fbm(float x, float y, std::int32_t f0, int octaves, float offset) {
  detail::PlainNoise noise;
  return detail::fbm(noise, x, y, f0, octaves, offset);
}

Cellular cellular_noise(float x, float y, std::int32_t cells, float seed) {
  if (cells <= 0) {
    std::fprintf(stderr, "cellular_noise: %d Zellen\n", cells);
    std::abort();
  }
  const float px = x * static_cast<float>(cells);
  const float py = y * static_cast<float>(cells);
  // Wide integers, so that the neighbours of a saturated cell do not overflow.
  const std::int64_t cx = util::sat_cast<std::int32_t>(std::floor(px));
  const std::int64_t cy = util::sat_cast<std::int32_t>(std::floor(py));
  const detail::CellSeed s = detail::cell_seed(seed);
  Cellular out;
  // Visits the point's own cell and its eight neighbours, since the nearest cell point may lie
  // across a border.
  for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
    for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
      const detail::CellPoint c =
          detail::cell_point(s, detail::wrap64(i, cells), detail::wrap64(j, cells));
      // The hash uses the wrapped cell but the position the unwrapped one: with 8 cells, neighbour
      // -1 has the point of cell 7 yet lies just left of cell 0, so distances stay right across
      // the seam.
      detail::cell_visit(out, static_cast<float>(i) + c.dx, static_cast<float>(j) + c.dy, c.value,
                         px, py);
    }
  }
  return out;
}

namespace {

glm::vec3 scaled(float s, glm::vec3 p) {
  return {s * p.x, s * p.y, s * p.z};
}
float dot3(glm::vec3 a, glm::vec3 b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
// Zero unless the reciprocal length is a finite positive number.
glm::vec3 unit_or_zero(glm::vec3 v) {
  const float inv = 1.0f / std::sqrt(dot3(v, v));
  // A zero vector gives an infinite reciprocal, an overflowing length gives 0, and NaN fails
  // isfinite; all three end as the zero vector.
  if (!(std::isfinite(inv) && inv > 0.0f)) return glm::vec3(0.0f);
  return {v.x * inv, v.y * inv, v.z * inv};
}
float noise_at(glm::vec3 p) {
  return value_noise3(p.x, p.y, p.z);
}

}  // namespace

// The three vectors are expected to have unit length, because their dot products are used as
// cosines. The result is not limited to 1.
glm::vec3 fbm_color(glm::vec3 d, glm::vec3 sun, glm::vec3 planet) {
  glm::vec3 p{4.7f * d.x + 7.3f, 4.7f * d.y, 4.7f * d.z};
  const float fa = noise_at(p);
  p = scaled(2.03f, p);
  const float fb = noise_at(p);
  p = scaled(2.03f, p);
  const float fc = noise_at(p);
  const float u0 = ((0.0f + fa * 0.5f) + fb * 0.25f) + fc * 0.125f;

  glm::vec3 q = scaled(2.3f, d);
  const float ca = noise_at(q);
  q = scaled(2.03f, q);
  const float cb = noise_at(q);
  q = scaled(2.03f, q);
  const float cc = noise_at(q);
  q = scaled(2.03f, q);
  const float cd = noise_at(q);
  const float u1 = ((ca * 0.5f + cb * 0.25f) + cc * 0.125f) + cd * 0.0625f;

  // Turns the two noise sums into coverage: s0 rises from 0 at u0 = 0.48 to 1 at 0.90, s1 from
  // 0.42 to 0.85.
  const float s0 = smooth(clamp01((u0 - 0.48f) / 0.42f));
  const float s1 = smooth(clamp01((u1 - 0.42f) / 0.43000004f));

  // Directions facing away from `sun` get no glow. The three powers stack a wide haze, a halo and
  // a tiny core; straight at it k is 60.68, at a cosine of 0.99 only about 0.48.
  const float c = std::max(dot3(d, sun), 0.0f);
  const float k = 0.08f * util::pow_f(c, 6.0f) +
                  (0.6f * util::pow_f(c, 40.0f) + 60.0f * util::pow_f(c, 900.0f));

  const float w = 1.0f - u0;
  const glm::vec3 sky{
      ((((0.95f * u0 + 0.3f * w) * s1) * 0.3f + 0.004f) + (0.04f * s0) * 0.4f) + k,
      ((0.1f * s0) * 0.4f + (((u0 * 0.42f + w * 0.05f) * s1) * 0.3f + 0.005f)) + 0.85f * k,
      ((0.28f * s0) * 0.4f + (((u0 * 0.1f + w * 0.22f) * s1) * 0.3f + 0.012f)) + 0.65f * k};

  const float r = dot3(d, planet);
  // The disc spans about 38.7 degrees around `planet`. The negated test also sends NaN to the
  // plain sky.
  if (!(r > 0.780495f)) return sky;
  // The part of d at right angles to `planet` points from the disc's middle to its rim; in the
  // exact middle it is zero.
  const glm::vec3 t = unit_or_zero({d.x - r * planet.x, d.y - r * planet.y, d.z - r * planet.z});
  // Runs from 0 in the middle (r = 1) to 1 at the rim. The normal below therefore turns from
  // facing the viewer to pointing sideways, which shades the flat disc like a ball.
  const float a = std::min(std::max((1.0f - r) / 0.21950501f, 0.0f), 1.0f);
  // Softens the rim: the disc fades in from r = 0.780495 and is opaque from 0.810495.
  const float e = smooth(std::min(std::max((r - 0.780495f) / 0.029999971f, 0.0f), 1.0f));
  const float b = 1.0f - a;
  const glm::vec3 nrm =
      unit_or_zero({t.x * a - planet.x * b, t.y * a - planet.y * b, t.z * a - planet.z * b});
  const float light = std::max(dot3(sun, nrm), 0.0f) * 0.88f + 0.12f;
  // Stripes along y, bent by the cloud noise; z swings between 0 and 1 and mixes the two band
  // colours.
  const float z = util::sin_f(u1 * 5.0f + d.y * 30.0f) * 0.5f + 0.5f;
  const float zb = 1.0f - z;
  const glm::vec3 body{(0.62f * z + 0.3f * zb) * light, (0.45f * z + 0.16f * zb) * light,
                       (0.28f * z + 0.08f * zb) * light};
  const float f = 1.0f - e;
  return {body.x * e + sky.x * f, body.y * e + sky.y * f, body.z * e + sky.z * f};
}

}  // namespace textures
