// Surface detail of the human ships of kinds 0 to 9: ribs, windows, plates, small details,
// dishes, thrusters, rails, racks and parked craft, all in model space (no pivots).
#include <cstddef>

#include "designs/assemblies.hpp"
#include "designs/hull_details.hpp"
#include "designs/human_parts.hpp"
#include "designs/human_sections.hpp"
#include "designs/part_helpers.hpp"

namespace designs::human {

using detail::put;
using detail::uniform;
using geom::kQuarterX;
using geom::rotation_y;

namespace {

constexpr float kSides[] = {-1.0f, 1.0f};

// A small craft parked on a deck at P, turned by yaw: body, wing, canopy, tail block.
void add_parked_craft(DesignBuilder& b, Vec3 p, float yaw) {
  // The four boxes are given in the craft's own frame, so P and yaw move them as one. They overlap
  // so that no gap opens: the body's rear end is at -0.75, inside the tail block's -0.82 to -0.74.
  const Frame frame{p, rotation_y(yaw), 0.75f, b.prims.cube};
  place_in_frame(frame, b, 0, {0.0f, 0.12f, 0.0f}, {0.35f, 0.22f, 1.5f});
  place_in_frame(frame, b, 1, {0.0f, 0.06f, -0.15f}, {1.6f, 0.06f, 0.6f});
  place_in_frame(frame, b, 7, {0.0f, 0.26f, 0.3f}, {0.2f, 0.08f, 0.35f});
  place_in_frame(frame, b, 2, {0.0f, 0.12f, -0.78f}, {0.3f, 0.18f, 0.08f});
}

// The carrier's island stands off the centre line at x = 2.6. Details placed on it are
// mirrored about the island's own centre line: mirrored about x = 0 they would hang in the air
// above the open flight deck. Moves the -x copies among the parts from `first` on.
void mirror_onto_island(DesignBuilder& b, std::size_t first) {
  constexpr float kIslandX = 2.6f;
  // A copy mirrored about 0 sits at -x, and mirrored about 2.6 it belongs at 5.2 - x, so adding
  // 5.2 is enough: -3.33 goes to 1.87, the partner of 3.33. Rotations are left alone, and parts at
  // x >= 0 are not touched.
  for (std::size_t i = first; i < b.parts.size(); ++i) {
    Vec3& t = b.parts[i].translation;
    if (t.x < 0.0f) t.x += 2.0f * kIslandX;
  }
}

void kormoran(DesignBuilder& b) {
  add_top_ribs(b, 0.62f, -1.2f, 0.3f, 1.0f, 4);
  add_side_ribs(b, 0.95f, 0.0f, 0.7f, -1.2f, 1.0f, 5);
  add_greebles(b, 1.0f, 0.0f, -0.95f, 0.8f, 0.6f, 0.6f, 3, 0.25f);
  add_window_lights(b, 0.93f, 0.22f, -0.3f, 0.6f, 4, 0.08f);
  for (const float z : {-0.75f, -0.25f, 0.25f}) {
    // Boxes 0.4 long every 0.5 leave gaps of 0.1. The band on the next line is 0.06 wider and 0.02
    // longer, so it shows all round each box.
    put(b, b.prims.cube, {0.0f, -0.52f, z}, {0.9f, 0.22f, 0.4f}, 2);
    put(b, b.prims.cube, {0.0f, -0.52f, z}, {0.96f, 0.08f, 0.42f}, 1);
  }
  for (const float s : kSides) {
    add_steady_light(b, {0.55f * s, -0.25f, 1.45f}, 0.07f);
    add_strut(b, {0.6f * s, 0.35f, -1.3f}, {0.6f * s, 0.35f, 0.2f}, 0.04f, 3);
  }
  add_thruster_blocks(b, {0.85f, 0.3f, 1.0f}, 0.12f);
  add_dish(b, {-0.35f, 0.6f, -0.4f}, 0.2f, 0.8f);
}

void falke(DesignBuilder& b) {
  add_top_ribs(b, 0.31f, -1.2f, 1.0f, 0.5f, 4);
  for (const float s : kSides) {
    // The quarter turn lays the cylinder along z, from -0.3 to 0.3. The sphere at 0.32 caps its
    // front and the strut starts at its rear end, so all three must move together.
    put(b, b.prims.cyl8, {1.55f * s, -0.04f, 0.0f}, {0.08f, 0.6f, 0.08f}, 1, kQuarterX);
    put(b, b.prims.sphere, {1.55f * s, -0.04f, 0.32f}, {0.07f, 0.07f, 0.1f}, 7);
    add_strut(b, {1.55f * s, -0.04f, -0.3f}, {1.55f * s, -0.04f, -0.9f}, 0.015f, 3);
    put(b, b.prims.cube, {0.4f * s, -0.05f, -0.2f}, {0.18f, 0.16f, 0.8f}, 2);
  }
  add_strut(b, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 2.6f}, 0.015f, 3);
  add_mast_light(b, {0.25f, 0.3f, -0.5f}, 0.45f);
  add_mast_light(b, {-0.25f, 0.3f, -0.5f}, 0.35f);
  put(b, b.prims.cube, {0.0f, -0.22f, 0.2f}, {0.3f, 0.06f, 1.0f}, 2);
}

void mistral(DesignBuilder& b) {
  add_top_ribs(b, 0.43f, -1.3f, 1.2f, 0.8f, 5);
  for (const float s : kSides) {
    put(b, b.prims.cube, {1.35f * s, -0.005f, -0.5f}, {0.02f, 0.012f, 1.4f}, 2,
        rotation_y(0.55f * s));
    put(b, b.prims.cube, {1.5f * s, -0.005f, -1.05f}, {1.4f, 0.012f, 0.02f}, 2);
    // Each pair is an x, already signed by side, and the z of a body's middle; the four parts
    // below are placed relative to that z.
    for (const auto& [x, zc] : {std::pair{1.25f * s, -0.4f}, std::pair{1.8f * s, -0.75f}}) {
      put(b, b.prims.cyl8, {x, -0.2f, zc}, {0.07f, 0.9f, 0.07f}, 1, kQuarterX);
      // The body is 0.9 long and ends at zc + 0.45. The nose is 0.2 long, so a centre at zc + 0.55
      // makes the two meet.
      put(b, b.prims.cone, {x, -0.2f, zc + 0.55f}, {0.07f, 0.2f, 0.07f}, 5, kQuarterX);
      put(b, b.prims.cube, {x, -0.12f, zc}, {0.03f, 0.12f, 0.4f}, 2);
      put(b, b.prims.cube, {x, -0.2f, zc - 0.38f}, {0.22f, 0.02f, 0.12f}, 3);
    }
    put(b, b.prims.cube, {0.62f * s, 0.02f, 0.62f}, {0.2f, 0.18f, 0.12f}, 2);
    add_strut(b, {2.38f * s, -0.06f, -0.3f}, {2.38f * s, -0.06f, 0.25f}, 0.015f, 3);
  }
  add_strut(b, {0.0f, -0.02f, 2.2f}, {0.0f, -0.02f, 2.75f}, 0.02f, 3);
  add_mast_light(b, {0.0f, 0.35f, -1.25f}, 0.35f);
  put(b, b.prims.cube, {0.0f, -0.3f, 0.0f}, {0.4f, 0.06f, 1.4f}, 2);
}

void paladin(DesignBuilder& b) {
  add_top_ribs(b, 0.8f, -2.3f, 2.3f, 1.4f, 7);
  add_side_ribs(b, 1.23f, 0.1f, 0.9f, -2.3f, 2.2f, 8);
  add_window_lights(b, 1.23f, -0.15f, -2.0f, 1.8f, 10, 0.1f);
  add_greebles(b, 3.0f, 0.0f, -2.0f, 1.2f, 0.6f, 0.78f, 4, 0.3f);
  add_greebles(b, 3.5f, 0.0f, 2.4f, 0.7f, 0.5f, 0.55f, 3, 0.22f);
  add_side_plates(b, 1.22f, 0.3f, -2.0f, 1.8f, 0.35f, 6, 0.06f);
  add_thruster_blocks(b, {1.05f, 0.4f, 2.3f}, 0.15f);
  add_thruster_blocks(b, {1.05f, 0.4f, -2.2f}, 0.15f);
  add_dish(b, {0.0f, 1.2f, -0.9f}, 0.3f, 0.9f);
  add_stripe_row(b, 0.0f, 0.81f, -2.45f, 1.0f, 6, 0.1f);
  for (const float s : kSides) {
    add_steady_light(b, {0.25f * s, -0.2f, 2.95f}, 0.06f);
    add_strut(b, {0.45f * s, 0.8f, -2.2f}, {0.45f * s, 0.8f, 1.9f}, 0.03f, 3);
    put(b, b.prims.cube, {0.85f * s, 0.85f, 0.2f}, {0.3f, 0.2f, 0.45f}, 2);
  }
  put(b, b.prims.cube, {0.0f, -0.66f, 0.0f}, {1.2f, 0.08f, 3.4f}, 2);
}

void hellebarde(DesignBuilder& b) {
  // The bow ribs lie on the forward deck panel (z 1.5 to 2.9, 1.2 wide), not past the narrowing
  // bow.
  add_top_ribs(b, 0.95f, 1.55f, 2.85f, 1.1f, 6);
  add_top_ribs(b, 1.66f, -3.2f, -1.5f, 1.2f, 4);
  add_side_ribs(b, 1.66f, 0.0f, 1.2f, -3.4f, 3.0f, 10);
  add_window_lights(b, 0.81f, 1.2f, -3.0f, 1.0f, 12, 0.12f);
  // The lower row runs above the sponsons (their tops at 0.3), on the hull's flank.
  add_window_lights(b, 1.66f, 0.5f, -3.0f, 3.0f, 14, 0.12f);
  put(b, b.prims.cube, {0.0f, 1.1f, 3.0f}, {1.0f, 0.35f, 0.8f}, 1);
  // The box's front is at 3.0 + 0.4 = 3.4, so this slightly smaller plate straddles it and leaves
  // a rim of the box showing.
  put(b, b.prims.cube, {0.0f, 1.1f, 3.4f}, {0.92f, 0.315f, 0.02f}, 2);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 2; ++j) {
      // Four columns at -0.375, -0.125, 0.125 and 0.375 and two rows at 1.0125 and 1.1875, centred
      // on the box at (0, 1.1).
      const float x = -0.375f + 0.25f * static_cast<float>(i);
      const float y = 1.0125f + 0.175f * static_cast<float>(j);
      // After the quarter turn the second scale runs along z and the third runs vertically, so
      // 0.056 flattens the round and keeps the two rows, 0.175 apart, clear of each other.
      put(b, b.prims.cyl8, {x, y, 3.4f}, {0.08f, 0.04f, 0.056f}, 3, kQuarterX);
      put(b, b.prims.cone6, {x, y, 3.384f}, {0.05f, 0.05f, 0.035f}, 5, kQuarterX);
    }
  }
  add_greebles(b, 5.0f, 0.0f, -1.8f, 1.0f, 1.2f, 1.66f, 5, 0.32f);
  add_greebles(b, 5.5f, 0.0f, 3.9f, 0.9f, 0.6f, 0.62f, 3, 0.25f);
  add_side_plates(b, 1.7f, 0.2f, -3.0f, 2.8f, 0.7f, 8, 0.08f);
  // Forward thrusters sit on the bow's flanks where it is still about 0.9 wide.
  add_thruster_blocks(b, {0.8f, 0.15f, 3.6f}, 0.2f);
  add_thruster_blocks(b, {2.3f, 0.2f, -2.6f}, 0.18f);
  add_dish(b, {-0.5f, 1.95f, -0.2f}, 0.35f, 1.0f);
  add_stripe_row(b, 0.0f, 1.67f, -3.25f, 1.2f, 8, 0.14f);
  for (const float s : kSides) {
    add_strut(b, {0.7f * s, 1.68f, -3.3f}, {0.7f * s, 1.68f, 1.1f}, 0.05f, 3);
    // Runs just above the sponsons' tops at 0.3.
    add_strut(b, {1.95f * s, 0.32f, -2.6f}, {1.95f * s, 0.32f, 2.1f}, 0.04f, 2);
    add_steady_light(b, {0.4f * s, -0.2f, 4.55f}, 0.08f);
    for (const float z : {-2.2f, 0.0f, 1.8f}) {
      put(b, b.prims.cube, {2.36f * s, -0.1f, z}, {0.03f, 0.1f, 0.5f}, 7);
    }
  }
  add_greebles(b, 6.0f, 0.0f, 0.0f, 1.8f, 5.0f, -0.95f, 6, 0.3f);
  add_mast_light(b, {0.2f, 2.05f, -1.2f}, 0.7f);
}

