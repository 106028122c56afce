#include "geom/shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/hash.hpp"
#include "mesh_checks.hpp"
#include "util/mathf.hpp"

namespace {

using geom::TriMesh;
using util::Vec2;
using util::Vec3;

const Vec3 kOrigin{};

// The two angle forms of the generators, at the ring sizes where they part in the last bit.
TEST(Shapes, RingAngleScalesBeforeItDivides) {
  struct Case {
    float k, n, ring, step;
  };
  const Case cases[] = {
      {3, 22, 0.856797993f, 0.856798053f}, {11, 22, 3.14159298f, 3.14159274f},
      {22, 22, 6.28318596f, 6.28318548f},  {1, 7, 0.897597909f, 0.897597969f},
      {6, 7, 5.38558722f, 5.38558769f},    {3, 5, 3.76991129f, 3.76991153f},
      {5, 6, 5.23598814f, 5.23598766f},    {4, 8, 3.14159274f, 3.14159274f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(geom::ring_angle(c.k, c.n), c.ring) << c.k << "/" << c.n;
    EXPECT_EQ(geom::angle_step(c.k, c.n), c.step) << c.k << "/" << c.n;
  }
}

TEST(Shapes, CubeHasAxisNormalsPointingAway) {
  const TriMesh m = geom::make_cube();
  EXPECT_EQ(m.positions.size(), 36u);
  geom_test::expect_outward_from(m, kOrigin);
  for (const Vec3& n : m.normals) {
    EXPECT_EQ(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f);
  }
  // Faces come in the order +z, -z, +x, -x, +y, -y.
  EXPECT_EQ(m.normals[0], (Vec3{0, 0, 1}));
  EXPECT_EQ(m.normals[6], (Vec3{0, 0, -1}));
  EXPECT_EQ(m.normals[35], (Vec3{0, -1, 0}));
}

TEST(Shapes, CylindersConesAndFrustums) {
  struct Case {
    unsigned segments;
    float top;
    std::size_t triangles;
  };
  for (const Case c : {Case{28, 1.0f, 112}, Case{20, 0.0f, 40}, Case{20, 0.55f, 80},
                       Case{8, 1.0f, 32}, Case{6, 0.0f, 12}, Case{1, 1.0f, 0}}) {
    const TriMesh m = geom::make_cylinder(c.segments, c.top);
    EXPECT_EQ(m.triangle_count(), c.triangles) << c.segments << " " << c.top;
    geom_test::expect_outward_from(m, {0, c.top > 0.0001f ? 0.0f : -0.2f, 0});
  }
  const TriMesh cone = geom::make_cylinder(20, 0.0f);
  float top = -1.0f;
  for (const Vec3& p : cone.positions) top = std::max(top, p.y);
  EXPECT_EQ(top, 0.5f);
  for (const Vec3& p : geom::make_cylinder(20, 0.55f).positions) {
    if (p.y == 0.5f && (p.x != 0.0f || p.z != 0.0f)) {
      EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 0.55f, 1e-6f);
    }
  }
  // The last segment closes on angle 0 itself: the first corner is reused bit for bit.
  const TriMesh cyl = geom::make_cylinder(28, 1.0f);
  bool closes = false;
  for (const Vec3& p : cyl.positions) closes |= (p == Vec3{1.0f, -0.5f, 0.0f});
  EXPECT_TRUE(closes);
}

TEST(Shapes, SpheresAndNoise) {
  const TriMesh fine = geom::make_sphere(0, 16, 28, 0, 1);
  EXPECT_EQ(fine.triangle_count(), 840u);
  geom_test::expect_outward_from(fine, kOrigin);
  for (const Vec3& p : fine.positions) EXPECT_NEAR(geom::length(p), 1.0f, 1e-6f);
  EXPECT_EQ(geom::make_sphere(0, 5, 8, 0, 1).triangle_count(), 64u);
  EXPECT_TRUE(geom::make_sphere(0, 0, 8, 0, 1).positions.empty());
  EXPECT_TRUE(geom::make_sphere(0, 5, 0, 0, 1).positions.empty());

  const TriMesh rock = geom::make_sphere(19.3f, 7, 10, 0.6f, 1.6f);
  geom_test::expect_outward_from(rock, kOrigin);
  for (const Vec3& p : rock.positions) {
    EXPECT_GE(geom::length(p), 0.7f - 1e-6f);
    EXPECT_LE(geom::length(p), 1.3f + 1e-6f);
  }
  EXPECT_EQ(rock.positions, geom::make_sphere(19.3f, 7, 10, 0.6f, 1.6f).positions);
}

TEST(Shapes, TorusFacesAwayFromTheTubeCentre) {
  const TriMesh m = geom::make_torus(0.08f, 56, 6);
  EXPECT_EQ(m.triangle_count(), 672u);
  EXPECT_EQ(geom::make_torus(0.15f, 18, 5).triangle_count(), 180u);
  geom_test::expect_outward(m, [](Vec3 g) {
    const float r = std::sqrt(g.x * g.x + g.z * g.z);
    return Vec3{g.x / r, 0, g.z / r};
  });
}

TEST(Shapes, BlobIsSmoothAndSeamless) {
  const TriMesh m = geom::make_blob(1.3f, 0.16f, 1.7f);
  EXPECT_EQ(m.triangle_count(), 952u);
  geom_test::expect_outward_from(m, kOrigin, false);
  // Equal positions carry equal normals everywhere, seam columns included.
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    for (std::size_t j = i + 1; j < m.positions.size(); ++j) {
      if (m.positions[i] == m.positions[j] && std::fabs(m.positions[i].y) < 0.9f) {
        ASSERT_EQ(m.normals[i], m.normals[j]) << i << " " << j;
      }
    }
    ASSERT_GE(geom::length(m.positions[i]), 0.92f - 1e-6f);
    ASSERT_LE(geom::length(m.positions[i]), 1.08f + 1e-6f);
  }
}

