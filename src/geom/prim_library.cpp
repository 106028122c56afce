/*
 * Fills a mesh library with the fixed primitives that designs share and returns their indices in a
 * table. The generators of geom/shapes supply the round and boxy forms, while the local ones here
 * assemble the rest from flat triangles. Each mesh goes through prim_or_build, which runs a
 * generator only when its name is still free. The order of the calls therefore decides the
 * indices, and a second call on the same library appends nothing.
 */
#include "geom/prim_library.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace geom {
namespace {

// One facet per octant, from each choice of signs. The winding of a, b, c reverses whenever one
// sign flips: +x, +y, +z is wound outward, but -x, +y, +z inward. The origin, passed as the inner
// point, settles which way a facet faces.
TriMesh make_octa() {
  const Vec3 xs[2] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
  const Vec3 ys[2] = {{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
  const Vec3 zs[2] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};
  TriMesh mesh;
  for (const Vec3& a : xs) {
    for (const Vec3& b : ys) {
      for (const Vec3& c : zs) add_flat_tri(mesh, a, b, c, {});
    }
  }
  return mesh;
}

// A diamond-section band swept along an arc of radius 1 in the x-y plane, widest in the middle.
TriMesh make_blade() {
  constexpr int kSegments = 28;
  // In radians, about 207 degrees, so the band runs past a half circle.
  constexpr float kArc = 3.6128316f;
  struct Station {
    float c, s;
    Vec3 top, outer, bottom, inner;
  };
  auto station = [](float u) {
    const float theta = kArc * u;
    const float t = 2.0f * u - 1.0f;
    // t runs from -1 to 1 along the arc, so w follows a half circle that peaks at 1 in the middle.
    // The lower limits keep the tips from shrinking to nothing: at u = 0, w is 0.2, which gives
    // width 0.052 and h 0.015, against 0.26 and 0.05 at u = 0.5.
    const float w = std::sqrt(std::max(1.0f - t * t, 0.04f));
    const float width = 0.26f * w;
    const float h = 0.05f * std::max(w, 0.3f);
    const float c = util::cos_f(theta);
    const float s = util::sin_f(theta);
    const float ro = 1.0f + 0.4f * width;
    const float ri = 1.0f - 0.6f * width;
    return Station{c, s, {c, s, h}, {ro * c, ro * s, 0.0f}, {c, s, -h}, {ri * c, ri * s, 0.0f}};
  };
  TriMesh mesh;
  for (int i = 0; i < kSegments; ++i) {
    const Station a = station(static_cast<float>(i) / static_cast<float>(kSegments));
    const Station b = station(static_cast<float>(i + 1) / static_cast<float>(kSegments));
    // The midpoint between both stations lies inside the diamond section, so all eight facets can
    // face away from it. The origin would not do: it would turn the inner facets into the band.
    const Vec3 p{(a.c + b.c) / 2.0f, (a.s + b.s) / 2.0f, 0.0f};
    add_flat_tri(mesh, a.top, a.outer, b.outer, p);
    add_flat_tri(mesh, a.top, b.outer, b.top, p);
    add_flat_tri(mesh, a.outer, a.bottom, b.bottom, p);
    add_flat_tri(mesh, a.outer, b.bottom, b.outer, p);
    add_flat_tri(mesh, a.bottom, a.inner, b.inner, p);
    add_flat_tri(mesh, a.bottom, b.inner, b.bottom, p);
    add_flat_tri(mesh, a.inner, a.top, b.top, p);
    add_flat_tri(mesh, a.inner, b.top, b.inner, p);
  }
  return mesh;
}

// Engine bell opening toward -z: radius 0.9 at z = 0 flaring to 1.12 at z = -1.5.
TriMesh make_nozzle() {
  constexpr unsigned kSegments = 20;
  TriMesh mesh;
  for (unsigned j = 0; j < kSegments; ++j) {
    // The last segment returns to index 0 instead of a full turn, so the closing vertices equal
    // the first ones exactly.
    const unsigned next = j + 1 == kSegments ? 0 : j + 1;
    const float a0 = angle_step(static_cast<float>(j), static_cast<float>(kSegments));
    const float a1 = angle_step(static_cast<float>(next), static_cast<float>(kSegments));
    const float c0 = util::cos_f(a0), s0 = util::sin_f(a0);
    const float c1 = util::cos_f(a1), s1 = util::sin_f(a1);
    const Vec3 top0{0.9f * c0, 0.9f * s0, 0.0f}, top1{0.9f * c1, 0.9f * s1, 0.0f};
    const Vec3 out0{1.12f * c0, 1.12f * s0, -1.5f}, out1{1.12f * c1, 1.12f * s1, -1.5f};
    const Vec3 in0{0.78f * c0, 0.78f * s0, 0.0f}, in1{0.78f * c1, 0.78f * s1, 0.0f};
    const Vec3 exit0{c0, s0, -1.5f}, exit1{c1, s1, -1.5f};
    add_flat_tri(mesh, top0, top1, out1, {0.0f, 0.0f, -0.75f});
    add_flat_tri(mesh, top0, out1, out0, {0.0f, 0.0f, -0.75f});
    const float mx = (in0.x + exit1.x) / 2.0f;
    const float my = (in0.y + exit1.y) / 2.0f;
    const float m = std::sqrt(mx * mx + my * my);
    // The inner wall is seen through the opening, so it faces the axis instead of away from it.
    // The test guards the division; with these radii m is about 0.88.
    const Vec3 inward = m > 1e-9f ? Vec3{-mx / m, -my / m, 0.0f} : Vec3{};
    add_flat_tri_facing(mesh, in0, in1, exit1, inward);
    add_flat_tri_facing(mesh, in0, exit1, exit0, inward);
    add_flat_tri_facing(mesh, exit0, exit1, out1, {0.0f, 0.0f, -1.0f});
    add_flat_tri_facing(mesh, exit0, out1, out0, {0.0f, 0.0f, -1.0f});
    // This disc of radius 0.9 closes the bell at z = 0 and also covers the gap between the outer
    // and inner walls.
    add_flat_tri_facing(mesh, {}, top0, top1, {0.0f, 0.0f, 1.0f});
  }
  return mesh;
}

// Five thin plates side by side, each a squeezed unit cube.
TriMesh make_slats() {
  const TriMesh cube = make_cube();
  TriMesh mesh;
  for (int k = 0; k < 5; ++k) {
    // Centres run from -0.44 to 0.44; with plates 0.08 thick, that leaves gaps of 0.14.
    const float xo = static_cast<float>(k - 2) * 0.22f;
    auto map = [xo](Vec3 v) { return Vec3{0.08f * v.x + xo, 0.5f * v.y, v.z}; };
    // Relies on the cube's positions being plain triples, one triangle each. Every plate uses its
    // own centre as the inner point, since the origin lies outside four of the five.
    for (std::size_t t = 0; t + 2 < cube.positions.size(); t += 3) {
      add_flat_tri(mesh, map(cube.positions[t]), map(cube.positions[t + 1]),
                   map(cube.positions[t + 2]), {xo, 0.0f, 0.0f});
    }
  }
  return mesh;
}

}  // namespace

// In an empty library the cube gets index 0, the rocks 17 to 22 and blob2 27. A name that is
// already held keeps its old mesh, even if the recipe here has changed.
PrimTable build_prim_library(PrimLibrary& lib) {
  PrimTable t;
  t.cube = prim_or_build(lib, "cube", [] { return make_cube(); });
  t.cyl = prim_or_build(lib, "cyl", [] { return make_cylinder(28, 1.0f); });
  t.cyl8 = prim_or_build(lib, "cyl8", [] { return make_cylinder(8, 1.0f); });
  t.cyl6 = prim_or_build(lib, "cyl6", [] { return make_cylinder(6, 1.0f); });
  // A top radius of 0 makes make_cylinder close the side in a point.
  t.cone = prim_or_build(lib, "cone", [] { return make_cylinder(20, 0.0f); });
  t.cone6 = prim_or_build(lib, "cone6", [] { return make_cylinder(6, 0.0f); });
  t.frust = prim_or_build(lib, "frust", [] { return make_cylinder(20, 0.55f); });
  t.sphere = prim_or_build(lib, "sphere", [] { return make_sphere(0.0f, 16, 28, 0.0f, 1.0f); });
  t.sphere_lo = prim_or_build(lib, "sphere_lo", [] { return make_sphere(0.0f, 5, 8, 0.0f, 1.0f); });
  t.octa = prim_or_build(lib, "octa", [] { return make_octa(); });
  t.torus = prim_or_build(lib, "torus", [] { return make_torus(0.08f, 56, 6); });
  t.torus_thick = prim_or_build(lib, "torus_thick", [] { return make_torus(0.15f, 56, 8); });
  t.torus_lo = prim_or_build(lib, "torus_lo", [] { return make_torus(0.15f, 18, 5); });
  t.blade = prim_or_build(lib, "blade", [] { return make_blade(); });
  t.org0 = prim_or_build(lib, "org0", [] { return make_sphere(1.0f, 16, 26, 0.45f, 2.2f); });
  t.org1 = prim_or_build(lib, "org1", [] { return make_sphere(2.0f, 16, 26, 0.45f, 2.2f); });
  t.org2 = prim_or_build(lib, "org2", [] { return make_sphere(3.0f, 16, 26, 0.45f, 2.2f); });
  for (int i = 0; i < 6; ++i) {
    // Seeds step from 10 to 25.5, so each rock samples the noise elsewhere and gets its own shape.
    const float seed = 10.0f + 3.1f * static_cast<float>(i);
    t.rocks[static_cast<std::size_t>(i)] = prim_or_build(
        lib, "rock" + std::to_string(i), [seed] { return make_sphere(seed, 7, 10, 0.6f, 1.6f); });
  }
  t.nozzle = prim_or_build(lib, "nozzle", [] { return make_nozzle(); });
  t.slats = prim_or_build(lib, "slats", [] { return make_slats(); });
  t.blob0 = prim_or_build(lib, "blob0", [] { return make_blob(1.3f, 0.16f, 1.7f); });
  t.blob1 = prim_or_build(lib, "blob1", [] { return make_blob(4.1f, 0.2f, 2.0f); });
  t.blob2 = prim_or_build(lib, "blob2", [] { return make_blob(7.7f, 0.12f, 1.4f); });
  return t;
}

}  // namespace geom
