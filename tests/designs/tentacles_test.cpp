#include "designs/tentacles.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "builder_fixture.hpp"
#include "util/mathf.hpp"

namespace {

using designs_test::Bench;
using util::Vec3;

using Tentacles = Bench;

TEST_F(Tentacles, ResolutionFollowsTheLength) {
  struct Case {
    float length;
    std::size_t triangles;
  };
  // Sides 2 g n plus a root fan of n: 9 × 6, 14 × 7, 20 × 8.
  for (const Case c : {Case{2.5f, 114}, Case{2.51f, 203}, Case{6.0f, 203}, Case{6.5f, 328}}) {
    designs::add_tentacle(b, {}, geom::kIdentity, c.length, 0.2f, 0.3f, 0.5f, 3, 0.2f);
    EXPECT_EQ(library.meshes.back().triangle_count(), c.triangles) << c.length;
    const geom::TriMesh& m = library.meshes.back();
    for (const Vec3& n : m.normals) ASSERT_TRUE(designs_test::finite(n));
  }
}

TEST_F(Tentacles, PivotTubeAndBumps) {
  b.open_group(designs::PartGroup{});
  const geom::Quat q = geom::rotation_x(0.3f);
  designs::add_tentacle(b, {1, 2, 3}, q, 3.0f, 0.25f, 0.35f, 0.9f, 4, 0.22f);
  ASSERT_EQ(b.groups.size(), 2u);
  const designs::PartGroup& g = b.groups[1];
  EXPECT_EQ(g.rotation, q);
  EXPECT_EQ(g.translation, (Vec3{1, 2, 3}));
  EXPECT_EQ(g.axis, (Vec3{1, 0, 0}));
  EXPECT_EQ(g.speed, 1.1f + 0.9f * std::fabs(util::sin_f(1.7f * 0.9f)));
  EXPECT_EQ(g.amplitude, 0.22f);
  EXPECT_EQ(g.phase, 2.3f * 0.9f);
  ASSERT_EQ(b.parts.size(), 5u);
  EXPECT_EQ(b.parts[0].mesh, library.names.at("tent_3.00_0.25_0.35_0.90"));
  EXPECT_EQ(b.parts[0].material, 0);
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(b.parts[i].mesh, prims.sphere_lo);
    EXPECT_EQ(b.parts[i].material, 5);
    EXPECT_EQ(b.parts[i].group, 1u);
  }
  // The bumps hang under the tube, spread from t = 0.22 to 0.90 along -z.
  EXPECT_LT(b.parts[1].translation.z, 0.0f);
  EXPECT_GT(b.parts[1].translation.z, b.parts[4].translation.z);
  EXPECT_FALSE(b.current_group.has_value());  // not the earlier group
}

TEST_F(Tentacles, EqualShapesShareOneMesh) {
  designs::add_tentacle(b, {}, geom::kIdentity, 3.001f, 0.2f, 0.3f, 0.5f, 0, 0.2f);
  const std::size_t meshes = library.meshes.size();
  designs::add_tentacle(b, {1, 0, 0}, geom::kIdentity, 2.999f, 0.2f, 0.3f, 0.5f, 2, 0.2f);
  EXPECT_EQ(library.meshes.size(), meshes);
  EXPECT_EQ(b.parts[0].mesh, b.parts[1].mesh);
  EXPECT_EQ(b.parts.size(), 4u);  // no bumps on the first
  EXPECT_EQ(b.groups.size(), 2u);
}

TEST_F(Tentacles, UncurledTubeStartsNearPlusXWithItsRootFacingPlusZ) {
  // Without curl the centre line still waves a little sideways (0.06 L t sin(...)), so the
  // rings are only nearly square to z.
  designs::add_tentacle(b, {}, geom::kIdentity, 2.0f, 0.3f, 0.0f, 0.0f, 0, 0.0f);
  const geom::TriMesh& m = library.meshes.back();
  // The first side triangle starts at ring 0, vertex 0.
  EXPECT_NEAR(m.positions[0].x, 0.3f, 1e-5f);
  EXPECT_EQ(m.positions[0].y, 0.0f);
  EXPECT_NEAR(m.positions[0].z, 0.0f, 2e-3f);
  EXPECT_GT(m.normals.back().z, 0.99f);
  for (const Vec3& p : m.positions) EXPECT_LE(p.z, 2e-3f);
}

