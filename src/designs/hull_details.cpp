/*
 * Builds each decoration by scaling, turning and placing the builder's shared primitives, so no
 * new mesh is made here. Every part goes through put, and the functions keep no state between
 * calls, which makes the call order simply the order of the parts. Flank details are written for
 * the +x side and mirrored by negating x. The rows of ribs and windows take their z positions from
 * station, while the side plates work out the same cell middles themselves. Even the scattered
 * details are repeatable, because their variation comes from hashing the seed.
 */
#include "designs/hull_details.hpp"

#include <cmath>

#include "designs/part_helpers.hpp"
#include "geom/hash.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;
using geom::kQuarterX;

namespace {

// Station i of n evenly spaced stations between z0 and z1, at the middle of its cell.
float station(std::size_t i, float z0, float z1, std::size_t n) {
  // For n = 4 between -2 and 2 this gives -1.5, -0.5, 0.5 and 1.5, so the end stations stay half a
  // cell inside the range. The division needs n above zero, which holds because callers ask only
  // from loops that run n times.
  return (static_cast<float>(i) + 0.5f) * (z1 - z0) / static_cast<float>(n) + z0;
}

}  // namespace

void add_side_ribs(DesignBuilder& b, float x, float y, float h, float z0, float z1, std::size_t n) {
  const float dz = z1 - z0;
  for (std::size_t k = 0; k < n; ++k) {
    const float z = station(k, z0, z1, n);
    put(b, b.prims.cube, {-x, y, z}, {0.02f, h, 0.035f}, 2);
    put(b, b.prims.cube, {x, y, z}, {0.02f, h, 0.035f}, 2);
  }
  // The stringers span the full range, beyond the outermost rib centres, and sit 0.32 h above the
  // rib centres, so they cross the ribs below their tops.
  const float zm = (z0 + z1) * 0.5f;
  put(b, b.prims.cube, {-x, y + 0.32f * h, zm}, {0.02f, 0.03f, dz}, 2);
  put(b, b.prims.cube, {x, y + 0.32f * h, zm}, {0.02f, 0.03f, dz}, 2);
}

void add_thruster_blocks(DesignBuilder& b, Vec3 p, float s) {
  const Vec3 nozzle{0.18f * s, 0.4f * s, 0.18f * s};
  for (const float side : {-1.0f, 1.0f}) {
    const float x = side * p.x;
    put(b, b.prims.cube, {x, p.y, p.z}, uniform(0.8f * s), 2);
    // The side multiplies the whole sum so that this nozzle points outward on both blocks. With
    // p.x = 3 and s = 1 the pair sits at -3.5 and 3.5; adding the offset after mirroring would put
    // the left one at -2.5, on the inner face.
    put(b, b.prims.cyl8, {side * (p.x + 0.5f * s), p.y, p.z}, nozzle, 3, geom::kQuarterZ);
    put(b, b.prims.cyl8, {x, p.y + 0.5f * s, p.z}, nozzle, 3);
    put(b, b.prims.cyl8, {x, p.y, p.z + 0.5f * s}, nozzle, 3, kQuarterX);
  }
}

void add_panel_grid(DesignBuilder& b, float y, float z, std::size_t nx, std::size_t nz, float p) {
  const float fx = static_cast<float>(nx), fz = static_cast<float>(nz);
  put(b, b.prims.cube, {0.0f, y, z}, {fx * p + 0.3f * p, 0.05f, fz * p + 0.3f * p}, 2);
  for (std::size_t i = 0; i < nx; ++i) {
    for (std::size_t j = 0; j < nz; ++j) {
      // Subtracting half of (count - 1) centres the grid: four columns with p = 1 land at -1.5,
      // -0.5, 0.5 and 1.5. The tiles are 0.78 p wide, which leaves the base plate showing in the
      // gaps between them.
      const float tx = (static_cast<float>(i) - (fx - 1.0f) * 0.5f) * p;
      const float tz = (static_cast<float>(j) - (fz - 1.0f) * 0.5f) * p + z;
      put(b, b.prims.cube, {tx, y + 0.03f, tz}, {0.78f * p, 0.04f, 0.78f * p}, 1);
    }
  }
}

