/*
 * Draws soft-edged shapes into a square mask. Each shape supplies a signed distance from a point
 * to its outline, negative inside; `apply` evaluates it for each pixel and `coverage` turns it
 * into a value from 0 to 1. Points and lengths are fractions of the mask side, with y growing with
 * the row. Order matters: a cut only thins what the mask already holds, so a part drawn in its own
 * mask and joined by `merge_group` keeps its cuts off the rest.
 */
#include <algorithm>
#include <cmath>

#include "icons/icons.hpp"

namespace icons {
namespace {

float coverage(float d, float n) {
  // `d * n` is the distance in pixels, which makes the edge ramp one pixel wide: at n = 64, d = 0
  // gives 0.5, -1/128 gives 1 and 1/128 gives 0.
  return std::clamp(0.5f - d * n, 0.0f, 1.0f);
}

// Applies the distance function at every pixel centre as a union or a cut.
template <class Dist>
void apply(IconMask& m, bool cut, Dist dist) {
  const std::uint32_t n = m.size;
  const float nf = static_cast<float>(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float y = (static_cast<float>(i) + 0.5f) / nf;
    for (std::uint32_t j = 0; j < n; ++j) {
      const glm::vec2 p{(static_cast<float>(j) + 0.5f) / nf, y};
      const float c = coverage(dist(p), nf);
      float& v = m.values[std::size_t(i) * n + j];
      // The maximum keeps overlapping shapes from adding up past 1; a cut scales what is there, so
      // 0.8 under a half-covering cut becomes 0.4.
      v = cut ? v * (1.0f - c) : std::max(v, c);
    }
  }
}

float dist(glm::vec2 p, glm::vec2 c) {
  const float dx = p.x - c.x;
  const float dy = p.y - c.y;
  return std::sqrt(dx * dx + dy * dy);
}

float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab{b.x - a.x, b.y - a.y};
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // A segment of zero length would divide by zero; t = 0 measures from `a` instead and draws a
  // round dot. The clamp below gives other segments round ends.
  float t = len2 > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return dist(p, {a.x + t * ab.x, a.y + t * ab.y});
}

}  // namespace

void fill_disc(IconMask& m, glm::vec2 c, float r) {
  apply(m, false, [&](glm::vec2 p) { return dist(p, c) - r; });
}
void cut_disc(IconMask& m, glm::vec2 c, float r) {
  apply(m, true, [&](glm::vec2 p) { return dist(p, c) - r; });
}
void stroke_circle(IconMask& m, glm::vec2 c, float r, float w) {
  apply(m, false, [&](glm::vec2 p) { return std::abs(dist(p, c) - r) - w / 2.0f; });
}
void stroke_ellipse(IconMask& m, glm::vec2 c, float rx, float ry, float w) {
  apply(m, false, [&](glm::vec2 p) {
    const float ex = (p.x - c.x) / rx;
    const float ey = (p.y - c.y) / ry;
    // Scaling by the smaller radius makes this exact for a circle and an approximation otherwise.
    // Both radii must be non-zero.
    return std::abs(std::sqrt(ex * ex + ey * ey) - 1.0f) * std::min(rx, ry) - w / 2.0f;
  });
}
void stroke_line(IconMask& m, glm::vec2 a, glm::vec2 b, float w) {
  apply(m, false, [&](glm::vec2 p) { return segment_distance(p, a, b) - w / 2.0f; });
}
void cut_line(IconMask& m, glm::vec2 a, glm::vec2 b, float w) {
  apply(m, true, [&](glm::vec2 p) { return segment_distance(p, a, b) - w / 2.0f; });
}

float polygon_distance(glm::vec2 p, std::span<const glm::vec2> v) {
  const std::size_t n = v.size();
  // Far outside for every pixel, so an empty polygon neither fills nor cuts.
  if (n == 0) return 1e30f;
  float s = 1.0f;
  float m = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
  for (std::size_t k = 0; k < n; ++k) {
    const glm::vec2 a = v[k];
    const glm::vec2 b = v[k == 0 ? n - 1 : k - 1];
    const float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
    // Each edge crossed on the way from p towards +x flips the sign, so an odd count means inside.
    // Including only an edge's lower end counts a shared corner once and skips horizontal edges.
    if (a.y <= p.y && p.y < b.y && cross > 0.0f) s = -s;
    if (b.y <= p.y && p.y < a.y && !(cross > 0.0f)) s = -s;
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float len2 = ex * ex + ey * ey;
    float u = len2 > 0.0f ? ((p.y - a.y) * ey + (p.x - a.x) * ex) / len2 : 0.0f;
    u = std::clamp(u, 0.0f, 1.0f);
    const float qx = p.x - (a.x + u * ex);
    const float qy = p.y - (a.y + u * ey);
    m = std::min(m, qx * qx + qy * qy);
  }
  return std::sqrt(m) * s;
}

void fill_polygon(IconMask& m, std::span<const glm::vec2> vertices) {
  const std::vector<glm::vec2> v(vertices.begin(), vertices.end());
  apply(m, false, [&](glm::vec2 p) { return polygon_distance(p, v); });
}
void cut_polygon(IconMask& m, std::span<const glm::vec2> vertices) {
  const std::vector<glm::vec2> v(vertices.begin(), vertices.end());
  apply(m, true, [&](glm::vec2 p) { return polygon_distance(p, v); });
}

void merge_group(IconMask& m, const IconMask& group) {
  // Pixels are paired by index, so the shapes line up only when both masks have the same size.
  const std::size_t n = std::min(m.values.size(), group.values.size());
  for (std::size_t i = 0; i < n; ++i) m.values[i] = std::max(m.values[i], group.values[i]);
}

}  // namespace icons
