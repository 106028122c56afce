/*
 * Builds the main geometry of one Guardian model by adding placed primitives, lofted hulls and
 * flat gems to a DesignBuilder. guardian_design_parts picks a function from a table by kind, and
 * that function makes a fixed run of calls with literal sizes, so the builder is the only state
 * and nothing is returned. Ships lie along z with the bow at +z and the drive blocks at the stern,
 * while structures rise along y from a base near y 0. Pieces added between spin_group or
 * sway_group and close_group move with that group and are placed relative to its pivot, so a group
 * has to be closed before fixed pieces follow.
 */
#include "designs/guardian.hpp"

#include <array>

#include "designs/guardian_shapes.hpp"
#include "designs/part_helpers.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;
using detail::uniform;
using geom::kIdentity;
using geom::kQuarterX;
using geom::rotation_x;
using geom::rotation_y;
using geom::rotation_z;
using guardian::gem;
using guardian::hull;
using guardian::kDownright;
using guardian::kOutlineUp;
using guardian::kPi;
using guardian::kUpright;
using guardian::radians;
using guardian::spin_group;
using guardian::sway_group;
using guardian::trimmed_hull;
using util::cos_f;
using util::sin_f;

namespace {

constexpr Vec3 kX{1.0f, 0.0f, 0.0f};
constexpr Vec3 kY{0.0f, 1.0f, 0.0f};
constexpr Vec3 kZ{0.0f, 0.0f, 1.0f};
// Multiplies x to mirror a part, with the −x side added first. The loops in former and funke spell
// out {1, −1} instead, so there the +x part comes first.
constexpr std::array<float, 2> kSides{-1.0f, 1.0f};

// The phase of a mirrored sway pair: the −x member runs half a period behind.
float side_phase(float s) {
  // Both members turn about the same axis, so half a period apart their angles have opposite signs
  // and the pair opens and closes as a mirror image.
  return s < 0.0f ? kPi : 0.0f;
}

void former(DesignBuilder& b) {
  // The first three hull numbers are length along z, width along x and height along y, centred on
  // the given position. A length of 2.9 puts the ends at z ±1.45, which is why the drive block
  // below sits at −1.42.
  trimmed_hull(b, {2.9f, 1.5f, 0.85f, 2.4f, {0.35f, 0.45f, 0.3f}}, 0, {});
  hull(b, {2.3f, 0.4f, 0.34f, 2.0f, {0.2f, 0.5f, 0.1f}}, 1, {0.0f, 0.36f, -0.1f});
  for (const float s : {1.0f, -1.0f}) {
    sway_group(b, {0.4f * s, -0.12f, 0.25f}, kY, 0.8f, 0.18f, side_phase(s));
    // Outline points are (x, z) pairs measured from the sway pivot, and the number after them is
    // the thickness. Negating x also reverses the winding of the outline, so gem receives both
    // orientations from this loop.
    gem(b,
        {{0.02f * s, -0.5f},
         {0.28f * s, 0.2f},
         {0.2f * s, 1.45f},
         {0.06f * s, 1.3f},
         {-0.04f * s, 0.0f}},
        0.14f, 1, {});
    b.close_group();
  }
  put(b, b.prims.sphere_lo, {0.0f, -0.08f, 1.6f}, uniform(0.15f), 6);
  put(b, b.prims.cube, {0.0f, 0.44f, 0.15f}, {0.04f, 0.03f, 1.1f}, 8);
  add_drive_block(b, {0.0f, 0.0f, -1.42f}, 0.55f, 0.2f);
}

void irrlicht(DesignBuilder& b) {
  trimmed_hull(b, {3.0f, 0.58f, 0.42f, 2.2f, {0.3f, 0.35f, 0.03f}}, 0, {});
  // The outline is written for the +x half only: x runs from the root near the hull to the tip at
  // 1.35. The hull's half-width is 0.29, so roots at 0.16 and 0.12 start inside it and leave no
  // gap.
  const std::array<WingShape, 1> wings{
      WingShape{{{0.16f, 0.25f}, {1.35f, -0.95f}, {1.3f, -1.2f}, {0.12f, -0.65f}}, 0.08f, 1, 0.0f}};
  add_crystal_wings(b, wings, 0.16f, 1.6f);
  // A spear 1.3 long centred at z 2.05 spans 1.4 to 2.7. Its rear overlaps the main hull, which
  // ends at 1.5, and the light goes exactly on its tip. Moving one of the three means moving the
  // others.
  hull(b, {1.3f, 0.1f, 0.1f, 2.0f, {1.0f, 0.0f, 0.05f}}, 3, {0.0f, 0.0f, 2.05f});
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 2.7f}, uniform(0.07f), 6);
  put(b, b.prims.cube, {0.0f, 0.21f, 0.1f}, {0.03f, 0.02f, 1.4f}, 8);
  add_drive_block(b, {0.0f, 0.0f, -1.48f}, 0.28f, 0.16f);
}

