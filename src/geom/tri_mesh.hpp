#pragma once
// The triangle mesh that all geometry code exchanges, and the only three ways to add a
// triangle to it. Generators list corners in whatever order their loops produce; the add
// operations pick the winding from an inside point or a facing direction, so every stored
// triangle runs counter-clockwise seen from the side its normal points to.
#include <cmath>
#include <vector>

#include "util/vec.hpp"

namespace geom {

using util::Vec3;

// Triangle k is entries 3k, 3k + 1 and 3k + 2 of both lists; no index list, no shared corners.
struct TriMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;

  std::size_t triangle_count() const { return positions.size() / 3; }
};

using util::cross;
inline float length(Vec3 a) {
  return std::sqrt(util::length_sq(a));
}
// Divided by its length, or the zero vector when that length is not above 1e-9.
inline Vec3 normalize_or_zero(Vec3 a) {
  const float len = length(a);
  return len > 1e-9f ? a / len : Vec3{};
}

// Flat triangle whose normal points away from the inside point p; dropped when degenerate.
void add_flat_tri(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 p);
// Flat triangle whose normal never points against d (d need not be of unit length).
void add_flat_tri_facing(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d);
// Triangle with its own vertex normals, wound away from p; the normals are never flipped.
void add_smooth_tri(TriMesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc, Vec3 p);

}  // namespace geom
