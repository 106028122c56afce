#pragma once
// Smooth hulls lofted from superellipse sections along z, with the trim that follows them.
// Each loft makes one mesh on the spot and adds it as one part.
#include <cstdint>

#include "designs/design.hpp"

namespace designs {

// Width factor along a hull: `stern` at the -z end, 1 at fraction `peak`, `bow` at the +z end.
struct HullProfile {
  float stern = 0.0f;
  float peak = 0.0f;
  float bow = 0.0f;
};

float hull_profile(float e, const HullProfile& profile);

// A hull of length L (centred, along z), width W and height H shaped by the profile; the
// squareness n runs from a rhombus (1) over an ellipse (2) to a rounded box (large).
void add_loft_hull(DesignBuilder& b, float length, float width, float height, float squareness,
                   const HullProfile& profile, std::uint8_t material, Vec3 translation,
                   Quat rotation);
// An upright column, `width` wide at its foot and taper × width at its top, centred on t.
void add_spire(DesignBuilder& b, float length, float width, float taper, float squareness,
               std::uint8_t material, Vec3 translation);
// Hoops, a dorsal ridge and (from length 5 on) flank strips for a hull of add_loft_hull
// made with the same values.
void add_hull_trim(DesignBuilder& b, float length, float width, float height,
                   const HullProfile& profile, Vec3 translation);

}  // namespace designs
