/*
 * Fits the scene to the current map: marked planes are scaled, decoration rocks moved outwards and
 * wall segments turned into piles of rock meshes. terrain_system compares the match counter,
 * half-size and wall count with the remembered ones and returns early when they agree. Otherwise
 * it stores the new ones, writes absolute transforms, removes the old wall entities and spawns
 * those from wall_pieces. The layout holds no random state: wall_hash derives the shape values
 * from wall index and step, so the same list gives the same rocks.
 */
#include "world/terrain.hpp"

#include <cmath>

#include "engine/render/components.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "sim/game_res.hpp"
#include "util/mathf.hpp"
#include "world/markers.hpp"
#include "world/scene.hpp"

namespace world {

namespace {

// One key is hashed with a different salt for each property, so height, turn and mesh do not vary
// in step. Changing a salt reshuffles its property on the walls.
enum Salt : std::uint32_t {
  kOff = 0x85EBCA6B,
  kTall = 0x91C35F41,
  kWide = 0x0BD794D6,
  kPick = 0x17AF29AC,
  kTiltX = 0x9D9AF417,
  kTurn = 0x2386BE82,
  kTiltZ = 0xA97288ED,
  kFar = 0x3B35E82E,
  kShift = 0xC121B299,
  kSize = 0x470D7D04,
  kPick2 = 0xCCF9476F,
  kTiltX2 = 0x52E511DA,
  kTurn2 = 0xD8D0DC45,
  kStoneA = 0x2F5E5358,
  kStoneB = 0xB54A1DC3,
};

// With h = 1 and six meshes, 97 % 6 picks mesh 1. The count must not be zero.
std::uint32_t pick(float h, std::size_t count) {
  return static_cast<std::uint32_t>(util::sat_cast<std::uint32_t>(97.0f * h) % count);
}

}  // namespace

float effective_half_size(float h) {
  return h > 1.0f && std::isfinite(h) ? h : kDefaultHalfSize;
}

float wall_hash(std::uint32_t t, std::uint32_t salt) {
  std::uint32_t x = t ^ salt;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return static_cast<float>(x & 0xFFFFu) / 65535.0f;
}

std::vector<WallPiece> wall_pieces(std::span<const maps::WallSegment> walls,
                                   std::size_t rock_meshes) {
  std::vector<WallPiece> pieces;
  if (rock_meshes == 0) return pieces;
  for (std::size_t w = 0; w < walls.size(); ++w) {
    const maps::WallSegment& wall = walls[w];
    const float radius = wall.radius;
    const float x1 = wall.a.x, z1 = wall.a.z;
    const float ddx = wall.b.x - x1, ddz = wall.b.z - z1;
    // The negated test also drops a NaN radius, and checking the differences drops an infinite far
    // end.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(x1) || !std::isfinite(z1) ||
        !std::isfinite(ddx) || !std::isfinite(ddz)) {
      continue;
    }
    const float length = std::sqrt(ddx * ddx + ddz * ddz);
    // Steps are at most 0.8 radius long: a wall of length 10 and radius 5 gives ceil(2.5) = 3
    // steps and four boulders, both ends included. A point-like wall still gets one step, so nf is
    // never zero.
    const std::uint32_t n = std::max<std::uint32_t>(
        1, util::sat_cast<std::uint32_t>(std::ceil(length / (0.8f * radius))));
    float dx = 1.0f, dz = 0.0f;
    if (length > 0.01f) {
      dx = ddx / length;
      dz = ddz / length;
    }
    const float nf = static_cast<float>(n);
    for (std::uint32_t k = 0; k <= n; ++k) {
      if (pieces.size() >= kMaxWallPieces) return pieces;
      const std::uint32_t t = (k + 1000u * static_cast<std::uint32_t>(w)) * 0x9E3779B9u;
      const float kf = static_cast<float>(k);
      const float ax = x1 + ddx * kf / nf;
      const float az = z1 + ddz * kf / nf;

      WallPiece boulder;
      const float o = (wall_hash(t, kOff) - 0.5f) * radius * 0.25f;
      // From radius 20 up the cap sets the height, since 0.55 * 20 is already 11.
      const float height = std::min((0.55f + 0.3f * wall_hash(t, kTall)) * radius, 11.0f);
      const float width = radius * (1.0f + 0.25f * wall_hash(t, kWide));
      boulder.mesh = pick(wall_hash(t, kPick), rock_meshes);
      boulder.rotation = rotation_xyz(0.5f * wall_hash(t, kTiltX), 6.3f * wall_hash(t, kTurn),
                                      0.5f * wall_hash(t, kTiltZ));
      boulder.position = {ax - o * dz, -2.0f, az + o * dx};
      boulder.scale = {width, height, width};
      pieces.push_back(boulder);

      const float side = (0.85f + 0.2f * wall_hash(t, kFar)) * radius;
      const float along = (wall_hash(t, kShift) - 0.5f) * radius;
      const float s = (0.3f + 0.2f * wall_hash(t, kSize)) * radius;
      WallPiece stone;
      stone.boulder = false;
      stone.mesh = pick(wall_hash(t, kPick2), rock_meshes);
      stone.rotation =
          rotation_xyz(3.0f * wall_hash(t, kTiltX2), 6.3f * wall_hash(t, kTurn2), 0.0f);
      stone.scale = {s, 0.7f * s, s};
      // Both stones share mesh, turn and size and differ only in their side of the wall. The limit
      // is tested again because the boulder may have taken the last place.
      if (wall_hash(t, kStoneA) < 0.6f && pieces.size() < kMaxWallPieces) {
        stone.position = {ax + side * dz + along * dx, -1.0f, az - side * dx + along * dz};
        pieces.push_back(stone);
      }
      if (wall_hash(t, kStoneB) < 0.6f && pieces.size() < kMaxWallPieces) {
        stone.position = {ax - side * dz + along * dx, -1.0f, az + side * dx + along * dz};
        pieces.push_back(stone);
      }
    }
  }
  return pieces;
}