void klinge(DesignBuilder& b) {
  trimmed_hull(b, {3.9f, 0.78f, 0.52f, 2.6f, {0.4f, 0.4f, 0.03f}}, 0, {});
  hull(b, {1.3f, 0.28f, 0.2f, 2.0f, {0.3f, 0.5f, 0.2f}}, 6, {0.0f, 0.22f, 0.45f});
  const std::array<WingShape, 2> wings{
      WingShape{{{0.28f, -0.95f}, {2.15f, -1.45f}, {2.25f, -1.15f}, {0.95f, 0.4f}, {0.28f, 0.62f}},
                0.15f,
                0,
                -0.05f},
      WingShape{{{0.32f, 0.5f}, {0.92f, 0.44f}, {2.2f, -1.12f}, {2.08f, -1.22f}}, 0.09f, 1, 0.03f}};
  add_crystal_wings(b, wings, 0.09f, 1.1f);
  for (const float s : kSides) {
    // Sits on the tip edge of the first wing outline, which runs from (2.15, −1.45) to (2.25,
    // −1.15), so it has to follow if that outline changes.
    put(b, b.prims.sphere_lo, {2.18f * s, 0.0f, -1.24f}, uniform(0.08f), 5);
    add_drive_block(b, {0.3f * s, 0.0f, -1.95f}, 0.3f, 0.18f);
    put(b, b.prims.cube, {1.1f * s, 0.07f, -0.55f}, {0.03f, 0.02f, 1.1f}, 8, rotation_y(0.95f * s));
  }
}

void prisma(DesignBuilder& b) {
  // The quaternion is a 45 degree turn about z (sin 22.5° = 0.3827, cos 22.5° = 0.9239), so the
  // equal-sided cross-section stands on its edge instead of lying flat.
  hull(b, {4.4f, 1.35f, 1.35f, 5.0f, {0.5f, 0.5f, 0.25f}}, 0, {},
       Quat{0.0f, 0.0f, 0.3826834f, 0.9238795f});
  spin_group(b, {}, kZ, 0.45f);
  // Steps of 120 degrees starting at 90 point the first vane straight up along +y when the group
  // is at rest.
  for (const float degrees : {90.0f, 210.0f, 330.0f}) {
    const float phi = radians(degrees);
    // Here s is the sine of the vane angle, not the −1/+1 side factor that the other ships call s.
    const float c = cos_f(phi), s = sin_f(phi);
    gem(b, {{0.4f, -1.7f}, {1.7f, -1.05f}, {1.9f, 0.55f}, {0.4f, 1.45f}}, 0.18f, 1, {},
        rotation_z(phi));
    put(b, b.prims.sphere_lo, {1.82f * c, 1.82f * s, 0.55f}, uniform(0.14f), 6);
    // The line runs within the vane's span at its radius (z -1.41 to 1.10) and stands a
    // little proud of both faces.
    put(b, b.prims.cube, {0.98f * c, 0.98f * s, -0.15f}, {0.04f, 0.22f, 2.2f}, 8, rotation_z(phi));
  }
  // Ends the turning part, so the emitter and drive block that follow stay fixed to the hull while
  // the vanes go round.
  b.close_group();
  add_emitter(b, {0.0f, 0.0f, 2.3f}, 0.42f);
  add_drive_block(b, {0.0f, 0.0f, -2.25f}, 0.6f, 0.6f);
}

