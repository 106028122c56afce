#pragma once
// The scene that lives for the whole run: renderer settings, environment light and sky, the
// main camera and its two lights, the map grid and border, the fog plane, the decoration
// rocks, and every generated asset resource (models, materials, sprites, icons).
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/ecs/world.hpp"
#include "sim/rng.hpp"

namespace world {

inline constexpr std::uint32_t kDecorRockCount = 600;
inline constexpr std::uint32_t kRingRockCount = 380;  // the rest lie below the play field
inline constexpr std::uint32_t kFogImageSize = 576;
inline constexpr float kGridY = -4.0f;
inline constexpr float kFogPlaneY = 13.0f;
// The map square that the grid, border and fog plane span before they are scaled.
inline constexpr float kDefaultHalfSize = 300.0f;

// R_x(a) · R_y(b) · R_z(c): the Z rotation applies to a vector first.
glm::quat rotation_xyz(float a, float b, float c);

// One decoration rock as drawn from the generator.
struct RockPlacement {
  glm::vec3 base{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::uint32_t mesh = 0;  // index into the six rock meshes
};
// The 600 rocks in index order; eight draws each, in the order of the layout's formulas.
std::vector<RockPlacement> decoration_rocks(sim::Rng& rng);

// The grid's 124 and the border's 8 line vertices at y = -4 over the square ±300.
std::vector<glm::vec3> grid_vertices();
std::vector<glm::vec3> border_vertices();

// Start-up system: builds the scene and inserts, in this order, the clear colour, ambient
// light, shadow-map size, world::FogTex, models::ModelImports, textures::FxTex,
// world::VisualRng, models::ModelSet, models::Prims, models::Mats and icons::Icons. Imported
// models are read when settings::Settings has them switched on.
void setup_world(engine::World& world);

}  // namespace world
