#pragma once
// Shape builders: pure functions from a few numbers to a fresh TriMesh. Cylinders, spheres,
// tori and blobs stand along y; lofts run along z; plates and gems lie in the x-z plane with
// their thickness along y.
#include <span>
#include <vector>

#include "geom/tri_mesh.hpp"
#include "util/vec.hpp"

namespace geom {

using util::Vec2;

// One cross-section of a loft: a closed outline of (x, y) points in the plane of station z.
struct LoftSection {
  struct Point {
    float x = 0.0f;
    float y = 0.0f;
  };
  std::vector<Point> outline;
  float z = 0.0f;
};

// Unit cube, corners at ±0.5: 12 triangles.
TriMesh make_cube();
// Height 1 along y, bottom radius 1, top radius r; r at or below 0.0001 makes a cone.
TriMesh make_cylinder(unsigned segments, float top_radius);
// Unit sphere of rings × segments quads, its radius displaced by value noise when amount > 0.
TriMesh make_sphere(float seed, unsigned rings, unsigned segments, float amount, float frequency);
// Ring of radius 1 around y with the given tube radius.
TriMesh make_torus(float tube_radius, unsigned ring_segments, unsigned tube_segments);
// Smooth-shaded noisy sphere on a fixed 19 × 29 grid.
TriMesh make_blob(float seed, float amount, float frequency);
// Faceted gem over a closed (x, z) outline: a band of 0.16 h and a two-step pyramid each side.
TriMesh make_gem(std::span<const Vec2> outline, float height);
// Closed tube through the sections in the given order, flat caps at both ends.
TriMesh loft_sections(std::span<const LoftSection> sections);
// Flat prism of thickness t over a closed (x, z) outline, centred on y = 0.
TriMesh extrude_outline(std::span<const Vec2> outline, float thickness);

// The two axes of a tube's ring square to a unit (or zero) tangent: side = tangent × +y,
// replaced by +x where the tangent runs (nearly) along y; up = side × tangent.
struct TubeFrame {
  Vec3 side;
  Vec3 up;
};
inline TubeFrame tube_frame(Vec3 tangent) {
  Vec3 side = normalize_or_zero(util::cross(tangent, {0.0f, 1.0f, 0.0f}));
  if (util::length_sq(side) < 0.5f) side = {1.0f, 0.0f, 0.0f};
  return {side, normalize_or_zero(util::cross(side, tangent))};
}

// (k / n) × 2π with k and n as floats: the angle step of every generator.
inline float angle_step(float k, float n) {
  return k / n * 6.2831855f;
}

// 2π × k / n: the rings of hull lofts, tentacles and veins scale before they divide. For some
// k and n this differs from angle_step in the last bit, which the ring vertices carry on.
inline float ring_angle(float k, float n) {
  return 6.2831855f * k / n;
}

}  // namespace geom
