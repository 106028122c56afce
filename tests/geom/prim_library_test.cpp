/*
 * Builds the primitive library and checks the indices, names, triangle counts and facing of its
 * meshes. build_prim_library adds meshes to a PrimLibrary, records their indices by name and
 * returns a table of the same indices, so the tests reach a mesh by either route. The facing
 * checks need a reference point behind each triangle; for rings and plates it is computed from the
 * triangle's centroid.
 */
#include "geom/prim_library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "geom/shapes.hpp"
#include "mesh_checks.hpp"

namespace {

using geom::PrimLibrary;
using geom::TriMesh;
using util::Vec3;

TEST(PrimLibrary, IndicesNamesAndTriangleCounts) {
  PrimLibrary lib;
  const geom::PrimTable t = geom::build_prim_library(lib);
  ASSERT_EQ(lib.meshes.size(), 28u);
  EXPECT_EQ(lib.names.size(), 28u);
  // Maps a name to {mesh index, triangle count}. The 112 of cyl, for instance, is what 28 segments
  // give at 4 triangles each.
  const std::map<std::string, std::pair<geom::MeshIndex, std::size_t>> expected{
      {"cube", {0, 12}},       {"cyl", {1, 112}},    {"cyl8", {2, 32}},
      {"cyl6", {3, 24}},       {"cone", {4, 40}},    {"cone6", {5, 12}},
      {"frust", {6, 80}},      {"sphere", {7, 840}}, {"sphere_lo", {8, 64}},
      {"octa", {9, 8}},        {"torus", {10, 672}}, {"torus_thick", {11, 896}},
      {"torus_lo", {12, 180}}, {"blade", {13, 224}}, {"org0", {14, 780}},
      {"org1", {15, 780}},     {"org2", {16, 780}},  {"rock0", {17, 120}},
      {"rock1", {18, 120}},    {"rock2", {19, 120}}, {"rock3", {20, 120}},
      {"rock4", {21, 120}},    {"rock5", {22, 120}}, {"nozzle", {23, 140}},
      {"slats", {24, 60}},     {"blob0", {25, 952}}, {"blob1", {26, 952}},
      {"blob2", {27, 952}},
  };
  for (const auto& [name, want] : expected) {
    ASSERT_EQ(lib.names.at(name), want.first) << name;
    EXPECT_EQ(lib.meshes[want.first].triangle_count(), want.second) << name;
    geom_test::expect_well_formed(lib.meshes[want.first]);
  }
  EXPECT_EQ(t.cube, 0u);
  EXPECT_EQ(t.octa, 9u);
  EXPECT_EQ(t.blade, 13u);
  EXPECT_EQ(t.rocks, (std::array<geom::MeshIndex, 6>{17, 18, 19, 20, 21, 22}));
  EXPECT_EQ(t.nozzle, 23u);
  EXPECT_EQ(t.slats, 24u);
  EXPECT_EQ(t.blob2, 27u);
}

TEST(PrimLibrary, EveryClosedPrimitiveFacesAwayFromItsCentre) {
  PrimLibrary lib;
  geom::build_prim_library(lib);
  for (const char* name : {"cube", "cyl", "cyl8", "cyl6", "frust", "sphere", "sphere_lo", "octa",
                           "org0", "org1", "org2", "rock0", "rock5"}) {
    SCOPED_TRACE(name);
    geom_test::expect_outward_from(lib.meshes[lib.names.at(name)], {});
  }
  for (const char* name : {"cone", "cone6"}) {
    geom_test::expect_outward_from(lib.meshes[lib.names.at(name)], {0, -0.2f, 0});
  }
  // Blob normals are smooth, so a triangle's three corners may differ; passing false drops the
  // equal-normals check and keeps the winding check.
  for (const char* name : {"blob0", "blob1", "blob2"}) {
    geom_test::expect_outward_from(lib.meshes[lib.names.at(name)], {}, false);
  }
  // The centre of a torus lies in its hole, so the reference is the nearest point on the unit
  // circle in the xz plane. A centroid at (0.9, 0, 0) maps to (1, 0, 0), which requires that inner
  // face to point toward the axis.
  for (const char* name : {"torus", "torus_thick", "torus_lo"}) {
    geom_test::expect_outward(lib.meshes[lib.names.at(name)], [](Vec3 g) {
      const float r = std::sqrt(g.x * g.x + g.z * g.z);
      return Vec3{g.x / r, 0, g.z / r};
    });
  }
}

TEST(PrimLibrary, OctaSlatsBladeAndNozzleShapes) {
  PrimLibrary lib;
  const geom::PrimTable t = geom::build_prim_library(lib);
  // An octahedron face leans equally on the three axes, so its unit normal has components of
  // ±1/√3, about 0.577.
  const float k = 1.0f / std::sqrt(3.0f);
  for (const Vec3& n : lib.meshes[t.octa].normals) {
    EXPECT_NEAR(std::fabs(n.x), k, 1e-6f);
    EXPECT_NEAR(std::fabs(n.y), k, 1e-6f);
    EXPECT_NEAR(std::fabs(n.z), k, 1e-6f);
  }
  EXPECT_EQ(lib.meshes[t.octa].positions[0], (Vec3{1, 0, 0}));

  const TriMesh& slats = lib.meshes[t.slats];
  // Each plate is a box of 12 triangles, 36 corners. Plate 0 is centred at (0 - 2) * 0.22 = -0.44
  // and spans x from -0.48 to -0.40.
  for (std::size_t plate = 0; plate < 5; ++plate) {
    const float xo = (static_cast<float>(plate) - 2.0f) * 0.22f;
    float lo = 9, hi = -9;
    for (std::size_t i = plate * 36; i < plate * 36 + 36; ++i) {
      lo = std::min(lo, slats.positions[i].x);
      hi = std::max(hi, slats.positions[i].x);
    }
    EXPECT_NEAR(lo, xo - 0.04f, 1e-6f);
    EXPECT_NEAR(hi, xo + 0.04f, 1e-6f);
  }
  // Rounding to a multiple of 0.22 finds the plate a centroid belongs to: 0.26 / 0.22 is 1.18,
  // giving 0.22. It works because the half thickness 0.04 is below half the spacing, 0.11.
  geom_test::expect_outward(slats, [](Vec3 g) {
    return Vec3{std::round((g.x / 0.22f)) * 0.22f, 0, 0};
  });

  const TriMesh& blade = lib.meshes[t.blade];
  for (const Vec3& p : blade.positions) EXPECT_LE(std::fabs(p.z), 0.05f);
  // The blade's ring lies in the xy plane, unlike the tori, so the reference drops z instead of y.
  geom_test::expect_outward(blade, [](Vec3 g) {
    const float r = std::sqrt(g.x * g.x + g.y * g.y);
    return Vec3{g.x / r, g.y / r, 0};
  });

  // Triangles per segment: 2 outer, 2 inner (facing the axis), 2 exit ring (-z), 1 top (+z).
  const TriMesh& nozzle = lib.meshes[t.nozzle];
  geom_test::expect_well_formed(nozzle);
  for (std::size_t seg = 0; seg < 20; ++seg) {
    const std::size_t base = seg * 7 * 3;
    for (int tri = 2; tri < 4; ++tri) {
      const Vec3 n = nozzle.normals[base + 3 * tri];
      const Vec3 p = nozzle.positions[base + 3 * tri];
      EXPECT_LT(n.x * p.x + n.y * p.y, 0.0f);  // toward the z axis
    }
    EXPECT_EQ(nozzle.normals[base + 3 * 4], (Vec3{0, 0, -1}));
    EXPECT_EQ(nozzle.normals[base + 3 * 5], (Vec3{0, 0, -1}));
    EXPECT_EQ(nozzle.normals[base + 3 * 6], (Vec3{0, 0, 1}));
  }
}

TEST(PrimLibrary, ReusesNamesAlreadyPresentAndIsDeterministic) {
  PrimLibrary first;
  const geom::PrimTable t1 = geom::build_prim_library(first);
  EXPECT_EQ(geom::build_prim_library(first), t1);
  EXPECT_EQ(first.meshes.size(), 28u);

  PrimLibrary seeded;
  seeded.meshes.push_back(geom::make_cube());
  seeded.meshes.push_back(geom::make_cube());
  seeded.names.emplace("cyl", 1);
  const geom::PrimTable t2 = geom::build_prim_library(seeded);
  // The existing name decides, even though mesh 1 is a cube here. The other 27 primitives follow
  // from index 2, so blob2 lands at 28 and the total is 2 + 27 = 29.
  EXPECT_EQ(t2.cyl, 1u);
  EXPECT_EQ(t2.cube, 2u);
  EXPECT_EQ(t2.cyl8, 3u);
  EXPECT_EQ(t2.blob2, 28u);
  EXPECT_EQ(seeded.meshes.size(), 29u);

  PrimLibrary again;
  geom::build_prim_library(again);
  for (std::size_t i = 0; i < first.meshes.size(); ++i) {
    EXPECT_EQ(first.meshes[i].positions, again.meshes[i].positions);
    EXPECT_EQ(first.meshes[i].normals, again.meshes[i].normals);
  }
}

}  // namespace