void stele(DesignBuilder& b) {
  trimmed_hull(b, {7.0f, 1.85f, 2.4f, 3.2f, {0.55f, 0.3f, 0.35f}}, 0, {});
  for (const float s : kSides) {
    // Each pod spans x 0.80 to 1.16 against a body half-width of 0.925, so it is sunk into the
    // flank. The line at 1.18 lies just outside the pod's outer face.
    hull(b, {4.6f, 0.36f, 1.65f, 4.0f, {0.3f, 0.5f, 0.3f}}, 1, {0.98f * s, -0.1f, -0.2f});
    put(b, b.prims.cube, {1.18f * s, 0.55f, -0.2f}, {0.03f, 0.05f, 3.6f}, 8);
  }
  // The hull tops out at y 1.2 and the pivot lies at 0.95, so the crystal is rooted 0.25 deep and
  // its foot stays buried as it sways. The lower crystal is seated in the same way at −1.0, above
  // the underside at −1.2, but does not move.
  sway_group(b, {0.0f, 0.95f, 0.0f}, kZ, 0.5f, 0.07f, 0.0f);
  gem(b, {{0.0f, -3.1f}, {1.6f, -2.3f}, {1.25f, 1.5f}, {0.0f, 2.7f}}, 0.24f, 1, {}, kUpright);
  b.close_group();
  gem(b, {{0.0f, -2.4f}, {1.0f, -1.8f}, {0.7f, 0.8f}, {0.0f, 1.6f}}, 0.2f, 1, {0.0f, -1.0f, 0.0f},
      kDownright);
  add_emitter(b, {0.0f, 0.1f, 3.45f}, 0.55f);
  add_drive_block(b, {0.0f, 0.3f, -3.48f}, 1.0f, 0.4f);
  add_drive_block(b, {0.0f, -0.55f, -3.3f}, 0.6f, 0.25f);
}

void brecher(DesignBuilder& b) {
  trimmed_hull(b, {5.0f, 2.2f, 1.5f, 4.0f, {0.7f, 0.35f, 0.5f}}, 0, {});
  // Added before the ring's group opens, so the emitter keeps still at the bow, just ahead of the
  // hull end at 2.5, while the ring turns around it.
  add_emitter(b, {0.0f, 0.0f, 2.55f}, 0.95f);
  spin_group(b, {0.0f, 0.0f, 2.25f}, kZ, 0.9f);
  // The ring primitive lies flat with its axis along y. The quarter turn about x points that axis
  // along z, so the ring encircles the hull.
  put(b, b.prims.torus_thick, {}, uniform(1.05f), 3, kQuarterX);
  for (int k = 0; k < 6; ++k) {
    const float phi = radians(60.0f * static_cast<float>(k));
    // A plain ring turning about its own axis looks still, so these six studs are what shows the
    // motion. The cubes are shifted around the circle but not rotated: k = 1 gives (0.56, 0.97),
    // still square to the axes.
    put(b, b.prims.cube, {1.12f * cos_f(phi), 1.12f * sin_f(phi), 0.0f}, {0.14f, 0.14f, 0.3f}, 2);
  }
  b.close_group();
  for (const float s : kSides) {
    hull(b, {2.8f, 0.62f, 0.62f, 2.6f, {0.5f, 0.5f, 0.3f}}, 1, {1.35f * s, -0.3f, -0.6f});
    add_drive_block(b, {1.35f * s, -0.3f, -2.0f}, 0.35f, 0.35f);
    put(b, b.prims.cube, {1.06f * s, 0.15f, 0.0f}, {0.03f, 0.05f, 2.8f}, 8);
  }
  gem(b, {{0.0f, -2.2f}, {0.8f, -1.6f}, {0.5f, 0.8f}, {0.0f, 1.3f}}, 0.18f, 1, {0.0f, 0.7f, -0.2f},
      kUpright);
  add_drive_block(b, {0.0f, 0.1f, -2.5f}, 0.8f, 0.35f);
}