TEST(Shapes, LoftClosesABoxWhoseCapsFollowZ) {
  const std::vector<geom::LoftSection::Point> square{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const geom::LoftSection s0{square, 0.0f}, s1{square, 1.0f};
  for (const auto& sections : {std::vector{s0, s1}, std::vector{s1, s0}}) {
    const TriMesh m = geom::loft_sections(sections);
    EXPECT_EQ(m.triangle_count(), 16u);
    geom_test::expect_outward_from(m, {0, 0, 0.5f});
    EXPECT_EQ(m.normals[3 * 8], (Vec3{0, 0, sections[0].z == 0.0f ? -1.0f : 1.0f}));
  }
  // Five 8-point sections: 2 n K triangles.
  std::vector<geom::LoftSection> hull;
  for (int k = 0; k < 5; ++k) {
    geom::LoftSection s;
    for (int i = 0; i < 8; ++i) {
      const float a = geom::angle_step(static_cast<float>(i), 8.0f);
      s.outline.push_back({util::cos_f(a), util::sin_f(a) * 0.5f});
    }
    s.z = static_cast<float>(k);
    hull.push_back(s);
  }
  const TriMesh m = geom::loft_sections(hull);
  EXPECT_EQ(m.triangle_count(), 80u);
  geom_test::expect_outward_from(m, {0, 0, 2});
}

TEST(Shapes, ExtrudedPlateFacesUpAndDownWhicheverWayTheOutlineRuns) {
  std::vector<Vec2> outline{{0, 0}, {2, 0}, {2.5f, 1}, {0.5f, 1.5f}};
  for (int pass = 0; pass < 2; ++pass) {
    const TriMesh m = geom::extrude_outline(outline, 0.2f);
    EXPECT_EQ(m.triangle_count(), 16u);
    geom_test::expect_outward_from(m, {1.25f, 0, 0.625f});
    EXPECT_EQ(m.normals[0], (Vec3{0, 1, 0}));
    EXPECT_EQ(m.normals[3], (Vec3{0, -1, 0}));
    std::reverse(outline.begin(), outline.end());
  }
}

TEST(Shapes, GemCountsApexAndBand) {
  const std::vector<Vec2> hexagon{{1, 0},  {0.5f, 0.8f},   {-0.5f, 0.8f},
                                  {-1, 0}, {-0.5f, -0.8f}, {0.5f, -0.8f}};
  const TriMesh m = geom::make_gem(hexagon, 0.4f);
  EXPECT_EQ(m.triangle_count(), 48u);
  geom_test::expect_outward_from(m, kOrigin);
  float top = 0, bottom = 0;
  for (const Vec3& p : m.positions) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
  EXPECT_FLOAT_EQ(top, 0.2f);
  EXPECT_FLOAT_EQ(bottom, -0.2f);
  EXPECT_TRUE(geom::make_gem({}, 1.0f).positions.empty());
  // Either turning sense gives the same outward band.
  const std::vector<Vec2> reversed(hexagon.rbegin(), hexagon.rend());
  geom_test::expect_outward_from(geom::make_gem(reversed, 0.4f), kOrigin);
}

TEST(Shapes, GemBandFacesOutwardOnAnOutlineNotStarShapedAboutItsCentroid) {
  // A thin crescent: its centroid lies outside the shape, so facing away from the centroid
  // would turn the inner edge's band inward.
  std::vector<Vec2> crescent;
  for (int i = 0; i <= 8; ++i) {
    const float a = 0.3f + 2.5f * static_cast<float>(i) / 8.0f;
    crescent.push_back({2.0f * util::cos_f(a), 2.0f * util::sin_f(a)});
  }
  for (int i = 8; i >= 0; --i) {
    const float a = 0.3f + 2.5f * static_cast<float>(i) / 8.0f;
    crescent.push_back({1.6f * util::cos_f(a), 1.6f * util::sin_f(a)});
  }
  const TriMesh m = geom::make_gem(crescent, 0.2f);
  EXPECT_EQ(m.triangle_count(), 8 * crescent.size());
  geom_test::expect_well_formed(m);
  // Band triangles are the last 2 n; each must face away from the ring's mid line (radius 1.8).
  for (std::size_t t = m.triangle_count() - 2 * crescent.size(); t < m.triangle_count(); ++t) {
    const Vec3 a = m.positions[3 * t], b = m.positions[3 * t + 1], c = m.positions[3 * t + 2];
    const Vec3 g = (a + b + c) / 3.0f;
    const float r = std::sqrt(g.x * g.x + g.z * g.z);
    const Vec3 mid{g.x / r * 1.8f, g.y, g.z / r * 1.8f};
    if (std::fabs(r - 1.8f) < 0.1f) continue;  // the two end caps of the crescent
    EXPECT_GT(util::dot(m.normals[3 * t], g - mid), 0.0f) << t;
  }
}

TEST(Shapes, GemFacetsFaceAwayFromTheMiddlePlaneOnAConcaveOutline) {
  // A five-pointed star: its reflex corners put the centroid behind some facets' rims, where
  // facing away from a point under the apex would turn them inward.
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = geom::angle_step(static_cast<float>(i), 10.0f);
    const float r = i % 2 == 0 ? 2.0f : 0.7f;
    star.push_back({r * util::cos_f(a) + 0.6f, r * util::sin_f(a)});
  }
  for (int pass = 0; pass < 2; ++pass) {
    const TriMesh m = geom::make_gem(star, 0.5f);
    geom_test::expect_well_formed(m);
    ASSERT_EQ(m.triangle_count(), 8 * star.size());
    // Three facets per outline edge on the upper half, then three on the lower half.
    for (std::size_t t = 0; t < 6 * star.size(); ++t) {
      const float side = t < 3 * star.size() ? 1.0f : -1.0f;
      const Vec3 a = m.positions[3 * t], b = m.positions[3 * t + 1], c = m.positions[3 * t + 2];
      EXPECT_GT(geom::cross(b - a, c - a).y * side, 0.0f) << "facet " << t << " pass " << pass;
      EXPECT_GT(m.normals[3 * t].y * side, 0.0f) << "facet " << t << " pass " << pass;
      EXPECT_GT(a.y * side + b.y * side + c.y * side, 0.0f) << "facet " << t;
    }
    std::reverse(star.begin(), star.end());
  }
}