void hammerhai(DesignBuilder& b) {
  add_top_ribs(b, 0.74f, -2.3f, 1.0f, 1.0f, 5);
  add_side_ribs(b, 0.95f, 0.0f, 0.9f, -2.3f, 1.2f, 6);
  add_window_lights(b, 0.94f, 0.25f, -1.8f, 1.0f, 6, 0.09f);
  add_greebles(b, 7.0f, 0.0f, -1.8f, 0.8f, 0.8f, 0.74f, 3, 0.25f);
  for (const float s : kSides) {
    for (int i = 0; i < 4; ++i) {
      // Middles at -1.0, -0.3, 0.4 and 1.1. Each body with its nose spans z - 0.25 to z + 0.37,
      // which leaves 0.08 to the next one.
      const float z = -1.0f + 0.7f * static_cast<float>(i);
      put(b, b.prims.cyl8, {0.55f * s, -0.62f, z}, {0.11f, 0.5f, 0.11f}, 1, kQuarterX);
      put(b, b.prims.cone, {0.55f * s, -0.62f, z + 0.3f}, {0.11f, 0.14f, 0.11f}, 5, kQuarterX);
    }
    put(b, b.prims.cube, {2.0f * s, 0.27f, 1.75f}, {0.9f, 0.02f, 0.5f}, 2);
    add_steady_light(b, {1.4f * s, 0.1f, 2.32f}, 0.06f);
  }
  add_stripe_row(b, 0.0f, 0.26f, 1.85f, 2.2f, 10, 0.08f);
  add_thruster_blocks(b, {0.95f, 0.3f, -2.0f}, 0.14f);
  add_mast_light(b, {0.0f, 0.75f, -2.0f}, 0.5f);
}

