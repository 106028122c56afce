#pragma once
// Rotations of model space as unit quaternions stored (x, y, z, w). A product a * b applies b
// first. Written out in 32-bit floats so that every build turns parts the same way.
#include <cmath>

#include "util/mathf.hpp"
#include "util/vec.hpp"

namespace geom {

struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  friend bool operator==(const Quat&, const Quat&) = default;
};

inline constexpr Quat kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
// A quarter turn about +x carries +y to +z: cylinders lie along z.
inline constexpr Quat kQuarterX{0.70710677f, 0.0f, 0.0f, 0.70710677f};
// A quarter turn about +z carries +y to -x.
inline constexpr Quat kQuarterZ{0.0f, 0.0f, 0.70710677f, 0.70710677f};
// Half turns as single precision gives them for the angle pi: w is not exactly zero.
inline constexpr Quat kHalfX{1.0f, 0.0f, 0.0f, -4.371139e-8f};
inline constexpr Quat kHalfY{0.0f, 1.0f, 0.0f, -4.371139e-8f};

constexpr Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Quat rotation_x(float angle) {
  const float h = angle * 0.5f;
  return {util::sin_f(h), 0.0f, 0.0f, util::cos_f(h)};
}
inline Quat rotation_y(float angle) {
  const float h = angle * 0.5f;
  return {0.0f, util::sin_f(h), 0.0f, util::cos_f(h)};
}
inline Quat rotation_z(float angle) {
  const float h = angle * 0.5f;
  return {0.0f, 0.0f, util::sin_f(h), util::cos_f(h)};
}

// v' = v + 2 w (q × v) + 2 q × (q × v), q the vector part.
constexpr util::Vec3 rotate(Quat q, util::Vec3 v) {
  const util::Vec3 u{q.x, q.y, q.z};
  const util::Vec3 t{2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z),
                     2.0f * (u.x * v.y - u.y * v.x)};
  return {v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
          v.z + q.w * t.z + (u.x * t.y - u.y * t.x)};
}

// The shortest-arc rotation that turns +y onto the unit vector u; straight down is a half
// turn about x, and a zero u gives the identity.
inline Quat rotation_from_y(util::Vec3 u) {
  if (u.y < -0.9999f) return kHalfX;
  const Quat q{u.z, 0.0f, -u.x, 1.0f + u.y};
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

}  // namespace geom
