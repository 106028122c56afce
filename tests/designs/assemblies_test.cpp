/*
 * Checks the helpers that assemble ship designs by calling them on the fixture's builder and
 * comparing the parts, groups, muzzles and meshes they append. Indices follow the order of calls,
 * and newly made meshes start at 28 in the library, after those already there. Parts added while a
 * group is open belong to it and are placed relative to its pivot. Helpers that open groups of
 * their own must leave none open, while those called inside a group must leave it current.
 */
#include "designs/assemblies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "builder_fixture.hpp"
#include "util/mathf.hpp"

namespace {

using designs::DesignPart;
using designs::PartGroup;
using designs_test::Bench;
using util::Vec2;
using util::Vec3;

using Assemblies = Bench;

TEST_F(Assemblies, EngineListsItsThreeParts) {
  designs::add_engine(b, {1, 2, 3}, 2);
  // The leading nullopt means that no group is open, so the positions are in the space of the
  // whole design. The comparison covers the order of the parts as well as their values.
  const std::vector<DesignPart> want{
      {std::nullopt, prims.nozzle, geom::kIdentity, {1, 2, 3}, {2, 2, 2}, 3, 0},
      {std::nullopt, prims.cyl, geom::kQuarterX, {1, 2, 2.5f}, {1.56f, 0.05f, 1.56f}, 9, 1},
      {std::nullopt, prims.sphere_lo, geom::kIdentity, {1, 2, 3 - 3.4f}, {1.1f, 1.1f, 1.8f}, 9, 1},
  };
  EXPECT_EQ(b.parts, want);
  EXPECT_TRUE(b.groups.empty());
  EXPECT_TRUE(b.muzzles.empty());
}

TEST_F(Assemblies, TurretWithoutGroupGetsPivotAndMuzzle) {
  const Vec3 p{1.0f, 0.5f, -2.0f};
  designs::add_turret(b, p, 0.5f, true, false);
  ASSERT_EQ(b.groups.size(), 1u);
  const PartGroup& g = b.groups[0];
  // Speed and phase come from the mount's position, so turrets in different places do not sweep in
  // step. Here 1.15 + (1.7 − 1.8) = 1.05, giving a phase of about 3.26; the speed stays between
  // 0.25 and 0.55. The brackets matter, since the exact comparisons below depend on the order of
  // float additions.
  const float angle = 2.3f * p.y + (1.7f * p.x + 0.9f * p.z);
  EXPECT_EQ(g.translation, p);
  EXPECT_EQ(g.axis, (Vec3{0, 1, 0}));
  EXPECT_EQ(g.speed, 0.25f + 0.3f * (0.5f + 0.5f * util::sin_f(angle)));
  EXPECT_EQ(g.amplitude, 0.55f);
  EXPECT_EQ(g.phase, 3.1f * angle);
  EXPECT_TRUE(g.turret);
  EXPECT_FALSE(g.aim);
  ASSERT_EQ(b.muzzles.size(), 1u);
  // Unlike the parts, the muzzle is given in design space and not relative to the pivot: its
  // height is 0.5 + 0.15 = 0.65.
  EXPECT_EQ(b.muzzles[0], (designs::MuzzlePoint{{1.0f, 0.5f + 0.3f * 0.5f, -2.0f}, 0.75f}));
  ASSERT_EQ(b.parts.size(), 6u);
  for (const DesignPart& part : b.parts) EXPECT_EQ(part.group, 0u);
  EXPECT_EQ(b.parts[0].translation, (Vec3{}));  // relative to the pivot
  // Two barrels of two parts each, at x = −0.09 and 0.09. The single-barrelled turret in the next
  // test has four parts instead of six.
  EXPECT_EQ(b.parts[2].translation.x, -0.18f * 0.5f);
  EXPECT_EQ(b.parts[4].translation.x, 0.18f * 0.5f);
  EXPECT_FALSE(b.current_group.has_value());
}

// Within an open group the turret turns with that group, so it adds neither a pivot nor a muzzle,
// and the group must still be current afterwards for the caller's next parts.
TEST_F(Assemblies, TurretInsideAGroupAddsOnlyParts) {
  b.open_group(PartGroup{});
  designs::add_turret(b, {0, 1, 0}, 1.0f, false, true);
  EXPECT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(b.groups.size(), 1u);
  EXPECT_TRUE(b.muzzles.empty());
  EXPECT_EQ(b.current_group, 0u);
  // Hanging: housing and barrels below the mount, sizes positive.
  EXPECT_LT(b.parts[1].translation.y, 1.0f);
  EXPECT_LT(b.parts[2].translation.y, 1.0f);
  // Hanging has to come from offsets or rotation: a negative scale on one axis would mirror the
  // mesh and reverse the winding of its triangles.
  for (const DesignPart& part : b.parts) {
    EXPECT_GT(part.scale.x, 0.0f);
    EXPECT_GT(part.scale.y, 0.0f);
  }
}

TEST_F(Assemblies, EmitterMuzzleOnlyWhenUngrouped) {
  designs::add_emitter(b, {0, 0, 2}, 0.5f);
  ASSERT_EQ(b.muzzles.size(), 1u);
  EXPECT_EQ(b.muzzles[0], (designs::MuzzlePoint{{0, 0, 2}, 0.2f}));
  EXPECT_EQ(b.parts[0].rotation, geom::kHalfY);
  // The second emitter differs only in the open group: its two parts are added, but the muzzle
  // count stays at one.
  b.open_group(PartGroup{});
  designs::add_emitter(b, {0, 0, 2}, 0.5f);
  EXPECT_EQ(b.muzzles.size(), 1u);
  EXPECT_EQ(b.parts.size(), 4u);
}

TEST_F(Assemblies, CockpitMakesOneClosedMeshAndThreeTrims) {
  designs::add_cockpit(b, {0, 0.4f, 1.0f}, 0.8f, 0.5f, 1.2f);
  ASSERT_EQ(new_meshes(), 1u);
  const geom::TriMesh& body = library.meshes.back();
  EXPECT_EQ(body.triangle_count(), 2u * 8u * 3u);
  // The body is long, so faces are judged against an inner point near them: one at z = 0.3 for the
  // rear, one at z = 0.8 for the front.
  designs_test::expect_outward(body, [](Vec3 g) {
    return Vec3{0, 0.1f, g.z < 0.6f ? 0.3f : 0.8f};
  });
  ASSERT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(b.parts[0].mesh, 28u);
  EXPECT_EQ(b.parts[0].material, 7);
  EXPECT_EQ(b.parts[3].translation, (Vec3{0, 0.4f + 0.68f * 0.5f, 1.0f + 0.4f * 1.2f}));
}

TEST_F(Assemblies, WingsWithTwoLayersMirrorEachOther) {
  const std::vector<designs::WingShape> shapes{
      {{{0.5f, 0}, {2, 0.5f}, {2.5f, -1}, {0.8f, -0.6f}}, 0.1f, 1, 0.0f},
      {{{0.6f, -0.1f}, {1.8f, 0.2f}, {2.0f, -0.7f}}, 0.05f, 6, 0.05f},
  };
  b.open_group(PartGroup{});  // whatever was current is not restored
  designs::add_crystal_wings(b, shapes, 0.2f, 1.5f);
  ASSERT_EQ(b.groups.size(), 3u);
  EXPECT_EQ(b.groups[1].translation, (Vec3{0.5f, 0, 0}));
  EXPECT_EQ(b.groups[2].translation, (Vec3{-0.5f, 0, 0}));
  EXPECT_EQ(b.groups[1].phase, 0.0f);
  // Half a period apart. Turning about z lifts one side while it lowers the other, so the opposite
  // phase makes both wings rise together.
  EXPECT_EQ(b.groups[2].phase, 3.1415927f);
  EXPECT_EQ(b.groups[2].axis, (Vec3{0, 0, 1}));
  EXPECT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(new_meshes(), 4u);
  EXPECT_FALSE(b.current_group.has_value());
  // The two layers of the +x wing come first, as 28 and 29, then those of the −x wing, so 28 and
  // 30 are the same layer.
  const geom::TriMesh& right = library.meshes[28];
  const geom::TriMesh& left = library.meshes[30];
  // The -x wing is the mirror image: the same corners with x negated (wound the other way).
  std::vector<float> xr, xl;
  for (const Vec3& p : right.positions) xr.push_back(p.x);
  for (const Vec3& p : left.positions) xl.push_back(-p.x + 0.0f);
  // Reversed winding changes the order of the corners, so only the sorted values can be compared.
  std::sort(xr.begin(), xr.end());
  std::sort(xl.begin(), xl.end());
  EXPECT_EQ(xr, xl);
  for (std::size_t m = 28; m < 32; ++m) {
    // Convex outlines: every face looks away from the gem's middle.
    Vec3 mid{};
    for (const Vec3& p : library.meshes[m].positions) mid = mid + p;
    mid = mid / static_cast<float>(library.meshes[m].positions.size());
    designs_test::expect_outward(library.meshes[m], [&](Vec3) { return mid; });
  }
}

TEST_F(Assemblies, FinPairHingesAndExtrudes) {
  const std::array<Vec2, 4> fin{{{0.4f, -1.0f}, {1.4f, -1.4f}, {1.6f, -2.2f}, {0.4f, -1.8f}}};
  designs::add_fin_pair(b, fin, 0.05f, 0.3f, -1.2f, 0.25f, 2.0f);
  ASSERT_EQ(b.groups.size(), 2u);
  // The hinge sits at the fin's inner edge, 0.3 + 0.4 = 0.7 from the middle. The mesh is shifted
  // to match, so its inner edge lies at x = 0 and the fin turns about its root; the other side
  // mirrors this with its largest x at 0.
  EXPECT_EQ(b.groups[0].translation, (Vec3{0.3f + 0.4f, 0, -1.2f}));
  EXPECT_EQ(b.groups[1].translation, (Vec3{-(0.3f + 0.4f), 0, -1.2f}));
  EXPECT_EQ(b.groups[0].speed, 2.0f);
  EXPECT_EQ(b.groups[0].amplitude, 0.25f);
  ASSERT_EQ(b.parts.size(), 2u);
  EXPECT_EQ(b.parts[0].group, 0u);
  EXPECT_EQ(b.parts[1].group, 1u);
  EXPECT_EQ(b.parts[1].material, 1);
  EXPECT_FALSE(b.current_group.has_value());
  const geom::TriMesh& right = library.meshes[28];
  EXPECT_EQ(right.triangle_count(), 16u);
  float min_x = 1e9f;
  for (const Vec3& p : right.positions) min_x = std::min(min_x, p.x);
  EXPECT_EQ(min_x, 0.0f);
  float max_x = -1e9f;
  for (const Vec3& p : library.meshes[29].positions) max_x = std::max(max_x, p.x);
  EXPECT_EQ(max_x, 0.0f);
}

// The helpers share one builder, so part numbers run on: eyes 0 to 3, mast 4 and 5, drive 6 and 7,
// gem 8, framed part 9. A helper that adds more parts shifts the numbers after it.
TEST_F(Assemblies, EyesMastDriveGemAndFrame) {
  designs::add_eye_pair(b, 0.3f, 0.1f, 1.0f, 0.2f);
  ASSERT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(b.parts[0].translation, (Vec3{-0.3f, 0.1f, 1.0f}));
  EXPECT_EQ(b.parts[1].translation, (Vec3{-1.02f * 0.3f, 0.1f, 1.0f + 0.4f * 0.2f}));
  EXPECT_EQ(b.parts[1].material, 10);
  EXPECT_EQ(b.parts[2].translation, (Vec3{0.3f, 0.1f, 1.0f}));

  designs::add_mast_light(b, {0, 1, 0}, 0.6f);
  EXPECT_EQ(b.parts[5].light, 2);
  EXPECT_EQ(b.parts[5].translation, (Vec3{0, 1.6f, 0}));

  designs::add_drive_block(b, {0, 0, -2}, 0.4f, 0.3f);
  EXPECT_EQ(b.parts[6].translation, (Vec3{0, 0, -2 + 0.14f}));
  EXPECT_EQ(b.parts[7].light, 1);

  const std::vector<Vec2> plate{{0, 0}, {1, 0.2f}, {0.8f, 1}, {-0.1f, 0.7f}};
  designs::add_gem(b, plate, 0.1f, 4, {0, 2, 0}, geom::kQuarterX);
  // Still the first new mesh, which shows that eyes, mast and drive used only meshes already in
  // the library.
  EXPECT_EQ(b.parts[8].mesh, 28u);
  EXPECT_EQ(b.parts[8].rotation, geom::kQuarterX);
  EXPECT_EQ(library.meshes[28].triangle_count(), 32u);

  const designs::Frame frame{{1, 0, 0}, geom::rotation_y(1.5707964f), 2.0f, prims.cube};
  designs::place_in_frame(frame, b, 2, {1, 0, 0}, {1, 2, 3});
  const DesignPart& placed = b.parts[9];
  // The local point (1, 0, 0) is scaled to (2, 0, 0), turned a quarter about y to (0, 0, −2) and
  // moved by the origin to (1, 0, −2). The float angle is not exactly a quarter turn, hence the
  // tolerance.
  EXPECT_NEAR(placed.translation.x, 1.0f, 1e-6f);
  EXPECT_NEAR(placed.translation.z, -2.0f, 1e-6f);
  EXPECT_EQ(placed.scale, (Vec3{2, 4, 6}));
  EXPECT_EQ(placed.rotation, frame.rotation);
}

}  // namespace
