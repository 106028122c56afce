#pragma once
// Mesh assets: triangle or line lists with the standard vertex attributes.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

enum class Topology : std::uint8_t { Triangles, Lines };

struct Mesh {
  Topology topology = Topology::Triangles;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;      // empty or one per position
  std::vector<glm::vec2> uvs;          // empty or one per position
  std::vector<glm::vec4> tangents;     // empty or one per position; w is the handedness
  std::vector<std::uint32_t> indices;  // empty: the vertices are drawn in order
};

// Sphere centred on the origin: `sectors` around the Y axis, `stacks` from the north pole
// down. Texture coordinates map the sphere as an equirectangular panorama: u runs with the
// longitude, v from the north pole (0) to the south pole (1), so that the direction of a
// point is (cos lat cos lon, sin lat, cos lat sin lon) with lon = 2 pi u.
Mesh uv_sphere(float radius, int sectors, int stacks);

// Rectangle of the given size in the XY plane facing +Z, centred on the origin.
Mesh rectangle(float width, float height);

// Box of the given size centred on the origin, 12 triangles with flat normals.
Mesh box_mesh(glm::vec3 size);

// Line list: vertices 2k and 2k + 1 make line k.
Mesh line_list(std::vector<glm::vec3> positions);

// Object-space bounds of the positions: centre and radius of a sphere that holds them all.
struct Bounds {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
};
Bounds mesh_bounds(const Mesh& mesh);

}  // namespace engine