void add_greebles(DesignBuilder& b, float seed, float x0, float z0, float d, float e, float y0,
                  std::size_t n, float g) {
  // A face at exactly zero counts as an upper face. For a face at -1, a lift of 0.2 gives -1.2.
  const float sigma = y0 >= 0.0f ? 1.0f : -1.0f;
  // Height above the face, growing away from it.
  auto up = [&](float h) { return y0 + sigma * h; };
  for (std::size_t k = 0; k < n; ++k) {
    // All random values of a detail depend on the seed and its index k alone, so raising n adds
    // details without moving the earlier ones. With g = 1 and every hash at 0.5, w = 0.7, l =
    // 0.95, h = 0.32 and type = 3, a dome.
    const float s = seed + 3.17f * static_cast<float>(k);
    float r[7];
    for (int j = 1; j <= 6; ++j) r[j] = geom::detail_hash(s, j);
    const float x = x0 + 0.5f * d * r[1];
    const float z = z0 + (r[2] - 0.5f) * e;
    const float w = g * (0.35f + 0.7f * r[3]);
    const float l = g * (0.4f + 1.1f * r[4]);
    const float h = g * (0.12f + 0.4f * r[5]);
    const int type = util::sat_cast<int>(std::floor(6.0f * r[6]));
    for (const float m : {1.0f, -1.0f}) {
      // A mirrored copy this close to the centre line would run into its twin, so only the first
      // is kept, at its own x. With w = 0.2 the limit is 0.12: x = 0.1 gives one copy, x = 0.15
      // gives two.
      if (m < 0.0f && std::fabs(x) < 0.6f * w) continue;
      const float X = m * x;
      // The copies share one set of sizes and one type. The default case takes 5 and any other
      // value outside 0 to 4, so each detail gets some shape.
      switch (type) {
        case 0:  // box with lid
          put(b, b.prims.cube, {X, up(0.5f * h), z}, {w, h, l}, 1);
          put(b, b.prims.cube, {X, up(h + 0.004f), z}, {0.8f * w, 0.03f * g, 0.8f * l}, 2);
          break;
        case 1:  // vent
          put(b, b.prims.cube, {X, up(0.3f * h), z}, {w, 0.6f * h, l}, 2);
          put(b, b.prims.slats, {X, up(0.62f * h), z}, {0.9f * w, 0.3f * h, 0.9f * l}, 3);
          break;
        case 2: {  // pipe with flanges
          const Vec3 flange{0.36f * w, 0.05f * g, 0.36f * w};
          put(b, b.prims.cyl8, {X, up(0.32f * w), z}, {0.32f * w, 1.2f * l, 0.32f * w}, 1,
              kQuarterX);
          put(b, b.prims.cyl8, {X, up(0.32f * w), z - 0.55f * l}, flange, 2, kQuarterX);
          put(b, b.prims.cyl8, {X, up(0.32f * w), z + 0.55f * l}, flange, 2, kQuarterX);
          break;
        }
        case 3:  // dome
          put(b, b.prims.cyl8, {X, up(0.15f * h), z}, {0.5f * w, 0.3f * h, 0.5f * w}, 2);
          put(b, b.prims.sphere_lo, {X, up(0.3f * h), z}, {0.42f * w, 0.3f * w, 0.42f * w}, 0);
          break;
        case 4:  // hatch
          put(b, b.prims.cube, {X, up(0.02f * g), z}, {w, 0.04f * g, l}, 4);
          put(b, b.prims.cube, {X, up(0.025f * g), z}, {1.08f * w, 0.03f * g, 0.04f * g}, 2);
          break;
        default:  // capped block with a knob that keeps to +x on both copies
          put(b, b.prims.cube, {X, up(0.4f * h), z}, {0.7f * w, 0.8f * h, 0.6f * l}, 2);
          put(b, b.prims.cube, {X, up(0.85f * h), z}, {0.8f * w, 0.15f * h, 0.7f * l}, 0);
          put(b, b.prims.sphere_lo, {X + 0.3f * w, up(h), z + 0.3f * l}, uniform(0.05f * g), 5);
          break;
      }
    }
  }
}

