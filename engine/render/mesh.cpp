/*
 * Builds simple meshes (sphere, rectangle, box, line list) with their vertex attributes, and
 * computes a bounding sphere for a mesh. The triangle builders wind counter-clockwise as seen from
 * the side the normal points to, which back-face culling relies on.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

// Too small counts are raised to 3 sectors and 2 stacks. That smallest sphere has 3 rows of 4
// vertices and 6 triangles.
Mesh uv_sphere(float radius, int sectors, int stacks) {
  sectors = std::max(sectors, 3);
  stacks = std::max(stacks, 2);
  Mesh m;
  const float pi = 3.14159265358979f;
  for (int i = 0; i <= stacks; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(stacks);
    const float lat = (0.5f - v) * pi;
    const float cl = std::cos(lat), sl = std::sin(lat);
    // The last column repeats the positions of the first with u = 1 instead of 0, so the texture
    // does not run backwards across the seam.
    for (int j = 0; j <= sectors; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(sectors);
      const float lon = u * 2.0f * pi;
      const glm::vec3 n(cl * std::cos(lon), sl, cl * std::sin(lon));
      m.positions.push_back(n * radius);
      m.normals.push_back(n);
      m.uvs.emplace_back(u, v);
      // Tangent along growing u (growing longitude).
      m.tangents.emplace_back(-std::sin(lon), 0.0f, std::cos(lon), 1.0f);
    }
  }
  const auto row = static_cast<std::uint32_t>(sectors + 1);
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < sectors; ++j) {
      const std::uint32_t a = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
      const std::uint32_t b = a + row;
      // Counter-clockwise seen from outside.
      if (i != 0) m.indices.insert(m.indices.end(), {a, a + 1, b});
      // At the poles a whole row of vertices falls on one point, so the first and last stack get
      // one triangle per sector instead of two.
      if (i != stacks - 1) m.indices.insert(m.indices.end(), {a + 1, b + 1, b});
    }
  }
  return m;
}

Mesh rectangle(float width, float height) {
  const float x = width * 0.5f, y = height * 0.5f;
  Mesh m;
  m.positions = {{x, y, 0.0f}, {-x, y, 0.0f}, {-x, -y, 0.0f}, {x, -y, 0.0f}};
  m.normals.assign(4, glm::vec3(0.0f, 0.0f, 1.0f));
  m.uvs = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  m.tangents.assign(4, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// Leaves the index list empty and writes 6 vertices per face, 36 in total.
Mesh box_mesh(glm::vec3 size) {
  Mesh m;
  const glm::vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : axes) {
    // u x v = n, so the corners below run counter-clockwise seen from outside.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(n.y, 0, 0) : glm::vec3(-n.z, 0, n.x);
    const glm::vec3 v = glm::cross(n, u);
    const glm::vec3 c = n * 0.5f;
    const glm::vec3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f,
                                  c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f};
    const glm::vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
      m.positions.push_back(corners[i] * size);
      m.normals.push_back(n);
      m.uvs.push_back(uvs[i]);
      m.tangents.emplace_back(u, 1.0f);
    }
  }
  return m;
}

Mesh line_list(std::vector<glm::vec3> positions) {
  Mesh m;
  m.topology = Topology::Lines;
  m.positions = std::move(positions);
  return m;
}

// The centre is the middle of the bounding box and the radius reaches the farthest vertex: points
// at x = 0 and x = 2 give centre 1 and radius 1. An empty mesh gives radius 0 at the origin.
Bounds mesh_bounds(const Mesh& mesh) {
  if (mesh.positions.empty()) return {};
  glm::vec3 lo = mesh.positions[0], hi = mesh.positions[0];
  for (const glm::vec3& p : mesh.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Bounds b;
  b.center = (lo + hi) * 0.5f;
  float r2 = 0.0f;
  for (const glm::vec3& p : mesh.positions) {
    const glm::vec3 d = p - b.center;
    r2 = std::max(r2, glm::dot(d, d));
  }
  b.radius = std::sqrt(r2);
  return b;
}

}  // namespace engine
