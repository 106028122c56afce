// The human structures of kinds 10 to 16: complete models (the detail pass adds nothing).
// The part order also sets the build animation: the assembly jitter hashes the part index.
#include <cmath>

#include "designs/assemblies.hpp"
#include "designs/human_parts.hpp"
#include "designs/human_sections.hpp"
#include "designs/part_helpers.hpp"
#include "util/mathf.hpp"

namespace designs::human {

using detail::put;
using detail::uniform;
using geom::kHalfX;
using geom::kIdentity;
using geom::kQuarterX;
using geom::kQuarterZ;
using geom::rotation_x;
using geom::rotation_y;
using geom::rotation_z;
using util::cos_f;
using util::sin_f;

namespace {

constexpr float kSides[] = {-1.0f, 1.0f};
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterPi = 0.7853982f;
constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};

// Angle i of a ring of n, starting at a0.
float ring_angle(float a0, int i, int n) {
  // Dividing by n leaves out the closing point, since i = n would fall on i = 0 again. With a0 =
  // 0.2 and n = 8, i = 2 gives 0.2 + pi/2 = 1.77. n must not be 0.
  return a0 + static_cast<float>(i) * kTwoPi / static_cast<float>(n);
}

// n parts on a ring of radius r at height y; facing out turns each part's +x away from the
// centre.
void add_ring(DesignBuilder& b, MeshIndex mesh, int n, float r, float y, float a0, Vec3 scale,
              std::uint8_t material, std::uint8_t light, bool facing_out) {
  for (int i = 0; i < n; ++i) {
    const float a = ring_angle(a0, i, n);
    // A turn by -a about y carries +x to (cos a, 0, sin a), the direction in which the part is
    // offset. With +a, the parts off the x axis would face the wrong way.
    put(b, mesh, {r * cos_f(a), y, r * sin_f(a)}, scale, material,
        facing_out ? rotation_y(-a) : kIdentity, light);
  }
}

void meridian_station(DesignBuilder& b) {
  put(b, b.prims.cyl, {}, {2.4f, 10.0f, 2.4f}, 0);
  // The core spans y = -5 to 5, and the caps at ±6 are 2 tall, so they meet its ends exactly. The
  // lower cap is the same mesh turned over by half a turn.
  put(b, b.prims.frust, {0.0f, 6.0f, 0.0f}, {2.4f, 2.0f, 2.4f}, 2);
  put(b, b.prims.frust, {0.0f, -6.0f, 0.0f}, {2.4f, 2.0f, 2.4f}, 2, kHalfX);
  // The tanks start at 45 degrees, which keeps them off the x and z axes. They cover |y| from 1.0
  // to 4.2 and leave the middle free for the spokes, 0.8 thick, that turn about y = 0.
  for (int i = 0; i < 4; ++i) {
    const float a = kQuarterPi + static_cast<float>(i) * (kTwoPi / 4.0f);
    for (const float y : {-2.6f, 2.6f}) {
      put(b, b.prims.cyl8, {2.75f * cos_f(a), y, 2.75f * sin_f(a)}, {0.85f, 3.2f, 0.85f}, 1);
      // The strip's centre is at 1.3 × 2.75 = 3.575, so its outer face reaches 3.605, just beyond
      // the tank's 2.75 + 0.85 = 3.6.
      put(b, b.prims.cube, {1.3f * 2.75f * cos_f(a), y, 1.3f * 2.75f * sin_f(a)},
          {0.06f, 2.2f, 0.25f}, 7, rotation_y(-a));
    }
  }
  put(b, b.prims.cube, {0.0f, 0.0f, 2.55f}, {2.4f, 1.3f, 0.9f}, 2);
  put(b, b.prims.cube, {0.0f, 0.0f, 3.01f}, {1.7f, 0.6f, 0.05f}, 6);
  put(b, b.prims.sphere_lo, {1.25f, 0.0f, 3.1f}, uniform(0.15f), kWhiteLight, kIdentity, kBlink);
  put(b, b.prims.sphere_lo, {-1.25f, 0.0f, 3.1f}, uniform(0.15f), kWhiteLight, kIdentity, kBlink);
  for (const float s : kSides) {
    put(b, b.prims.cube, {1.9f * s, 7.4f, 0.0f}, {1.4f, 0.15f, 0.15f}, 3);
    put(b, b.prims.cube, {5.4f * s, 7.4f, 0.0f}, {6.0f, 0.08f, 2.4f}, 4);
    // The bars are 0.1 thick against the panel's 0.08, so they show by 0.01 on both faces.
    put(b, b.prims.cube, {5.4f * s, 7.4f, 0.0f}, {6.2f, 0.1f, 0.12f}, 3);
    put(b, b.prims.cube, {5.4f * s, 7.4f, 0.0f}, {0.12f, 0.1f, 2.5f}, 3);
  }
  put(b, b.prims.cone, {2.0f, -4.6f, 2.0f}, {0.9f, 0.25f, 0.9f}, 3,
      rotation_x(0.7f) * rotation_z(-0.4f));
  put(b, b.prims.cyl8, {0.0f, 8.6f, 0.0f}, {0.09f, 2.4f, 0.09f}, 5);
  put(b, b.prims.sphere_lo, {0.0f, 9.9f, 0.0f}, uniform(0.3f), kWhiteLight, kIdentity, kBlink);
  // The pivot is the origin, so positions in this group are also positions in the station. The
  // ring has to stay centred there to turn without wobbling.
  b.open_group(spin_group({}, kAxisY, 0.15f));
  put(b, b.prims.torus_thick, {}, uniform(9.0f), 0);
  put(b, b.prims.torus, {0.0f, 1.2f, 0.0f}, {9.0f, 3.0f, 9.0f}, 1);
  put(b, b.prims.torus, {0.0f, -1.2f, 0.0f}, {9.0f, 3.0f, 9.0f}, 1);
  // One bar makes two spokes: 18 long, it reaches from rim to rim of the ring of radius 9.
  put(b, b.prims.cube, {}, {0.8f, 0.8f, 18.0f}, 2);
  put(b, b.prims.cube, {}, {18.0f, 0.8f, 0.8f}, 2);
  // The strips are thin in x, so they must face out to lie flat along the rim. The spheres in the
  // next ring look the same from any side and are not turned.
  add_ring(b, b.prims.cube, 32, 10.3f, 0.0f, 0.0f, {0.08f, 0.35f, 0.7f}, 7, 0, true);
  add_ring(b, b.prims.sphere_lo, 8, 9.0f, 1.5f, 0.2f, uniform(0.18f), kWhiteLight, kBlink, false);
  b.close_group();
}

void supply_depot(DesignBuilder& b) {
  put(b, b.prims.cyl6, {0.0f, -0.6f, 0.0f}, {3.6f, 0.6f, 3.6f}, 2);
  // Tanks and struts share three directions 120 degrees apart, at radius 2 and 1: 2 × cos 120° =
  // -1 and 2 × sin 120° = 1.7321. Index i pairs them, so both tables have to keep the same order.
  const Vec3 tanks[] = {{2.0f, 1.2f, 0.0f}, {-1.0f, 1.2f, 1.7321f}, {-1.0f, 1.2f, -1.7321f}};
  const Vec3 struts[] = {{1.0f, 0.2f, 0.0f}, {-0.5f, 0.2f, 0.866f}, {-0.5f, 0.2f, -0.866f}};
  for (int i = 0; i < 3; ++i) {
    put(b, b.prims.sphere, tanks[i], uniform(1.35f), 1);
    put(b, b.prims.torus, tanks[i], {1.4f, 1.0f, 1.4f}, 3);
    put(b, b.prims.cyl8, struts[i], {0.15f, 1.8f, 0.15f}, 2);
  }
  put(b, b.prims.cyl8, {0.0f, 1.0f, 0.0f}, {0.7f, 3.0f, 0.7f}, 0);
  put(b, b.prims.cyl8, {0.0f, 2.6f, 0.0f}, {0.5f, 0.15f, 0.5f}, 5);
  put(b, b.prims.sphere_lo, {0.0f, 2.9f, 0.0f}, uniform(0.25f), kWhiteLight, kIdentity, kBlink);
}

void orbital_yard(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -0.4f, 0.0f}, {8.6f, 0.6f, 8.6f}, 2);
  put(b, b.prims.cyl8, {0.0f, 0.05f, 0.0f}, {7.8f, 0.3f, 7.8f}, 0);
  put(b, b.prims.torus, {0.0f, 0.22f, 0.0f}, {7.0f, 1.0f, 7.0f}, 5);
  put(b, b.prims.torus_thick, {0.0f, 4.4f, 0.0f}, {4.0f, 4.0f, 5.0f}, 0, kQuarterX);
  put(b, b.prims.torus, {0.0f, 4.4f, 0.0f}, {4.15f, 4.15f, 4.0f}, 1, kQuarterX);
  // The markers run round the inside of the gantry ring, clear of its tube.
  for (int i = 0; i < 12; ++i) {
    // The same spacing as ring_angle, but in the upright x-y plane about y = 4.4, which add_ring
    // cannot do; i = 3 is the top marker at y = 7.7.
    const float a = static_cast<float>(i) * kTwoPi / 12.0f;
    put(b, b.prims.sphere_lo, {3.3f * cos_f(a), 4.4f + 3.3f * sin_f(a), 0.0f}, uniform(0.12f), 7);
  }
  for (const float s : kSides) {
    put(b, b.prims.cube, {3.7f * s, 1.3f, 0.0f}, {0.9f, 2.6f, 1.5f}, 1);
    put(b, b.prims.cube, {3.7f * s, 2.7f, 0.0f}, {1.2f, 0.3f, 1.8f}, 2);
  }
  // The stations' centre height of 4.4 lifts this hull to the middle of the gantry ring, so no
  // translation is given.
  add_keel_loft(b,
                {{-2.2f, 0.8f, 0.6f, -0.5f, 4.4f, 0.6f},
                 {1.2f, 0.9f, 0.7f, -0.5f, 4.4f, 0.6f},
                 {2.4f, 0.4f, 0.3f, -0.3f, 4.4f, 0.5f}},
                2);
  put(b, b.prims.sphere_lo, {0.6f, 4.9f, 1.0f}, uniform(0.35f), 11, kIdentity, 3);
  put(b, b.prims.sphere_lo, {-0.7f, 4.0f, -1.2f}, uniform(0.3f), 11, kIdentity, 3);
  put(b, b.prims.cube, {5.0f, 1.5f, -4.2f}, {3.2f, 2.8f, 3.0f}, 0);
  put(b, b.prims.cube, {5.0f, 3.0f, -4.2f}, {3.4f, 0.25f, 3.2f}, 1);
  put(b, b.prims.cube, {5.0f, 1.9f, -2.68f}, {2.6f, 0.25f, 0.05f}, 7);
  put(b, b.prims.cyl8, {-5.2f, 3.5f, -4.0f}, {0.5f, 7.0f, 0.5f}, 2);
  // The tower ends at y = 7.0, just below this pivot. The arm reaches from -1 to 7 along x and the
  // counterweight from -2.4 to -0.8, so the two overlap and turn as one.
  b.open_group(spin_group({-5.2f, 7.1f, -4.0f}, kAxisY, 0.18f));
  put(b, b.prims.cube, {3.0f, 0.0f, 0.0f}, {8.0f, 0.45f, 0.45f}, 1);
  put(b, b.prims.cube, {-1.6f, 0.0f, 0.0f}, {1.6f, 0.8f, 0.8f}, 2);
  put(b, b.prims.cyl8, {6.5f, -1.6f, 0.0f}, {0.04f, 3.2f, 0.04f}, 3);
  put(b, b.prims.sphere_lo, {6.9f, 0.3f, 0.0f}, uniform(0.14f), kWhiteLight, kIdentity, kBlink);
  b.close_group();
  put(b, b.prims.sphere_lo, {0.0f, 8.6f, 0.0f}, uniform(0.2f), kWhiteLight, kIdentity, kBlink);
}

