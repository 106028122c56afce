/*
 * Checks that DesignBuilder collects parts, groups and muzzles and hands them over as one Design.
 * Each test gets a fresh library and builder from the Bench fixture. Meshes go straight into that
 * library, while the lists stay in the builder until take_design moves them out.
 */
#include <gtest/gtest.h>

#include "builder_fixture.hpp"
#include "designs/design.hpp"
#include "geom/shapes.hpp"

namespace {

using designs::PartGroup;
using designs_test::Bench;
using util::Vec3;

using Builder = Bench;

TEST_F(Builder, PartsTakeTheCurrentGroup) {
  b.add_part(prims.cube, geom::kIdentity, {}, designs::kUnitScale, 0, 0);
  b.open_group(PartGroup{});
  b.add_part(prims.cyl, geom::kIdentity, {}, designs::kUnitScale, 1, 0);
  b.open_group(PartGroup{});  // replaces the first: groups do not nest
  b.add_part(prims.cyl8, geom::kIdentity, {}, designs::kUnitScale, 2, 0);
  b.close_group();
  b.close_group();  // closing with none open does nothing
  b.add_part(prims.octa, geom::kIdentity, {}, designs::kUnitScale, 3, 4);
  ASSERT_EQ(b.parts.size(), 4u);
  EXPECT_EQ(b.parts[0].group, std::nullopt);
  EXPECT_EQ(b.parts[1].group, 0u);
  EXPECT_EQ(b.parts[2].group, 1u);
  EXPECT_EQ(b.parts[3].group, std::nullopt);
  EXPECT_EQ(b.parts[3].light, 4);
  EXPECT_EQ(b.groups.size(), 2u);
}

TEST_F(Builder, MeshesAreAppendedToTheSharedListAndNeverDeduplicated) {
  // The library starts with 28 primitives, so the first new mesh has index 28. A second builder on
  // the same library goes on at 29, even for an identical cube.
  EXPECT_EQ(b.add_mesh(geom::make_cube()), 28u);
  designs::DesignBuilder other{library, prims};
  EXPECT_EQ(other.add_mesh(geom::make_cube()), 29u);
  EXPECT_EQ(library.meshes.size(), 30u);
}

TEST_F(Builder, TakeDesignHandsOverTheListsInOrder) {
  b.open_group(PartGroup{});
  b.add_part(prims.cube, geom::kIdentity, {1, 2, 3}, {1, -1, 1}, 5, 0);
  b.add_muzzle({0, 1, 2}, 0.5f);
  b.add_muzzle({0, 1, 3}, 0.7f);
  const designs::Design d = b.take_design();
  EXPECT_EQ(d.parts.size(), 1u);
  EXPECT_EQ(d.groups.size(), 1u);
  ASSERT_EQ(d.muzzles.size(), 2u);
  EXPECT_EQ(d.muzzles[1], (designs::MuzzlePoint{{0, 1, 3}, 0.7f}));
  EXPECT_TRUE(d.order.empty());
  EXPECT_TRUE(b.parts.empty());
  // The group was still open when the design was taken, so take_design must reset it too.
  EXPECT_FALSE(b.current_group.has_value());
}

}  // namespace
