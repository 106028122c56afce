/*
 * Builds each tentacle as a tube around a curved centre line with a row of spheres along it, all
 * inside a pivot group that carries the sway. The curve and its thickness are functions of t, from
 * 0 at the root to 1 at the tip; the tube samples them ring by ring and the bumps use the same
 * functions, so both follow one line. The ring variant derives angle, tilt, length, curl and phase
 * from the index alone, without random numbers, so equal arguments give equal tentacles.
 */
#include "designs/tentacles.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "designs/part_helpers.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"
#include "util/numfmt.hpp"

namespace designs {

using detail::put;
using detail::uniform;

namespace {

// The bend in y grows with the square of t, so the tube leaves the root without bending and curls
// more towards the tip, while x waves through 1.2 turns. With length 10 and curl 0.35 the tip lies
// at z = -10 and y = 0.45 * 0.35 * 10 = 1.575.
struct Shape {
  float length, radius, curl, phase;

  Vec3 centre(float t) const {
    return {0.06f * length * t * util::sin_f(6.2831855f * 1.2f * t + phase),
            0.45f * curl * length * (t * t), -length * t};
  }
  // Full radius at t = 0 and a tenth of it at t = 1; the exponent below 1 makes the tube thin
  // fastest near the root.
  float radius_at(float t) const { return (1.0f - 0.9f * util::pow_f(t, 0.85f)) * radius; }
};

// Positions and normals belong together by index, and every ring of a tube has the same number of
// sides, so index j runs along the whole tube.
struct Ring {
  Vec3 centre;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
};

Ring tentacle_ring(const Shape& shape, std::size_t k, std::size_t segments, std::size_t sides) {
  const float t = static_cast<float>(k) / static_cast<float>(segments);
  // The direction comes from two points 0.01 either side of t. Clamping them to 0..1 leaves the
  // first and last ring with a one-sided difference instead of points off the curve.
  const Vec3 tangent = geom::normalize_or_zero(shape.centre(std::min(t + 0.01f, 1.0f)) -
                                               shape.centre(std::max(t - 0.01f, 0.0f)));
  const geom::TubeFrame frame = geom::tube_frame(tangent);
  Ring ring{shape.centre(t), {}, {}};
  const float r = shape.radius_at(t);
  for (std::size_t j = 0; j < sides; ++j) {
    const float phi = geom::ring_angle(static_cast<float>(j), static_cast<float>(sides));
    const Vec3 d = frame.side * util::cos_f(phi) + frame.up * util::sin_f(phi);
    ring.positions.push_back(ring.centre + d * r);
    ring.normals.push_back(d);
  }
  return ring;
}

geom::TriMesh tentacle_tube(const Shape& shape) {
  // Longer tubes get finer meshes. The limits are strict: a length of exactly 6.0 still takes 14
  // segments and 7 sides.
  const std::size_t segments = shape.length > 6.0f ? 20 : shape.length > 2.5f ? 14 : 9;
  const std::size_t sides = shape.length > 6.0f ? 8 : shape.length > 2.5f ? 7 : 6;
  std::vector<Ring> rings;
  rings.reserve(segments + 1);
  for (std::size_t k = 0; k <= segments; ++k)
    rings.push_back(tentacle_ring(shape, k, segments, sides));
  geom::TriMesh mesh;
  for (std::size_t k = 0; k < segments; ++k) {
    const Ring& a = rings[k];
    const Ring& b = rings[k + 1];
    const Vec3 ref = (a.centre + b.centre) / 2.0f;
    for (std::size_t j = 0; j < sides; ++j) {
      // Wraps the last side back to the first point, which closes the tube: with 6 sides, j = 5
      // joins n = 0.
      const std::size_t n = (j + 1) % sides;
      geom::add_smooth_tri(mesh, a.positions[j], a.positions[n], b.positions[n], a.normals[j],
                           a.normals[n], b.normals[n], ref);
      geom::add_smooth_tri(mesh, a.positions[j], b.positions[n], b.positions[j], a.normals[j],
                           b.normals[n], b.normals[j], ref);
    }
  }
  // Only the root gets a cap, a fan facing +z, away from the direction in which the tube runs.
  const Ring& root = rings.front();
  for (std::size_t j = 0; j < sides; ++j) {
    geom::add_flat_tri_facing(mesh, root.centre, root.positions[j], root.positions[(j + 1) % sides],
                              {0.0f, 0.0f, 1.0f});
  }
  return mesh;
}

}  // namespace

void add_tentacle(DesignBuilder& b, Vec3 origin, Quat rotation, float length, float radius,
                  float curl, float phase, std::uint64_t nodules, float sway) {
  PartGroup pivot;
  pivot.rotation = rotation;
  pivot.translation = origin;
  pivot.axis = {1.0f, 0.0f, 0.0f};
  // Between 1.1 and 2.0, depending on the phase, so neighbours with different phases do not swing
  // in step.
  pivot.speed = 1.1f + 0.9f * std::fabs(util::sin_f(1.7f * phase));
  pivot.amplitude = sway;
  pivot.phase = 2.3f * phase;
  b.open_group(pivot);

  const Shape shape{length, radius, curl, phase};
  // The key must name every value that shapes the tube. At two decimals, tentacles that differ
  // only beyond them share the mesh built first; a new field in Shape that changes the tube has to
  // join the key.
  const std::string key = "tent_" + util::fixed(length, 2) + "_" + util::fixed(radius, 2) + "_" +
                          util::fixed(curl, 2) + "_" + util::fixed(phase, 2);
  const MeshIndex tube =
      geom::prim_or_build(*b.library, key, [&shape] { return tentacle_tube(shape); });
  put(b, tube, {}, kUnitScale, 0);

  const float count = static_cast<float>(nodules);
  for (std::uint64_t i = 0; i < nodules; ++i) {
    // Spreads the bumps evenly between t = 0.22 and 0.90, each in the middle of its share: 4
    // nodules sit at 0.305, 0.475, 0.645 and 0.815. With 0 nodules the loop never runs, so the
    // division by zero is not reached.
    const float t = (static_cast<float>(i) + 0.5f) * 0.68f / count + 0.22f;
    const float r = shape.radius_at(t);
    const Vec3 c = shape.centre(t);
    put(b, b.prims.sphere_lo, {c.x, c.y - 0.8f * r, c.z}, uniform(0.5f * r), 5);
  }
  b.close_group();
}

void add_tentacle_ring(DesignBuilder& b, Vec3 centre, std::uint64_t count, float radius_x,
                       float radius_y, float tilt, float base_length, float radius,
                       std::uint64_t nodules, float start_angle) {
  for (std::uint64_t i = 0; i < count; ++i) {
    const float fi = static_cast<float>(i);
    // The start angle also feeds the length and the phase below, so changing it alters the
    // tentacles themselves as well as turning the ring.
    const float theta = geom::ring_angle(fi, static_cast<float>(count)) + start_angle;
    const float c = util::cos_f(theta), s = util::sin_f(theta);
    const Vec3 origin{centre.x + radius_x * c, centre.y + radius_y * s, centre.z};
    // Splits the tilt by direction so that each tentacle leans away from the centre: at theta = 0
    // it is all about y, a quarter turn on all about x.
    const Quat rotation = geom::rotation_y(-tilt * c) * geom::rotation_x(tilt * s);
    // The factor runs from 0.85 to 1.15, so a base length of 4 gives lengths from 3.4 to 4.6.
    const float length =
        base_length * (0.85f + 0.3f * (0.5f + 0.5f * util::sin_f(1.7f * fi + start_angle)));
    const float curl = i % 2 == 0 ? 0.35f : -0.3f;
    add_tentacle(b, origin, rotation, length, radius, curl, 0.9f * fi + start_angle, nodules,
                 0.22f);
  }
}

}  // namespace designs
