#pragma once
// Plane and space vectors of the battlefield: x and z span the plane, y points up. Every
// module that speaks of positions (match, maps, navigation, network) uses these two records.
// Arithmetic is plain 32-bit float, one operation at a time, so results are the same on every
// build (no contraction, see the build flags).

namespace util {

struct Vec2 {
  float x = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) {
  return {a.x + b.x, a.z + b.z};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) {
  return {a.x - b.x, a.z - b.z};
}
constexpr Vec2 operator*(Vec2 a, float s) {
  return {a.x * s, a.z * s};
}
constexpr float dot(Vec2 a, Vec2 b) {
  return a.x * b.x + a.z * b.z;
}
constexpr float length_sq(Vec2 a) {
  return a.x * a.x + a.z * a.z;
}

constexpr Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
constexpr float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr float length_sq(Vec3 a) {
  return a.x * a.x + a.y * a.y + a.z * a.z;
}
constexpr Vec3 operator-(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}
constexpr Vec3 operator/(Vec3 a, float s) {
  return {a.x / s, a.y / s, a.z / s};
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace util
