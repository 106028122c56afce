/*
 * Checks how a design's parts are ranked for assembly, how the two step sorts order their indices,
 * and how a design is flattened into triangles. The design tests set up a few parts by hand and
 * compare the result with known numbers. A part's order value is (rank * 0.9) / count + 0.1, with
 * ranks from 1, so the values rise to 1 for the last part.
 */
#include "designs/assembly.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace {

using designs::Design;
using designs::DesignPart;
using designs::PartGroup;
using designs::StlTriangle;
using util::Vec3;

// Fields not passed keep their defaults, which the flatten tests count on to mean mesh 0, no group
// and material 0.
DesignPart part_at(Vec3 t, Vec3 scale = {1, 1, 1}, std::uint8_t light = 0) {
  DesignPart p;
  p.translation = t;
  p.scale = scale;
  p.light = light;
  return p;
}

TEST(AssemblyOrder, EmptyDesignStaysEmpty) {
  Design d;
  // A stale order goes in first, so returning the empty design untouched would fail.
  d.order = {0.5f};
  d = designs::assembly_order(std::move(d));
  EXPECT_TRUE(d.order.empty());
}

TEST(AssemblyOrder, TenPartsAtTheOriginGetRankValuesByJitter) {
  Design d;
  for (int i = 0; i < 10; ++i) d.parts.push_back(part_at({}, {0, 0, 0}));
  d = designs::assembly_order(std::move(d));
  ASSERT_EQ(d.order.size(), 10u);
  // The keys are the jitter alone, so the values follow the jitter's rank.
  std::vector<float> sorted = d.order;
  std::sort(sorted.begin(), sorted.end());
  for (int r = 0; r < 10; ++r) {
    // Rank 1 of 10 gives 0.19 and rank 10 gives 1, evenly spaced whatever the jitter was.
    EXPECT_FLOAT_EQ(sorted[r], (static_cast<float>(r + 1) * 0.9f) / 10.0f + 0.1f);
  }
  // Must stay in step with the jitter in assembly_order, down to util::sin_f: the factor 43758.547
  // magnifies the smallest difference in the sine.
  const auto jitter = [](int n) {
    const float v = util::sin_f(static_cast<float>(n) * 127.1f + 74.7f) * 43758.547f;
    return v - std::floor(v);
  };
  for (int i = 0; i < 10; ++i) {
    for (int k = 0; k < 10; ++k) {
      if (jitter(i) < jitter(k)) {
        EXPECT_LT(d.order[i], d.order[k]);
      }
    }
  }
  EXPECT_EQ(*std::max_element(d.order.begin(), d.order.end()), 1.0f);
}

TEST(AssemblyOrder, LightsComeLastAndLowPartsFirst) {
  Design d;
  d.parts.push_back(part_at({0, 0, 0}, {1, 1, 1}, 2));  // a light
  d.parts.push_back(part_at({0, 1, 0}));
  d.parts.push_back(part_at({0, -1, 0}));
  d = designs::assembly_order(std::move(d));
  // The light lies between the other two in height yet takes rank 3, so being a light outweighs
  // height. The part at y = -1 gets about 0.4, the one at y = 1 about 0.7.
  EXPECT_EQ(d.order[0], (3.0f * 0.9f) / 3.0f + 0.1f);  // the last rank: 1 to f32 rounding
  EXPECT_EQ(d.order[2], (1.0f * 0.9f) / 3.0f + 0.1f);
  EXPECT_LT(d.order[2], d.order[1]);
}

TEST(AssemblyOrder, SinglePartGetsOne) {
  Design d;
  d.parts.push_back(part_at({3, 4, 5}));
  EXPECT_EQ(designs::assembly_order(std::move(d)).order, std::vector<float>{1.0f});
}

TEST(AssemblyOrder, GroupTransformMovesThePartsOrigin) {
  Design d;
  PartGroup g;
  g.translation = {0, 10, 0};
  d.groups.push_back(g);
  DesignPart high = part_at({0, 0, 0});
  high.group = 0;
  d.parts.push_back(high);
  d.parts.push_back(part_at({0, 1, 0}));
  d = designs::assembly_order(std::move(d));
  // The group lifts this part to y = 10, above the other at 1; by its own translation it would
  // come first.
  EXPECT_EQ(d.order[0], 1.0f);
}

TEST(AssemblySort, TotalOrderAndStability) {
  // Plain < cannot order these keys, since NaN compares false with everything and -0 equals +0.
  // The total order puts -0 before +0 and this NaN last, and the two +0 keys keep index 1 before
  // 4.
  const std::vector<float> keys{
      1.0f, 0.0f, -0.0f, -1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), -2.0f};
  std::vector<std::uint64_t> a{0, 1, 2, 3, 4, 5, 6};
  std::vector<std::uint64_t> b = a;
  designs::sort_assembly_steps(a, keys);
  designs::insertion_sort_assembly_steps(b, keys);
  const std::vector<std::uint64_t> expected{6, 3, 2, 1, 4, 0, 5};
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
}

