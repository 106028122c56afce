// The human ships of kinds 0 to 9: hull lofts, pivots, turrets, engines and lights. Parts are
// added in a fixed order: mesh indices, muzzle order and the presentation depend on it.
#include <array>

#include "designs/assemblies.hpp"
#include "designs/human.hpp"
#include "designs/human_parts.hpp"
#include "designs/human_sections.hpp"
#include "designs/part_helpers.hpp"

namespace designs::human {

using detail::put;
using detail::uniform;
using geom::kIdentity;
using geom::kQuarterX;
using geom::rotation_x;
using geom::rotation_y;
using geom::rotation_z;
using util::Vec2;

namespace {

// The -x side comes first, so loops over this table add the -x part before its +x twin. Reversing
// the two values would leave the shapes alike but change the part order.
constexpr float kSides[] = {-1.0f, 1.0f};
constexpr Vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr Vec3 kAxisZ{0.0f, 0.0f, 1.0f};

// Mirrors an outline in the plane x = 0: {1.5, -0.1} becomes {-1.5, -0.1}. The points keep their
// order, so the winding of the outline turns over, and add_plate is handed outlines of both
// windings.
std::array<Vec2, 4> negated_x(const std::array<Vec2, 4>& outline) {
  std::array<Vec2, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = {-outline[i].x, outline[i].z};
  return out;
}

void kormoran(DesignBuilder& b) {
  // A keel station starts with its z, while a box station ends with it, so rows cannot be copied
  // between the two kinds of loft. In both, the stations run from the stern towards +z.
  add_keel_loft(b,
                {{-1.4f, 0.85f, 0.55f, -0.45f, 0.0f, 0.6f},
                 {-0.6f, 0.95f, 0.65f, -0.5f, 0.0f, 0.65f},
                 {0.6f, 0.95f, 0.6f, -0.5f, 0.0f, 0.6f},
                 {1.3f, 0.65f, 0.42f, -0.36f, -0.02f, 0.5f},
                 {1.65f, 0.35f, 0.2f, -0.2f, -0.05f, 0.4f}},
                0);
  add_cockpit(b, {0.0f, 0.42f, 0.45f}, 0.8f, 0.32f, 0.85f);
  for (const float s : kSides) {
    put(b, b.prims.cube, {0.92f * s, 0.0f, -0.3f}, {0.4f, 0.26f, 0.7f}, 2);
    // Parts placed while a group is open take their positions from its pivot, which is why the pod
    // below is centred on x = 0 for both sides. The last argument differs by side, 1.3 at -x and 0
    // at +x, so the pods do not get the same sway.
    b.open_group(sway_group({1.25f * s, 0.0f, -0.2f}, kAxisX, 0.7f, 0.18f, s < 0.0f ? 1.3f : 0.0f));
    add_box_loft(b,
                 {{0.0f, 0.3f, 0.3f, 0.18f, -1.05f},
                  {0.0f, 0.39f, 0.39f, 0.24f, -0.8f},
                  {0.0f, 0.39f, 0.39f, 0.24f, 0.8f},
                  {0.0f, 0.25f, 0.25f, 0.15f, 1.05f}},
                 1);
    // The bands are 0.84 across against the pod's 2 × 0.39 = 0.78, so they stand 0.03 proud of its
    // flat sides.
    put(b, b.prims.cube, {0.0f, 0.0f, -0.7f}, {0.84f, 0.84f, 0.09f}, 2);
    put(b, b.prims.cube, {0.0f, 0.0f, 0.2f}, {0.84f, 0.84f, 0.09f}, 2);
    add_engine(b, {0.0f, 0.0f, -1.25f}, 0.24f);
    // The group has to be closed before the next side starts, or the other strut would be placed
    // from this pod's pivot and sway with it.
    b.close_group();
  }
  // The pivot lies just inside the hull, whose keel is at about y = -0.47 at z = 0.8, so the root
  // of the arm stays covered while it sways.
  b.open_group(sway_group({0.0f, -0.4f, 0.8f}, kAxisX, 0.9f, 0.25f, 0.0f));
  put(b, b.prims.cube, {0.0f, -0.12f, 0.5f}, {0.22f, 0.22f, 1.2f}, 2, rotation_x(0.25f));
  // Cylinders stand along y, with their length in the middle scale value; the quarter turn about x
  // lays this one along z.
  put(b, b.prims.cyl8, {0.0f, -0.3f, 1.12f}, {0.15f, 0.3f, 0.15f}, 3, kQuarterX);
  put(b, b.prims.sphere_lo, {0.0f, -0.32f, 1.3f}, uniform(0.09f), 5);
  b.close_group();
  put(b, b.prims.cube, {0.0f, 0.66f, -0.55f}, {0.8f, 0.04f, 0.7f}, 4);
  put(b, b.prims.slats, {0.0f, 0.6f, -1.05f}, {1.0f, 0.25f, 0.35f}, 2);
  add_engine(b, {0.0f, 0.05f, -1.48f}, 0.22f);
  // 1.64 is the pod's pivot at 1.25 plus its half-width of 0.39, and z = -0.2 is the pod's middle.
  // The lights are added outside the sway groups, so they keep still while the pods move.
  add_navigation_lights(b, {1.64f, 0.0f, -0.2f}, 0.06f);
  add_mast_light(b, {0.4f, 0.62f, -0.9f}, 0.5f);
}

void falke(DesignBuilder& b) {
  add_keel_loft(b,
                {{-1.4f, 0.3f, 0.22f, -0.2f, 0.0f, 0.5f},
                 {-0.6f, 0.425f, 0.32f, -0.25f, 0.0f, 0.55f},
                 {0.5f, 0.375f, 0.3f, -0.22f, 0.0f, 0.5f},
                 {1.5f, 0.175f, 0.14f, -0.12f, -0.02f, 0.45f},
                 {2.1f, 0.03f, 0.02f, -0.02f, -0.03f, 0.4f}},
                0);
  // The root edge at x = 0.35 lies inside the hull, whose half beam is about 0.38 to 0.41 between
  // z = -0.9 and -0.35, so no gap shows where the wing meets it.
  const std::array<Vec2, 4> wing{{{0.35f, -0.9f}, {1.5f, -0.1f}, {1.6f, 0.15f}, {0.35f, -0.35f}}};
  add_plate(b, wing, 0.07f, 1, {0.0f, -0.04f, 0.0f});
  add_plate(b, negated_x(wing), 0.07f, 1, {0.0f, -0.04f, 0.0f});
  add_cockpit(b, {0.0f, 0.25f, 0.1f}, 0.42f, 0.24f, 0.9f);
  put(b, b.prims.sphere, {0.0f, -0.22f, 0.9f}, {0.16f, 0.12f, 0.22f}, 7);
  put(b, b.prims.cyl8, {0.0f, 0.35f, -0.8f}, {0.03f, 0.5f, 0.03f}, 3);
  // The mast below is centred at y = 0.35 and 0.5 tall, so it ends at 0.6; the pivot at 0.62 puts
  // the dish on its tip.
  b.open_group(spin_group({0.0f, 0.62f, -0.8f}, kAxisY, 2.2f));
  // The tilt is what makes the spin visible: a round cone standing straight on the y axis would
  // look the same at any angle.
  put(b, b.prims.cone, {}, {0.22f, 0.06f, 0.22f}, 3, rotation_x(0.3f));
  b.close_group();
  add_engine(b, {0.0f, 0.0f, -1.42f}, 0.22f);
  // This is the wing tip: the outline reaches x = 1.6 at z = 0.15, and the plate lies at y =
  // -0.04.
  add_navigation_lights(b, {1.6f, -0.04f, 0.12f}, 0.05f);
}

void mistral(DesignBuilder& b) {
  add_keel_loft(b,
                {{-1.6f, 0.6f, 0.35f, -0.3f, 0.0f, 0.55f},
                 {-0.8f, 0.7f, 0.45f, -0.32f, 0.0f, 0.55f},
                 {0.4f, 0.55f, 0.42f, -0.28f, 0.0f, 0.5f},
                 {1.4f, 0.3f, 0.22f, -0.16f, -0.02f, 0.45f},
                 {2.25f, 0.05f, 0.03f, -0.03f, -0.04f, 0.4f}},
                0);
  const std::array<Vec2, 4> wing{{{0.45f, 0.6f}, {2.3f, -0.9f}, {2.4f, -1.4f}, {0.45f, -1.25f}}};
  add_plate(b, wing, 0.1f, 0, {0.0f, -0.06f, 0.0f});
  add_plate(b, negated_x(wing), 0.1f, 0, {0.0f, -0.06f, 0.0f});
  const std::array<Vec2, 4> stripe{{{1.0f, 0.05f}, {2.05f, -0.95f}, {2.1f, -1.1f}, {1.0f, -0.35f}}};
  // The stripe follows the wing's sweep as a second plate. It is a little thicker than the wing
  // and set 0.005 higher, so its upper face stands clear of the wing's instead of flickering
  // against it.
  add_plate(b, stripe, 0.11f, 1, {0.0f, -0.055f, 0.0f});
  add_plate(b, negated_x(stripe), 0.11f, 1, {0.0f, -0.055f, 0.0f});
  // The outline is drawn flat with its root at x = 0 and then stood up by a turn of about 70
  // degrees about z. That carries the tip at x = 0.75 to about 0.26 outward and 0.70 upward from
  // the root.
  const std::array<Vec2, 4> fin{{{0.0f, 0.2f}, {0.7f, -0.55f}, {0.75f, -0.85f}, {0.0f, -0.65f}}};
  for (const float s : kSides) {
    // The thick part runs from z = -1.4 to -0.3 and the thin one from -0.4 to 0.1, so they overlap
    // by 0.1 and read as one stepped barrel.
    put(b, b.prims.cyl8, {2.38f * s, -0.06f, -0.85f}, {0.09f, 1.1f, 0.09f}, 3, kQuarterX);
    put(b, b.prims.cyl8, {2.38f * s, -0.06f, -0.15f}, {0.04f, 0.5f, 0.04f}, 2, kQuarterX);
    put(b, b.prims.cube, {0.55f * s, -0.08f, 0.25f}, {0.26f, 0.22f, 0.65f}, 2);
    // Each fin is canted outward from the hull. The -x fin is the mirror image of the +x
    // one: turned the other way about z with the outline unmirrored it would point down into
    // the hull.
    add_plate(b, s > 0.0f ? fin : negated_x(fin), 0.06f, 1, {0.42f * s, 0.22f, -0.95f},
              Quat{0.0f, 0.0f, 0.5731938f * s, 0.8194199f});
    add_engine(b, {0.3f * s, 0.0f, -1.62f}, 0.24f);
  }
  add_cockpit(b, {0.0f, 0.34f, 0.35f}, 0.5f, 0.26f, 0.95f);
  put(b, b.prims.cube, {0.0f, 0.37f, -0.75f}, {0.24f, 0.03f, 1.1f}, 4);
  // The lights sit 0.02 beyond the wing tip, whose rear corner is at {2.4, -1.4}.
  add_navigation_lights(b, {2.42f, -0.06f, -1.42f}, 0.07f);
  // The front edge lies on z = 0, so the flap hinges about that edge and not about its middle. The
  // outline is symmetric in x and needs no mirrored copy.
  const std::array<Vec2, 4> flap{{{-0.55f, 0.0f}, {0.55f, 0.0f}, {0.5f, -0.32f}, {-0.5f, -0.32f}}};
  // A second loop, because the flaps come after the lights in the part order. Folding it into the
  // loop above would renumber the parts that follow.
  for (const float s : kSides) {
    // The hinge is just ahead of the wing's trailing edge, which is at about z = -1.33 at x =
    // 1.45, so the flap's front edge starts within the wing.
    b.open_group(
        sway_group({1.45f * s, -0.06f, -1.3f}, kAxisX, 1.2f, 0.3f, s < 0.0f ? 0.7f : 0.0f));
    add_plate(b, flap, 0.05f, 1, {});
    b.close_group();
  }
}

void paladin(DesignBuilder& b) {
  add_keel_loft(b,
                {{-2.6f, 1.1f, 0.7f, -0.6f, 0.0f, 0.6f},
                 {-1.6f, 1.25f, 0.8f, -0.7f, 0.0f, 0.65f},
                 {1.2f, 1.2f, 0.75f, -0.65f, 0.0f, 0.6f},
                 {2.4f, 0.7f, 0.45f, -0.4f, -0.05f, 0.5f},
                 {3.0f, 0.25f, 0.15f, -0.15f, -0.08f, 0.4f}},
                0);
  // The underside, at y = 0.70 to 0.73, stays below the hull deck at about 0.76 to 0.80, so the
  // superstructure is sunk into the deck along its whole length.
  add_box_loft(b,
               {{0.95f, 0.5f, 0.25f, 0.15f, -1.6f},
                {0.95f, 0.45f, 0.225f, 0.15f, 0.0f},
                {0.88f, 0.25f, 0.15f, 0.1f, 0.5f}},
               1);
  put(b, b.prims.cube, {0.0f, 1.05f, 0.25f}, {0.6f, 0.08f, 0.18f}, 7, rotation_x(-0.5f));
  for (const float s : kSides) {
    // The muzzle order follows from this loop: fore, aft and flank turret at -x, then the same
    // three at +x.
    add_turret(b, {0.85f * s, 0.72f, 1.4f}, 0.42f, true, false);
    add_turret(b, {0.85f * s, 0.72f, -1.0f}, 0.42f, true, false);
    add_turret(b, {1.3f * s, -0.1f, 0.2f}, 0.38f, true, false);
    put(b, b.prims.cube, {1.22f * s, 0.3f, -0.6f}, {0.06f, 0.25f, 2.8f}, 1);
    add_engine(b, {0.6f * s, 0.0f, -2.75f}, 0.33f);
  }
  // The block straddles the stern at z = -2.6 and reaches back to -2.77, so the engines at -2.75
  // start inside it.
  put(b, b.prims.cube, {0.0f, 0.0f, -2.62f}, {1.8f, 0.9f, 0.3f}, 2);
  add_mast_light(b, {0.3f, 1.2f, -1.2f}, 0.6f);
  // 1.27 is 0.02 outside the hull's greatest half beam of 1.25, which keeps the lights off the
  // plating.
  add_navigation_lights(b, {1.27f, 0.1f, -1.8f}, 0.07f);
}

void hellebarde(DesignBuilder& b) {
  add_keel_loft(b,
                {{-3.8f, 1.5f, 0.8f, -0.9f, 0.0f, 0.6f},
                 {-2.2f, 1.7f, 1.0f, -1.0f, 0.0f, 0.65f},
                 {1.0f, 1.6f, 0.9f, -0.9f, 0.0f, 0.6f},
                 {3.2f, 1.1f, 0.6f, -0.7f, -0.05f, 0.5f},
                 {4.6f, 0.45f, 0.25f, -0.3f, -0.1f, 0.4f}},
                0);
  add_box_loft(b,
               {{1.2f, 0.8f, 0.45f, 0.3f, -3.4f},
                {1.15f, 0.7f, 0.4f, 0.3f, -0.5f},
                {1.0f, 0.4f, 0.225f, 0.2f, 1.3f}},
               0);
  add_box_loft(b,
               {{1.85f, 0.55f, 0.275f, 0.18f, -1.1f},
                {1.8f, 0.5f, 0.25f, 0.18f, 0.2f},
                {1.72f, 0.275f, 0.175f, 0.1f, 0.65f}},
               1);
  put(b, b.prims.cube, {0.0f, 1.9f, 0.38f}, {0.82f, 0.1f, 0.25f}, 7, rotation_x(-0.55f));
  for (const float s : kSides) {
    // The side hulls are centred at x = 1.95 and up to 0.45 in half-width. Their inner flank at
    // 1.5 is buried in the main hull, and their outer flank at 2.4 is why the navigation lights
    // below stand at 2.42.
    add_box_loft(b,
                 {{-0.1f, 0.35f, 0.3f, 0.2f, -2.8f},
                  {-0.1f, 0.45f, 0.4f, 0.25f, -2.4f},
                  {-0.1f, 0.4f, 0.35f, 0.25f, 1.8f},
                  {-0.1f, 0.25f, 0.225f, 0.15f, 2.3f}},
                 1, {1.95f * s, 0.0f, 0.0f});
    add_turret(b, {1.95f * s, 0.32f, 1.1f}, 0.55f, true, false);
    add_turret(b, {1.95f * s, 0.32f, -1.3f}, 0.55f, true, false);
    put(b, b.prims.cube, {1.62f * s, 0.75f, -2.5f}, {0.08f, 0.65f, 1.5f}, 2);
    // The panel's outer face is at 1.62 + 0.04 = 1.66, and this strip covers 1.66 to 1.68, so it
    // lies on the face. Moving one of them in x means moving the other.
    put(b, b.prims.cube, {1.67f * s, 0.75f, -2.5f}, {0.02f, 0.08f, 1.35f}, 8);
    put(b, b.prims.cube, {0.95f * s, 0.82f, -0.3f}, {0.45f, 0.05f, 3.8f}, 1);
    // The angle changes sign with the side; with a fixed angle the two grilles would lean the same
    // way instead of mirroring each other.
    put(b, b.prims.slats, {1.15f * s, 0.45f, -3.3f}, {1.0f, 0.6f, 0.5f}, 2, rotation_z(0.6f * s));
    add_engine(b, {1.95f * s, -0.1f, -2.85f}, 0.3f);
  }
  // The top of the lower superstructure falls from 1.65 at z = -3.4 to 1.55 at z = -0.5, which
  // gives about 1.61 under this turret.
  add_turret(b, {0.0f, 1.62f, -2.3f}, 0.65f, true, false);
  // In this file the last flag is true just for turrets that hang below a keel, as this one does
  // at y = -0.95.
  add_turret(b, {0.0f, -0.95f, 0.9f}, 0.55f, true, true);
  put(b, b.prims.cube, {0.0f, 0.92f, 2.2f}, {1.2f, 0.04f, 1.4f}, 4);
  put(b, b.prims.cube, {0.0f, 1.64f, -0.9f}, {0.9f, 0.03f, 1.2f}, 4);
  put(b, b.prims.cube, {0.0f, 0.1f, -4.0f}, {2.6f, 1.4f, 0.6f}, 2);
  // The engines go in row by row, upper pair first. A loop over the sides would add both engines
  // of one side before the other and so change the part order.
  add_engine(b, {-0.65f, 0.4f, -4.3f}, 0.45f);
  add_engine(b, {0.65f, 0.4f, -4.3f}, 0.45f);
  add_engine(b, {-0.65f, -0.25f, -4.3f}, 0.38f);
  add_engine(b, {0.65f, -0.25f, -4.3f}, 0.38f);
  add_mast_light(b, {0.5f, 2.05f, -0.6f}, 0.9f);
  add_mast_light(b, {-0.35f, 2.0f, -0.35f}, 0.6f);
  add_navigation_lights(b, {2.42f, -0.1f, -2.4f}, 0.09f);
  put(b, b.prims.sphere_lo, {0.0f, 1.7f, -3.3f}, uniform(0.08f), kWhiteLight, kIdentity, kBlink);
}

void hammerhai(DesignBuilder& b) {
  add_keel_loft(b,
                {{-2.6f, 0.8f, 0.6f, -0.6f, 0.0f, 0.55f},
                 {-1.4f, 0.95f, 0.75f, -0.75f, 0.0f, 0.6f},
                 {1.4f, 0.85f, 0.65f, -0.7f, 0.0f, 0.55f},
                 {2.2f, 0.5f, 0.4f, -0.4f, 0.0f, 0.5f}},
                0);
  // This outline spans both sides, so a single plate makes the whole wing and no mirrored copy is
  // wanted.
  const std::array<Vec2, 6> wing{
      {{-2.6f, 2.3f}, {2.6f, 2.3f}, {2.4f, 1.6f}, {0.6f, 1.2f}, {-0.6f, 1.2f}, {-2.4f, 1.6f}}};
  add_plate(b, wing, 0.3f, 1, {0.0f, 0.1f, 0.0f});
  for (const float s : kSides) {
    put(b, b.prims.cyl8, {2.3f * s, 0.1f, 2.0f}, {0.18f, 0.9f, 0.18f}, 3, kQuarterX);
    // These lights are placed one by one in the loop, so green at -x is added before red at +x,
    // the reverse of the order in add_navigation_lights. Swapping in the helper would change the
    // part order.
    put(b, b.prims.sphere_lo, {2.6f * s, 0.1f, 1.95f}, uniform(0.07f),
        s < 0.0f ? kGreenLight : kRedLight, kIdentity, kFlash);
    put(b, b.prims.cube, {1.0f * s, -0.2f, -0.5f}, {0.35f, 0.5f, 2.6f}, 2);
    add_engine(b, {0.55f * s, 0.15f, -2.75f}, 0.36f);
  }
  put(b, b.prims.cube, {0.0f, -0.78f, 0.2f}, {0.9f, 0.2f, 2.2f}, 2);
  // The panel above ends at y = -0.88 and this one at -0.905, so it stands 0.025 out from the
  // underside. Its smaller outline leaves a border.
  put(b, b.prims.cube, {0.0f, -0.89f, 0.2f}, {0.7f, 0.03f, 1.9f}, 8);
  put(b, b.prims.cyl, {0.0f, -0.55f, 2.0f}, {0.25f, 1.4f, 0.25f}, 2, kQuarterX);
  // The barrels turn about their shared long axis. They are 1.6 long about z = 3.2 and so begin at
  // 2.4, inside the fixed housing that ends at 2.7; the spin shows no gap at the joint.
  b.open_group(spin_group({0.0f, -0.55f, 3.2f}, kAxisZ, 5.0f));
  // Three points 120 degrees apart on a circle of radius 0.11: 0.11 × cos 120° = -0.055 and 0.11 ×
  // sin 120° = 0.0953. Their centre has to stay on the pivot, or the cluster would wobble as it
  // spins.
  for (const Vec3 p : {Vec3{0.11f, 0.0f, 0.0f}, Vec3{-0.055f, 0.0952628f, 0.0f},
                       Vec3{-0.055f, -0.0952628f, 0.0f}}) {
    put(b, b.prims.cyl8, p, {0.06f, 1.6f, 0.06f}, 3, kQuarterX);
  }
  b.close_group();
  add_cockpit(b, {0.0f, 0.62f, 0.6f}, 0.6f, 0.28f, 0.9f);
  add_engine(b, {0.0f, -0.25f, -2.75f}, 0.3f);
  put(b, b.prims.cube, {0.0f, 0.76f, -1.2f}, {0.8f, 0.04f, 1.2f}, 4);
}

void samariter(DesignBuilder& b) {
  add_box_loft(b,
               {{0.0f, 0.95f, 0.65f, 0.4f, -2.2f},
                {0.0f, 1.05f, 0.75f, 0.45f, -1.6f},
                {0.0f, 1.05f, 0.75f, 0.45f, 1.2f},
                {0.0f, 0.7f, 0.5f, 0.3f, 2.0f}},
               0);
  put(b, b.prims.cube, {0.0f, 0.76f, 0.0f}, {0.5f, 0.04f, 2.8f}, 1);
  // The crossbar is 0.045 thick against 0.04 for the long bar at the same height, so its top is
  // 0.0025 higher and the two do not share a face where they cross.
  put(b, b.prims.cube, {0.0f, 0.76f, 0.3f}, {1.6f, 0.045f, 0.5f}, 1);
  put(b, b.prims.torus, {0.0f, 0.0f, 2.05f}, uniform(0.6f), 6, kQuarterX);
  put(b, b.prims.cyl, {0.0f, 0.0f, 2.0f}, {0.55f, 0.12f, 0.55f}, 2, kQuarterX);
  put(b, b.prims.sphere_lo, {0.0f, 0.0f, 2.15f}, uniform(0.18f), 6);
  for (const float s : kSides) {
    // The arms swing about the vertical. Their last argument is pi at -x and 0 at +x, so the two
    // sides do not get the same setting.
    b.open_group(
        sway_group({1.25f * s, 0.35f, 0.0f}, kAxisY, 0.6f, 0.35f, s < 0.0f ? 3.1415927f : 0.0f));
    put(b, b.prims.cube, {0.0f, 0.0f, 0.6f}, {0.14f, 0.14f, 1.6f}, 3, rotation_y(0.25f * s));
    // The elbow: the first beam leans outward and ends near x = 0.2, z = 1.38 from the pivot. This
    // one leans back the other way to about x = 0.01, z = 1.85, close to the light at 1.9.
    put(b, b.prims.cube, {0.2f * s, 0.0f, 1.5f}, {0.12f, 0.12f, 0.8f}, 3, rotation_y(-0.5f * s));
    put(b, b.prims.sphere_lo, {0.05f * s, 0.0f, 1.9f}, uniform(0.07f), 6, kIdentity, kBlink);
    b.close_group();
    put(b, b.prims.cube, {1.06f * s, -0.2f, -0.6f}, {0.06f, 0.7f, 1.6f}, 2);
    add_engine(b, {0.55f * s, 0.0f, -2.3f}, 0.3f);
  }
  add_cockpit(b, {0.0f, 0.72f, 0.9f}, 0.6f, 0.25f, 0.7f);
  add_navigation_lights(b, {1.07f, 0.5f, -1.6f}, 0.06f);
  add_mast_light(b, {-0.5f, 0.75f, -1.2f}, 0.6f);
}

// The flight deck is shifted towards -x to make room for the superstructure. It is 4.4 wide and
// covers x = -2.6 to 1.8, while the superstructure at x = 2.6 begins at 1.9.
constexpr float kFlightDeckX = -0.4f;

void bastion(DesignBuilder& b) {
  add_keel_loft(b,
                {{-8.4f, 3.0f, 1.4f, -1.5f, 0.0f, 0.7f},
                 {-6.0f, 3.3f, 1.6f, -1.7f, 0.0f, 0.75f},
                 {5.0f, 3.3f, 1.5f, -1.6f, 0.0f, 0.75f},
                 {7.8f, 2.6f, 1.0f, -1.2f, -0.1f, 0.65f},
                 {8.9f, 1.5f, 0.5f, -0.6f, -0.2f, 0.5f}},
                0);
  put(b, b.prims.cube, {kFlightDeckX, 1.62f, -0.3f}, {4.4f, 0.12f, 13.5f}, 2);
  // Nine rows, from z = -6.4 to 5.6 in steps of 1.5, within the deck's -7.05 to 6.45. The outer
  // marks at -2.5 and 1.7 are 2.1 either side of the deck's own centre line, not of x = 0.
  for (int k = 0; k <= 8; ++k) {
    const float z = 1.5f * static_cast<float>(k) - 6.4f;
    put(b, b.prims.cube, {-2.5f, 1.7f, z}, {0.14f, 0.05f, 0.35f}, 5);
    put(b, b.prims.cube, {1.7f, 1.7f, z}, {0.14f, 0.05f, 0.35f}, 5);
    put(b, b.prims.cube, {kFlightDeckX, 1.69f, z}, {0.08f, 0.04f, 0.6f}, 7);
  }
  // Box sections are centred on x = 0, so the offset to the +x side has to come from the
  // translation.
  add_box_loft(b,
               {{3.0f, 0.65f, 1.4f, 0.3f, -4.8f},
                {3.0f, 0.7f, 1.5f, 0.35f, -3.6f},
                {2.85f, 0.55f, 1.25f, 0.3f, -1.3f}},
               1, {2.6f, 0.0f, 0.0f});
  put(b, b.prims.cube, {2.6f, 4.05f, -1.38f}, {1.0f, 0.22f, 0.06f}, 7);
  put(b, b.prims.cube, {2.6f, 3.45f, -1.33f}, {0.9f, 0.1f, 0.06f}, 7);
  put(b, b.prims.cyl8, {2.6f, 5.0f, -3.2f}, {0.08f, 1.4f, 0.08f}, 3);
  // The mast ends at 5.0 + 0.7 = 5.7, which is the dish's pivot; a change to the mast's height or
  // length has to be carried over here.
  b.open_group(spin_group({2.6f, 5.7f, -3.2f}, kAxisY, 1.2f));
  put(b, b.prims.cone, {}, {0.75f, 0.15f, 0.75f}, 3, rotation_x(1.2f));
  b.close_group();
  put(b, b.prims.sphere_lo, {2.6f, 6.2f, -3.2f}, uniform(0.1f), kWhiteLight, kIdentity, kBlink);
  add_mast_light(b, {3.0f, 4.4f, -4.2f}, 1.0f);
  for (const float s : kSides) {
    put(b, b.prims.cube, {3.31f * s, 0.0f, 0.5f}, {0.1f, 0.95f, 4.6f}, 2);
    // The inner panel reaches x = 3.365 and the frame behind it 3.36, so the panel shows by 0.005.
    // It is shorter and lower than the frame, which leaves a rim around it.
    put(b, b.prims.cube, {3.34f * s, 0.0f, 0.5f}, {0.05f, 0.7f, 4.2f}, 5);
    put(b, b.prims.cube, {3.32f * s, 1.0f, -0.5f}, {0.05f, 0.3f, 12.0f}, 1);
    put(b, b.prims.slats, {3.0f * s, -0.6f, -6.5f}, {1.5f, 0.8f, 0.6f}, 2, rotation_z(1.2f * s));
    // The deck turrets flank the flight deck, which is centred on x = -0.4 like its marks and
    // lights: mirrored about x = 0 instead, the +x pair would hang in the air beside the hull.
    const float deck_x = kFlightDeckX + 2.5f * s;
    // The deck turrets come out at x = -2.9 and 2.1. Their z values keep the +x pair clear of the
    // superstructure, which fills x = 1.9 to 3.3 between z = -4.8 and -1.3.
    add_turret(b, {deck_x, 1.66f, 4.2f}, 0.5f, true, false);
    add_turret(b, {deck_x, 1.66f, -5.6f}, 0.5f, true, false);
    // The keel turrets hang from the edge of the flat keel, beside the underside details; at
    // x = 2.6 they would hang in the air below the hull's sloping bilge.
    add_turret(b, {1.8f * s, -1.6f, 1.0f}, 0.45f, false, true);
  }
  put(b, b.prims.cube, {0.0f, -0.1f, 8.88f}, {3.4f, 0.75f, 0.08f}, 5);
  put(b, b.prims.cube, {0.0f, -0.1f, 8.86f}, {3.8f, 1.0f, 0.08f}, 2);
  // The block runs from z = -8.4, where the hull ends, to -9.4, where the engines are placed. Its
  // length and the engines' z have to change together.
  put(b, b.prims.cube, {0.0f, 0.0f, -8.9f}, {5.0f, 2.4f, 1.0f}, 2);
  add_engine(b, {0.0f, 0.0f, -9.4f}, 0.9f);
  add_engine(b, {-1.7f, 0.5f, -9.4f}, 0.65f);
  add_engine(b, {1.7f, 0.5f, -9.4f}, 0.65f);
  add_engine(b, {-1.7f, -0.55f, -9.4f}, 0.65f);
  add_engine(b, {1.7f, -0.55f, -9.4f}, 0.65f);
  add_navigation_lights(b, {3.36f, 0.2f, 6.5f}, 0.12f);
  put(b, b.prims.sphere_lo, {0.0f, 1.75f, 6.9f}, uniform(0.1f), kWhiteLight, kIdentity, kBlink);
}

void leviathan(DesignBuilder& b) {
  add_keel_loft(b,
                {{-12.5f, 4.0f, 2.0f, -2.2f, 0.0f, 0.7f},
                 {-10.0f, 4.5f, 2.4f, -2.5f, 0.0f, 0.75f},
                 {4.0f, 4.5f, 2.2f, -2.4f, 0.0f, 0.72f},
                 {10.0f, 3.0f, 1.5f, -1.7f, -0.1f, 0.6f},
                 {13.5f, 1.0f, 0.5f, -0.6f, -0.2f, 0.45f}},
                0);
  // The underside stays level at y = 2.0 (3.0 - 1.0, 2.9 - 0.9, 2.6 - 0.6), below the hull deck at
  // 2.2 to 2.4, so no gap opens although the top slopes.
  add_box_loft(b,
               {{3.0f, 2.3f, 1.0f, 0.6f, -11.0f},
                {2.9f, 2.1f, 0.9f, 0.6f, -2.0f},
                {2.6f, 1.3f, 0.6f, 0.4f, 3.5f}},
               0);
  // The upper tier is sunk into the lower one: its underside is at 3.75 to 3.8, and the lower
  // tier's top is at 3.84 or higher there.
  add_box_loft(b,
               {{4.6f, 1.2f, 0.8f, 0.4f, -8.0f},
                {4.5f, 1.1f, 0.75f, 0.4f, -5.0f},
                {4.3f, 0.7f, 0.5f, 0.3f, -4.0f}},
               1);
  put(b, b.prims.cube, {0.0f, 4.75f, -4.2f}, {1.8f, 0.2f, 0.5f}, 7, rotation_x(-0.6f));
  put(b, b.prims.cyl8, {0.0f, 6.4f, -6.5f}, {0.12f, 2.4f, 0.12f}, 3);
  b.open_group(spin_group({0.0f, 7.6f, -6.5f}, kAxisY, 0.9f));
  put(b, b.prims.cone, {}, {1.0f, 0.2f, 1.0f}, 3, rotation_x(1.2f));
  b.close_group();
  put(b, b.prims.sphere_lo, {0.0f, 8.2f, -6.5f}, uniform(0.15f), kWhiteLight, kIdentity, kBlink);
  for (const float s : kSides) {
    add_box_loft(b,
                 {{-0.3f, 0.7f, 0.7f, 0.4f, -9.0f},
                  {-0.3f, 0.9f, 0.9f, 0.5f, -8.0f},
                  {-0.3f, 0.9f, 0.9f, 0.5f, 7.0f},
                  {-0.3f, 0.6f, 0.6f, 0.35f, 8.0f}},
                 1, {4.8f * s, 0.0f, 0.0f});
    // Turret and strip alternate along the side, and the -x row is complete before the +x row
    // begins, which fixes the muzzle order. The strip's x of 5.71 is just outside the side hull's
    // flank at 4.8 + 0.9 = 5.7.
    for (const float z : {-6.0f, -3.0f, 0.0f, 3.0f, 6.0f}) {
      add_turret(b, {4.8f * s, 0.65f, z}, 0.9f, true, false);
      put(b, b.prims.cube, {5.71f * s, -0.2f, z + 1.2f}, {0.05f, 0.12f, 1.2f}, 7);
    }
    for (int i = 0; i < 10; ++i) {
      put(b, b.prims.cube, {4.05f * s, 0.6f, -9.0f + 1.9f * static_cast<float>(i)},
          {0.05f, 0.1f, 0.9f}, 7);
    }
    add_turret(b, {2.0f * s, 3.35f, 1.0f}, 1.1f, true, false);
    add_turret(b, {3.0f * s, -2.2f, 3.0f}, 0.8f, true, true);
    put(b, b.prims.cube, {2.6f * s, 2.4f, -9.0f}, {0.1f, 1.4f, 3.2f}, 2);
    put(b, b.prims.cube, {2.66f * s, 2.4f, -9.0f}, {0.03f, 0.12f, 3.0f}, 8);
    put(b, b.prims.slats, {3.6f * s, -1.4f, -10.0f}, {2.2f, 1.2f, 1.0f}, 2, rotation_z(1.0f * s));
    add_mast_light(b, {0.8f * s, 5.1f, -5.0f}, 1.2f);
  }
  // The fore turret stands on the fore deck plate like the panels beside it; at y = 3 it would
  // float above the deck.
  add_turret(b, {0.0f, 2.25f, 5.5f}, 1.3f, true, false);
  // The aft turret stands on the superstructure's deck, at the height of the ribs and stripes
  // around it; at y = 3.6 its base would be buried inside the superstructure.
  add_turret(b, {0.0f, 4.02f, -9.5f}, 1.0f, true, false);
  put(b, b.prims.cube, {0.0f, 2.25f, 7.5f}, {3.0f, 0.05f, 3.5f}, 4);
  put(b, b.prims.cube, {0.0f, 3.92f, -1.0f}, {3.4f, 0.05f, 3.0f}, 4);
  put(b, b.prims.cube, {0.0f, -0.3f, 13.55f}, {1.2f, 0.4f, 0.06f}, 5);
  // The block ends at z = -12.9 - 0.4 = -13.3, the z of the engines below, and starts at the
  // hull's last station.
  put(b, b.prims.cube, {0.0f, 0.2f, -12.9f}, {7.0f, 3.6f, 0.8f}, 2);
  add_engine(b, {0.0f, 0.2f, -13.3f}, 1.25f);
  for (const Vec3 p : {Vec3{-2.4f, 0.9f, -13.3f}, Vec3{2.4f, 0.9f, -13.3f},
                       Vec3{-2.4f, -0.6f, -13.3f}, Vec3{2.4f, -0.6f, -13.3f}}) {
    add_engine(b, p, 0.95f);
  }
  add_engine(b, {0.0f, 1.6f, -13.3f}, 0.7f);
  add_navigation_lights(b, {5.72f, 0.0f, 6.0f}, 0.18f);
  put(b, b.prims.sphere_lo, {0.0f, 3.1f, -11.5f}, uniform(0.15f), kWhiteLight, kIdentity, kBlink);
}

void wespe(DesignBuilder& b) {
  add_keel_loft(b,
                {{-0.6f, 0.35f, 0.15f, -0.1f, 0.0f, 0.5f},
                 {0.1f, 0.45f, 0.18f, -0.12f, 0.0f, 0.5f},
                 {0.75f, 0.05f, 0.03f, -0.03f, 0.0f, 0.4f}},
                0);
  // One plate 1.3 wide passes right through the hull, whose half beam is at most 0.45, and so
  // makes both wings.
  put(b, b.prims.cube, {0.0f, 0.0f, -0.1f}, {1.3f, 0.04f, 0.35f}, 1);
  add_engine(b, {0.0f, 0.0f, -0.62f}, 0.15f);
}

}  // namespace

// Entry i of the table builds kind i, so the order of the names is the numbering of the kinds:
// kind 3 is paladin. A new ship goes in at the place of its number.
void ship_parts(DesignBuilder& b, std::uint8_t kind) {
  static constexpr Recipe kRecipes[] = {kormoran,  falke,     mistral, paladin,   hellebarde,
                                        hammerhai, samariter, bastion, leviathan, wespe};
  run_recipe(kRecipes, 0, b, kind);
}

}  // namespace designs::human
