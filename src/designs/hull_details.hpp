#pragma once
// Small decorations of a finished hull: mirrored rows of ribs, plates and windows along the
// flanks and the deck, attitude-jet blocks, a tiled panel grid, dish antennas, struts and a
// seeded scatter of surface details. They only append parts under the current group.
#include <cstddef>
#include <cstdint>

#include "designs/design.hpp"

namespace designs {

// n vertical ribs on each flank from z0 to z1, tied by one stringer per side: 2n + 2 parts.
void add_side_ribs(DesignBuilder& b, float x, float y, float height, float z0, float z1,
                   std::size_t n);
// Two mirrored attitude-jet blocks (the -x block first), each a hub and three nozzles.
void add_thruster_blocks(DesignBuilder& b, Vec3 p, float s);
// A base plate with nx × nz tiles centred on (0, y, z).
void add_panel_grid(DesignBuilder& b, float y, float z, std::size_t nx, std::size_t nz, float cell);
// n seeded small details on the face y = face_y (growing downward when it is negative) at x
// from centre_x to centre_x + width / 2 and z within length / 2 of centre_z, mirrored across
// x = 0 unless they sit on the centre line.
void add_greebles(DesignBuilder& b, float seed, float centre_x, float centre_z, float width,
                  float length, float face_y, std::size_t n, float size);
// A dish antenna on a mast, tilted by `tilt` radians about x: 4 parts.
void add_dish(DesignBuilder& b, Vec3 p, float size, float tilt);
// A rod from a to b; nothing when the points (nearly) coincide.
void add_strut(DesignBuilder& b, Vec3 a, Vec3 c, float radius, std::uint8_t material);
// n pairs of armour plates along both flanks, leaning inward, alternately standing out.
void add_side_plates(DesignBuilder& b, float x, float y, float z0, float z1, float height,
                     std::size_t n, float thickness);
// n cross ribs on the deck at height y and one lengthwise spine: n + 1 parts.
void add_top_ribs(DesignBuilder& b, float y, float z0, float z1, float width, std::size_t n);
// n lit windows on each flank: 2n parts.
void add_window_lights(DesignBuilder& b, float x, float y, float z0, float z1, std::size_t n,
                       float size);

}  // namespace designs
