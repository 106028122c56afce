#pragma once
// Camera maths for input and screen overlays: a ray from the camera through a point of its
// viewport, and the projection of a world point onto the viewport. Viewport points are in
// pixels from the top-left corner of a viewport of the given size.
#include <glm/glm.hpp>
#include <optional>

#include "engine/render/scene.hpp"

namespace engine {

struct Ray {
  glm::vec3 origin{0.0f};     // on the near plane
  glm::vec3 direction{0.0f};  // unit length
};

// OpenGL clip space: depth -1 at the near plane, +1 at the far plane.
glm::mat4 clip_from_view(const Perspective& p, float aspect);

std::optional<Ray> viewport_to_world(const glm::mat4& world_from_view, const Perspective& p,
                                     glm::vec2 viewport_size, glm::vec2 point);

// Fails for points behind the camera (or on its plane) and for non-finite results.
std::optional<glm::vec2> world_to_viewport(const glm::mat4& world_from_view, const Perspective& p,
                                           glm::vec2 viewport_size, glm::vec3 world);

// A transform at `eye` whose -Z axis points at `target`, with `up` as near its +Y as can be.
glm::mat4 look_at_transform(glm::vec3 eye, glm::vec3 target, glm::vec3 up);

}  // namespace engine
