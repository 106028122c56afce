/*
 * Tests the surface dressing added to a body given as a centre and radii: veins, spines, blisters,
 * plates and mandibles. The tests call an adder on the fixture's builder, then read back the parts
 * it appended and, for veins, the mesh it put in the shared library. Parts are checked by index,
 * so the order in which an adder emits them is part of what is fixed here.
 */
#include "designs/organic_details.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "builder_fixture.hpp"
#include "geom/hash.hpp"

namespace {

using designs::DesignPart;
using designs_test::Bench;
using util::Vec3;

using Organic = Bench;

// A single call must merge its curves into one new mesh used by one part, however many veins it
// draws.
TEST_F(Organic, VeinsBecomeOneOpenTubeMesh) {
  designs::add_veins(b, {0, 0, 2.5f}, {4.2f, 3.2f, 8.5f}, 16, 26, 0.12f, 8, false);
  ASSERT_EQ(new_meshes(), 1u);
  ASSERT_EQ(b.parts.size(), 1u);
  EXPECT_EQ(b.parts[0].material, 8);
  const geom::TriMesh& m = library.meshes.back();
  // Every curve has 2 to 17 points and a branch has 6: whole five-sided rings of segments.
  EXPECT_GT(m.triangle_count(), 16u * 10u);
  // Triangles hold three vertices of their own, so triangle t starts at 3t. A positive dot product
  // means the winding agrees with the summed vertex normals; a flipped or zero-area triangle would
  // fail.
  for (std::size_t t = 0; t < m.triangle_count(); ++t) {
    const Vec3 a = m.positions[3 * t], c1 = m.positions[3 * t + 1], c2 = m.positions[3 * t + 2];
    const Vec3 avg = m.normals[3 * t] + m.normals[3 * t + 1] + m.normals[3 * t + 2];
    ASSERT_TRUE(designs_test::finite(avg));
    ASSERT_GT(util::dot(util::cross(c1 - a, c2 - a), avg), 0.0f) << t;
  }
  // Deterministic.
  designs::DesignBuilder again{library, prims};
  designs::add_veins(again, {0, 0, 2.5f}, {4.2f, 3.2f, 8.5f}, 16, 26, 0.12f, 8, false);
  // The second call has to append a mesh of its own, since the last two meshes are compared.
  EXPECT_EQ(library.meshes[library.meshes.size() - 1].positions,
            library.meshes[library.meshes.size() - 2].positions);
}

TEST_F(Organic, UpperVeinsStayOnTheUpperHalf) {
  designs::add_veins(b, {0, 0.5f, 0}, {1.4f, 0.75f, 1.4f}, 10, 19, 0.04f, 6, true);
  // With the centre at height 0.5, vertices may dip to just above 0.4 but no lower.
  for (const Vec3& p : library.meshes.back().positions) EXPECT_GT(p.y, 0.5f - 0.1f);
}

TEST_F(Organic, SpinesLeanBackAndStandOnTheUpperHalf) {
  const Vec3 c{0, 0.25f, 0}, r{1.2f, 1.0f, 1.25f};
  designs::add_spines(b, c, r, 14, 10, 0.55f, 0.07f, 2, true);
  ASSERT_EQ(b.parts.size(), 14u);
  for (const DesignPart& part : b.parts) {
    EXPECT_EQ(part.mesh, prims.cone6);
    const Vec3 dir = geom::rotate(part.rotation, {0, 1, 0});
    EXPECT_LT(dir.z, 0.3f);  // swept backward relative to the surface normal
    // The base (tip of the cone's lower half) lies above the centre plane.
    const Vec3 base = part.translation - dir * (0.42f * part.scale.y);
    EXPECT_GT(base.y, c.y);
  }
  // The first spine, by hand.
  const float r3 = geom::detail_hash(10, 3);
  // The hash takes the seed 10 passed above; a value of 0.5 would give 0.55 × 0.9 = 0.495.
  EXPECT_EQ(b.parts[0].scale.y, 0.55f * (0.5f + 0.8f * r3));
}

// Parts alternate, bulb at 2i and rim at 2i + 1, so four blisters make eight parts.
TEST_F(Organic, BlistersPairBulbAndRim) {
  designs::add_blisters(b, {0, 0, 0.45f}, {0.75f, 0.6f, 1.25f}, 4, 2, 0.06f);
  ASSERT_EQ(b.parts.size(), 8u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b.parts[2 * i].mesh, prims.sphere_lo);
    EXPECT_EQ(b.parts[2 * i].material, 6);
    EXPECT_EQ(b.parts[2 * i + 1].mesh, prims.torus_lo);
    EXPECT_EQ(b.parts[2 * i + 1].material, 1);
    EXPECT_EQ(b.parts[2 * i].translation, b.parts[2 * i + 1].translation);
    const float s = b.parts[2 * i].scale.x;
    EXPECT_EQ(b.parts[2 * i + 1].scale, (Vec3{1.15f * s, 1.6f * s, 1.15f * s}));
  }
}

// With a last argument of 2, the blob for plate i fits (i + 2) % 3, giving 2, 0, 1, 2.
TEST_F(Organic, DorsalPlatesCycleTheBlobs) {
  designs::add_dorsal_plates(b, {0, 0.25f, 0}, {1.2f, 1.0f, 1.25f}, 4, 2);
  ASSERT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(b.parts[0].mesh, prims.blob2);
  EXPECT_EQ(b.parts[1].mesh, prims.blob0);
  EXPECT_EQ(b.parts[2].mesh, prims.blob1);
  EXPECT_EQ(b.parts[3].mesh, prims.blob2);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_GT(b.parts[i].translation.z, b.parts[i - 1].translation.z);  // rear to front
    EXPECT_NEAR(b.parts[i].translation.x, 0.0f, 1e-6f);
  }
}

TEST_F(Organic, MandiblesLeftPincerFirst) {
  designs::add_mandibles(b, {0, -0.25f, 1.35f}, 0.55f, 0.25f);
  ASSERT_EQ(b.parts.size(), 4u);
  EXPECT_LT(b.parts[0].translation.x, 0.0f);
  EXPECT_LT(b.parts[1].translation.x, 0.0f);
  EXPECT_GT(b.parts[2].translation.x, 0.0f);
  EXPECT_EQ(b.parts[0].translation.x, -b.parts[2].translation.x);
  EXPECT_EQ(b.parts[1].scale, (Vec3{0.07f * 0.55f, 0.45f * 0.55f, 0.07f * 0.55f}));
  for (const DesignPart& part : b.parts) {
    EXPECT_EQ(part.mesh, prims.cone6);
    EXPECT_EQ(part.material, 2);
    // A z above 0.8 keeps the tip within about 37 degrees of straight ahead.
    EXPECT_GT(geom::rotate(part.rotation, {0, 1, 0}).z, 0.8f);  // pointing forward
  }
}

}  // namespace
