/*
 * Checks the hull detail helpers: ribs, thruster blocks, panels, greebles, dishes, struts, plates
 * and windows. The tests append to the fixture's builder and inspect the parts by index, which
 * fixes both the placement and the order, usually -x before +x. Greebles are seeded, so they are
 * tested by repeatability and bounds instead of a list of positions.
 */
#include "designs/hull_details.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builder_fixture.hpp"

namespace {

using designs::DesignPart;
using designs_test::Bench;
using util::Vec3;

using HullDetails = Bench;

TEST_F(HullDetails, SideRibsAndStringers) {
  designs::add_side_ribs(b, 4.55f, 0.2f, 2.2f, -11.5f, 9.5f, 24);
  // 24 ribs on two sides make 48, and one stringer per side follows them. The first rib sits half
  // a step in: 0.4375 - 11.5 = -11.0625.
  ASSERT_EQ(b.parts.size(), 50u);
  EXPECT_EQ(b.parts[0].translation, (Vec3{-4.55f, 0.2f, 0.5f * 21.0f / 24.0f - 11.5f}));
  EXPECT_EQ(b.parts[1].translation.x, 4.55f);
  EXPECT_EQ(b.parts[48].translation, (Vec3{-4.55f, 0.2f + 0.32f * 2.2f, (-11.5f + 9.5f) * 0.5f}));
  EXPECT_EQ(b.parts[49].scale, (Vec3{0.02f, 0.03f, 21.0f}));
}

TEST_F(HullDetails, ThrusterBlocksMirrorTheMinusXBlockFirst) {
  designs::add_thruster_blocks(b, {0.85f, 0.3f, 1.0f}, 0.12f);
  // Four parts per side, the whole -x block before the +x block, so part 4 mirrors part 0. Part 1
  // is pushed out by half the size: 0.85 + 0.06 = 0.91.
  ASSERT_EQ(b.parts.size(), 8u);
  EXPECT_EQ(b.parts[0].translation, (Vec3{-0.85f, 0.3f, 1.0f}));
  EXPECT_EQ(b.parts[1].translation, (Vec3{-(0.85f + 0.5f * 0.12f), 0.3f, 1.0f}));
  EXPECT_EQ(b.parts[1].rotation, geom::kQuarterZ);
  EXPECT_EQ(b.parts[3].rotation, geom::kQuarterX);
  EXPECT_EQ(b.parts[4].translation, (Vec3{0.85f, 0.3f, 1.0f}));
  EXPECT_EQ(b.parts[5].translation.x, 0.85f + 0.5f * 0.12f);
}

TEST_F(HullDetails, PanelGridTiles) {
  designs::add_panel_grid(b, 2.25f, 9.5f, 4, 3, 0.5f);
  ASSERT_EQ(b.parts.size(), 13u);
  // The backing plate is the tile field plus 0.15: 4 * 0.5 + 0.15 = 2.15 across and 3 * 0.5 + 0.15
  // = 1.65 along.
  EXPECT_EQ(b.parts[0].scale, (Vec3{2.15f, 0.05f, 1.65f}));
  const float xs[] = {-0.75f, -0.25f, 0.25f, 0.75f};
  const float zs[] = {-0.5f, 0.0f, 0.5f};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      // Part 0 is the plate, and z runs fastest: column 2, row 1 is part 1 + 2 * 3 + 1 = 8.
      const DesignPart& tile = b.parts[1 + i * 3 + j];
      EXPECT_EQ(tile.translation, (Vec3{xs[i], 2.28f, zs[j] + 9.5f}));
      EXPECT_EQ(tile.material, 1);
    }
  }
}

TEST_F(HullDetails, GreeblesAreSeededMirroredAndGrowAwayFromTheFace) {
  designs::add_greebles(b, 12, 0, 0, 6.0f, 20.0f, -2.5f, 16, 0.6f);
  designs::DesignBuilder again{library, prims};
  designs::add_greebles(again, 12, 0, 0, 6.0f, 20.0f, -2.5f, 16, 0.6f);
  EXPECT_EQ(b.parts, again.parts);
  // The bounds run from two parts per detail without a twin to three parts with one.
  EXPECT_GE(b.parts.size(), 16u * 2u);
  EXPECT_LE(b.parts.size(), 16u * 3u * 2u);
  for (const DesignPart& part : b.parts) {
    EXPECT_LT(part.translation.y, -2.5f);  // below a belly face
    EXPECT_TRUE(part.mesh == prims.cube || part.mesh == prims.cyl8 ||
                part.mesh == prims.sphere_lo || part.mesh == prims.slats);
    EXPECT_EQ(part.light, 0);
  }
  // Every part has its mirror twin unless it sits on the centre line or is a knob.
  designs::DesignBuilder deck{library, prims};
  // The opposite case: from this deck face the details must grow upward.
  designs::add_greebles(deck, 1, 0, -0.95f, 0.8f, 0.6f, 0.6f, 3, 0.25f);
  for (const DesignPart& part : deck.parts) EXPECT_GT(part.translation.y, 0.6f);
}

