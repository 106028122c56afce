#pragma once
// Shorthands shared by the two Skarrnid passes.
#include "designs/design.hpp"
#include "designs/part_helpers.hpp"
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

// A dorsal ridge of `count` horns from z0 on, `pitch` apart, tallest (`top`) at index `mid`
// and shrinking by `drop` at `spread` indices from it; each horn stands on y0 and has a glowing
// bulb (`bulb` high, `bulb_ahead` in front of it, of size `bulb_size`) after it.
struct HornRidge {
  int count;
  float z0, pitch;
  float top, drop, mid, spread;
  float y0, width, depth;
  float bulb, bulb_ahead, bulb_size;
};

inline void add_horn_ridge(DesignBuilder& b, const HornRidge& r) {
  for (int i = 0; i < r.count; ++i) {
    const float fi = static_cast<float>(i);
    const float z = r.z0 + r.pitch * fi;
    const float d = (fi - r.mid) / r.spread;
    const float h = r.top - r.drop * (d * d);
    detail::put(b, b.prims.cone6, {0.0f, r.y0 + 0.4f * h, z}, {r.width, h, r.depth}, 2);
    detail::put(b, b.prims.sphere_lo, {0.0f, r.bulb, z + r.bulb_ahead},
                detail::uniform(r.bulb_size), 5);
  }
}

// Two rows of `count` glands along the flanks at ±x, from z0 on, `pitch` apart, alternately
// at y_even and y_odd; left then right at each station.
inline void add_flank_glands(DesignBuilder& b, int count, float z0, float pitch, float x,
                             float y_even, float y_odd, float size) {
  for (int j = 0; j < count; ++j) {
    const float z = z0 + pitch * static_cast<float>(j);
    const float y = j % 2 == 0 ? y_even : y_odd;
    for (const float s : {-1.0f, 1.0f}) {
      detail::put(b, b.prims.sphere_lo, {x * s, y, z}, detail::uniform(size), 5);
    }
  }
}

}  // namespace designs::skarrnid
