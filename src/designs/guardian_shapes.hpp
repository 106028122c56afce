#pragma once
// Shorthands shared by the two Guardian passes: hulls with their trim, gems written as point
// lists, spin and sway pivots and angles given in degrees.
#include <initializer_list>
#include <span>

#include "designs/assemblies.hpp"
#include "designs/design.hpp"
#include "designs/hull_lofts.hpp"
#include "geom/quat.hpp"

namespace designs::guardian {

inline constexpr float kPi = 3.1415927f;
// The quarter turns the designs stand their crystals up with.
inline constexpr Quat kUpright = geom::kQuarterZ;                         // +90° about z
inline constexpr Quat kDownright{0.0f, 0.0f, -0.70710677f, 0.70710677f};  // −90° about z
// −90° about x: a gem outline's z becomes height.
inline constexpr Quat kOutlineUp{-0.70710677f, 0.0f, 0.0f, 0.70710677f};

inline float radians(float degrees) {
  return degrees * (kPi / 180.0f);
}

struct Hull {
  float length, width, height, squareness;
  HullProfile profile;
};

inline void hull(DesignBuilder& b, const Hull& h, std::uint8_t material, Vec3 at,
                 Quat rotation = geom::kIdentity) {
  add_loft_hull(b, h.length, h.width, h.height, h.squareness, h.profile, material, at, rotation);
}

// A hull and the trim that follows it.
inline void trimmed_hull(DesignBuilder& b, const Hull& h, std::uint8_t material, Vec3 at) {
  hull(b, h, material, at);
  add_hull_trim(b, h.length, h.width, h.height, h.profile, at);
}

inline void gem(DesignBuilder& b, std::initializer_list<Vec2> outline, float height,
                std::uint8_t material, Vec3 at, Quat rotation = geom::kIdentity) {
  add_gem(b, std::span<const Vec2>(outline.begin(), outline.size()), height, material, at,
          rotation);
}

inline void spin_group(DesignBuilder& b, Vec3 at, Vec3 axis, float speed) {
  PartGroup g;
  g.translation = at;
  g.axis = axis;
  g.speed = speed;
  b.open_group(g);
}

inline void sway_group(DesignBuilder& b, Vec3 at, Vec3 axis, float frequency, float amplitude,
                       float phase) {
  PartGroup g;
  g.translation = at;
  g.axis = axis;
  g.speed = frequency;
  g.amplitude = amplitude;
  g.phase = phase;
  b.open_group(g);
}

}  // namespace designs::guardian
