/*
 * Pins down the guardian designs for kinds 0 to 19. A design comes from two passes over one
 * builder, main parts first and details second; some tests run the first pass alone, others run
 * both through whole(). Counts catch missing or doubled parts, worked values catch wrong
 * placement, and the extents catch errors in the flattened geometry. Builders are made afresh for
 * most designs, but they share the fixture's mesh library, which keeps growing within a test.
 */
#include "designs/guardian.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "builder_fixture.hpp"
#include "design_bounds.hpp"

namespace designs_test {
namespace {

using designs::guardian_design_details;
using designs::guardian_design_parts;

struct Counts {
  std::size_t parts, groups, muzzles;
};

using Guardian = Bench;

// What the main parts alone give for every kind.
TEST_F(Guardian, MainPartsCounts) {
  // The position in the table is the kind. The zeros for 17 to 19 are real expectations: the main
  // pass must leave those kinds empty.
  constexpr std::array<Counts, 20> kExpected{
      {{10, 2, 0}, {10, 2, 0}, {18, 2, 0}, {14, 1, 1}, {25, 1, 1}, {33, 1, 1}, {13, 1, 0},
       {52, 2, 0}, {84, 5, 0}, {4, 0, 0},  {22, 1, 0}, {9, 0, 0},  {11, 1, 0}, {22, 1, 0},
       {8, 1, 0},  {18, 2, 0}, {11, 2, 0}, {0, 0, 0},  {0, 0, 0},  {0, 0, 0}}};
  // A new builder per kind keeps the counts separate, although the library is shared.
  for (std::uint8_t kind = 0; kind < 20; ++kind) {
    designs::DesignBuilder builder{library, prims};
    guardian_design_parts(builder, kind);
    // A pass must close the pivot it opened, or parts added later would hang on it and move with
    // it.
    EXPECT_FALSE(builder.current_group) << int(kind);
    const designs::Design d = builder.take_design();
    EXPECT_EQ(d.parts.size(), kExpected[kind].parts) << "kind " << int(kind);
    EXPECT_EQ(d.groups.size(), kExpected[kind].groups) << "kind " << int(kind);
    EXPECT_EQ(d.muzzles.size(), kExpected[kind].muzzles) << "kind " << int(kind);
  }
}

// The values the design lists work out by hand.
TEST_F(Guardian, WorkedValuesOfTheMainParts) {
  auto main_parts = [&](std::uint8_t kind) {
    designs::DesignBuilder builder{library, prims};
    guardian_design_parts(builder, kind);
    return builder.take_design();
  };
  // The halo lights of kind 6, in order, under its one sway pivot.
  const designs::Design hueter = main_parts(6);
  std::vector<util::Vec3> halo;
  for (const designs::DesignPart& p : hueter.parts) {
    // The mesh test picks the lights out of whatever else hangs on pivot 0; a part without a group
    // never equals 0u.
    if (p.group == 0u && p.mesh == prims.sphere_lo) halo.push_back(p.translation);
  }
  // The lights lie on a circle of radius 1.68 at even angles from 0.25 to pi - 0.25 radians. The
  // first is 1.68 * cos(0.25) = 1.62777 and 1.68 * sin(0.25) = 0.41564; the third is at the top.
  const std::array<util::Vec3, 5> kHalo{{{1.62777f, 0.41564f, 0.0f},
                                         {1.03056f, 1.32678f, 0.0f},
                                         {0.0f, 1.68f, 0.0f},
                                         {-1.03056f, 1.32678f, 0.0f},
                                         {-1.62777f, 0.41564f, 0.0f}}};
  ASSERT_EQ(halo.size(), kHalo.size());
  for (std::size_t k = 0; k < kHalo.size(); ++k) {
    EXPECT_NEAR(halo[k].x, kHalo[k].x, 2e-5f) << k;
    EXPECT_NEAR(halo[k].y, kHalo[k].y, 2e-5f) << k;
    EXPECT_EQ(halo[k].z, 0.0f) << k;
  }
  // The first buttress of kind 10 (after four base parts and the spire) stands its outline up
  // and turns it outward by 30 degrees.
  const designs::Design zitadelle = main_parts(10);
  ASSERT_GT(zitadelle.parts.size(), 5u);
  const geom::Quat q = zitadelle.parts[5].rotation;
  // A turn of -90 degrees about x followed by -30 degrees about y. The parts of the product are
  // cos(15) * sin(45) = 0.6830127 and sin(15) * sin(45) = 0.1830127; swapping the two turns would
  // change the sign of z.
  EXPECT_NEAR(q.x, -0.6830127f, 1e-6f);
  EXPECT_NEAR(q.y, -0.1830127f, 1e-6f);
  EXPECT_NEAR(q.z, -0.1830127f, 1e-6f);
  EXPECT_NEAR(q.w, 0.6830127f, 1e-6f);
  EXPECT_EQ(zitadelle.parts[5].translation, (util::Vec3{0.0f, 0.5f, 0.0f}));
  // The ungrouped emitter of kind 3 shoots from its bell.
  const designs::Design prisma = main_parts(3);
  ASSERT_EQ(prisma.muzzles.size(), 1u);
  EXPECT_EQ(prisma.muzzles[0].position, (util::Vec3{0.0f, 0.0f, 2.3f}));
  EXPECT_FLOAT_EQ(prisma.muzzles[0].reach, 0.168f);
  // The mining claws of kind 0: the +x claw first with phase 0, the -x claw half a period on.
  const designs::Design former = main_parts(0);
  ASSERT_EQ(former.groups.size(), 2u);
  EXPECT_EQ(former.groups[0].translation, (util::Vec3{0.4f, -0.12f, 0.25f}));
  EXPECT_EQ(former.groups[0].phase, 0.0f);
  EXPECT_EQ(former.groups[1].translation, (util::Vec3{-0.4f, -0.12f, 0.25f}));
  // Pi is half a period, so the claws swing against each other with equal speed and amplitude.
  EXPECT_EQ(former.groups[1].phase, 3.1415927f);
  for (const designs::PartGroup& g : former.groups) {
    EXPECT_EQ(g.axis, (util::Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(g.speed, 0.8f);
    EXPECT_EQ(g.amplitude, 0.18f);
  }
  // Kinds 17 to 19 are made wholly by the detail pass.
  for (std::uint8_t kind = 17; kind <= 19; ++kind) {
    // The library is checked too, since a mesh made for nothing would not show in the design's own
    // lists.
    const std::size_t before = library.meshes.size();
    const designs::Design d = main_parts(kind);
    EXPECT_TRUE(d.parts.empty() && d.groups.empty() && d.muzzles.empty()) << int(kind);
    EXPECT_EQ(library.meshes.size(), before) << int(kind);
  }
}

// Builds a design the full way. The detail pass adds to the same builder, so main parts keep their
// indices and the details follow them. The group check is an EXPECT because googletest's ASSERT
// macros need a function that returns void.
designs::Design whole(geom::PrimLibrary& library, const geom::PrimTable& prims, std::uint8_t kind) {
  designs::DesignBuilder builder{library, prims};
  guardian_design_parts(builder, kind);
  guardian_design_details(builder, kind);
  EXPECT_FALSE(builder.current_group) << int(kind);
  return builder.take_design();
}

TEST_F(Guardian, WholeDesignCounts) {
  struct Case {
    std::uint8_t kind;
    Counts counts;
  };
  // Kinds 10, 11, 13 and 15 are left out: structures get no details, so their main-pass counts
  // already describe them. Elsewhere the difference between the tables is the detail pass, for
  // example 41 - 10 = 31 parts for kind 0, and for kind 4 also a pivot and two muzzles.
  constexpr std::array<Case, 16> kCases{{{0, {41, 2, 0}},
                                         {1, {38, 2, 0}},
                                         {2, {57, 2, 0}},
                                         {3, {74, 2, 1}},
                                         {4, {139, 2, 3}},
                                         {5, {94, 1, 1}},
                                         {6, {61, 2, 0}},
                                         {7, {295, 3, 2}},
                                         {8, {450, 7, 2}},
                                         {9, {5, 0, 0}},
                                         {12, {11, 1, 0}},
                                         {14, {8, 1, 0}},
                                         {16, {11, 2, 0}},
                                         {17, {94, 1, 2}},
                                         {18, {129, 1, 2}},
                                         {19, {294, 6, 3}}}};
  for (const Case& c : kCases) {
    const designs::Design d = whole(library, prims, c.kind);
    EXPECT_EQ(d.parts.size(), c.counts.parts) << "kind " << int(c.kind);
    EXPECT_EQ(d.groups.size(), c.counts.groups) << "kind " << int(c.kind);
    EXPECT_EQ(d.muzzles.size(), c.counts.muzzles) << "kind " << int(c.kind);
  }
}

// The overall extent of every design at rest, to 0.1 units. A few edges are set by the facets
// of the low-poly sphere and octahedron, which land them just across a rounding boundary: the
// check allows one step of 0.1.
TEST_F(Guardian, ExtentsAtRest) {
  struct Extent {
    // Low and high end per axis, in the order x, y, z.
    float x0, x1, y0, y1, z0, z1;
  };
  constexpr std::array<Extent, 20> kExtents{{
      {-0.9f, 0.9f, -0.5f, 0.6f, -1.7f, 1.7f},      {-1.4f, 1.4f, -0.2f, 0.2f, -1.8f, 2.8f},
      {-2.3f, 2.3f, -0.3f, 0.5f, -2.2f, 1.9f},      {-2.7f, 2.7f, -2.6f, 2.6f, -2.5f, 2.7f},
      {-2.5f, 2.5f, -2.0f, 2.5f, -3.8f, 4.0f},      {-1.7f, 1.7f, -1.2f, 1.5f, -2.8f, 3.5f},
      {-2.2f, 2.2f, -0.8f, 1.8f, -1.9f, 1.9f},      {-5.9f, 5.9f, -1.6f, 3.5f, -7.3f, 10.0f},
      {-8.9f, 8.9f, -4.0f, 6.7f, -12.3f, 17.5f},    {-0.6f, 0.6f, -0.2f, 0.2f, -0.9f, 0.7f},
      {-10.5f, 10.5f, -1.8f, 14.6f, -10.5f, 10.5f}, {-3.0f, 3.0f, -1.1f, 10.8f, -2.6f, 2.6f},
      {-8.5f, 8.5f, -1.2f, 11.2f, -8.5f, 8.5f},     {-10.0f, 10.0f, -1.2f, 15.0f, -10.0f, 10.0f},
      {-2.6f, 2.6f, -0.8f, 6.7f, -2.2f, 2.2f},      {-6.3f, 6.3f, -1.1f, 5.7f, -6.3f, 6.3f},
      {-4.4f, 4.4f, -0.9f, 5.0f, -3.8f, 3.8f},      {-1.4f, 1.4f, -1.4f, 1.4f, -3.2f, 4.8f},
      {-3.0f, 3.0f, -1.0f, 2.1f, -3.3f, 3.3f},      {-6.7f, 6.7f, -2.8f, 4.6f, -7.9f, 10.6f},
  }};
  // One step of 0.1 plus a little slack, so that a difference of exactly one step is not lost to
  // float rounding.
  constexpr float kRounding = 0.1001f;
  for (std::uint8_t kind = 0; kind < 20; ++kind) {
    // The design holds mesh indices, so it must be measured against the library it was built with.
    // The design is finished before bounds_of reads the meshes, so new ones are found.
    const Bounds box = bounds_of(library, whole(library, prims, kind));
    const Extent& e = kExtents[kind];
    EXPECT_NEAR(box.lo.x, e.x0, kRounding) << "kind " << int(kind);
    EXPECT_NEAR(box.hi.x, e.x1, kRounding) << "kind " << int(kind);
    EXPECT_NEAR(box.lo.y, e.y0, kRounding) << "kind " << int(kind);
    EXPECT_NEAR(box.hi.y, e.y1, kRounding) << "kind " << int(kind);
    EXPECT_NEAR(box.lo.z, e.z0, kRounding) << "kind " << int(kind);
    EXPECT_NEAR(box.hi.z, e.z1, kRounding) << "kind " << int(kind);
  }
}

TEST_F(Guardian, StructuresGetNoDetail) {
  for (std::uint8_t kind = 10; kind <= 16; ++kind) {
    // The builder is not emptied between kinds, so anything added stays visible to the later
    // checks.
    guardian_design_details(b, kind);
    EXPECT_TRUE(b.parts.empty() && b.groups.empty() && b.muzzles.empty()) << int(kind);
  }
}

TEST_F(Guardian, MuzzlesInEmitterOrder) {
  // Muzzles are found by index, so their order matters as much as their place: centre first, then
  // the -x and +x pair.
  const designs::Design stele = whole(library, prims, 4);
  ASSERT_EQ(stele.muzzles.size(), 3u);
  EXPECT_EQ(stele.muzzles[0].position, (util::Vec3{0.0f, 0.1f, 3.45f}));
  EXPECT_EQ(stele.muzzles[1].position, (util::Vec3{-0.98f, -0.6f, 2.2f}));
  EXPECT_EQ(stele.muzzles[2].position, (util::Vec3{0.98f, -0.6f, 2.2f}));
  EXPECT_FLOAT_EQ(stele.muzzles[1].reach, 0.1f);
  const designs::Design lanze = whole(library, prims, 17);
  ASSERT_EQ(lanze.muzzles.size(), 2u);
  EXPECT_FLOAT_EQ(lanze.muzzles[0].reach, 0.088f);
  EXPECT_LT(lanze.muzzles[0].position.x, 0.0f);
}

TEST_F(Guardian, PairedSwayInOppositePhase) {
  // Here the -x pivot comes first, unlike the claws of kind 0, yet it again carries the half
  // period.
  const designs::Design arche = whole(library, prims, 7);
  ASSERT_GE(arche.groups.size(), 2u);
  EXPECT_LT(arche.groups[0].translation.x, 0.0f);
  EXPECT_FLOAT_EQ(arche.groups[0].phase, 3.1415927f);
  EXPECT_FLOAT_EQ(arche.groups[1].phase, 0.0f);
  EXPECT_GT(arche.groups[0].amplitude, 0.0f);
  // These pivots sway by themselves and must not be marked as ones that aim or carry a turret.
  for (const designs::PartGroup& g : arche.groups) EXPECT_FALSE(g.aim || g.turret);
}

}  // namespace
}  // namespace designs_test
