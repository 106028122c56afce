#pragma once
// Shorthands shared by the two Skarrnid passes.
#include "designs/design.hpp"
#include "designs/tentacles.hpp"
#include "geom/quat.hpp"

namespace designs::skarrnid {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = kPi / 2.0f;
// A quarter turn about x stands a torus upright around the z axis.
inline constexpr Quat kRx90 = geom::kQuarterX;

// A tentacle turned first by `pitch` about x, then by `yaw` about y: it trails along −z, so
// (0, 0) trails straight back, a yaw of pi points forward and a positive pitch lifts the tip.
inline void tentacle(DesignBuilder& b, Vec3 origin, float pitch, float yaw, float length,
                     float radius, float curl, float phase, std::uint64_t nodules, float sway) {
  add_tentacle(b, origin, geom::rotation_y(yaw) * geom::rotation_x(pitch), length, radius, curl,
               phase, nodules, sway);
}

}  // namespace designs::skarrnid