TEST(AssemblySort, BothSortsAgreeOnLongLists) {
  std::vector<float> keys;
  // Only 23 distinct values, 0 to 11 in steps of 0.5, so each occurs eight or nine times and
  // stability is put to the test.
  for (int i = 0; i < 200; ++i) keys.push_back(static_cast<float>((i * 37) % 23) * 0.5f);
  std::vector<std::uint64_t> a(keys.size()), b;
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = i;
  b = a;
  designs::sort_assembly_steps(a, keys);
  designs::insertion_sort_assembly_steps(b, keys);
  EXPECT_EQ(a, b);
  for (std::size_t i = 1; i < a.size(); ++i) {
    ASSERT_LE(keys[a[i - 1]], keys[a[i]]);
    if (keys[a[i - 1]] == keys[a[i]]) {
      ASSERT_LT(a[i - 1], a[i]);
    }
  }
}

geom::TriMesh one_triangle() {
  geom::TriMesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};  // a trailing corner is ignored
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  return m;
}

TEST(Flatten, EmptyDesignGivesNoTriangles) {
  const std::vector<geom::TriMesh> meshes{one_triangle()};
  EXPECT_TRUE(designs::flatten_design(meshes, Design{}).empty());
}

TEST(Flatten, MirroredPartsSwapCornersAndDoubleMirrorsKeepThem) {
  const std::vector<geom::TriMesh> meshes{one_triangle()};
  Design d;
  // One negative scale turns the triangle inside out, so its last two corners are swapped to
  // restore the winding. Two negative scales amount to a half turn and need no swap.
  d.parts.push_back(part_at({0, 0, 0}, {1, -1, 1}));
  d.parts.push_back(part_at({0, 0, 0}, {-1, -1, 1}));
  d.parts[0].material = 7;
  const auto tris = designs::flatten_design(meshes, d);
  ASSERT_EQ(tris.size(), 2u);
  EXPECT_EQ(tris[0], (StlTriangle{{Vec3{0, 0, 0}, Vec3{0, -1, 0}, Vec3{1, 0, 0}}, 7}));
  EXPECT_EQ(tris[1], (StlTriangle{{Vec3{0, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, -1, 0}}, 0}));
}

TEST(Flatten, GroupScaleAppliesAfterThePart) {
  const std::vector<geom::TriMesh> meshes{one_triangle()};
  Design d;
  PartGroup g;
  g.translation = {10, 0, 0};
  g.scale = {2, 2, 2};
  d.groups.push_back(g);
  DesignPart p = part_at({1, 0, 0});
  p.group = 0;
  d.parts.push_back(p);
  const auto tris = designs::flatten_design(meshes, d);
  ASSERT_EQ(tris.size(), 1u);
  // The part's translation comes first, then the group's scale, then its translation: (0 + 1) * 2
  // + 10 = 12. Moving before scaling would give 22.
  EXPECT_EQ(tris[0].corners[0], (Vec3{12, 0, 0}));
  EXPECT_EQ(tris[0].corners[1], (Vec3{14, 0, 0}));
  EXPECT_EQ(tris[0].corners[2], (Vec3{12, 2, 0}));
}

TEST(Flatten, RotationTurnsTheMesh) {
  const std::vector<geom::TriMesh> meshes{one_triangle()};
  Design d;
  DesignPart p;
  p.rotation = geom::rotation_z(1.5707964f);
  d.parts.push_back(p);
  const auto tris = designs::flatten_design(meshes, d);
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_NEAR(tris[0].corners[1].x, 0.0f, 1e-6f);
  EXPECT_NEAR(tris[0].corners[1].y, 1.0f, 1e-6f);
  EXPECT_NEAR(tris[0].corners[2].x, -1.0f, 1e-6f);
}

TEST(Flatten, IndicesOutOfRangeAreNotRead) {
  const std::vector<geom::TriMesh> meshes{one_triangle()};
  Design d;
  DesignPart bad_mesh;
  bad_mesh.mesh = 5;
  DesignPart bad_group;
  bad_group.group = 3;
  d.parts = {bad_mesh, bad_group};
  const auto tris = designs::flatten_design(meshes, d);
  // The part with mesh 5 yields nothing, while the one with group 3 is flattened as if it had no
  // group.
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_EQ(tris[0].corners[1], (Vec3{1, 0, 0}));
}

}  // namespace
