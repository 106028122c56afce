/*
 * Checks where circuit traces and orbit rings place their parts. The tests call a helper on the
 * fixture's builder, then read back the lists it filled by index, so the order in which parts are
 * added is part of what is fixed here. Many positions are compared exactly, which is why they are
 * written as formulas instead of rounded results.
 */
#include "designs/crystal_details.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "builder_fixture.hpp"
#include "geom/hash.hpp"
#include "util/mathf.hpp"

namespace {

using designs::DesignPart;
using designs_test::Bench;
using util::Vec3;

using Crystal = Bench;

TEST_F(Crystal, OneTraceCellIsSixBarsInOrder) {
  designs::add_circuit_traces(b, 1, 0.74f, 0, -0.7f, 0.6f, 0.3f, 1);
  ASSERT_EQ(b.parts.size(), 6u);
  const float h = 0.15f;
  // One cell fills the run from -0.7 to 0.6, so its centre is 0.65 - 0.7 = -0.05.
  const float z = 0.5f * 1.3f / 1.0f - 0.7f;
  const float r1 = geom::detail_hash(1, 1), r2 = geom::detail_hash(1, 2);
  const float r3 = geom::detail_hash(1, 3), r4 = geom::detail_hash(1, 4);
  EXPECT_EQ(b.parts[0].translation, (Vec3{-0.74f, 0, z}));
  EXPECT_EQ(b.parts[1].translation, (Vec3{0.74f, 0, z}));
  EXPECT_EQ(b.parts[2].translation, (Vec3{-0.74f, (r2 - 0.5f) * h, z + (r1 - 0.5f) * h}));
  EXPECT_EQ(b.parts[3].translation.x, 0.74f);
  const float half = (r3 + 0.8f) / 2.0f;
  EXPECT_EQ(b.parts[2].rotation, (geom::Quat{util::sin_f(half), 0, 0, util::cos_f(half)}));
  EXPECT_EQ(b.parts[4].translation, (Vec3{-0.74f, (r4 - 0.3f) * h, z}));
  EXPECT_EQ(b.parts[5].rotation, geom::kQuarterX);
  for (const DesignPart& part : b.parts) EXPECT_EQ(part.material, 8);
}

TEST_F(Crystal, OrbitRingSpinsOnItsOwnPivot) {
  b.open_group(designs::PartGroup{});
  designs::add_orbit_ring(b, {0, 0, 14.4f}, 2.0f, 4, -0.8f, 0.35f, {0, 0, 1}, geom::kIdentity);
  ASSERT_EQ(b.groups.size(), 2u);
  const designs::PartGroup& g = b.groups[1];
  EXPECT_EQ(g.translation, (Vec3{0, 0, 14.4f}));
  EXPECT_EQ(g.speed, -0.8f);
  EXPECT_EQ(g.amplitude, 0.0f);
  EXPECT_EQ(g.axis, (Vec3{0, 0, 1}));
  EXPECT_FALSE(b.current_group.has_value());
  ASSERT_EQ(b.parts.size(), 8u);
  // Quarter steps round a radius of 2, relative to the pivot: the 14.4 offset belongs to the group
  // and must not show up in the parts again.
  const Vec3 spots[] = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}, {0, 0, -2}};
  for (std::size_t i = 0; i < 4; ++i) {
    const DesignPart& shard = b.parts[2 * i];
    const DesignPart& core = b.parts[2 * i + 1];
    EXPECT_NEAR(shard.translation.x, spots[i].x, 1e-6f);
    EXPECT_NEAR(shard.translation.z, spots[i].z, 1e-6f);
    EXPECT_EQ(core.translation, shard.translation);
    EXPECT_EQ(core.rotation, shard.rotation);
    EXPECT_EQ(shard.material, 1);
    EXPECT_EQ(core.material, 6);
    EXPECT_EQ(shard.group, 1u);
    // The shard's top leans toward the ring's centre.
    const Vec3 top = geom::rotate(shard.rotation, {0, 1, 0});
    // The position points outward from the pivot, so a negative dot product means the top points
    // inward.
    EXPECT_LT(top.x * shard.translation.x + top.z * shard.translation.z, 0.0f);
  }
  // The tilt turns the positions only: upright ring facing along z.
  designs::DesignBuilder tilted{library, prims};
  // Part 2 is the second shard, which sits at +z before the tilt.
  designs::add_orbit_ring(tilted, {}, 2.0f, 4, 0.1f, 0.35f, {0, 0, 1}, geom::kQuarterX);
  EXPECT_NEAR(tilted.parts[2].translation.y, -2.0f, 1e-6f);  // +z turns to -y
  EXPECT_EQ(tilted.parts[2].rotation, b.parts[2].rotation);
}

}  // namespace