void hueter(DesignBuilder& b) {
  trimmed_hull(b, {3.3f, 1.55f, 0.9f, 2.2f, {0.4f, 0.5f, 0.3f}}, 0, {0.0f, -0.2f, 0.0f});
  sway_group(b, {}, kZ, 0.45f, 0.22f, 0.0f);
  // Centres the blade's arc on +y.
  constexpr Quat kArcUp{0.0f, 0.0f, -0.11773f, 0.99305f};
  // The wide blade and the narrower strip on the next line share one rotation and one group, so
  // the strip stays centred in the blade as both sway.
  put(b, b.prims.blade, {}, {1.65f, 1.65f, 1.4f}, 1, kArcUp);
  put(b, b.prims.blade, {}, {1.5f, 1.5f, 0.35f}, 6, kArcUp);
  for (int k = 0; k < 5; ++k) {
    // Five lights leave four gaps, hence the division by 4. The angles run from 0.25 to π − 0.25,
    // with k = 2 at π/2, so the row is symmetric about the top of the arc.
    const float phi = 0.25f + static_cast<float>(k) * (kPi - 0.5f) / 4.0f;
    put(b, b.prims.sphere_lo, {1.68f * cos_f(phi), 1.68f * sin_f(phi), 0.0f}, uniform(0.1f), 6);
  }
  b.close_group();
  put(b, b.prims.cube, {0.0f, 0.26f, 0.2f}, {0.04f, 0.03f, 1.6f}, 8);
  add_drive_block(b, {0.0f, -0.2f, -1.62f}, 0.6f, 0.25f);
}

void archivarche(DesignBuilder& b) {
  trimmed_hull(b, {14.0f, 5.6f, 2.6f, 3.0f, {0.6f, 0.35f, 0.25f}}, 0, {});
  hull(b, {10.0f, 3.6f, 1.8f, 3.5f, {0.5f, 0.4f, 0.2f}}, 0, {0.0f, 1.2f, -1.0f});
  gem(b, {{0.0f, -5.0f}, {1.5f, -4.0f}, {1.0f, 3.0f}, {0.0f, 4.0f}}, 0.32f, 1, {0.0f, 2.0f, -1.0f},
      kUpright);
  for (const float s : kSides) {
    sway_group(b, {1.9f * s, -0.2f, 4.8f}, kY, 0.35f, 0.07f, side_phase(s));
    // A hull 5.2 long centred at local z 2.6 spans 0 to 5.2, so its rear end lies on the pivot and
    // the arm swings from there. At rest it reaches z 10.0, past the main bow at 7.0. Local x is 0
    // because the pivot already carries the side offset.
    hull(b, {5.2f, 0.9f, 0.7f, 2.8f, {1.0f, 0.1f, 0.12f}}, 1, {0.0f, 0.0f, 2.6f});
    b.close_group();
    for (const float z : {-3.0f, 0.0f, 3.0f}) {
      put(b, b.prims.cube, {2.72f * s, -0.1f, z}, {0.3f, 0.95f, 1.7f}, 2);
      put(b, b.prims.cube, {2.8f * s, -0.1f, z}, {0.05f, 0.6f, 1.3f}, 8);
    }
    put(b, b.prims.cube, {2.6f * s, 0.75f, 0.0f}, {0.04f, 0.05f, 9.0f}, 8, rotation_y(0.02f * s));
  }
  put(b, b.prims.sphere_lo, {0.0f, -0.2f, 8.6f}, uniform(0.5f), 6);
  // The blocks sit just behind the stern, which is at z −7.0 for a hull 14 long.
  for (const float x : {-1.6f, 0.0f, 1.6f}) add_drive_block(b, {x, 0.0f, -7.05f}, 1.0f, 0.55f);
}