void samariter(DesignBuilder& b) {
  add_top_ribs(b, 0.76f, -1.9f, -0.4f, 1.6f, 4);
  add_side_ribs(b, 1.06f, 0.1f, 1.1f, -1.9f, 1.7f, 7);
  add_window_lights(b, 1.06f, 0.45f, -1.8f, 1.6f, 8, 0.1f);
  // Two equal bars at right angles make a cross. They share centre, height and material, so the
  // overlap in the middle looks the same whichever is drawn.
  put(b, b.prims.cube, {0.0f, 0.77f, -1.2f}, {0.6f, 0.02f, 0.18f}, kWhiteLight);
  put(b, b.prims.cube, {0.0f, 0.77f, -1.2f}, {0.18f, 0.02f, 0.6f}, kWhiteLight);
  // Three places of a two-by-two arrangement; the one at x = -0.55, z = 0.05 stays empty.
  for (const util::Vec2 c :
       {util::Vec2{0.55f, -0.5f}, util::Vec2{-0.55f, -0.5f}, util::Vec2{0.55f, 0.05f}}) {
    put(b, b.prims.cube, {c.x, 0.9f, c.z}, {0.42f, 0.26f, 0.45f}, 1);
    // The box's front is 0.225 ahead of its middle and this panel reaches 0.24, so 0.015 of it
    // shows.
    put(b, b.prims.cube, {c.x, 0.9f, c.z + 0.23f}, {0.3f, 0.18f, 0.02f}, 2);
  }
  add_thruster_blocks(b, {1.0f, 0.5f, 1.7f}, 0.14f);
  add_dish(b, {0.6f, 0.76f, -1.6f}, 0.25f, 0.7f);
  add_steady_light(b, {-0.8f, -0.5f, 1.95f}, 0.08f);
  add_steady_light(b, {0.8f, -0.5f, 1.95f}, 0.08f);
  add_greebles(b, 8.0f, 0.0f, 0.0f, 1.6f, 3.2f, -0.76f, 4, 0.25f);
}