// The dock hall: a closed superellipse tube along z, 11 wide, 12 high and 18 long.
geom::TriMesh dock_hall() {
  constexpr int kRings = 9;
  constexpr int kPoints = 24;
  // The power 0.625 swells an ellipse towards a rounded box. At 45 degrees 0.707 becomes 0.805,
  // giving x = 4.43 and y = 4.83, where a plain ellipse has 3.89 and 4.24.
  auto point = [](int i, float z) {
    const float a = static_cast<float>(i) / static_cast<float>(kPoints) * kTwoPi;
    const float c = cos_f(a), s = sin_f(a);
    // The sign is taken off before the power and put back after it, because a fractional power of
    // a negative number is not a real number.
    const float x = 5.5f *
                    (c > 0.0f   ? 1.0f
                     : c < 0.0f ? -1.0f
                                : 0.0f) *
                    util::pow_f(std::fabs(c), 0.625f);
    const float y = 6.0f *
                    (s > 0.0f   ? 1.0f
                     : s < 0.0f ? -1.0f
                                : 0.0f) *
                    util::pow_f(std::fabs(s), 0.625f);
    return Vec3{x, y, z};
  };
  // Ring 0 is at z = -9 and ring 8 at 9, where the end caps are fixed. A change to kRings needs a
  // new step, or the wall will no longer meet the caps.
  auto ring_z = [](int j) { return -9.0f + 2.25f * static_cast<float>(j); };
  auto normal = [&](int i) {
    // The difference of the two neighbours runs along the wall, and a quarter turn of it points
    // outward: at i = 0 it is (0, +, 0) and the normal (+, 0, 0). Adding kPoints - 1 instead of
    // subtracting 1 keeps the index from going negative.
    const Vec3 d = point((i + 1) % kPoints, 0.0f) - point((i + kPoints - 1) % kPoints, 0.0f);
    return Vec3{d.y, -d.x, 0.0f};
  };
  geom::TriMesh mesh;
  for (int j = 0; j + 1 < kRings; ++j) {
    const float z0 = ring_z(j), z1 = ring_z(j + 1);
    // A point on the axis, level with the middle of the band, tells which side of the wall is the
    // inner one.
    const Vec3 inside{0.0f, 0.0f, 0.5f * (z0 + z1)};
    for (int i = 0; i < kPoints; ++i) {
      // The wrap joins point 23 to point 0 and closes the tube.
      const int k = (i + 1) % kPoints;
      const Vec3 a = point(i, z0), b = point(k, z0), c = point(k, z1), d = point(i, z1);
      // Two triangles share the diagonal a-c. The normals depend on the column and not on the
      // ring, so shading runs smoothly across the bands.
      geom::add_smooth_tri(mesh, a, b, c, normal(i), normal(k), normal(k), inside);
      geom::add_smooth_tri(mesh, a, c, d, normal(i), normal(k), normal(i), inside);
    }
  }
  // The caps are fans about their centre points with one flat normal each, so the rim stays a
  // sharp edge instead of blending into the wall.
  const Vec3 back{0.0f, 0.0f, -1.0f}, front{0.0f, 0.0f, 1.0f}, centre{};
  for (int i = 0; i < kPoints; ++i) {
    const int k = (i + 1) % kPoints;
    geom::add_smooth_tri(mesh, {0.0f, 0.0f, -9.0f}, point(k, -9.0f), point(i, -9.0f), back, back,
                         back, centre);
  }
  for (int i = 0; i < kPoints; ++i) {
    const int k = (i + 1) % kPoints;
    geom::add_smooth_tri(mesh, {0.0f, 0.0f, 9.0f}, point(i, 9.0f), point(k, 9.0f), front, front,
                         front, centre);
  }
  return mesh;
}