void add_dish(DesignBuilder& b, Vec3 c, float a, float t) {
  // A quaternion holds the half angle. A positive t leans +y towards +z, which matches the +z
  // offsets of the rod and the tip below; those offsets are fixed and do not change with t.
  const Quat tilt{util::sin_f(t / 2.0f), 0.0f, 0.0f, util::cos_f(t / 2.0f)};
  put(b, b.prims.cyl8, {c.x, c.y + 0.4f * a, c.z}, {0.12f * a, 0.8f * a, 0.12f * a}, 2);
  put(b, b.prims.frust, {c.x, c.y + 0.9f * a, c.z}, {a, 0.25f * a, a}, 3, tilt);
  put(b, b.prims.cyl8, {c.x, c.y + 1.1f * a, c.z + 0.15f * a}, {0.05f * a, 0.7f * a, 0.05f * a}, 2,
      tilt);
  put(b, b.prims.sphere_lo, {c.x, c.y + 1.4f * a, c.z + 0.3f * a}, uniform(0.08f * a), 5);
}

void add_strut(DesignBuilder& b, Vec3 a, Vec3 c, float r, std::uint8_t material) {
  const Vec3 v = c - a;
  const float len = geom::length(v);
  // Points this close give no dependable direction to turn the cylinder to, so the function leaves
  // before dividing by the length.
  if (len < 1e-4f) return;
  const Vec3 u = len > 1e-9f ? v / len : Vec3{};
  // The cylinder's length runs along y, so len goes into the y scale, and the turn from +y to u
  // then lays it between the two points around their midpoint.
  put(b, b.prims.cyl8, (a + c) * 0.5f, {r, len, r}, material, geom::rotation_from_y(u));
}

void add_side_plates(DesignBuilder& b, float x, float y, float z0, float z1, float h, std::size_t n,
                     float t) {
  // 0.06 rad about -z and +z: the plate tops lean inward on both flanks.
  constexpr Quat kLeanLeft{-0.0f, -0.0f, -0.0299955f, 0.99955004f};
  constexpr Quat kLeanRight{0.0f, 0.0f, 0.0299955f, 0.99955004f};
  const float dz = (z1 - z0) / static_cast<float>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float z = (static_cast<float>(i) + 0.5f) * dz + z0;
    // Odd plates stand out by half a thickness, while the heights cycle through 0.85 h, 0.925 h
    // and h. The two cycles together repeat after six plates. The 1.04 below makes neighbours
    // overlap slightly, so no slit opens between them.
    const float xi = x + 0.5f * t * static_cast<float>(i % 2);
    const float hi = (static_cast<float>(i % 3) * 0.5f * 0.15f + 0.85f) * h;
    put(b, b.prims.cube, {-xi, y, z}, {t, hi, 1.04f * dz}, 1, kLeanLeft);
    put(b, b.prims.cube, {xi, y, z}, {t, hi, 1.04f * dz}, 1, kLeanRight);
  }
}

void add_top_ribs(DesignBuilder& b, float y, float z0, float z1, float w, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    put(b, b.prims.cube, {0.0f, y, station(j, z0, z1, n)}, {w, 0.012f, 0.035f}, 2);
  }
  // The absolute value keeps the spine's length positive when z0 and z1 come in reverse order; the
  // ribs work either way round.
  put(b, b.prims.cube, {0.0f, y, (z0 + z1) * 0.5f}, {0.035f, 0.012f, std::fabs(z1 - z0)}, 2);
}

void add_window_lights(DesignBuilder& b, float x, float y, float z0, float z1, std::size_t n,
                       float s) {
  // Windows are s long in z, so s must stay below the cell length (z1 - z0) / n for them to remain
  // separate.
  for (std::size_t i = 0; i < n; ++i) {
    const float z = station(i, z0, z1, n);
    put(b, b.prims.cube, {-x, y, z}, {0.03f, 0.7f * s, s}, 7);
    put(b, b.prims.cube, {x, y, z}, {0.03f, 0.7f * s, s}, 7);
  }
}

}  // namespace designs