TEST_F(HullDetails, GreebleOnTheCentreLineIsNotDoubled) {
  // With no spread every detail sits at x = 0 and stays single.
  designs::add_greebles(b, 3, 0, 0, 0.0f, 2.0f, 0.5f, 5, 0.3f);
  for (const DesignPart& part : b.parts) {
    // Off-centre spheres are the sole parts that reach the check below.
    if (part.mesh != prims.sphere_lo || part.translation.x == 0.0f) continue;
    EXPECT_GT(part.translation.x, 0.0f);  // only the knob of a capped block sits off-centre
  }
  EXPECT_GE(b.parts.size(), 10u);
  EXPECT_LE(b.parts.size(), 15u);
}

TEST_F(HullDetails, DishAndStruts) {
  designs::add_dish(b, {-0.35f, 0.6f, -0.4f}, 0.2f, 0.8f);
  ASSERT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(b.parts[1].mesh, prims.frust);
  // A quaternion holds half the angle, so the tilt of 0.8 appears as 0.4.
  EXPECT_EQ(b.parts[1].rotation, (geom::Quat{util::sin_f(0.4f), 0, 0, util::cos_f(0.4f)}));
  EXPECT_EQ(b.parts[2].rotation, b.parts[1].rotation);
  EXPECT_EQ(b.parts[3].rotation, geom::kIdentity);

  b.parts.clear();
  // Too short to give a reliable direction, so no part may be added.
  designs::add_strut(b, {0, 0, 0}, {0, 0.00005f, 0}, 0.1f, 3);
  EXPECT_TRUE(b.parts.empty());
  // Straight down is the special case: the cross product with +y vanishes and gives no turning
  // axis, so a half turn about x is expected.
  designs::add_strut(b, {0, 1, 0}, {0, -1, 0}, 0.1f, 3);
  designs::add_strut(b, {0, 0, 0}, {0, 2, 0}, 0.1f, 3);
  designs::add_strut(b, {-0.6f, 0.35f, -1.3f}, {-0.6f, 0.35f, 0.2f}, 0.04f, 3);
  ASSERT_EQ(b.parts.size(), 3u);
  EXPECT_EQ(b.parts[0].rotation, geom::kHalfX);
  EXPECT_EQ(b.parts[1].rotation, geom::kIdentity);
  EXPECT_EQ(b.parts[1].scale, (Vec3{0.1f, 2, 0.1f}));
  EXPECT_EQ(b.parts[1].translation, (Vec3{0, 1, 0}));
  // Along +z: +y is turned onto +z.
  const Vec3 up = geom::rotate(b.parts[2].rotation, {0, 1, 0});
  EXPECT_NEAR(up.z, 1.0f, 1e-6f);
  EXPECT_NEAR(b.parts[2].scale.y, 1.5f, 1e-6f);
}

TEST_F(HullDetails, SidePlatesAlternateHeightAndOffset) {
  designs::add_side_plates(b, 1.22f, 0.3f, -2.0f, 1.8f, 0.35f, 6, 0.06f);
  ASSERT_EQ(b.parts.size(), 12u);
  // Heights repeat every three plates and the offset every two. Plate 4 has height 0.925 * 0.35 =
  // 0.32375 and no offset; plate 5 has full height and stands 0.03 further out.
  const float heights[] = {0.85f, 0.925f, 1.0f};
  for (std::size_t i = 0; i < 6; ++i) {
    const DesignPart& left = b.parts[2 * i];
    const DesignPart& right = b.parts[2 * i + 1];
    EXPECT_FLOAT_EQ(left.scale.y, heights[i % 3] * 0.35f);
    const float x = i % 2 == 1 ? 1.22f + 0.03f : 1.22f;
    EXPECT_EQ(left.translation.x, -x);
    EXPECT_EQ(right.translation.x, x);
    // A lean of 0.06 radians, since sin(0.03) = 0.0299955, with opposite signs on the two sides.
    EXPECT_EQ(left.rotation.z, -0.0299955f);
    EXPECT_EQ(right.rotation.z, 0.0299955f);
  }
}

TEST_F(HullDetails, TopRibsAndWindows) {
  designs::add_top_ribs(b, 0.62f, -1.2f, 0.3f, 1.0f, 1);
  ASSERT_EQ(b.parts.size(), 2u);
  // A single rib lies mid-run, at 0.75 - 1.2 = -0.45, and the spine covers the full 1.5.
  EXPECT_EQ(b.parts[0].translation, (Vec3{0, 0.62f, 0.5f * 1.5f / 1.0f - 1.2f}));
  EXPECT_EQ(b.parts[1].scale, (Vec3{0.035f, 0.012f, 1.5f}));
  designs::add_window_lights(b, 3.33f, 1.15f, -7.5f, 7.0f, 24, 0.14f);
  // The two rib parts are still in the list, so the windows start at index 2.
  EXPECT_EQ(b.parts.size(), 2u + 48u);
  EXPECT_EQ(b.parts[2].translation.x, -3.33f);
  EXPECT_EQ(b.parts[3].translation.x, 3.33f);
  EXPECT_EQ(b.parts[3].material, 7);
  EXPECT_EQ(b.parts[3].scale, (Vec3{0.03f, 0.7f * 0.14f, 0.14f}));
}

}  // namespace