void carrier_dock(DesignBuilder& b) {
  put(b, b.prims.cube, {0.0f, -0.35f, 0.0f}, {13.0f, 0.7f, 22.5f}, 2);
  // The mesh is centred on its own origin, so here the hall covers y = -6.4 to 5.6 and z = -10 to
  // 8. The floor's top is at y = 0; what rises above it is a little less than the hall's upper
  // half.
  put(b, b.add_mesh(dock_hall()), {0.0f, -0.4f, -1.0f}, kUnitScale, 0);
  for (int k = 0; k < 6; ++k) {
    // After the quarter turn the x scale is the rib's half-width and the z scale its half-height.
    // 5.6 and 6.0 follow the hall's 5.5 and 6.0, so the two sets of numbers belong together.
    put(b, b.prims.torus_thick, {0.0f, -0.4f, -8.5f + 3.0f * static_cast<float>(k)},
        {5.6f, 5.6f, 6.0f}, 3, kQuarterX);
  }
  put(b, b.prims.cube, {0.0f, 5.6f, -1.0f}, {1.6f, 0.35f, 18.0f}, 1);
  // The door is 0.3 thick about z = 8.05 and so covers the hall's front cap at z = 8.
  put(b, b.prims.cube, {0.0f, 2.6f, 8.05f}, {7.6f, 5.4f, 0.3f}, 2);
  put(b, b.prims.cube, {0.0f, 0.25f, 8.25f}, {7.0f, 0.15f, 0.05f}, 6);
  for (const float s : kSides) {
    put(b, b.prims.cube, {4.0f * s, 2.6f, 8.1f}, {0.35f, 5.6f, 0.45f}, 1);
    put(b, b.prims.cube, {3.75f * s, 2.6f, 8.28f}, {0.06f, 5.0f, 0.05f}, 6);
  }
  for (const float s : kSides) {
    put(b, b.prims.cube, {6.3f * s, 0.3f, 0.0f}, {0.4f, 0.3f, 22.0f}, 1);
    put(b, b.prims.cube, {6.3f * s, 3.9f, 3.5f}, {0.6f, 7.8f, 0.6f}, 2);
  }
  // The beam is 13.2 long, exactly to the outer faces of the legs at 6.3 + 0.3 = 6.6, and starts
  // at y = 7.55, below their tops at 7.8.
  put(b, b.prims.cube, {0.0f, 7.9f, 3.5f}, {13.2f, 0.7f, 1.0f}, 1);
  put(b, b.prims.cube, {1.5f, 7.2f, 3.5f}, {1.4f, 0.8f, 1.4f}, 2);
  put(b, b.prims.cube, {7.6f, 3.4f, -7.0f}, {2.4f, 6.8f, 2.4f}, 0);
  // The two strips lie on the tower's +z face at z = -5.8 and its -x face at x = 6.4; moving the
  // tower means moving both, and the mast light on its top at y = 6.8.
  put(b, b.prims.cube, {7.6f, 5.8f, -5.78f}, {1.9f, 0.5f, 0.05f}, 7);
  put(b, b.prims.cube, {6.38f, 5.8f, -7.0f}, {0.05f, 0.5f, 1.9f}, 7);
  add_mast_light(b, {7.6f, 6.8f, -7.0f}, 2.2f);
  // Three corners get a lamp post. The corner at +x, -z has none; the tower with its mast light
  // stands towards that end.
  for (const util::Vec2 c :
       {util::Vec2{-6.5f, 11.0f}, util::Vec2{6.5f, 11.0f}, util::Vec2{-6.5f, -11.0f}}) {
    put(b, b.prims.cyl8, {c.x, 4.5f, c.z}, {0.12f, 9.0f, 0.12f}, 3);
    put(b, b.prims.sphere_lo, {c.x, 9.1f, c.z}, uniform(0.3f), kWhiteLight);
  }
  put(b, b.prims.sphere_lo, {0.0f, 6.2f, 7.5f}, uniform(0.22f), kWhiteLight, kIdentity, kBlink);
}

