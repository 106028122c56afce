#pragma once
// The shapes the human (faction 0) designs are made of: the two eight-point cross-section
// rules of their hulls, pods and superstructures, the lofted and flat plates built from them,
// and the small idioms that every human design repeats (navigation lights, pivots).
#include <cstdint>
#include <initializer_list>
#include <span>

#include "designs/design.hpp"
#include "designs/recipes.hpp"
#include "geom/shapes.hpp"

namespace designs {

// A keel outline at station z: half beam w, deck height t above the centre height c, keel
// depth b below it (negative), half deck width r × w. Points run top, +x side, bottom, -x side.
geom::LoftSection keel_section(float w, float t, float b, float c, float r, float z);
// A rectangle of half-width hw and half-height hh centred at (0, cy), corners cut back by k.
geom::LoftSection box_section(float cy, float hw, float hh, float k, float z);

namespace human {

struct KeelStation {
  float z, w, t, b, c, r;
};
struct BoxStation {
  float cy, hw, hh, k, z;
};

// A lofted part through the stations, made on the spot: 1 mesh, 1 part.
void add_keel_loft(DesignBuilder& b, std::initializer_list<KeelStation> stations,
                   std::uint8_t material, Vec3 translation = {});
void add_box_loft(DesignBuilder& b, std::initializer_list<BoxStation> stations,
                  std::uint8_t material, Vec3 translation = {});
// A flat plate of the (x, z) outline in the horizontal plane, made on the spot.
void add_plate(DesignBuilder& b, std::span<const util::Vec2> outline, float thickness,
               std::uint8_t material, Vec3 translation, Quat rotation = geom::kIdentity);

// Flashing navigation lights: red at +x (added first), then green at -x.
void add_navigation_lights(DesignBuilder& b, Vec3 plus_x, float scale);
// A white light that neither blinks nor flickers.
void add_steady_light(DesignBuilder& b, Vec3 p, float scale);

// Material slots and light modes that the human designs name often.
inline constexpr std::uint8_t kRedLight = 12;
inline constexpr std::uint8_t kGreenLight = 13;
inline constexpr std::uint8_t kWhiteLight = 10;
inline constexpr std::uint8_t kFlash = 4;
inline constexpr std::uint8_t kBlink = 2;

}  // namespace human
}  // namespace designs
