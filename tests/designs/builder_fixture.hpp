#pragma once
#include <gtest/gtest.h>

#include <cmath>

#include "designs/design.hpp"
#include "geom/prim_library.hpp"

namespace designs_test {

// A fresh library with the primitives and a builder on it, as the catalogue makes them.
struct Bench : ::testing::Test {
  geom::PrimLibrary library;
  geom::PrimTable prims = geom::build_prim_library(library);
  designs::DesignBuilder b{library, prims};

  // Meshes made on the spot since the library was built.
  std::size_t new_meshes() const { return library.meshes.size() - 28; }
};

inline bool finite(util::Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every normal finite; every triangle with area faces away from inside(centroid).
template <class Inside>
void expect_outward(const geom::TriMesh& m, Inside inside) {
  ASSERT_EQ(m.positions.size(), m.normals.size());
  ASSERT_EQ(m.positions.size() % 3, 0u);
  for (std::size_t t = 0; t < m.triangle_count(); ++t) {
    const util::Vec3 a = m.positions[3 * t], b = m.positions[3 * t + 1], c = m.positions[3 * t + 2];
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_TRUE(finite(m.positions[3 * t + k]));
      ASSERT_TRUE(finite(m.normals[3 * t + k]));
    }
    const util::Vec3 n = util::cross(b - a, c - a);
    if (util::length_sq(n) < 1e-14f) continue;
    const util::Vec3 g = (a + b + c) / 3.0f;
    ASSERT_GT(util::dot(n, g - inside(g)), 0.0f) << "triangle " << t;
  }
}

}  // namespace designs_test
