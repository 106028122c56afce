// The late human ships of kinds 17 to 19, made whole in the detail pass: hulls,
// superstructures, pods, pivots, weapons, engines and all their surface detail.
#include <array>

#include "designs/assemblies.hpp"
#include "designs/hull_details.hpp"
#include "designs/human_parts.hpp"
#include "designs/human_sections.hpp"
#include "designs/part_helpers.hpp"
#include "util/mathf.hpp"

namespace designs::human {

using detail::put;
using detail::uniform;
using geom::kIdentity;
using geom::kQuarterX;
using geom::kQuarterZ;
using geom::rotation_x;
using geom::rotation_z;

namespace {

// Mirror factors for x: a loop over them places the -x copy first, then the +x copy, and the parts
// keep that order.
constexpr float kSides[] = {-1.0f, 1.0f};
constexpr Vec3 kAxisY{0.0f, 1.0f, 0.0f};

// One hull on the centre line with pods at x = -1 and 1. The numbers of the detail calls follow
// the lofts, so a changed section means checking the ribs, lights and fin placed against it.
void speerfisch(DesignBuilder& b) {
  add_keel_loft(b,
                {{-2.7f, 0.65f, 0.5f, -0.45f, 0.0f, 0.55f},
                 {-1.8f, 0.775f, 0.6f, -0.5f, 0.0f, 0.6f},
                 {1.4f, 0.725f, 0.55f, -0.48f, 0.0f, 0.55f},
                 {2.6f, 0.4f, 0.3f, -0.3f, -0.05f, 0.45f},
                 {3.3f, 0.09f, 0.06f, -0.06f, -0.08f, 0.4f}},
                0);
  add_box_loft(b,
               {{0.7f, 0.4f, 0.225f, 0.15f, -2.3f},
                {0.68f, 0.375f, 0.21f, 0.15f, -0.6f},
                {0.62f, 0.225f, 0.14f, 0.1f, 0.2f}},
               1);
  add_cockpit(b, {0.0f, 0.52f, 0.5f}, 0.55f, 0.24f, 0.9f);
  for (const float s : kSides) {
    // The sections describe one pod about x = 0 and the last argument moves it to its side. The
    // pod's parts below repeat the sections' centre height of -0.25 and must move with it.
    add_box_loft(b,
                 {{-0.25f, 0.25f, 0.25f, 0.14f, -2.4f},
                  {-0.25f, 0.31f, 0.31f, 0.18f, -2.1f},
                  {-0.25f, 0.31f, 0.31f, 0.18f, 2.2f},
                  {-0.25f, 0.25f, 0.25f, 0.14f, 2.5f}},
                 1, {s, 0.0f, 0.0f});
    for (const float z : {-1.5f, -0.3f, 0.9f}) {
      // Bands 0.66 across round a pod 0.62 across (half-width 0.31), so they stand out by 0.02 on
      // each side.
      put(b, b.prims.cube, {s, -0.25f, z}, {0.66f, 0.66f, 0.06f}, 2);
    }
    put(b, b.prims.cyl, {s, -0.25f, 2.5f}, {0.24f, 0.06f, 0.24f}, 2, kQuarterX);
    put(b, b.prims.cone, {s, -0.25f, 2.42f}, {0.17f, 0.25f, 0.17f}, 5, kQuarterX);
    // The strip is centred on the pod's flank, 1 + 0.31 = 1.31, so half of its 0.02 thickness
    // shows.
    put(b, b.prims.cube, {1.31f * s, -0.25f, 0.3f}, {0.02f, 0.06f, 2.6f}, 7);
    add_strut(b, {0.7f * s, 0.05f, -2.0f}, {0.55f * s, 0.3f, -2.0f}, 0.05f, 3);
    add_engine(b, {s, -0.25f, -2.55f}, 0.24f);
    // Muzzle points are in model space and keep the order of adding, here -x before +x. This one
    // sits just inside the pod's front end at z = 2.5 and has to follow the pod if that moves.
    b.add_muzzle({s, -0.25f, 2.45f}, 0.3f);
  }
  const std::array<util::Vec2, 4> fin{
      {{0.0f, -2.4f}, {0.0f, -1.0f}, {0.85f, -1.8f}, {0.95f, -2.5f}}};
  // The outline is drawn flat in x and z, and the quarter turn about z stands it up: its x becomes
  // height above 0.92, so the tip at 0.95 reaches y = 1.87, just above the light at 1.85.
  add_plate(b, fin, 0.08f, 1, {0.0f, 0.92f, 0.0f}, kQuarterZ);
  put(b, b.prims.cube, {0.0f, 1.5f, -2.15f}, {0.09f, 0.05f, 0.5f}, 8);
  put(b, b.prims.sphere_lo, {0.0f, 1.85f, -2.45f}, uniform(0.07f), kWhiteLight, kIdentity, kBlink);
  add_engine(b, {0.0f, 0.1f, -2.8f}, 0.3f);
  // Spans z = -2.78 to -2.66 and so covers the hull's end at -2.7.
  put(b, b.prims.cube, {0.0f, 0.1f, -2.72f}, {0.9f, 0.55f, 0.12f}, 2);
  add_strut(b, {0.0f, -0.03f, 3.25f}, {0.0f, -0.03f, 3.9f}, 0.02f, 3);
  add_turret(b, {0.0f, -0.5f, 0.6f}, 0.35f, true, true);
  add_top_ribs(b, 0.5f, -2.2f, 1.2f, 0.8f, 6);
  add_side_ribs(b, 0.76f, 0.05f, 0.75f, -2.4f, 2.2f, 7);
  add_window_lights(b, 0.74f, 0.25f, -1.8f, 1.2f, 6, 0.08f);
  add_greebles(b, 13.0f, 0.0f, -2.3f, 0.5f, 0.4f, 0.5f, 2, 0.18f);
  add_thruster_blocks(b, {0.65f, 0.3f, 2.4f}, 0.12f);
  add_navigation_lights(b, {1.32f, -0.25f, -1.6f}, 0.06f);
  add_mast_light(b, {0.3f, 0.92f, -1.0f}, 0.45f);
}

void aegis(DesignBuilder& b) {
  add_keel_loft(b,
                {{-3.0f, 1.3f, 0.8f, -0.8f, 0.0f, 0.65f},
                 {-2.2f, 1.55f, 0.95f, -0.9f, 0.0f, 0.7f},
                 {1.6f, 1.5f, 0.9f, -0.85f, 0.0f, 0.68f},
                 {2.8f, 0.95f, 0.6f, -0.55f, -0.05f, 0.55f},
                 {3.4f, 0.35f, 0.22f, -0.22f, -0.08f, 0.45f}},
                0);
  add_box_loft(b,
               {{1.15f, 0.85f, 0.4f, 0.25f, -2.6f},
                {1.12f, 0.8f, 0.375f, 0.25f, 0.2f},
                {1.02f, 0.5f, 0.25f, 0.18f, 1.1f}},
               1);
  put(b, b.prims.cube, {0.0f, 1.35f, 1.05f}, {0.9f, 0.1f, 0.22f}, 7, rotation_x(-0.5f));
  put(b, b.prims.cyl8, {0.0f, 1.9f, -1.0f}, {0.25f, 0.9f, 0.25f}, 2);
  // Until close_group, positions are relative to this pivot: the empty vectors put both tori at
  // (0, 2.45, -1). The sphere added after close_group has to repeat that position and does not
  // turn.
  b.open_group(spin_group({0.0f, 2.45f, -1.0f}, kAxisY, 1.4f));
  put(b, b.prims.torus_thick, {}, {1.0f, 1.2f, 1.0f}, 3);
  put(b, b.prims.torus, {}, {1.12f, 1.0f, 1.12f}, 6);
  for (int k = 0; k < 4; ++k) {
    // Quarter turns: k = 1 gives c = 0 and s = 1, a block at (0, 0, 1). Here s is a sine, not a
    // side.
    const float a = static_cast<float>(k) * 1.5707964f;
    const float c = util::cos_f(a), s = util::sin_f(a);
    put(b, b.prims.cube, {c, 0.0f, s}, {0.22f, 0.24f, 0.22f}, 2);
    add_strut(b, {}, {0.95f * c, 0.0f, 0.95f * s}, 0.04f, 3);
  }
  b.close_group();
  put(b, b.prims.sphere_lo, {0.0f, 2.45f, -1.0f}, uniform(0.26f), 6);
  for (const float z : {1.6f, -2.2f}) {
    for (const float s : kSides) {
      // Reaches from 1.425 to 2.275 out from the centre line, so its inner end is sunk into the
      // hull, whose half-width at both z positions is at least 1.5.
      put(b, b.prims.cube, {1.85f * s, 0.25f, z}, {0.85f, 0.3f, 0.55f}, 1);
      add_strut(b, {1.45f * s, 0.2f, z}, {2.25f * s, 0.35f, z}, 0.12f, 3);
      put(b, b.prims.cyl8, {2.25f * s, 0.35f, z}, {0.32f, 0.5f, 0.32f}, 2);
      put(b, b.prims.sphere, {2.25f * s, 0.67f, z}, uniform(0.24f), 6);
      put(b, b.prims.torus, {2.25f * s, 0.67f, z}, {0.3f, 1.0f, 0.3f}, 3);
      // The colour follows the sign of x, green at -x and red at +x, in both z rows.
      put(b, b.prims.sphere_lo, {2.25f * s, 0.03f, z}, uniform(0.08f),
          s < 0.0f ? kGreenLight : kRedLight, kIdentity, kFlash);
    }
  }
  for (const float s : kSides) {
    add_turret(b, {0.95f * s, 0.92f, 2.1f}, 0.42f, true, false);
    add_engine(b, {0.8f * s, 0.0f, -3.05f}, 0.32f);
    add_strut(b, {0.7f * s, 1.58f, -2.5f}, {0.7f * s, 1.58f, 0.0f}, 0.04f, 3);
  }
  // For the turrets of these three ships the last argument is true exactly where the turret hangs
  // from an underside, here at y = -0.85.
  add_turret(b, {0.0f, -0.85f, 0.5f}, 0.42f, true, true);
  put(b, b.prims.cube, {0.0f, 0.0f, -2.95f}, {2.0f, 1.0f, 0.2f}, 2);
  add_engine(b, {0.0f, 0.25f, -3.1f}, 0.36f);
  add_top_ribs(b, 0.93f, 1.6f, 3.0f, 1.6f, 4);
  add_top_ribs(b, 1.56f, -2.4f, 0.0f, 1.4f, 5);
  add_side_ribs(b, 1.55f, 0.05f, 1.3f, -2.8f, 2.6f, 9);
  // Windows lie at the wall they belong to: 0.86 against the superstructure's half-width of 0.85,
  // and in the next call 1.55, the hull's largest half-width.
  add_window_lights(b, 0.86f, 1.15f, -2.4f, 0.8f, 8, 0.1f);
  add_window_lights(b, 1.55f, 0.25f, -2.6f, 2.5f, 12, 0.1f);
  add_side_plates(b, 1.56f, -0.2f, -2.7f, 2.4f, 0.6f, 7, 0.08f);
  add_greebles(b, 14.0f, 0.0f, -2.1f, 1.2f, 0.8f, 1.56f, 3, 0.25f);
  add_greebles(b, 14.5f, 0.0f, 0.0f, 2.0f, 4.6f, -0.86f, 6, 0.28f);
  add_stripe_row(b, 0.0f, 1.57f, -2.55f, 1.4f, 8, 0.1f);
  add_thruster_blocks(b, {1.3f, 0.5f, 2.8f}, 0.16f);
  add_mast_light(b, {0.5f, 1.6f, -2.2f}, 0.6f);
  put(b, b.prims.sphere_lo, {0.0f, 1.6f, 0.9f}, uniform(0.07f), kWhiteLight, kIdentity, kBlink);
}

void hyperion(DesignBuilder& b) {
  add_keel_loft(b,
                {{-7.0f, 2.2f, 1.2f, -1.3f, 0.0f, 0.7f},
                 {-5.6f, 2.5f, 1.45f, -1.55f, 0.0f, 0.72f},
                 {3.0f, 2.4f, 1.35f, -1.45f, 0.0f, 0.7f},
                 {6.2f, 1.45f, 0.9f, -1.0f, -0.05f, 0.55f},
                 {7.9f, 0.45f, 0.28f, -0.32f, -0.1f, 0.45f}},
                0);
  add_box_loft(b,
               {{1.9f, 1.3f, 0.6f, 0.4f, -6.2f},
                {1.85f, 1.2f, 0.55f, 0.4f, -1.2f},
                {1.7f, 0.7f, 0.4f, 0.25f, 1.2f}},
               0);
  add_box_loft(b,
               {{2.9f, 0.85f, 0.5f, 0.3f, -4.6f},
                {2.85f, 0.8f, 0.475f, 0.3f, -2.9f},
                {2.75f, 0.475f, 0.3f, 0.2f, -2.3f}},
               1);
  put(b, b.prims.cube, {0.0f, 3.1f, -2.42f}, {1.2f, 0.14f, 0.3f}, 7, rotation_x(-0.55f));
  put(b, b.prims.cyl8, {0.0f, 4.0f, -3.8f}, {0.1f, 1.6f, 0.1f}, 3);
  // The mast, 1.6 high about y = 4.0, ends at 4.8, just below this pivot. The cone sits at the
  // pivot's origin and turns with it, while the light above is added after close_group and stands
  // still.
  b.open_group(spin_group({0.0f, 4.9f, -3.8f}, kAxisY, 1.0f));
  put(b, b.prims.cone, {}, {0.7f, 0.14f, 0.7f}, 3, rotation_x(1.2f));
  b.close_group();
  put(b, b.prims.sphere_lo, {0.0f, 5.3f, -3.8f}, uniform(0.1f), kWhiteLight, kIdentity, kBlink);
  add_turret(b, {0.0f, 1.32f, 4.4f}, 1.05f, true, false);
  // The second turret stands on the hull's deck like the first: the superstructure ends at
  // z = 1.2, so at y = 2.42 it would float ahead of it.
  add_turret(b, {0.0f, 1.36f, 1.9f}, 1.0f, true, false);
  // The superstructure's top at z = -5.4 is about 1.89 + 0.59 = 2.48, which gives the mount
  // height.
  add_turret(b, {0.0f, 2.48f, -5.4f}, 1.0f, true, false);
  for (const float s : kSides) {
    add_box_loft(b,
                 {{-0.2f, 0.45f, 0.5f, 0.25f, -4.4f},
                  {-0.2f, 0.55f, 0.6f, 0.3f, -3.9f},
                  {-0.2f, 0.55f, 0.6f, 0.3f, 3.0f},
                  {-0.2f, 0.4f, 0.45f, 0.22f, 3.5f}},
                 1, {2.75f * s, 0.0f, 0.0f});
    add_turret(b, {2.75f * s, 0.45f, -2.6f}, 0.55f, true, false);
    add_turret(b, {2.75f * s, 0.45f, 1.6f}, 0.55f, true, false);
    // The pod's own underside turret hangs from the pod's flat bottom; at (2.0, -1.45) it would
    // float below the hull's bilge, beside the pod.
    add_turret(b, {2.75f * s, -0.8f, 0.0f}, 0.5f, true, true);
    put(b, b.prims.cube, {1.32f * s, 2.2f, -5.6f}, {0.1f, 0.9f, 1.4f}, 2);
    // The slab's outer face is at 1.32 + 0.05 = 1.37, so this strip, centred there, shows half its
    // thickness.
    put(b, b.prims.cube, {1.37f * s, 2.2f, -5.6f}, {0.03f, 0.1f, 1.25f}, 8);
    // The angle takes the sign of s; with one angle for both sides the two would not be mirror
    // images.
    put(b, b.prims.slats, {2.0f * s, -0.9f, -6.2f}, {1.4f, 0.8f, 0.7f}, 2, rotation_z(1.0f * s));
    add_engine(b, {2.75f * s, -0.2f, -4.6f}, 0.42f);
  }
  // Fills z = -7.4 to -6.8 round the hull's end at -7.0, so the engines at -7.45 and -7.5 are
  // placed just behind its rear face.
  put(b, b.prims.cube, {0.0f, 0.1f, -7.1f}, {3.8f, 2.2f, 0.6f}, 2);
  add_engine(b, {0.0f, 0.15f, -7.5f}, 0.8f);
  for (const Vec3 p : {Vec3{-1.4f, 0.55f, -7.45f}, Vec3{1.4f, 0.55f, -7.45f},
                       Vec3{-1.4f, -0.4f, -7.45f}, Vec3{1.4f, -0.4f, -7.45f}}) {
    add_engine(b, p, 0.55f);
  }
  put(b, b.prims.cube, {0.0f, -0.2f, 7.85f}, {0.7f, 0.25f, 0.05f}, 5);
  add_top_ribs(b, 1.42f, 3.2f, 6.2f, 3.0f, 6);
  add_top_ribs(b, 2.46f, -6.0f, 1.0f, 2.4f, 9);
  add_side_ribs(b, 2.48f, 0.1f, 1.9f, -6.6f, 6.0f, 18);
  add_window_lights(b, 1.31f, 1.95f, -6.0f, 1.0f, 16, 0.13f);
  add_window_lights(b, 0.86f, 2.95f, -4.4f, -2.5f, 5, 0.12f);
  add_window_lights(b, 2.48f, 0.4f, -6.0f, 5.6f, 20, 0.12f);
  add_side_plates(b, 2.5f, -0.5f, -6.0f, 5.6f, 1.1f, 12, 0.1f);
  add_panel_grid(b, 1.43f, 6.4f, 3, 2, 0.4f);
  add_greebles(b, 70.0f, 0.0f, -0.5f, 2.2f, 3.5f, 2.46f, 6, 0.36f);
  add_greebles(b, 71.0f, 0.0f, 0.0f, 4.0f, 11.0f, -1.5f, 12, 0.45f);
  add_dish(b, {0.9f, 3.4f, -4.0f}, 0.45f, 0.9f);
  add_dish(b, {-0.7f, 3.4f, -3.2f}, 0.3f, 0.5f);
  add_thruster_blocks(b, {2.1f, 0.9f, 6.0f}, 0.28f);
  add_thruster_blocks(b, {2.4f, 0.6f, -6.6f}, 0.28f);
  add_stripe_row(b, 0.0f, 2.47f, -6.1f, 2.4f, 10, 0.16f);
  for (const float s : kSides) {
    add_strut(b, {1.1f * s, 2.47f, -6.0f}, {1.1f * s, 2.47f, 0.9f}, 0.07f, 3);
    add_strut(b, {2.75f * s, 0.52f, -4.2f}, {2.75f * s, 0.52f, 3.2f}, 0.05f, 2);
    add_steady_light(b, {0.6f * s, -0.3f, 7.7f}, 0.1f);
    add_mast_light(b, {0.45f * s, 3.4f, -4.3f}, 0.9f);
  }
  // Just outside the pods, whose flanks are at 2.75 + 0.55 = 3.3.
  add_navigation_lights(b, {3.32f, 0.0f, 2.8f}, 0.13f);
  put(b, b.prims.sphere_lo, {0.0f, 2.5f, -6.6f}, uniform(0.1f), kWhiteLight, kIdentity, kBlink);
}

}  // namespace

// Picks the maker by kind: 17 is the kind of the first entry, so 18 runs aegis. Entries must stay
// in kind order.
void late_ship(DesignBuilder& b, std::uint8_t kind) {
  static constexpr Recipe kRecipes[] = {speerfisch, aegis, hyperion};
  run_recipe(kRecipes, 17, b, kind);
}

}  // namespace designs::human
