#pragma once
// Surface detail of living hulls. The body is handed over as an ellipsoid (centre, radii) and
// the details sit on its surface, at an angle phi around the long axis (0 toward +x, pi/2 on
// top) and a height u along it (-0.98 at the rear to 0.98 at the front).
#include <cstdint>

#include "designs/design.hpp"

namespace designs {

// `count` seeded raised veins wandering over the body (the upper half only when `upper_only`),
// built as one tube mesh on the spot: 1 mesh, 1 part.
void add_veins(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count, float seed,
               float size, std::uint8_t material, bool upper_only);
// `count` swept-back spines standing out of the body.
void add_spines(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count, float seed,
                float length, float thickness, std::uint8_t material, bool upper_only);
// `count` blisters, each a bulb and a rim: 2 parts each.
void add_blisters(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count, float seed,
                  float size);
// A row of carapace plates along the top centre line, rear to front, cycling the three blobs
// from `first_variant` on.
void add_dorsal_plates(DesignBuilder& b, Vec3 centre, Vec3 radii, std::uint64_t count,
                       std::uint8_t first_variant);
// A pair of two-segment pincers at the front, the -x one first: 4 parts.
void add_mandibles(DesignBuilder& b, Vec3 base, float length, float spread);

}  // namespace designs