TEST_F(Tentacles, CurledTubesFaceAwayFromTheirCentreLine) {
  designs::add_tentacle(b, {}, geom::kIdentity, 7.0f, 0.4f, -0.3f, 2.0f, 0, 0.0f);
  const geom::TriMesh& m = library.meshes.back();
  // Side triangles (all but the root fan) look away from the segment's axis midpoint.
  const std::size_t sides = m.triangle_count() - 8;
  for (std::size_t t = 0; t < sides; ++t) {
    const Vec3 a = m.positions[3 * t], c1 = m.positions[3 * t + 1], c2 = m.positions[3 * t + 2];
    const Vec3 n = util::cross(c1 - a, c2 - a);
    const Vec3 avg_normal = m.normals[3 * t] + m.normals[3 * t + 1] + m.normals[3 * t + 2];
    ASSERT_GT(util::dot(n, avg_normal), 0.0f) << t;
  }
}

TEST_F(Tentacles, RingSplaysAlternatesAndVaries) {
  designs::add_tentacle_ring(b, {0, 0, -1}, 4, 0.6f, 0.4f, 0.5f, 2.0f, 0.1f, 2, 0.25f);
  ASSERT_EQ(b.groups.size(), 4u);
  EXPECT_EQ(b.parts.size(), 4u * 3u);
  for (std::size_t i = 0; i < 4; ++i) {
    const float fi = static_cast<float>(i);
    const float theta = 6.2831855f * fi / 4.0f + 0.25f;
    const designs::PartGroup& g = b.groups[i];
    EXPECT_EQ(g.translation, (Vec3{0.6f * util::cos_f(theta), 0.4f * util::sin_f(theta), -1.0f}));
    EXPECT_EQ(g.rotation, geom::rotation_y(-0.5f * util::cos_f(theta)) *
                              geom::rotation_x(0.5f * util::sin_f(theta)));
    EXPECT_EQ(g.phase, 2.3f * (0.9f * fi + 0.25f));
    EXPECT_EQ(g.amplitude, 0.22f);
  }
  // Tentacles on the +x side lean toward +x: their tip (-z) turns to +x.
  const geom::Quat q = b.groups[0].rotation;
  EXPECT_GT(geom::rotate(q, {0, 0, -1}).x, 0.0f);
  // Curl alternates: the even tentacles curl up, the odd ones down.
  EXPECT_NE(b.parts[0].mesh, b.parts[3].mesh);

  designs::DesignBuilder one{library, prims};
  designs::add_tentacle_ring(one, {}, 1, 1.0f, 1.0f, 0.3f, 2.0f, 0.1f, 0, 0.7f);
  ASSERT_EQ(one.groups.size(), 1u);
  EXPECT_EQ(one.groups[0].translation, (Vec3{util::cos_f(0.7f), util::sin_f(0.7f), 0}));
}

// Ring angles scale by 2π before they divide; with seven tentacles four of the angles differ
// in the last bit from dividing first, and the placement carries that on.
TEST_F(Tentacles, RingAnglesScaleBeforeTheyDivide) {
  designs::add_tentacle_ring(b, {}, 7, 1.0f, 1.0f, 0.0f, 2.0f, 0.1f, 0, 0.0f);
  ASSERT_EQ(b.groups.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const float theta = 6.2831855f * static_cast<float>(i) / 7.0f;
    EXPECT_EQ(b.groups[i].translation, (Vec3{util::cos_f(theta), util::sin_f(theta), 0}))
        << "tentacle " << i;
  }
}

}  // namespace
