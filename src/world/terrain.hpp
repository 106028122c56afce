#pragma once
// The map-dependent parts of the scene: the grid, border and fog plane stretched to the map's
// half-size, the decoration rocks pushed outward on large maps, and the rock walls of the map
// as piles of boulders and stones.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <vector>

#include "engine/ecs/world.hpp"
#include "maps/map_def.hpp"

namespace world {

// A map of half-size h spans ±H with H = h when h > 1 (and finite), else 300.
float effective_half_size(float h);

// The wall layout's hash of key t and salt: a value in [0, 1].
float wall_hash(std::uint32_t t, std::uint32_t salt);

// One boulder or side stone of a wall.
struct WallPiece {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::uint32_t mesh = 0;  // index into the six rock meshes
  bool boulder = true;     // false: a side stone
};

// A rebuild places at most this many pieces and stops there; map texts may hold thousands of
// long walls, the built-in maps need far fewer.
inline constexpr std::size_t kMaxWallPieces = 50'000;

// The pieces of every wall in list order. Segments with a radius that is not a positive
// number, or with non-finite ends, are left out.
std::vector<WallPiece> wall_pieces(std::span<const maps::WallSegment> walls,
                                   std::size_t rock_meshes = 6);

// What the terrain system last built for.
struct TerrainMemory {
  std::uint32_t match_counter = 0;
  float half_size = 0.0f;
  std::size_t walls = 0;
};

// Per frame: rescales and rebuilds when the match, the half-size or the wall count changed.
void terrain_system(engine::World& world);

}  // namespace world
