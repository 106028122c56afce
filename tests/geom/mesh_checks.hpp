#pragma once
// Checks shared by the geometry tests: finite unit normals, and every triangle wound so that
// its geometric normal agrees with its stored normal and points away from an inside point.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "geom/tri_mesh.hpp"

namespace geom_test {

using geom::TriMesh;
using util::Vec3;

inline bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline void expect_well_formed(const TriMesh& m) {
  ASSERT_EQ(m.positions.size(), m.normals.size());
  ASSERT_EQ(m.positions.size() % 3, 0u);
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    ASSERT_TRUE(finite(m.positions[i])) << "position " << i;
    ASSERT_TRUE(finite(m.normals[i])) << "normal " << i;
    const float len = geom::length(m.normals[i]);
    ASSERT_TRUE(len == 0.0f || std::fabs(len - 1.0f) < 1e-5f) << "normal " << i << " " << len;
  }
}

// `inside` maps a triangle's centroid to the point it must face away from.
inline void expect_outward(const TriMesh& m, const std::function<Vec3(Vec3)>& inside,
                           bool flat = true) {
  expect_well_formed(m);
  for (std::size_t t = 0; t < m.triangle_count(); ++t) {
    const Vec3 a = m.positions[3 * t], b = m.positions[3 * t + 1], c = m.positions[3 * t + 2];
    const Vec3 n = geom::cross(b - a, c - a);
    const Vec3 g = (a + b + c) / 3.0f;
    ASSERT_GT(util::dot(n, g - inside(g)), 0.0f) << "triangle " << t;
    if (flat) {
      ASSERT_GT(util::dot(n, m.normals[3 * t]), 0.0f) << "triangle " << t;
      ASSERT_EQ(m.normals[3 * t], m.normals[3 * t + 1]);
      ASSERT_EQ(m.normals[3 * t], m.normals[3 * t + 2]);
    }
  }
}

inline void expect_outward_from(const TriMesh& m, Vec3 p, bool flat = true) {
  expect_outward(
      m, [p](Vec3) { return p; }, flat);
}

}  // namespace geom_test