void terrain_system(engine::World& world) {
  const models::Prims* prims = world.try_resource<models::Prims>();
  const models::Mats* mats = world.try_resource<models::Mats>();
  const sim::GameRes* game = world.try_resource<sim::GameRes>();
  if (prims == nullptr || mats == nullptr || game == nullptr) return;
  TerrainMemory& memory = world.local<TerrainMemory>();
  const float half = effective_half_size(game->half_size);
  // A fresh memory holds half-size 0, which half never is, so the first pass rebuilds. Walls are
  // compared by number only.
  if (memory.match_counter == game->match_counter && memory.half_size == half &&
      memory.walls == game->walls.size()) {
    return;
  }
  memory = {game->match_counter, half, game->walls.size()};
  const float e = half / kDefaultHalfSize;

  for (auto [t, fog] : world.query<engine::Transform, engine::Opt<const FogPlane>,
                                   engine::With<MapScaled>, engine::Without<DecorRock>>()) {
    // The fog plane's rectangle lies in its own XY plane.
    t.scale = fog != nullptr ? glm::vec3(e, e, 1.0f) : glm::vec3(e, 1.0f, e);
  }
  // Positions start from the stored base, so repeated rebuilds do not add up. Half-size 600 gives
  // a push of 2, half-size 150 a push of 1.
  const float push = std::max(e, 1.0f);
  for (auto [t, rock] :
       world.query<engine::Transform, const DecorRock, engine::Without<MapScaled>>()) {
    t.translation = {rock.base.x * push, rock.base.y, rock.base.z * push};
  }

  engine::Commands cmd = world.commands();
  for (engine::Entity wall : world.query<engine::Entity, engine::With<WallVis>>()) {
    cmd.despawn(wall);
  }
  for (const WallPiece& piece : wall_pieces(game->walls, prims->rocks.size())) {
    engine::Transform at;
    at.translation = piece.position;
    at.rotation = piece.rotation;
    at.scale = piece.scale;
    cmd.spawn(engine::Mesh3d{prims->rocks[piece.mesh]}, engine::MeshMaterial3d{mats->rock_dark}, at,
              WallVis{}, MatchObj{});
  }
}

}  // namespace world
