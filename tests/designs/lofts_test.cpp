#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "builder_fixture.hpp"
#include "designs/hull_lofts.hpp"
#include "util/mathf.hpp"

namespace {

using designs::HullProfile;
using designs_test::Bench;
using util::Vec3;

using Lofts = Bench;

// Side faces look away from the body's axis at their own station, the end caps (whose
// corners all lie on an end plane) away from the body's middle.
auto from_axis_of(float length) {
  return [length](Vec3 g) { return std::fabs(g.z) == length / 2.0f ? Vec3{} : Vec3{0, 0, g.z}; };
}

TEST(HullProfile, RisesToThePeakAndFallsToTheBow) {
  const HullProfile p{0.3f, 0.4f, 0.2f};
  EXPECT_EQ(designs::hull_profile(0.0f, p), 0.3f);
  EXPECT_EQ(designs::hull_profile(0.4f, p), 1.0f);
  EXPECT_FLOAT_EQ(designs::hull_profile(1.0f, p), 0.2f);
  // Peaks at either end do not divide by zero.
  EXPECT_TRUE(std::isfinite(designs::hull_profile(0.0f, {0.5f, 0.0f, 0.5f})));
  EXPECT_EQ(designs::hull_profile(1.0f, {0.5f, 1.0f, 0.5f}), 1.0f);
  EXPECT_EQ(designs::hull_profile(0.5f, {0.5f, 1.0f, 0.5f}), (1.0f - 0.25f) * 0.5f + 0.5f);
}

TEST_F(Lofts, HullMeshCountsAndWinding) {
  designs::add_loft_hull(b, 6.0f, 1.6f, 1.0f, 2.5f, {0.4f, 0.5f, 0.3f}, 0, {0, 0.5f, 0},
                         geom::kIdentity);
  ASSERT_EQ(new_meshes(), 1u);
  const geom::TriMesh& m = library.meshes.back();
  EXPECT_EQ(m.triangle_count(), 1144u + 44u);
  designs_test::expect_outward(m, from_axis_of(6.0f));
  float lo = 1e9f, hi = -1e9f;
  for (const Vec3& p : m.positions) lo = std::min(lo, p.z), hi = std::max(hi, p.z);
  EXPECT_EQ(lo, -3.0f);
  EXPECT_EQ(hi, 3.0f);
  // Caps carry the axis normals: stern -z, bow +z.
  EXPECT_EQ(m.normals[3 * 1144], (Vec3{0, 0, -1}));
  EXPECT_EQ(m.normals.back(), (Vec3{0, 0, 1}));
  ASSERT_EQ(b.parts.size(), 1u);
  EXPECT_EQ(b.parts[0].mesh, 28u);
  EXPECT_EQ(b.parts[0].translation, (Vec3{0, 0.5f, 0}));
}

// An elliptical section (squareness 2) of full width 2 is the unit circle itself: every ring
// vertex lies at the cosine and sine of 2π·j / 22, scaled before the division.
TEST_F(Lofts, RingVerticesFollowTheRingAngles) {
  designs::add_loft_hull(b, 2.0f, 2.0f, 2.0f, 2.0f, {1.0f, 0.5f, 1.0f}, 0, {}, geom::kIdentity);
  ASSERT_EQ(new_meshes(), 1u);
  const geom::TriMesh& m = library.meshes.back();
  std::vector<bool> seen(22, false);
  for (const Vec3& p : m.positions) {
    if (p.x == 0.0f && p.y == 0.0f) continue;  // a cap centre
    bool on_ring = false;
    for (std::size_t j = 0; j < 22; ++j) {
      const float theta = 6.2831855f * static_cast<float>(j) / 22.0f;
      if (p.x == util::cos_f(theta) && p.y == util::sin_f(theta)) {
        on_ring = true;
        seen[j] = true;
      }
    }
    ASSERT_TRUE(on_ring) << p.x << " " << p.y << " " << p.z;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 22);
}

TEST_F(Lofts, CollapsedEndsKeepTheirSidesAndDropTheirCaps) {
  designs::add_loft_hull(b, 4.0f, 1.0f, 1.0f, 0.3f, {0.0f, 0.5f, 0.0f}, 0, {}, geom::kIdentity);
  const geom::TriMesh& m = library.meshes.back();
  EXPECT_EQ(m.triangle_count(), 1144u);
  designs_test::expect_outward(m, from_axis_of(4.0f));
  // Negative sizes give empty sections, never mirrored ones.
  designs::add_loft_hull(b, 4.0f, -1.0f, 1.0f, 2.0f, {0.5f, 0.5f, 0.5f}, 0, {}, geom::kIdentity);
  for (const Vec3& p : library.meshes.back().positions) EXPECT_EQ(p.x, 0.0f);
}

TEST_F(Lofts, SpireStandsUpright) {
  designs::add_spire(b, 3.0f, 0.8f, 0.0f, 2.0f, 2, {0, 1.5f, 0});
  designs::add_spire(b, 3.0f, 0.8f, 1.0f, 4.0f, 2, {0, 1.5f, 0});
  EXPECT_EQ(library.meshes[28].triangle_count(), 1056u + 22u);  // the top closes to a point
  EXPECT_EQ(library.meshes[29].triangle_count(), 1056u + 44u);
  designs_test::expect_outward(library.meshes[28], from_axis_of(3.0f));
  designs_test::expect_outward(library.meshes[29], from_axis_of(3.0f));
  EXPECT_EQ(b.parts[0].rotation, (geom::Quat{-0.70710677f, 0, 0, 0.70710677f}));
  // Constant section for taper 1.
  float w0 = 0, w1 = 0;
  for (const Vec3& p : library.meshes[29].positions) {
    if (p.z == -1.5f) w0 = std::max(w0, p.x);
    if (p.z == 1.5f) w1 = std::max(w1, p.x);
  }
  EXPECT_EQ(w0, 0.4f);
  EXPECT_EQ(w1, 0.4f);
}

TEST_F(Lofts, HullTrimCountsFollowTheLength) {
  struct Case {
    float length;
    std::size_t hoops, strip_sets;
  };
  for (const Case c : {Case{3.4f, 1, 0}, Case{3.5f, 3, 0}, Case{4.9f, 3, 0}, Case{5.0f, 3, 2},
                       Case{8.0f, 5, 3}, Case{12.0f, 5, 5}}) {
    designs::DesignBuilder fresh{library, prims};
    const std::size_t meshes = library.meshes.size();
    designs::add_hull_trim(fresh, c.length, 2.0f, 1.2f, {0.4f, 0.5f, 0.3f}, {0, 0.2f, 1.0f});
    EXPECT_EQ(fresh.parts.size(), c.hoops + 1 + 4 * c.strip_sets) << c.length;
    EXPECT_EQ(library.meshes.size(), meshes + 1);  // the dorsal ridge
    EXPECT_EQ(fresh.parts[0].mesh, prims.torus_thick);
    EXPECT_EQ(fresh.parts[0].rotation, geom::kQuarterX);
    EXPECT_EQ(fresh.parts[c.hoops].mesh, meshes);
    EXPECT_EQ(fresh.parts[c.hoops].material, 3);
  }
}

}  // namespace
