/*
 * Scatters organic detail over a hull that is treated as a plain ellipsoid. Veins, spines and
 * blisters draw their placement from a hash of seed and item index, turn it into a surface point
 * and normal through Ellipsoid, and hand the result to the DesignBuilder. Veins are first gathered
 * as point lists and then swept into a single mesh, while the other details reuse the builder's
 * ready primitives. Parts are appended in call order.
 */
#include "designs/organic_details.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "designs/part_helpers.hpp"
#include "geom/hash.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;

namespace {

constexpr float kTwoPi = 6.2831855f;

// Stops short of the poles: at 0.98 the ring factor in offset is sqrt(1 - 0.9604), about 0.2, so a
// ring keeps some width and the root never gets a negative value.
float clamp_height(float v) {
  return std::min(0.98f, std::max(-0.98f, v));
}

struct Ellipsoid {
  Vec3 centre;
  Vec3 radii;

  // Offset from the centre of the surface point at angle phi and height u.
  Vec3 offset(float phi, float u) const {
    // Needs u within -1 to 1, or the root is NaN. Direct callers clamp first, while above clamps
    // for its callers.
    const float rho = std::sqrt(1.0f - u * u);
    return {radii.x * rho * util::cos_f(phi), radii.y * rho * util::sin_f(phi), radii.z * u};
  }
  Vec3 normal(Vec3 o) const {
    // Gradient of the ellipsoid's equation, so o must be the offset from the centre, not a world
    // point, and no radius may be zero.
    return geom::normalize_or_zero(
        {o.x / (radii.x * radii.x), o.y / (radii.y * radii.y), o.z / (radii.z * radii.z)});
  }
  // The surface point lifted along the normal by `lift`.
  Vec3 above(float phi, float u, float lift) const {
    const Vec3 o = offset(phi, clamp_height(u));
    return centre + o + normal(o) * lift;
  }
};

// An open five-sided tube along the points, thinning toward the end.
void add_vein_tube(geom::TriMesh& mesh, const std::vector<Vec3>& points, float thickness) {
  constexpr std::size_t kSides = 5;
  const std::size_t n = points.size();
  // A lone point has no direction, and n - 1 is a divisor below.
  if (n < 2) return;
  std::vector<Vec3> pos(n * kSides), nrm(n * kSides);
  for (std::size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n - 1);
    const Vec3 tangent =
        geom::normalize_or_zero(points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1]);
    const geom::TubeFrame frame = geom::tube_frame(tangent);
    // With thickness 1 the radius is 0.8 at the start, 0.625 * 1.2 = 0.75 halfway and 0.25 * 0.8 =
    // 0.2 at the end.
    const float r = thickness * (1.0f - 0.75f * f) * (0.8f + 0.4f * util::sin_f(3.1415927f * f));
    for (std::size_t k = 0; k < kSides; ++k) {
      const float a = geom::ring_angle(static_cast<float>(k), static_cast<float>(kSides));
      const Vec3 d = frame.side * util::cos_f(a) + frame.up * util::sin_f(a);
      pos[i * kSides + k] = points[i] + d * r;
      nrm[i * kSides + k] = d;
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vec3 ref = (points[i] + points[i + 1]) / 2.0f;
    for (std::size_t k = 0; k < kSides; ++k) {
      // Corners of one quad between ring i and the next; the modulo joins side 4 back to side 0.
      const std::size_t a = i * kSides + k, b = i * kSides + (k + 1) % kSides;
      const std::size_t c = (i + 1) * kSides + (k + 1) % kSides, d = (i + 1) * kSides + k;
      geom::add_smooth_tri(mesh, pos[a], pos[b], pos[c], nrm[a], nrm[b], nrm[c], ref);
      geom::add_smooth_tri(mesh, pos[a], pos[c], pos[d], nrm[a], nrm[c], nrm[d], ref);
    }
  }
}

}  // namespace

void add_veins(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count, float seed,
               float size, std::uint8_t material, bool upper_only) {
  const Ellipsoid body{centre, radii};
  std::vector<std::vector<Vec3>> curves;
  for (std::uint64_t i = 0; i < count; ++i) {
    const float fi = static_cast<float>(i);
    const float s = seed + 5.3f * fi;
    const float r1 = geom::detail_hash(s, 1), r2 = geom::detail_hash(s, 2);
    const float r3 = geom::detail_hash(s, 3), r4 = geom::detail_hash(s, 4);
    const float r5 = geom::detail_hash(s, 5);
    float phi = upper_only ? 2.4415927f * r1 + 0.35f : kTwoPi * r1;
    const float u0 = 1.5f * r2 - 0.85f;
    const float drift = 0.18f * (r3 - 0.5f);
    const float step = 0.09f + 0.08f * r4;
    const int most = util::sat_cast<int>(std::floor(8.0f * r5)) + 10;
    std::vector<Vec3> curve;
    float u = u0;
    for (int k = 0; k < most; ++k) {
      curve.push_back(body.above(phi, u, 0.4f * size));
      phi = phi + drift + 0.05f * util::sin_f(0.7f * static_cast<float>(k) + seed + fi);
      u = u + step;
      // Long steps end a vein early: from u = 0.65 with a step of 0.17 the second step reaches
      // 0.99, which leaves two points, just enough for a tube.
      if (u > 0.92f) break;
    }
    // Read before the move, after which the contents of curve are unspecified.
    const std::size_t points = curve.size();
    curves.push_back(std::move(curve));
    // Veins with an even index and at least seven points fork. The branch starts at the height of
    // the middle point, u0 + 5 * step for a ten-point vein, and climbs 0.05 per point; above
    // clamps it near the front end.
    if (i % 2 == 0 && points >= 7) {
      float phi_b = phi - 0.5f * static_cast<float>(most) * drift + 0.25f;
      float u_b = u0 + step * static_cast<float>(points / 2);
      std::vector<Vec3> branch;
      for (int k = 0; k < 6; ++k) {
        branch.push_back(body.above(phi_b, u_b, 0.35f * size));
        phi_b += 0.15f;
        u_b += 0.05f;
      }
      curves.push_back(std::move(branch));
    }
  }
  geom::TriMesh mesh;
  for (const auto& curve : curves) add_vein_tube(mesh, curve, size);
  // The points already include the centre, so the part needs no translation or scale. With count 0
  // an empty mesh is still added.
  put(b, b.add_mesh(std::move(mesh)), {}, kUnitScale, material);
}

