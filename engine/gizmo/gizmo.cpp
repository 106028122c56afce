/*
 * Gathers coloured line segments for one frame and turns them into renderer vertices. Other
 * systems append to the Gizmos resource, where a circle becomes a closed ring of segments. The
 * system registered in Schedule::Last copies them to ImmediateLines, and the one in
 * Schedule::First empties the resource, so lines have to be added between those two.
 */
#include "engine/gizmo/gizmo.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/components.hpp"
#include "engine/render/material.hpp"

namespace engine::gizmo {

void Gizmos::line(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color) {
  lines_.push_back({a, b, color});
}

namespace {

// cos and sin of the 40 segment angles, computed once in double and rounded to float.
struct UnitCircle {
  std::array<float, kCircleSegments> c{};
  std::array<float, kCircleSegments> s{};
  UnitCircle() {
    for (int i = 0; i < kCircleSegments; ++i) {
      const double angle = 2.0 * 3.14159265358979323846 * i / kCircleSegments;
      c[i] = static_cast<float>(std::cos(angle));
      s[i] = static_cast<float>(std::sin(angle));
    }
  }
};

const UnitCircle& unit_circle() {
  static const UnitCircle table;
  return table;
}

}  // namespace

void Gizmos::circle(const glm::vec3& center, const glm::vec3& normal, float radius,
                    const glm::vec4& color) {
  const float len = glm::length(normal);
  // A zero, infinite or NaN length fails this test and the circle falls back to the ground plane.
  const glm::vec3 n = len > 0.0f && std::isfinite(len) ? normal / len : glm::vec3(0, 1, 0);
  // Two axes across the normal; for the ground plane they are x and z.
  const glm::vec3 helper = std::fabs(n.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
  // Takes away the part of helper along n. The two are never near parallel (with |n.x| at 0.9 or
  // more, |n.z| is below 0.44), so the normalize does not divide by almost zero.
  const glm::vec3 u = glm::normalize(helper - n * glm::dot(helper, n));
  const glm::vec3 v = glm::cross(u, n);
  const UnitCircle& unit = unit_circle();
  std::array<glm::vec3, kCircleSegments> points;
  for (int i = 0; i < kCircleSegments; ++i) {
    points[i] = center + (u * unit.c[i] + v * unit.s[i]) * radius;
  }
  const std::size_t at = lines_.size();
  // Reserving only the exact need would reallocate on every circle; doubling avoids that. Full at
  // 80 lines, this asks for max(120, 160) = 160.
  if (lines_.capacity() < at + kCircleSegments) {
    lines_.reserve(std::max(at + kCircleSegments, 2 * lines_.capacity()));
  }
  lines_.resize(at + kCircleSegments);
  Line* out = lines_.data() + at;
  for (int i = 0; i < kCircleSegments; ++i) {
    // The modulo closes the ring: segment 39 runs from point 39 back to point 0.
    out[i] = {points[i], points[(i + 1) % kCircleSegments], color};
  }
}

void gizmo_clear_system(World& world) {
  world.resource<Gizmos>().clear();
}

void gizmo_lines_system(World& world) {
  ImmediateLines* out = world.try_resource<ImmediateLines>();
  if (!out) return;
  const GizmoConfig& config = world.resource<GizmoConfigStore>().default_group;
  if (!config.enabled) return;
  out->depth_bias = config.depth_bias;
  const auto& lines = world.resource<Gizmos>().lines();
  out->vertices.reserve(out->vertices.size() + lines.size() * 2);
  for (const Line& l : lines) {
    // Only the colour channels are sRGB encoded; alpha passes through unchanged.
    const glm::vec4 c(srgb_to_linear(l.color.r), srgb_to_linear(l.color.g),
                      srgb_to_linear(l.color.b), l.color.a);
    out->vertices.push_back({l.a, c});
    out->vertices.push_back({l.b, c});
  }
}

void gizmo_plugin(App& app) {
  app.init_resource<Gizmos>();
  app.init_resource<GizmoConfigStore>();
  app.add_system(Schedule::First, "gizmo_clear", gizmo_clear_system);
  app.add_system(Schedule::Last, "gizmo_lines", gizmo_lines_system);
}

}  // namespace engine::gizmo
