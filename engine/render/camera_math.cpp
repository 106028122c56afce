/*
 * Converts between viewport pixels and world space for a perspective camera. Both directions build
 * the same projection, with the aspect ratio taken from the viewport size, so they undo each
 * other. A matrix called a_from_b takes coordinates in b to a; `world_from_view` is therefore the
 * camera's placement.
 */
#include "engine/render/camera_math.hpp"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {
bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

glm::mat4 clip_from_view(const Perspective& p, float aspect) {
  return glm::perspective(p.fov_y, aspect, p.near, p.far);
}

std::optional<Ray> viewport_to_world(const glm::mat4& world_from_view, const Perspective& p,
                                     glm::vec2 viewport_size, glm::vec2 point) {
  // Written as a negation so that NaN sizes fail too.
  if (!(viewport_size.x > 0.0f && viewport_size.y > 0.0f)) return std::nullopt;
  // Pixel y grows downwards and clip y upwards, hence the flip: in 800 by 600, (200, 150) becomes
  // (-0.5, 0.5).
  const glm::vec2 ndc((point.x / viewport_size.x) * 2.0f - 1.0f,
                      1.0f - (point.y / viewport_size.y) * 2.0f);
  const glm::mat4 view_from_clip =
      glm::inverse(clip_from_view(p, viewport_size.x / viewport_size.y));
  const glm::mat4 world_from_clip = world_from_view * view_from_clip;
  // The same viewport point is taken back to the world at both depth limits; the ray runs from the
  // near one to the far one.
  const glm::vec4 n = world_from_clip * glm::vec4(ndc, -1.0f, 1.0f);
  const glm::vec4 f = world_from_clip * glm::vec4(ndc, 1.0f, 1.0f);
  if (n.w == 0.0f || f.w == 0.0f) return std::nullopt;
  const glm::vec3 near_point = glm::vec3(n) / n.w;
  const glm::vec3 far_point = glm::vec3(f) / f.w;
  const glm::vec3 d = far_point - near_point;
  const float len = glm::length(d);
  if (!(len > 0.0f) || !finite(near_point) || !std::isfinite(len)) return std::nullopt;
  return Ray{near_point, d / len};
}

std::optional<glm::vec2> world_to_viewport(const glm::mat4& world_from_view, const Perspective& p,
                                           glm::vec2 viewport_size, glm::vec3 world) {
  if (!(viewport_size.x > 0.0f && viewport_size.y > 0.0f)) return std::nullopt;
  const glm::mat4 clip =
      clip_from_view(p, viewport_size.x / viewport_size.y) * glm::inverse(world_from_view);
  const glm::vec4 c = clip * glm::vec4(world, 1.0f);
  // w is the distance in front of the camera; dividing by a negative one would give a mirrored but
  // plausible position.
  if (!(c.w > 0.0f)) return std::nullopt;
  const glm::vec3 ndc = glm::vec3(c) / c.w;
  if (!finite(ndc)) return std::nullopt;
  // Not clamped: a point outside the view gets coordinates outside the viewport.
  return glm::vec2((ndc.x + 1.0f) * 0.5f * viewport_size.x,
                   (1.0f - ndc.y) * 0.5f * viewport_size.y);
}

glm::mat4 look_at_transform(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
  // lookAt maps world to view, so its inverse places the camera. `eye` and `target` must differ,
  // and `up` must not be parallel to the line between them.
  return glm::inverse(glm::lookAt(eye, target, up));
}

}  // namespace engine