void add_spines(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count, float seed,
                float length, float thickness, std::uint8_t material, bool upper_only) {
  const Ellipsoid body{centre, radii};
  for (std::uint64_t i = 0; i < count; ++i) {
    const float s = seed + 2.9f * static_cast<float>(i);
    const float r1 = geom::detail_hash(s, 1), r2 = geom::detail_hash(s, 2);
    const float r3 = geom::detail_hash(s, 3);
    const float phi = upper_only ? 2.1415927f * r1 + 0.5f : kTwoPi * r1;
    const Vec3 o = body.offset(phi, clamp_height(1.4f * r2 - 0.8f));
    const float spine = length * (0.5f + 0.8f * r3);
    // The backward pull leans the spine to the rear: a normal pointing straight up becomes about
    // (0, 0.86, -0.51).
    const Vec3 d = geom::normalize_or_zero(body.normal(o) + Vec3{0.0f, 0.0f, -0.6f});
    put(b, b.prims.cone6, centre + o + d * (0.42f * spine), {thickness, spine, thickness}, material,
        geom::rotation_from_y(d));
  }
}

void add_blisters(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count, float seed,
                  float size) {
  const Ellipsoid body{centre, radii};
  for (std::uint64_t i = 0; i < count; ++i) {
    const float s = seed + 4.1f * static_cast<float>(i);
    const float r1 = geom::detail_hash(s, 1), r2 = geom::detail_hash(s, 2);
    const float r3 = geom::detail_hash(s, 3);
    const Vec3 o = body.offset(kTwoPi * r1, clamp_height(1.4f * r2 - 0.7f));
    const Vec3 p = centre + o;
    const float blister = size * (0.6f + 0.7f * r3);
    // The bulb is centred on the surface, so half of it is sunk in the hull, and the rim, turned
    // to the normal, circles it where it emerges.
    put(b, b.prims.sphere_lo, p, uniform(blister), 6);
    put(b, b.prims.torus_lo, p, {1.15f * blister, 1.6f * blister, 1.15f * blister}, 1,
        geom::rotation_from_y(body.normal(o)));
  }
}

void add_dorsal_plates(DesignBuilder& b, Vec3 c, Vec3 r, std::uint64_t count,
                       std::uint8_t first_variant) {
  const MeshIndex blobs[3] = {b.prims.blob0, b.prims.blob1, b.prims.blob2};
  // cos(pi/2) in single precision is not quite 0: the plates sit a hair off the centre line.
  const float top = util::cos_f(1.5707964f);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Spaces the plates evenly within -0.75 to 0.65: five of them land at -0.61, -0.33, -0.05,
    // 0.23 and 0.51. A count of 0 skips the loop and with it the division.
    const float v = (static_cast<float>(i) + 0.5f) * 1.4f / static_cast<float>(count) - 0.75f;
    const float u = clamp_height(v);
    const float rho = std::sqrt(1.0f - u * u);
    put(b, blobs[(first_variant + i) % 3],
        {c.x + r.x * rho * top, c.y + rho * r.y - 0.08f * r.y, c.z + u * r.z},
        {0.62f * std::sqrt(1.0f - v * v) * r.x, 0.22f * r.y, 0.16f * r.z}, 1);
  }
}

void add_mandibles(DesignBuilder& b, Vec3 a, float length, float spread) {
  const float l = length;
  for (const float m : {-1.0f, 1.0f}) {
    const Vec3 base{a.x + spread * m, a.y, a.z};
    const Vec3 d1 = geom::normalize_or_zero({0.35f * m, -0.25f, 1.0f});
    put(b, b.prims.cone6, base + d1 * (0.5f * l), {0.12f * l, l, 0.12f * l}, 2,
        geom::rotation_from_y(d1));
    // The second segment starts at 0.85 of the first, and its opposite x sign turns it back to the
    // middle, so the pair closes like pincers.
    const Vec3 d2 = geom::normalize_or_zero({-0.5f * m, -0.1f, 1.0f});
    put(b, b.prims.cone6, base + d1 * (0.85f * l) + d2 * (0.22f * l),
        {0.07f * l, 0.45f * l, 0.07f * l}, 2, geom::rotation_from_y(d2));
  }
}

}  // namespace designs