void defence_battery(DesignBuilder& b) {
  put(b, b.prims.cyl6, {}, {2.4f, 1.2f, 2.4f}, 2);
  put(b, b.prims.cyl6, {0.0f, 0.62f, 0.0f}, {2.0f, 0.12f, 2.0f}, 1);
  put(b, b.prims.cyl, {0.0f, 0.7f, 0.0f}, {2.05f, 0.04f, 2.05f}, 5);
  // This group gets its pivot and axis from spin_group with 0 as the last argument, and is marked
  // for aiming before it is opened. What is added before it, the base, does not turn.
  PartGroup aim = spin_group({0.0f, 1.45f, 0.0f}, kAxisY, 0.0f);
  aim.aim = true;
  b.open_group(aim);
  add_box_loft(b,
               {{0.0f, 0.9f, 0.5f, 0.3f, -1.1f},
                {0.05f, 1.0f, 0.55f, 0.35f, 0.4f},
                {0.0f, 0.7f, 0.4f, 0.25f, 1.0f}},
               0);
  for (const float s : kSides) {
    put(b, b.prims.cyl, {0.45f * s, 0.05f, 1.2f}, {0.2f, 0.6f, 0.2f}, 2, kQuarterX);
    // The barrel begins at z = 1.1 inside the sleeve, which runs from 0.9 to 1.5, and ends at 2.9.
    put(b, b.prims.cyl, {0.45f * s, 0.05f, 2.0f}, {0.11f, 1.8f, 0.11f}, 3, kQuarterX);
  }
  put(b, b.prims.cube, {0.0f, 0.42f, 0.75f}, {0.5f, 0.12f, 0.12f}, 7);
  put(b, b.prims.sphere_lo, {0.0f, 0.6f, -0.8f}, uniform(0.12f), kWhiteLight, kIdentity, kBlink);
  b.close_group();
}

