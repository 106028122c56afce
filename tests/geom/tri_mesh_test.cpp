/*
 * Feeds hand-made triangles to the functions that append to a TriMesh and checks whether each is
 * kept, in which corner order and with which normals. The shared corners kA, kB, kC lie in the z =
 * 0 plane and wind to a +z normal. The z sign of a reference point or direction therefore decides
 * whether two corners are swapped.
 */
#include "geom/tri_mesh.hpp"

#include <gtest/gtest.h>

#include "mesh_checks.hpp"

namespace {

using geom::TriMesh;
using util::Vec3;

const Vec3 kA{0, 0, 0}, kB{1, 0, 0}, kC{0, 1, 0};

TEST(TriOps, DegenerateTrianglesAreDropped) {
  TriMesh m;
  geom::add_flat_tri(m, kA, kB, {2, 0, 0}, {0, 0, -1});        // collinear
  geom::add_flat_tri(m, kA, kA, kC, {0, 0, -1});               // two equal corners
  geom::add_flat_tri_facing(m, kA, kB, {3, 0, 0}, {0, 0, 1});  // collinear
  geom::add_smooth_tri(m, kA, kB, kB, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {});
  // |n|² just under 1e-14 is dropped, just over is kept.
  geom::add_flat_tri(m, kA, {1e-3f, 0, 0}, {0, 0.9e-4f, 0}, {0, 0, -1});
  EXPECT_TRUE(m.positions.empty());
  // The cross product has length 1e-3 * 1.1e-4 = 1.1e-7, squared 1.21e-14; the 0.9e-4 triangle
  // gave 8.1e-15.
  geom::add_flat_tri(m, kA, {1e-3f, 0, 0}, {0, 1.1e-4f, 0}, {0, 0, -1});
  EXPECT_EQ(m.triangle_count(), 1u);
  EXPECT_EQ(m.normals.size(), m.positions.size());
}

TEST(TriOps, ReferencePointChoosesTheWinding) {
  TriMesh below, above, on_plane;
  geom::add_flat_tri(below, kA, kB, kC, {0, 0, -1});
  geom::add_flat_tri(above, kA, kB, kC, {0, 0, 1});
  geom::add_flat_tri(on_plane, kA, kB, kC, {5, 5, 0});
  EXPECT_EQ(below.positions, (std::vector<Vec3>{kA, kB, kC}));
  EXPECT_EQ(below.normals[0], (Vec3{0, 0, 1}));
  EXPECT_EQ(above.positions, (std::vector<Vec3>{kA, kC, kB}));
  EXPECT_EQ(above.normals[0], (Vec3{0, 0, -1}));
  EXPECT_EQ(on_plane.positions, (std::vector<Vec3>{kA, kB, kC}));  // dot 0 keeps the order
}

TEST(TriOps, FacingNeverPointsAgainstTheDirection) {
  for (const Vec3 d : {Vec3{0, 0, 3}, Vec3{0.2f, -0.1f, -0.5f}}) {
    TriMesh m;
    geom::add_flat_tri_facing(m, kA, kB, kC, d);
    // The same corners in the opposite order must end up facing the same way.
    geom::add_flat_tri_facing(m, kA, kC, kB, d);
    for (const Vec3& n : m.normals) EXPECT_GT(util::dot(n, d), 0.0f);
    geom_test::expect_well_formed(m);
  }
}

TEST(TriOps, SmoothTriangleSwapsNormalsWithCornersAndNeverFlipsThem) {
  TriMesh m;
  geom::add_smooth_tri(m, kA, kB, kC, {2, 0, 0}, {0, 3, 0}, {0, 0, 0}, {0, 0, 1});
  ASSERT_EQ(m.triangle_count(), 1u);
  // The reference at +z turns the face, so kB and kC trade places together with their normals.
  // Lengths 2 and 3 become 1, while the zero normal stays zero.
  EXPECT_EQ(m.positions, (std::vector<Vec3>{kA, kC, kB}));
  EXPECT_EQ(m.normals, (std::vector<Vec3>{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}));
}

}  // namespace