void bastion(DesignBuilder& b) {
  // The two lines lie at -1.75 and 1.19, not evenly about x = 0, so a loop over kSides would
  // misplace one. The short marks between them are centred on x = -0.4, as is the stripe row
  // further down.
  put(b, b.prims.cube, {-1.75f, 1.69f, 3.0f}, {0.06f, 0.02f, 7.0f}, 3);
  put(b, b.prims.cube, {1.19f, 1.69f, 3.0f}, {0.06f, 0.02f, 7.0f}, 3);
  for (int i = 0; i < 6; ++i) {
    put(b, b.prims.cube, {-0.4f, 1.69f, -7.0f + 0.6f * static_cast<float>(i)},
        {0.5f, 0.015f, 0.12f}, kWhiteLight);
  }
  add_parked_craft(b, {-1.6f, 1.69f, -4.6f}, 0.5f);
  add_parked_craft(b, {-1.6f, 1.69f, -3.2f}, 0.5f);
  add_parked_craft(b, {0.8f, 1.69f, -5.2f}, -0.4f);
  add_parked_craft(b, {-1.9f, 1.69f, 5.5f}, 0.0f);
  add_parked_craft(b, {0.9f, 1.69f, 6.3f}, 0.0f);
  add_side_ribs(b, 3.32f, -0.6f, 1.4f, -7.5f, 7.5f, 18);
  add_window_lights(b, 3.33f, 1.15f, -7.5f, 7.0f, 24, 0.14f);
  add_window_lights(b, 3.33f, -0.95f, -6.5f, 6.5f, 18, 0.12f);
  add_side_plates(b, 3.32f, -0.3f, -7.5f, 7.5f, 0.9f, 12, 0.1f);
  // The count is taken before adding, so that only the island's windows are shifted. With a start
  // of 0 the hull windows at x = -3.33 would be pulled to 1.87 as well.
  const std::size_t island_windows = b.parts.size();
  add_window_lights(b, 3.33f, 3.6f, -4.4f, -1.6f, 7, 0.14f);
  mirror_onto_island(b, island_windows);
  add_dish(b, {2.2f, 4.5f, -2.0f}, 0.5f, 0.9f);
  add_dish(b, {3.0f, 4.5f, -4.3f}, 0.35f, 0.6f);
  const std::size_t island_top = b.parts.size();
  add_greebles(b, 9.0f, 2.6f, -3.0f, 0.8f, 2.6f, 4.45f, 3, 0.3f);
  mirror_onto_island(b, island_top);
  add_thruster_blocks(b, {3.2f, 0.9f, 8.0f}, 0.3f);
  add_thruster_blocks(b, {3.2f, 0.9f, -7.8f}, 0.3f);
  add_greebles(b, 9.5f, 0.0f, 0.0f, 4.5f, 14.0f, -1.7f, 14, 0.5f);
  add_stripe_row(b, -0.4f, 1.7f, -7.8f, 4.0f, 14, 0.2f);
  for (const float s : kSides) {
    add_strut(b, {3.1f * s, 1.35f, -8.0f}, {3.1f * s, 1.35f, 8.2f}, 0.08f, 3);
    add_steady_light(b, {1.6f * s, -0.4f, 8.85f}, 0.12f);
  }
}