void research_lab(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -0.4f, 0.0f}, {6.0f, 0.6f, 6.0f}, 2);
  put(b, b.prims.cyl, {0.0f, 1.1f, 0.0f}, {4.0f, 2.4f, 4.0f}, 0);
  put(b, b.prims.torus, {0.0f, 1.6f, 0.0f}, {4.02f, 1.0f, 4.02f}, 7);
  // The dome is a whole ellipsoid centred on the drum's top at 1.1 + 1.2 = 2.3. Its lower half is
  // hidden in the drum, which is wider and deeper.
  put(b, b.prims.sphere, {0.0f, 2.3f, 0.0f}, {3.6f, 2.2f, 3.6f}, 0);
  put(b, b.prims.torus_thick, {0.0f, 0.7f, 0.0f}, {5.2f, 2.0f, 5.2f}, 1);
  // The post is 1.6 tall about this pivot and starts at y = 2.8, below the dome's surface at about
  // 3.7 here, so its foot stays buried as it turns.
  b.open_group(spin_group({2.4f, 3.6f, -1.4f}, kAxisY, 0.35f));
  put(b, b.prims.cyl8, {}, {0.15f, 1.6f, 0.15f}, 2);
  put(b, b.prims.frust, {0.0f, 0.9f, 0.25f}, {1.4f, 0.3f, 1.4f}, 3, rotation_x(0.7f));
  put(b, b.prims.sphere_lo, {0.0f, 1.2f, 0.6f}, uniform(0.1f), kWhiteLight);
  b.close_group();
  for (const float s : kSides) {
    // The arm starts at the drum's wall at x = 4.0 and ends at 5.4, inside the panel that begins
    // at 5.2.
    put(b, b.prims.cube, {4.7f * s, 1.3f, 0.0f}, {1.4f, 0.14f, 0.14f}, 3);
    put(b, b.prims.cube, {7.0f * s, 1.3f, 0.0f}, {3.6f, 0.08f, 2.2f}, 4);
    put(b, b.prims.cube, {7.0f * s, 1.3f, 0.0f}, {3.7f, 0.1f, 0.1f}, 3);
  }
  put(b, b.prims.sphere_lo, {0.0f, 4.5f, 0.0f}, uniform(0.2f), kWhiteLight, kIdentity, kBlink);
}