TEST(Hash, CheckValuesInSinglePrecision) {
  EXPECT_EQ(geom::detail_hash(1, 1), 0.765625f);
  EXPECT_EQ(geom::detail_hash(1, 2), 0.65234375f);
  EXPECT_EQ(geom::detail_hash(1, 5), 0.99609375f);  // the products summed left to right
  const float h = geom::hash3(0, 0, 1);             // the first part's assembly jitter
  EXPECT_EQ(h, 43758.547f * util::sin_f(74.7f) - std::floor(43758.547f * util::sin_f(74.7f)));
  for (int i = 0; i < 200; ++i) {
    const float v = geom::value_noise(0.37f * i, -1.3f * i, 0.11f * i);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
  // On a lattice point the noise is the hash itself.
  EXPECT_EQ(geom::value_noise(3, -2, 5), geom::hash3(3, -2, 5));
}

}  // namespace

namespace {

TEST(Shapes, TubeFrameIsSquareToTheTangent) {
  const geom::TubeFrame straight = geom::tube_frame({0, 0, -1});
  EXPECT_EQ(straight.side, (util::Vec3{1, 0, 0}));
  EXPECT_EQ(straight.up, (util::Vec3{0, 1, 0}));
  // A tangent along y has no side from the cross product: +x stands in.
  const geom::TubeFrame vertical = geom::tube_frame({0, 1, 0});
  EXPECT_EQ(vertical.side, (util::Vec3{1, 0, 0}));
  EXPECT_EQ(vertical.up, (util::Vec3{0, 0, 1}));
  const geom::TubeFrame none = geom::tube_frame({});
  EXPECT_EQ(none.side, (util::Vec3{1, 0, 0}));
  EXPECT_EQ(none.up, (util::Vec3{}));
}

}  // namespace