void leviathan(DesignBuilder& b) {
  add_top_ribs(b, 2.25f, 4.5f, 12.0f, 3.0f, 9);
  add_top_ribs(b, 4.02f, -10.5f, 3.0f, 3.6f, 12);
  add_side_ribs(b, 4.55f, 0.2f, 2.2f, -11.5f, 9.5f, 24);
  // Two rows on one wall, 0.45 apart in height. They share span and number, so a change to one
  // call belongs in both.
  add_window_lights(b, 2.32f, 3.15f, -10.5f, 3.0f, 22, 0.16f);
  add_window_lights(b, 2.32f, 2.7f, -10.5f, 3.0f, 22, 0.12f);
  add_window_lights(b, 1.25f, 4.65f, -7.8f, -4.2f, 8, 0.14f);
  add_panel_grid(b, 2.25f, 9.5f, 4, 3, 0.5f);
  add_panel_grid(b, 2.25f, 6.0f, 4, 2, 0.5f);
  add_greebles(b, 11.0f, 0.0f, -6.5f, 3.4f, 6.0f, 4.02f, 10, 0.45f);
  add_greebles(b, 11.5f, 0.0f, 11.5f, 2.0f, 2.0f, 1.5f, 4, 0.35f);
  add_side_plates(b, 4.55f, -0.5f, -10.0f, 9.0f, 1.4f, 14, 0.12f);
  add_side_plates(b, 2.3f, 2.6f, -10.0f, 3.0f, 0.8f, 10, 0.08f);
  add_dish(b, {1.4f, 5.4f, -5.2f}, 0.6f, 0.9f);
  add_dish(b, {-1.4f, 5.4f, -7.2f}, 0.45f, 0.5f);
  add_thruster_blocks(b, {3.6f, 1.6f, 11.0f}, 0.35f);
  add_thruster_blocks(b, {4.2f, 1.0f, -11.5f}, 0.35f);
  add_stripe_row(b, 0.0f, 4.03f, -10.7f, 3.6f, 14, 0.22f);
  for (const float s : kSides) {
    add_strut(b, {1.9f * s, 4.05f, -10.5f}, {1.9f * s, 4.05f, 2.8f}, 0.1f, 3);
    add_strut(b, {4.8f * s, 0.62f, -8.6f}, {4.8f * s, 0.62f, 7.6f}, 0.07f, 2);
    put(b, b.prims.cube, {4.56f * s, -0.9f, -3.0f}, {0.06f, 1.0f, 2.6f}, 2);
    // The strip's outer face is at 4.595 against the slab's 4.59, so it shows by 0.005; a thinner
    // strip or a smaller x could bury it.
    put(b, b.prims.cube, {4.58f * s, -1.35f, -3.0f}, {0.03f, 0.06f, 2.4f}, 6);
    add_steady_light(b, {1.2f * s, -0.3f, 13.4f}, 0.14f);
    // These are not points: x is the offset from the centre line, y the position along z, and z
    // the mast call's last argument. The second entry gives masts at x = -0.75 and 0.75, z = -6.6,
    // with 1.1.
    for (const Vec3 m :
         {Vec3{0.4f, -6.0f, 0.8f}, Vec3{0.75f, -6.6f, 1.1f}, Vec3{1.1f, -7.2f, 1.4f}}) {
      add_mast_light(b, {m.x * s, 5.4f, m.y}, m.z);
    }
  }
  add_greebles(b, 12.0f, 0.0f, 0.0f, 6.0f, 20.0f, -2.5f, 16, 0.6f);
}