void aeon(DesignBuilder& b) {
  trimmed_hull(b, {24.0f, 7.0f, 4.2f, 3.0f, {0.55f, 0.4f, 0.2f}}, 0, {});
  hull(b, {15.0f, 4.0f, 2.6f, 3.4f, {0.5f, 0.45f, 0.2f}}, 1, {0.0f, 2.0f, -2.0f});
  for (const float s : kSides) {
    sway_group(b, {2.6f * s, 0.0f, 8.5f}, kY, 0.3f, 0.05f, side_phase(s));
    // Hinged at the rear like the arms of archivarche: local z 0 to 9.0 from a pivot at 8.5 ends
    // at 17.5. The line below is added before close_group so that it sways with its arm.
    hull(b, {9.0f, 1.8f, 1.6f, 2.8f, {1.0f, 0.15f, 0.1f}}, 0, {0.0f, 0.0f, 4.5f});
    put(b, b.prims.cube, {0.0f, 0.82f, 3.5f}, {0.05f, 0.05f, 6.0f}, 8);
    b.close_group();
  }
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 15.0f}, uniform(1.1f), 6);
  spin_group(b, {0.0f, 0.0f, 14.4f}, kZ, 0.6f);
  put(b, b.prims.torus_thick, {}, uniform(1.7f), 3, kQuarterX);
  b.close_group();
  gem(b, {{0.0f, -9.0f}, {3.3f, -7.0f}, {2.0f, 4.0f}, {0.0f, 6.0f}}, 0.5f, 1, {0.0f, 3.4f, -2.0f},
      kUpright);
  gem(b, {{0.0f, -6.0f}, {2.0f, -5.0f}, {1.2f, 2.0f}, {0.0f, 3.0f}}, 0.4f, 1, {0.0f, -2.0f, -2.0f},
      kDownright);
  const std::array<WingShape, 2> wings{
      WingShape{{{3.2f, -6.0f}, {7.6f, -9.0f}, {8.1f, -7.2f}, {3.4f, 2.0f}}, 0.42f, 0, -0.5f},
      WingShape{{{3.3f, 1.4f}, {4.2f, 1.2f}, {8.0f, -7.3f}, {7.7f, -7.6f}}, 0.24f, 1, -0.25f}};
  add_crystal_wings(b, wings, 0.05f, 0.3f);
  for (int i = 0; i < 7; ++i) {
    // Seven lights per side run from z −8.0 to 7.6 in steps of 2.6, within the hull's ±12.
    const float z = -8.0f + 2.6f * static_cast<float>(i);
    for (const float s : kSides) put(b, b.prims.sphere_lo, {3.4f * s, 0.6f, z}, uniform(0.16f), 5);
  }
  for (const float s : kSides) {
    put(b, b.prims.cube, {3.25f * s, -0.4f, -1.0f}, {0.06f, 0.08f, 14.0f}, 8);
  }
  for (const float x : {-2.4f, -0.8f, 0.8f, 2.4f}) {
    add_drive_block(b, {x, 0.0f, -12.05f}, 1.0f, 0.8f);
  }
}

void funke(DesignBuilder& b) {
  hull(b, {1.4f, 0.48f, 0.3f, 2.2f, {0.4f, 0.4f, 0.05f}}, 0, {});
  for (const float s : {1.0f, -1.0f}) {
    gem(b, {{0.12f * s, 0.1f}, {0.6f * s, -0.45f}, {0.55f * s, -0.6f}, {0.1f * s, -0.35f}}, 0.06f,
        1, {});
  }
  // The identity rotation is written out only to reach the last argument. The centre lies just
  // behind the tail at −0.7.
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, -0.72f}, uniform(0.16f), 9, kIdentity, 1);
}

