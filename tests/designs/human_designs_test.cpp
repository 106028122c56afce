/*
 * Pins down the human designs for kinds 0 to 19, built by a parts pass and then a detail pass on
 * one builder. The first tests compare counts and check that a pass leaves foreign kinds alone;
 * the later ones flatten designs into triangles to test winding, symmetry and contact, or look up
 * single parts, pivots and muzzles. Designs refer to meshes and groups by index, so they can be
 * read only together with the library that grew while they were built. Since that library is never
 * reset within a test, mesh numbers are taken relative to its size before a build.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "builder_fixture.hpp"
#include "designs/assembly.hpp"
#include "designs/human.hpp"
#include "designs/human_sections.hpp"

namespace {

using designs::Design;
using designs::DesignBuilder;
using designs_test::Bench;
using util::Vec3;

// Expected sizes for one kind. The meshes value is how many the build adds to the library, not how
// many the design uses.
struct Counts {
  int kind;
  std::size_t parts, groups, muzzles, meshes;
};

// What the parts pass alone makes of each kind.
constexpr Counts kPartsPass[] = {
    {0, 31, 3, 0, 4},  {1, 15, 1, 0, 4},  {2, 28, 2, 0, 10}, {3, 52, 6, 6, 2},    {4, 78, 6, 6, 5},
    {5, 28, 1, 0, 3},  {6, 28, 2, 0, 2},  {7, 98, 7, 6, 2},  {8, 170, 17, 16, 5}, {9, 5, 0, 0, 1},
    {10, 79, 1, 0, 0}, {11, 13, 0, 0, 0}, {12, 33, 1, 0, 1}, {13, 33, 0, 0, 1},   {14, 10, 1, 0, 1},
    {15, 15, 1, 0, 0}, {16, 18, 0, 0, 0}, {17, 0, 0, 0, 0},  {18, 0, 0, 0, 0},    {19, 0, 0, 0, 0},
};

// The whole design, both passes.
constexpr Counts kWhole[] = {
    {0, 31 + 59, 3, 0, 4},  {1, 15 + 19, 1, 0, 4},  {2, 28 + 34, 2, 0, 10},
    {3, 52 + 116, 6, 6, 2}, {4, 78 + 218, 6, 6, 5}, {5, 28 + 86, 1, 0, 3},
    {6, 28 + 75, 2, 0, 2},  {7, 98 + 296, 7, 6, 2}, {8, 170 + 437, 17, 16, 5},
    {9, 5 + 5, 0, 0, 1},    {10, 79, 1, 0, 0},      {11, 13, 0, 0, 0},
    {12, 33, 1, 0, 1},      {13, 33, 0, 0, 1},      {14, 10, 1, 0, 1},
    {15, 15, 1, 0, 0},      {16, 18, 0, 0, 0},      {17, 97, 1, 3, 6},
    {18, 215, 4, 3, 2},     {19, 381, 10, 9, 5},
};

// The fixture with one reused builder: take_design hands its lists over, so the next build starts
// from empty ones.
struct Human : Bench {
  // Runs the parts pass and, unless told otherwise, the detail pass. The group is checked after
  // both, because a pivot left open by the first would silently capture the loose parts of the
  // second.
  Design build(int kind, bool details = true) {
    designs::human_design_parts(b, static_cast<std::uint8_t>(kind));
    EXPECT_FALSE(b.current_group.has_value()) << "kind " << kind;
    if (details) designs::human_design_details(b, static_cast<std::uint8_t>(kind));
    EXPECT_FALSE(b.current_group.has_value()) << "kind " << kind;
    return b.take_design();
  }
  std::vector<designs::StlTriangle> flat(const Design& d) {
    return designs::flatten_design(library.meshes, d);
  }
  // The model-space triangles of one part.
  std::vector<designs::StlTriangle> part_triangles(const Design& d, std::size_t i) {
    Design one;
    // The whole group list is kept, since the part's group index points into it; trimming the list
    // would attach the part to the wrong pivot.
    one.groups = d.groups;
    one.parts = {d.parts[i]};
    return flat(one);
  }
};

void expect_counts(const Design& d, const Counts& c, std::size_t meshes) {
  EXPECT_EQ(d.parts.size(), c.parts) << "kind " << c.kind;
  EXPECT_EQ(d.groups.size(), c.groups) << "kind " << c.kind;
  EXPECT_EQ(d.muzzles.size(), c.muzzles) << "kind " << c.kind;
  EXPECT_EQ(meshes, c.meshes) << "kind " << c.kind;
}

TEST_F(Human, PartsPassCounts) {
  for (const Counts& c : kPartsPass) {
    // Earlier kinds have already added meshes, so the difference is what belongs to this one.
    const std::size_t before = library.meshes.size();
    const Design d = build(c.kind, false);
    expect_counts(d, c, library.meshes.size() - before);
  }
}

TEST_F(Human, WholeDesignCounts) {
  for (const Counts& c : kWhole) {
    const std::size_t before = library.meshes.size();
    const Design d = build(c.kind);
    expect_counts(d, c, library.meshes.size() - before);
    for (const auto& p : d.parts) {
      // ASSERT stops the test at the first bad index, before such a design is used further.
      ASSERT_LT(p.mesh, library.meshes.size());
      if (p.group) {
        ASSERT_LT(*p.group, d.groups.size());
      }
      ASSERT_LE(p.material, 13);
    }
  }
}

TEST_F(Human, KindsOutsideEachPassLeaveTheBuilderAlone) {
  // Kinds 17 to 19 belong to the detail pass alone, while 20 and 255 are no kind at all; both
  // sorts must be ignored by the parts pass.
  for (const int kind : {17, 18, 19, 20, 255}) {
    designs::human_design_parts(b, static_cast<std::uint8_t>(kind));
  }
  // Structures are complete after the parts pass.
  for (int kind = 10; kind <= 16; ++kind) {
    designs::human_design_details(b, static_cast<std::uint8_t>(kind));
  }
  designs::human_design_details(b, 20);
  designs::human_design_details(b, 255);
  EXPECT_TRUE(b.parts.empty());
  EXPECT_TRUE(b.groups.empty());
  EXPECT_TRUE(b.muzzles.empty());
  EXPECT_EQ(new_meshes(), 0u);
}

TEST_F(Human, DetailPassAddsNoPivotsToKindsZeroToNine) {
  for (int kind = 0; kind <= 9; ++kind) {
    designs::human_design_parts(b, static_cast<std::uint8_t>(kind));
    // Taken between the passes, so that what follows measures the details alone.
    const std::size_t groups = b.groups.size(), muzzles = b.muzzles.size();
    const std::size_t meshes = library.meshes.size();
    const std::size_t parts = b.parts.size();
    designs::human_design_details(b, static_cast<std::uint8_t>(kind));
    EXPECT_EQ(b.groups.size(), groups) << kind;
    EXPECT_EQ(b.muzzles.size(), muzzles) << kind;
    EXPECT_EQ(library.meshes.size(), meshes) << kind;
    for (std::size_t i = parts; i < b.parts.size(); ++i) {
      // Details are fixed to the hull; one with a group would move along with a pivot of the parts
      // pass.
      ASSERT_FALSE(b.parts[i].group.has_value()) << kind;
    }
    // Empties the builder for the next kind; the result is not needed.
    b.take_design();
  }
}

TEST_F(Human, SameKindTwiceGivesTheSameParts) {
  for (int kind = 0; kind < 20; ++kind) {
    const Design first = build(kind);
    const Design second = build(kind);
    ASSERT_EQ(first.parts.size(), second.parts.size());
    for (std::size_t i = 0; i < first.parts.size(); ++i) {
      // Copies, because the mesh indices may be blanked before comparing.
      auto a = first.parts[i], c = second.parts[i];
      // Meshes made on the spot get new indices; everything else is equal.
      if (a.mesh >= 28) a.mesh = c.mesh = 0;
      ASSERT_EQ(a, c) << "kind " << kind << " part " << i;
    }
    EXPECT_EQ(first.groups, second.groups);
    EXPECT_EQ(first.muzzles, second.muzzles);
  }
}

// A closed, outward-wound surface encloses a positive volume; the divergence sum is taken
// about the part's own centre so that far-off parts do not lose precision.
double signed_volume(const std::vector<designs::StlTriangle>& tris) {
  // The mean of the first corners is near enough to the centre: for a closed surface the sum is
  // the same about any point. The max keeps an empty list from dividing by zero.
  Vec3 c{};
  for (const auto& t : tris) c = c + t.corners[0];
  c = c / static_cast<float>(std::max<std::size_t>(tris.size(), 1));
  double v = 0.0;
  for (const auto& t : tris) {
    const Vec3 a = t.corners[0] - c, b = t.corners[1] - c, d = t.corners[2] - c;
    // This is six times the signed volume of the tetrahedron from the centre to the triangle. With
    // edges along x, y and z of length 1 it gives 1, hence 1/6 after the division below.
    v += static_cast<double>(util::dot(a, util::cross(b, d)));
  }
  return v / 6.0;
}

// The same sum in the mesh's own space, about its origin. Three consecutive positions make a
// triangle, with no index list between them.
double mesh_volume(const geom::TriMesh& m) {
  double v = 0.0;
  for (std::size_t t = 0; t < m.triangle_count(); ++t) {
    const Vec3 a = m.positions[3 * t], b = m.positions[3 * t + 1], c = m.positions[3 * t + 2];
    v += static_cast<double>(util::dot(a, util::cross(b, c)));
  }
  return v / 6.0;
}

TEST_F(Human, EveryTriangleIsFiniteAndEveryClosedPartFacesOutward) {
  for (int kind = 0; kind < 20; ++kind) {
    const Design d = build(kind);
    const auto all = flat(d);
    for (const auto& t : all) {
      for (const Vec3& v : t.corners) ASSERT_TRUE(designs_test::finite(v)) << "kind " << kind;
    }
    for (std::size_t i = 0; i < d.parts.size(); ++i) {
      const geom::TriMesh& mesh = library.meshes[d.parts[i].mesh];
      // Open shells (an engine bell, a canopy without a floor) enclose no volume to test.
      if (std::fabs(mesh_volume(mesh)) < 1e-4) continue;
      ASSERT_GT(signed_volume(part_triangles(d, i)), 0.0) << "kind " << kind << " part " << i;
    }
  }
}

TEST_F(Human, FlattenedStructuresHoldEveryTriangleOfTheirParts) {
  for (int kind = 10; kind <= 16; ++kind) {
    const Design d = build(kind);
    std::size_t expected = 0;
    for (const auto& p : d.parts) expected += library.meshes[p.mesh].triangle_count();
    const auto tris = flat(d);
    // Flattening must neither drop nor merge triangles, even where parts overlap.
    EXPECT_EQ(tris.size(), expected) << "kind " << kind;
    EXPECT_GT(tris.size(), d.parts.size()) << "kind " << kind;
  }
}

// The structures' triangle totals, summed from the primitives' own counts (cube 12, cyl 112,
// cyl8 32, cyl6 24, cone 40, frust 80, sphere 840, sphere_lo 64, torus 672, torus_thick 896),
// an eight-point loft of two segments (48) and the dock hall (432).
TEST_F(Human, StructureTriangleTotals) {
  constexpr std::pair<int, std::size_t> kTotals[] = {{10, 4168}, {11, 4784}, {12, 3548}, {13, 6460},
                                                     {14, 732},  {15, 2864}, {16, 2536}};
  // Totals notice what part counts cannot: a cyl6 in place of a cyl8 leaves the number of parts
  // alone but takes away 32 - 24 = 8 triangles.
  for (const auto& [kind, total] : kTotals) {
    EXPECT_EQ(flat(build(kind)).size(), total) << "kind " << kind;
  }
}

TEST_F(Human, StructureAssemblyValuesLieInTheBuildRange) {
  for (int kind = 10; kind <= 16; ++kind) {
    const Design d = designs::assembly_order(build(kind));
    ASSERT_EQ(d.order.size(), d.parts.size());
    for (std::size_t i = 0; i < d.order.size(); ++i) {
      // The range is open at 0.1 and closed at 1.0, so no part counts as built at the very start
      // and the last may finish exactly at the end.
      EXPECT_GT(d.order[i], 0.1f) << "kind " << kind;
      EXPECT_LE(d.order[i], 1.0f) << "kind " << kind;
    }
    // Every rank value is handed out once.
    std::vector<float> sorted = d.order;
    std::sort(sorted.begin(), sorted.end());
    // Sorting brings equal values together, so no equal neighbours means no duplicates at all.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "kind " << kind;
  }
}

void expect_near(Vec3 a, Vec3 e, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, e.x, tol);
  EXPECT_NEAR(a.y, e.y, tol);
  EXPECT_NEAR(a.z, e.z, tol);
}

TEST_F(Human, MuzzlePointsInFiringOrder) {
  const Design frigate = build(3);
  // Muzzles are compared by index because their order is the firing order. The pivot values below
  // come from a formula and are given rounded, hence the tolerances.
  expect_near(frigate.muzzles[0].position, {-0.85f, 0.846f, 1.4f});
  EXPECT_FLOAT_EQ(frigate.muzzles[0].reach, 0.63f);
  EXPECT_NEAR(frigate.groups[0].speed, 0.5493f, 1e-4f);
  EXPECT_FLOAT_EQ(frigate.groups[0].amplitude, 0.55f);
  EXPECT_NEAR(frigate.groups[0].phase, 4.5601f, 1e-3f);
  EXPECT_TRUE(frigate.groups[0].turret);

  const Design warship = build(4);
  // The last of six, on the centre line and below the hull.
  expect_near(warship.muzzles[5].position, {0.0f, -1.115f, 0.9f});
  EXPECT_FLOAT_EQ(warship.muzzles[5].reach, 0.825f);

  const Design battleship = build(8);
  expect_near(battleship.groups[1].translation, {-4.8f, 0.65f, -6.0f});
  EXPECT_NEAR(battleship.groups[1].speed, 0.4721f, 1e-4f);
  // The phase is not wrapped into one turn: this is almost six turns below zero. Its size is also
  // why the tolerance is wider than for the speed.
  EXPECT_NEAR(battleship.groups[1].phase, -37.4015f, 1e-3f);

  const Design torpedo = build(17);
  expect_near(torpedo.muzzles[0].position, {-1.0f, -0.25f, 2.45f});
  expect_near(torpedo.muzzles[1].position, {1.0f, -0.25f, 2.45f});
  EXPECT_FLOAT_EQ(torpedo.muzzles[1].reach, 0.3f);
  expect_near(torpedo.muzzles[2].position, {0.0f, -0.605f, 0.6f});

  const Design cruiser = build(18);
  expect_near(cruiser.muzzles[0].position, {-0.95f, 1.046f, 2.1f});
  expect_near(cruiser.muzzles[1].position, {0.95f, 1.046f, 2.1f});
  expect_near(cruiser.muzzles[2].position, {0.0f, -0.976f, 0.5f});

  const Design battlecruiser = build(19);
  // Three muzzles on the centre line come first, then three at -x and three at +x with the same z
  // values, so index i + 3 is the twin of i for the side ones.
  const float z[] = {4.4f, 1.9f, -5.4f, -2.6f, 1.6f, 0.0f, -2.6f, 1.6f, 0.0f};
  const float x[] = {0.0f, 0.0f, 0.0f, -2.75f, -2.75f, -2.75f, 2.75f, 2.75f, 2.75f};
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(battlecruiser.muzzles[i].position.z, z[i]) << i;
    EXPECT_FLOAT_EQ(battlecruiser.muzzles[i].position.x, x[i]) << i;
  }
}

TEST_F(Human, ShieldRingTurnsItsSpokesButNotItsHub) {
  const Design d = build(18);
  ASSERT_EQ(d.groups.size(), 4u);
  EXPECT_FALSE(d.groups[0].turret);
  EXPECT_FLOAT_EQ(d.groups[0].speed, 1.4f);
  std::size_t in_ring = 0;
  // The part count stands for "not found" and is ruled out before it is used as an index.
  std::size_t hub = d.parts.size();
  for (std::size_t i = 0; i < d.parts.size(); ++i) {
    // A part without a group does not equal 0u, so loose parts are not counted.
    if (d.parts[i].group == 0u) ++in_ring;
    if (d.parts[i].material == 6 && d.parts[i].translation == Vec3{0.0f, 2.45f, -1.0f}) hub = i;
  }
  EXPECT_EQ(in_ring, 10u);  // two tori, four nodes, four spokes
  ASSERT_LT(hub, d.parts.size());
  EXPECT_FALSE(d.parts[hub].group.has_value());
}

TEST_F(Human, FirstKeelStationOfTheMiningShip) {
  const geom::LoftSection s = designs::keel_section(0.85f, 0.55f, -0.45f, 0.0f, 0.6f, -1.4f);
  // Corners run clockwise from the top left, as fractions of the half-width 0.85 and of the
  // heights. The top is 0.6 * 0.85 = 0.51, the third point lies at 0.15 * 0.55 = 0.0825, and the
  // fourth at half the depth, -0.225.
  const float expected[8][2] = {{-0.51f, 0.55f},    {0.51f, 0.55f},    {0.85f, 0.0825f},
                                {0.782f, -0.225f},  {0.4675f, -0.45f}, {-0.4675f, -0.45f},
                                {-0.782f, -0.225f}, {-0.85f, 0.0825f}};
  ASSERT_EQ(s.outline.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(s.outline[i].x, expected[i][0], 1e-6f);
    EXPECT_NEAR(s.outline[i].y, expected[i][1], 1e-6f);
  }
}

TEST_F(Human, MiningShipPodsHangUnderTheirPivots) {
  const Design d = build(0, false);
  // Hull, cockpit (4), then the -x side: pylon, pod loft, two bands, engine.
  EXPECT_FALSE(d.parts[5].group.has_value());
  // The pylon stays fixed while the six parts after it hang on the pivot. That makes seven parts
  // per side, so the +x pod is part 6 + 7 = 13.
  for (std::size_t i = 6; i < 12; ++i) EXPECT_EQ(d.parts[i].group, 0u) << i;
  EXPECT_FLOAT_EQ(d.groups[0].phase, 1.3f);
  EXPECT_EQ(d.parts[6].mesh + 1, d.parts[13].mesh);  // equal pods, consecutive meshes
}

// Part b is part a reflected in x = 0: the same triangles, x negated, outside still out.
void expect_mirror_pair(Human& h, const Design& d, std::size_t a, std::size_t b) {
  // Compares the corners as sorted sets, since the mirrored mesh may list its triangles in another
  // order.
  auto ta = h.part_triangles(d, a);
  auto tb = h.part_triangles(d, b);
  ASSERT_EQ(ta.size(), tb.size());
  // Two empty lists would pass the loop below without comparing anything.
  ASSERT_FALSE(ta.empty());
  auto key = [](Vec3 v) { return std::tuple{v.x, v.y, v.z}; };
  std::vector<std::tuple<float, float, float>> va, vb;
  for (const auto& t : ta) {
    for (const Vec3& v : t.corners) va.push_back(key({-v.x, v.y, v.z}));
  }
  for (const auto& t : tb) {
    for (const Vec3& v : t.corners) vb.push_back(key(v));
  }
  std::sort(va.begin(), va.end());
  std::sort(vb.begin(), vb.end());
  for (std::size_t i = 0; i < va.size(); ++i) {
    EXPECT_NEAR(std::get<0>(va[i]), std::get<0>(vb[i]), 1e-4f);
    EXPECT_NEAR(std::get<1>(va[i]), std::get<1>(vb[i]), 1e-4f);
    EXPECT_NEAR(std::get<2>(va[i]), std::get<2>(vb[i]), 1e-4f);
  }
  // Sorting loses the winding, and a reflection reverses it. The volumes show that both parts
  // still face outward.
  EXPECT_GT(signed_volume(ta), 0.0);
  EXPECT_GT(signed_volume(tb), 0.0);
}

// The index of the first part with this mesh index at or after `from`.
std::size_t find_mesh(const Design& d, geom::MeshIndex mesh, std::size_t from = 0) {
  for (std::size_t i = from; i < d.parts.size(); ++i) {
    if (d.parts[i].mesh == mesh) return i;
  }
  return d.parts.size();
}

TEST_F(Human, MirroredPairsAreSymmetric) {
  // The next mesh to be made gets this index, so first + n names the nth mesh of the build,
  // counted from 0. The later blocks read the size again because the library has grown by then.
  const geom::MeshIndex first = library.meshes.size();
  {
    const Design d = build(0);  // hull 0, cockpit 1, pods 2 and 3
    expect_mirror_pair(*this, d, find_mesh(d, first + 2), find_mesh(d, first + 3));
  }
  {
    const geom::MeshIndex m = library.meshes.size();
    // Interceptor: hull, wings, stripes, then per side a tail fin; both fins rise outward.
    const Design d = build(2);
    expect_mirror_pair(*this, d, find_mesh(d, m + 1), find_mesh(d, m + 2));
    expect_mirror_pair(*this, d, find_mesh(d, m + 3), find_mesh(d, m + 4));
    const std::size_t fin_left = find_mesh(d, m + 5), fin_right = find_mesh(d, m + 6);
    expect_mirror_pair(*this, d, fin_left, fin_right);
    // A symmetric pair could still point downward on both sides, so the height is checked
    // separately; the left fin is enough once the pair matches.
    for (const auto& t : part_triangles(d, fin_left)) {
      for (const Vec3& v : t.corners) EXPECT_GT(v.y, 0.1f);  // above the hull's waterline
    }
  }
  {
    const geom::MeshIndex m = library.meshes.size();
    const Design d = build(4);  // hull, superstructure, tower, sponsons
    expect_mirror_pair(*this, d, find_mesh(d, m + 3), find_mesh(d, m + 4));
  }
  {
    const geom::MeshIndex m = library.meshes.size();
    const Design d = build(8);
    expect_mirror_pair(*this, d, find_mesh(d, m + 3), find_mesh(d, m + 4));
  }
  {
    const geom::MeshIndex m = library.meshes.size();
    const Design d = build(17);  // hull, dorsal block, cockpit, pods
    expect_mirror_pair(*this, d, find_mesh(d, m + 3), find_mesh(d, m + 4));
  }
  {
    const geom::MeshIndex m = library.meshes.size();
    const Design d = build(19);  // hull, superstructure, bridge, pods
    expect_mirror_pair(*this, d, find_mesh(d, m + 3), find_mesh(d, m + 4));
  }
}

TEST_F(Human, CarrierIslandDetailsStayOnTheIsland) {
  const Design d = build(7);
  std::size_t island_windows = 0;
  for (const auto& p : d.parts) {
    // Windows and small details at island height stand on the island (x 1.9 to 3.3).
    if (p.translation.y > 3.5f && p.translation.y < 5.0f && !p.group) {
      EXPECT_GT(p.translation.x, 1.7f);
      EXPECT_LT(p.translation.x, 3.5f);
    }
    // The exact comparison works only while the windows get this very height, so the count below
    // also guards against the filter matching nothing.
    if (p.material == 7 && p.translation.y == 3.6f) ++island_windows;
  }
  EXPECT_EQ(island_windows, 14u);
}

TEST_F(Human, CarrierDeckLinesAndCrates) {
  const Design carrier = build(7);
  // The parts pass makes 98 parts for this kind, so index 98 is the first detail.
  EXPECT_FLOAT_EQ(carrier.parts[98].translation.x, -1.75f);
  EXPECT_FLOAT_EQ(carrier.parts[99].translation.x, 1.19f);
  // First parked craft, yaw 0.5: body at P + (0, 0.09, 0), scale 0.75 of the recipe.
  const auto& body = carrier.parts[106];
  expect_near(body.translation, {-1.6f, 1.78f, -4.6f}, 1e-5f);
  // The unscaled body is 0.35 by 0.22 by 1.5; times 0.75 that gives the values here.
  expect_near(body.scale, {0.2625f, 0.165f, 1.125f}, 1e-6f);
}

TEST_F(Human, StationRingAndYardMarkers) {
  const Design station = build(10);
  // The pointers lead into the station's own part list, which must stay alive and unchanged while
  // they are used.
  std::vector<const designs::DesignPart*> plates, lights;
  for (const auto& p : station.parts) {
    if (p.group == 0u && p.material == 7) plates.push_back(&p);
    if (p.group == 0u && p.material == 10) lights.push_back(&p);
  }
  ASSERT_EQ(plates.size(), 32u);
  ASSERT_EQ(lights.size(), 8u);
  EXPECT_EQ(plates[0]->translation, (Vec3{10.3f, 0.0f, 0.0f}));
  EXPECT_EQ(plates[0]->rotation, geom::kIdentity);
  // Plate 8 of 32 is a quarter of the way round the ring of radius 10.3.
  expect_near(plates[8]->translation, {0.0f, 0.0f, 10.3f});
  // Turned -pi/2 about +y: local +x points to +z, away from the centre.
  expect_near(geom::rotate(plates[8]->rotation, {1, 0, 0}), {0, 0, 1}, 1e-6f);
  // Radius 9 at 0.2 radians past +x: 9 * cos(0.2) = 8.8206 and 9 * sin(0.2) = 1.788.
  expect_near(lights[0]->translation, {8.8206f, 1.5f, 1.788f});

  const Design yard = build(12);
  std::vector<Vec3> markers;
  for (const auto& p : yard.parts) {
    if (p.material == 7 && p.mesh == prims.sphere_lo) markers.push_back(p.translation);
  }
  ASSERT_EQ(markers.size(), 12u);
  // Twelve markers circle the point (0, 4.4) at radius 3.3 in steps of 30 degrees, so the fourth
  // is at the top: 4.4 + 3.3 = 7.7.
  expect_near(markers[0], {3.3f, 4.4f, 0.0f});
  expect_near(markers[3], {0.0f, 7.7f, 0.0f});
}

TEST_F(Human, DockHallTube) {
  const std::size_t before = library.meshes.size();
  const Design d = build(13);
  ASSERT_EQ(library.meshes.size(), before + 1);
  const geom::TriMesh& hall = library.meshes[before];
  ASSERT_EQ(hall.triangle_count(), 432u);
  EXPECT_EQ(hall.positions[0], (Vec3{5.5f, 0.0f, -9.0f}));
  // The quarter-turn point of the first ring and its normal.
  bool found = false;
  for (std::size_t i = 0; i < hall.positions.size(); ++i) {
    const Vec3 p = hall.positions[i];
    // Several vertices share this spot. A normal without a z part picks those of the tube wall and
    // leaves out the ones that face along the tube.
    if (p.z == -9.0f && p.y == 6.0f && std::fabs(p.x) < 0.001f && hall.normals[i].z == 0.0f) {
      // The cosine of a float quarter turn is a tiny negative number, not zero; a positive x would
      // mean the ring runs the other way.
      EXPECT_LT(p.x, 0.0f);
      expect_near(hall.normals[i], {0.0f, 1.0f, 0.0f}, 1e-5f);
      found = true;
    }
  }
  // Without the flag the test would pass if no vertex matched.
  EXPECT_TRUE(found);
  EXPECT_GT(mesh_volume(hall), 0.0);
  EXPECT_EQ(d.parts[1].mesh, before);
}

// Distance from p to the triangle abc.
float point_triangle_distance(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  // The normal is not unit length, so later results are divided by its length. A triangle without
  // area gives zero here and is handled by its edges alone.
  const Vec3 n = util::cross(b - a, c - a);
  const float nn = util::dot(n, n);
  if (nn > 0.0f) {
    // Inside the prism over the triangle: the distance to its plane.
    const Vec3 e[3] = {b - a, c - b, a - c};
    const Vec3 o[3] = {a, b, c};
    // The point is inside when it lies on the inner side of all three edges. For corners (0,0,0),
    // (1,0,0), (0,1,0) and the point (0.2, 0.2, 0.5) this holds, and the distance is 0.5.
    bool inside = true;
    for (int k = 0; k < 3; ++k)
      inside = inside && util::dot(util::cross(e[k], p - o[k]), n) >= 0.0f;
    if (inside) return std::fabs(util::dot(p - a, n)) / std::sqrt(nn);
  }
  float best = std::numeric_limits<float>::max();
  const Vec3 s0[3] = {a, b, c}, s1[3] = {b, c, a};
  for (int k = 0; k < 3; ++k) {
    const Vec3 d = s1[k] - s0[k];
    const float dd = util::dot(d, d);
    // The clamp keeps the nearest point on the edge: from (2,0,0) to the edge (0,0,0)-(1,0,0), t
    // is 2 and becomes 1, so the distance is 1. Equal end points use t = 0 and avoid a division by
    // zero.
    const float t = dd > 0.0f ? std::clamp(util::dot(p - s0[k], d) / dd, 0.0f, 1.0f) : 0.0f;
    const Vec3 q = s0[k] + d * t;
    best = std::min(best, std::sqrt(util::length_sq(p - q)));
  }
  return best;
}

// Whether v lies within `margin` of the triangle's bounding box.
bool near_box(const designs::StlTriangle& t, Vec3 v, float margin) {
  // The list form of minmax returns values, so these names do not refer into the temporary list.
  const auto [x0, x1] = std::minmax({t.corners[0].x, t.corners[1].x, t.corners[2].x});
  const auto [y0, y1] = std::minmax({t.corners[0].y, t.corners[1].y, t.corners[2].y});
  const auto [z0, z1] = std::minmax({t.corners[0].z, t.corners[1].z, t.corners[2].z});
  return v.x >= x0 - margin && v.x <= x1 + margin && v.y >= y0 - margin && v.y <= y1 + margin &&
         v.z >= z0 - margin && v.z <= z1 + margin;
}

TEST_F(Human, EveryTurretBaseTouchesItsShip) {
  for (int kind = 0; kind < 20; ++kind) {
    const Design d = build(kind);
    // Loose parts only: touching another pivot's part does not count as standing on the ship,
    // since that part may move.
    std::vector<designs::StlTriangle> fixed;
    for (std::size_t i = 0; i < d.parts.size(); ++i) {
      if (d.parts[i].group) continue;
      const auto t = part_triangles(d, i);
      fixed.insert(fixed.end(), t.begin(), t.end());
    }
    for (std::size_t g = 0; g < d.groups.size(); ++g) {
      if (!d.groups[g].turret) continue;
      // The first part of a turret group is its base.
      std::size_t base = 0;
      while (d.parts[base].group != g) ++base;
      // Stays at the maximum if nothing is near, which then fails the check below.
      float gap = std::numeric_limits<float>::max();
      for (const auto& t : part_triangles(d, base)) {
        // Corners and edge midpoints: a base that straddles a deck has no corner on it.
        const auto& [a, b, c] = t.corners;
        const Vec3 samples[] = {a, b, c, (a + b) * 0.5f, (b + c) * 0.5f, (c + a) * 0.5f};
        for (const Vec3& v : samples) {
          for (const auto& u : fixed) {
            // A triangle further away than the best gap cannot improve it, so the box test skips
            // the costly distance. The limit of 1 keeps the search small before a first hit.
            if (!near_box(u, v, std::min(gap, 1.0f))) continue;
            gap =
                std::min(gap, point_triangle_distance(v, u.corners[0], u.corners[1], u.corners[2]));
          }
        }
      }
      // A small gap is allowed because the samples are points and may just miss the nearest
      // surface.
      EXPECT_LT(gap, 0.06f) << "kind " << kind << " turret group " << g;
    }
  }
}

TEST_F(Human, BatteryAimsAndCarriesNoMuzzle) {
  const Design d = build(14);
  ASSERT_EQ(d.groups.size(), 1u);
  // The battery turns through its aim flag, which is separate from the turret flag, and has no
  // muzzle of its own.
  EXPECT_TRUE(d.groups[0].aim);
  EXPECT_FALSE(d.groups[0].turret);
  EXPECT_TRUE(d.muzzles.empty());
}

}  // namespace