void wespe(DesignBuilder& b) {
  add_mast_light(b, {0.0f, 0.12f, -0.3f}, 0.18f);
  put(b, b.prims.cube, {0.0f, 0.16f, 0.0f}, {0.2f, 0.02f, 0.6f}, 2);
  add_navigation_lights(b, {0.65f, 0.0f, -0.1f}, 0.035f);
}

}  // namespace

void add_stripe_row(DesignBuilder& b, float xc, float y, float z, float width, int n, float depth) {
  const Quat yaw{0.0f, 0.247404f, 0.0f, 0.968912f};  // 0.5 rad about +y
  const float count = static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    // Middle of slot i: xc = 0, width = 1 and n = 4 give -0.375, -0.125, 0.125 and 0.375. With n
    // at zero or below the loop adds nothing.
    const float x = xc - width / 2.0f + (static_cast<float>(i) + 0.5f) * width / count;
    // Before the turn each stripe fills 0.9 of its slot and the rest is the gap. Even stripes take
    // material 5 and odd ones 2, so a row begins with 5 at its low-x end.
    put(b, b.prims.cube, {x, y, z}, {0.9f * width / count, 0.012f, depth}, i % 2 == 0 ? 5 : 2, yaw);
  }
}

// The table starts at kind 0, so its order is the kinds' order: kind 4 runs hellebarde. An entry
// put in the middle would give the later kinds the wrong details.
void ship_details(DesignBuilder& b, std::uint8_t kind) {
  static constexpr Recipe kRecipes[] = {kormoran,  falke,     mistral, paladin,   hellebarde,
                                        hammerhai, samariter, bastion, leviathan, wespe};
  run_recipe(kRecipes, 0, b, kind);
}

}  // namespace designs::human