void zitadelle(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -1.2f, 0.0f}, {10.5f, 1.2f, 10.5f}, 2);
  put(b, b.prims.cyl8, {0.0f, -0.2f, 0.0f}, {9.0f, 1.0f, 9.0f}, 0);
  put(b, b.prims.cyl8, {0.0f, 0.42f, 0.0f}, {7.4f, 0.32f, 7.4f}, 1);
  put(b, b.prims.torus, {0.0f, 0.62f, 0.0f}, {8.15f, 1.0f, 8.15f}, 8);
  // A spire is given by its height and then its bottom and top widths, and is centred on its
  // position. Height 14 at y 7.6 therefore spans 0.6 to 14.6.
  add_spire(b, 14.0f, 4.2f, 0.06f, 3.2f, 0, {0.0f, 7.6f, 0.0f});
  for (int k = 0; k < 6; ++k) {
    const float phi = radians(30.0f + 60.0f * static_cast<float>(k));
    // Outline points are (radius, height) here. A positive turn about y carries +x toward −z, so
    // the angle is negated to send the fin to (cos φ, sin φ) in the xz plane, matching the
    // positions used for the lines. The stand-up rotation is on the right of the product and so
    // applies first.
    gem(b, {{1.9f, 0.0f}, {7.4f, 0.0f}, {6.9f, 1.2f}, {3.0f, 4.0f}, {2.2f, 9.5f}, {1.9f, 9.2f}},
        0.45f, 1, {0.0f, 0.5f, 0.0f}, rotation_y(-phi) * kOutlineUp);
    put(b, b.prims.cube, {1.95f * cos_f(phi), 5.0f, 1.95f * sin_f(phi)}, {0.06f, 7.5f, 0.06f}, 8);
  }
  put(b, b.prims.sphere_lo, {0.0f, 12.2f, 0.0f}, uniform(0.9f), 6);
  put(b, b.prims.torus_thick, {0.0f, 12.2f, 0.0f}, uniform(1.5f), 3);
  spin_group(b, {0.0f, 10.5f, 0.0f}, kY, 0.15f);
  for (int k = 0; k < 3; ++k) {
    // With the same negated angle, the long axis of each crystal follows the circle it travels on.
    // Heights are 0 because the pivot supplies y 10.5.
    const float psi = radians(120.0f * static_cast<float>(k));
    gem(b, {{0.0f, -1.0f}, {0.5f, -0.3f}, {0.3f, 1.2f}, {0.0f, 1.6f}}, 0.25f, 0,
        {3.4f * cos_f(psi), 0.0f, 3.4f * sin_f(psi)}, rotation_y(-psi) * kUpright);
  }
  b.close_group();
}

void resonanzpylon(DesignBuilder& b) {
  put(b, b.prims.cyl6, {0.0f, -0.6f, 0.0f}, {3.0f, 1.0f, 3.0f}, 2);
  put(b, b.prims.cyl6, {}, {2.4f, 0.3f, 2.4f}, 1);
  add_spire(b, 8.5f, 1.8f, 0.32f, 5.0f, 0, {0.0f, 4.35f, 0.0f});
  // The cap spans y 8.55 to 9.75 and the shaft below ends at 8.6, so they overlap by 0.05 and no
  // seam shows. The orb is centred at 10.4, clear of the tip.
  add_spire(b, 1.2f, 0.62f, 0.02f, 5.0f, 1, {0.0f, 9.15f, 0.0f});
  for (int k = 0; k < 4; ++k) {
    const float phi = radians(90.0f * static_cast<float>(k));
    put(b, b.prims.cube, {0.72f * cos_f(phi), 3.8f, 0.72f * sin_f(phi)}, {0.05f, 5.0f, 0.05f}, 8);
  }
  put(b, b.prims.sphere_lo, {0.0f, 10.4f, 0.0f}, uniform(0.35f), 6);
}

void resonanzschmiede(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -0.7f, 0.0f}, {8.5f, 1.0f, 8.5f}, 2);
  put(b, b.prims.cyl8, {}, {7.5f, 0.5f, 7.5f}, 0);
  put(b, b.prims.torus, {0.0f, 0.28f, 0.0f}, {6.6f, 1.0f, 6.6f}, 8);
  // The braces deduce a std::initializer_list whose backing array lives as long as arch itself, so
  // both gem calls can read it. The points lean toward −x as they rise, which is inward for the
  // arch on the +x side.
  const auto arch = {Vec2{0.0f, 0.0f},   Vec2{2.6f, 0.0f},   Vec2{1.7f, 6.0f},
                     Vec2{-0.6f, 11.0f}, Vec2{-1.1f, 10.5f}, Vec2{0.6f, 5.0f}};
  gem(b, arch, 0.6f, 1, {5.6f, 0.2f, 0.0f}, kOutlineUp);
  // This is a half turn about the axis midway between y and z. It sends outline x to −x and
  // outline z to y, so the foot point 2.6 lands at x −8.2 and the tip still leans inward,
  // mirroring the first arch.
  gem(b, arch, 0.6f, 1, {-5.6f, 0.2f, 0.0f}, Quat{0.0f, 0.70710677f, 0.70710677f, 0.0f});
  spin_group(b, {0.0f, 5.0f, 0.0f}, kY, 0.12f);
  // Turning about y, the 6-long hull sweeps a radius of 3.0 at y 5, while the arches' inner edges
  // stand near x ±6.2 at that height. Lengthening the hull uses up this clearance.
  hull(b, {6.0f, 1.8f, 1.0f, 3.0f, {0.5f, 0.4f, 0.15f}}, 0, {});
  for (const float z : {-2.0f, 0.0f, 2.0f}) {
    put(b, b.prims.torus_thick, {0.0f, 0.0f, z}, uniform(1.6f), 3, kQuarterX);
  }
  put(b, b.prims.sphere_lo, {0.6f, 0.5f, 1.0f}, uniform(0.15f), 11, kIdentity, 3);
  put(b, b.prims.sphere_lo, {-0.5f, -0.3f, -1.2f}, uniform(0.12f), 11, kIdentity, 3);
  b.close_group();
}

