#pragma once
// Immediate line drawings in the 3D view: systems add lines and circles every frame, the
// renderer draws them over the scene and they are gone the next frame.
#include <glm/glm.hpp>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"

namespace engine::gizmo {

inline constexpr int kCircleSegments = 40;

// How the lines are drawn. `depth_bias`: 0 keeps their true depth, -1 puts them in front of
// all scene geometry.
struct GizmoConfig {
  bool enabled = true;
  float depth_bias = 0.0f;
};

// The configuration of the default group of lines, a resource.
struct GizmoConfigStore {
  GizmoConfig default_group;
};

struct Line {
  glm::vec3 a, b;
  glm::vec4 color;  // sRGB with straight alpha
};

// A resource: this frame's lines.
class Gizmos {
 public:
  void line(const glm::vec3& a, const glm::vec3& b, const glm::vec4& color);
  // A circle of 40 segments around `center` in the plane whose normal is `normal`.
  void circle(const glm::vec3& center, const glm::vec3& normal, float radius,
              const glm::vec4& color);
  void clear() { lines_.clear(); }
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
};

// Empties the lines at the start of each frame.
void gizmo_clear_system(World& world);
// Hands this frame's lines and the default group's depth bias to the renderer.
void gizmo_lines_system(World& world);
void gizmo_plugin(App& app);

}  // namespace engine::gizmo