void gas_refinery(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -0.3f, 0.0f}, {4.6f, 0.5f, 4.6f}, 2);
  for (const float s : kSides) {
    put(b, b.prims.cyl, {1.9f * s, 1.6f, -1.2f}, {1.3f, 3.2f, 1.3f}, 0);
    put(b, b.prims.sphere, {1.9f * s, 3.2f, -1.2f}, {1.3f, 0.7f, 1.3f}, 0);
    put(b, b.prims.cyl, {1.9f * s, 2.2f, -1.2f}, {1.34f, 0.25f, 1.34f}, 1);
  }
  put(b, b.prims.cyl8, {0.6f, 3.2f, 1.6f}, {0.9f, 6.4f, 0.9f}, 0);
  for (const float y : {1.5f, 3.0f, 4.5f}) {
    put(b, b.prims.cyl8, {0.6f, y, 1.6f}, {1.05f, 0.12f, 1.05f}, 3);
  }
  put(b, b.prims.cyl8, {0.6f, 6.9f, 1.6f}, {0.25f, 1.0f, 0.25f}, 2);
  put(b, b.prims.sphere_lo, {0.6f, 7.6f, 1.6f}, uniform(0.35f), 11, kIdentity, 3);
  // The pipe lies along x, and its length of 3.8 is the distance between the tank centres at ±1.9,
  // so both ends are hidden in the tanks.
  put(b, b.prims.cyl8, {0.0f, 1.0f, -1.2f}, {0.18f, 3.8f, 0.18f}, 3, kQuarterZ);
  put(b, b.prims.cyl8, {-0.6f, 1.0f, 0.2f}, {0.18f, 3.2f, 0.18f}, 3, kQuarterX);
  put(b, b.prims.cube, {-1.8f, 0.6f, 1.7f}, {1.6f, 1.2f, 1.4f}, 1);
  put(b, b.prims.cube, {-1.8f, 0.8f, 2.42f}, {1.2f, 0.18f, 0.05f}, 7);
  // The light stands on top of the -x tank's cap: 3.2 + 0.7 = 3.9.
  put(b, b.prims.sphere_lo, {-1.9f, 3.9f, -1.2f}, uniform(0.14f), kWhiteLight, kIdentity, kBlink);
}

}  // namespace

// The table starts at kind 10, so kind 12 picks entry 2, orbital_yard. The order of the names and
// the 10 passed below have to agree with the numbering of the kinds.
void structure_parts(DesignBuilder& b, std::uint8_t kind) {
  static constexpr Recipe kRecipes[] = {meridian_station, supply_depot, orbital_yard, carrier_dock,
                                        defence_battery,  research_lab, gas_refinery};
  run_recipe(kRecipes, 10, b, kind);
}

}  // namespace designs::human