void sternentor(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -0.7f, 0.0f}, {10.0f, 1.0f, 10.0f}, 2);
  put(b, b.prims.cyl8, {}, {8.5f, 0.5f, 8.5f}, 0);
  put(b, b.prims.torus_thick, {0.0f, 7.6f, 0.0f}, uniform(6.4f), 1, kQuarterX);
  put(b, b.prims.torus, {0.0f, 7.6f, 0.0f}, uniform(5.7f), 5, kQuarterX);
  for (const float x : {-6.5f, 6.5f}) {
    // Each pillar spans y −0.2 to 7.8, so it meets the gate ring at its widest point, where the
    // ring's centre height is 7.6.
    add_spire(b, 8.0f, 1.7f, 0.7f, 4.0f, 0, {x, 3.8f, 0.0f});
    put(b, b.prims.cube, {x, 3.8f, 0.88f}, {0.06f, 5.5f, 0.05f}, 8);
  }
  for (int k = 0; k < 8; ++k) {
    const float phi = radians(45.0f * static_cast<float>(k));
    // These blocks stay outside the spinning group, so they add the ring's centre height 7.6
    // themselves: k = 2 lands at (0, 14.1). The crystals below leave it out because their pivot
    // holds it.
    put(b, b.prims.cube, {6.5f * cos_f(phi), 7.6f + 6.5f * sin_f(phi), 0.0f}, {1.2f, 0.6f, 1.5f}, 3,
        rotation_z(phi));
  }
  spin_group(b, {0.0f, 7.6f, 0.0f}, kZ, 0.25f);
  for (int k = 0; k < 6; ++k) {
    const float psi = radians(60.0f * static_cast<float>(k));
    // The quarter turn lifts the flat outline into the plane of the gate, then the z turn aims it
    // outward. Each crystal covers radii 3.9 to 5.3 and so stays inside the inner ring at 5.7.
    gem(b, {{0.0f, -0.5f}, {0.7f, 0.0f}, {0.0f, 0.5f}, {-0.7f, 0.0f}}, 0.3f, 0,
        {4.6f * cos_f(psi), 4.6f * sin_f(psi), 0.0f}, rotation_z(psi) * kQuarterX);
  }
  b.close_group();
}

void waechterstein(DesignBuilder& b) {
  put(b, b.prims.cyl6, {0.0f, -0.4f, 0.0f}, {2.6f, 0.8f, 2.6f}, 2);
  add_spire(b, 6.0f, 1.45f, 0.62f, 3.5f, 0, {0.0f, 3.0f, 0.0f});
  put(b, b.prims.cyl6, {0.0f, 1.4f, 0.0f}, {0.79f, 0.25f, 0.79f}, 1);
  put(b, b.prims.cyl6, {0.0f, 4.4f, 0.0f}, {0.64f, 0.25f, 0.64f}, 1);
  put(b, b.prims.cube, {0.0f, 3.0f, 0.6f}, {0.05f, 4.0f, 0.05f}, 8);
  // The head turns on the tower top (6.0), its lower face resting there.
  spin_group(b, {0.0f, 6.35f, 0.0f}, kY, 0.8f);
  hull(b, {2.6f, 0.7f, 0.7f, 2.6f, {0.6f, 0.4f, 0.4f}}, 1, {});
  add_emitter(b, {0.0f, 0.0f, 1.35f}, 0.3f);  // inside the pivot: no muzzle point
  b.close_group();
}

