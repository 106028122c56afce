/*
 * Appends one triangle at a time to a mesh and settles its winding. Each add function takes the
 * cross product of two edges, drops the triangle if that is too short, swaps b and c when it faces
 * the wrong way, and then appends three positions and three normals, so both lists stay in step.
 */
#include "geom/tri_mesh.hpp"

#include <utility>

namespace geom {
namespace {

// Below this squared normal length a triangle has no usable area.
constexpr float kMinNormalSq = 1e-14f;

Vec3 centroid(Vec3 a, Vec3 b, Vec3 c) {
  return (a + b + c) / 3.0f;
}

void append_flat(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  mesh.positions.insert(mesh.positions.end(), {a, b, c});
  mesh.normals.insert(mesh.normals.end(), 3, normalize_or_zero(n));
}

}  // namespace

void add_flat_tri(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 p) {
  Vec3 n = cross(b - a, c - a);
  if (util::length_sq(n) < kMinNormalSq) return;
  if (util::dot(n, centroid(a, b, c) - p) < 0.0f) {
    std::swap(b, c);
    n = -n;
  }
  append_flat(mesh, a, b, c, n);
}

void add_flat_tri_facing(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  Vec3 n = cross(b - a, c - a);
  if (util::length_sq(n) < kMinNormalSq) return;
  if (util::dot(n, d) < 0.0f) {
    std::swap(b, c);
    n = -n;
  }
  append_flat(mesh, a, b, c, n);
}

void add_smooth_tri(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc, Vec3 p) {
  const Vec3 n = cross(b - a, c - a);
  if (util::length_sq(n) < kMinNormalSq) return;
  if (util::dot(n, centroid(a, b, c) - p) < 0.0f) {
    std::swap(b, c);
    // The normals move with their corners; without this swap b would be shaded with c's normal.
    std::swap(nb, nc);
  }
  mesh.positions.insert(mesh.positions.end(), {a, b, c});
  mesh.normals.insert(mesh.normals.end(),
                      {normalize_or_zero(na), normalize_or_zero(nb), normalize_or_zero(nc)});
}

}  // namespace geom