void wissensarchiv(DesignBuilder& b) {
  put(b, b.prims.cyl8, {0.0f, -0.6f, 0.0f}, {6.3f, 1.0f, 6.3f}, 2);
  put(b, b.prims.cyl8, {}, {5.6f, 0.4f, 5.6f}, 0);
  put(b, b.prims.torus, {0.0f, 0.22f, 0.0f}, {4.9f, 1.0f, 4.9f}, 8);
  for (int k = 0; k < 6; ++k) {
    const float phi = radians(60.0f * static_cast<float>(k));
    const float c = cos_f(phi), s = sin_f(phi);
    add_spire(b, 4.6f, 1.2f, 0.72f, 5.0f, 0, {4.1f * c, 2.5f, 4.1f * s});
    // The line's radius, 3.48, is less than the spire's 4.1, so it runs on the side facing the
    // central orb.
    put(b, b.prims.cube, {3.48f * c, 2.4f, 3.48f * s}, {0.05f, 3.0f, 0.05f}, 8);
  }
  put(b, b.prims.sphere_lo, {0.0f, 4.4f, 0.0f}, uniform(0.75f), 6);
  spin_group(b, {0.0f, 4.4f, 0.0f}, kY, 0.3f);
  // Untilted, this ring would spin about its own axis and appear still. The 0.5 radian tilt makes
  // it wobble round the orb.
  put(b, b.prims.torus_thick, {}, uniform(2.1f), 3, rotation_x(0.5f));
  b.close_group();
  // A group has one axis and one speed, so the second ring needs a group of its own at the same
  // centre. It tumbles about x, outside the first ring (2.6 against 2.1).
  spin_group(b, {0.0f, 4.4f, 0.0f}, kX, 0.2f);
  put(b, b.prims.torus_thick, {}, uniform(2.6f), 1, rotation_z(0.35f));
  b.close_group();
}

void plasmakondensator(DesignBuilder& b) {
  put(b, b.prims.cyl6, {0.0f, -0.5f, 0.0f}, {4.4f, 0.9f, 4.4f}, 2);
  put(b, b.prims.cyl6, {0.0f, 0.1f, 0.0f}, {3.8f, 0.4f, 3.8f}, 0);
  for (int k = 0; k < 3; ++k) {
    const float phi = radians(120.0f * static_cast<float>(k));
    const float c = cos_f(phi), s = sin_f(phi);
    add_spire(b, 4.8f, 1.0f, 0.45f, 4.0f, 0, {2.6f * c, 2.6f, 2.6f * s});
    put(b, b.prims.cube, {2.0f * c, 2.3f, 2.0f * s}, {0.05f, 3.0f, 0.05f}, 8);
  }
  put(b, b.prims.sphere_lo, {0.0f, 3.0f, 0.0f}, uniform(0.95f), 6);
  spin_group(b, {0.0f, 3.0f, 0.0f}, kY, 0.6f);
  put(b, b.prims.torus_thick, {}, uniform(1.6f), 3, rotation_x(0.4f));
  b.close_group();
  // The opposite sign makes the outer ring turn against the inner one. Both share the centre and
  // the axis and differ in radius and tilt.
  spin_group(b, {0.0f, 3.0f, 0.0f}, kY, -0.4f);
  put(b, b.prims.torus_thick, {}, uniform(2.0f), 1, rotation_z(0.5f));
  b.close_group();
}

}  // namespace

void guardian_design_parts(DesignBuilder& b, std::uint8_t kind) {
  using Build = void (*)(DesignBuilder&);
  // The position in the list is the kind number, and entries 0 to 9 have to stay in step with the
  // switch in guardian_design_details. A list with fewer than 17 names would still compile,
  // leaving null pointers at the end that the bounds check lets through.
  static constexpr std::array<Build, 17> kBuilds{
      former,        irrlicht,         klinge,           prisma,     stele,
      brecher,       hueter,           archivarche,      aeon,       funke,
      zitadelle,     resonanzpylon,    resonanzschmiede, sternentor, waechterstein,
      wissensarchiv, plasmakondensator};
  // Kinds from 17 up add nothing and raise no error.
  if (kind < kBuilds.size()) kBuilds[kind](b);
}

}  // namespace designs
