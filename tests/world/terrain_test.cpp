/*
 * Checks how the world follows the size and walls of the current map, and how wall segments are
 * turned into rocks. The terrain tests run the system on a small hand-made world and look at the
 * scales, positions and wall entities it leaves. The wall tests call the layout function alone,
 * without a world. Most of them guard the limits: broken numbers, segments of no length and the
 * cap on the number of pieces.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "maps/builtin.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "sim/game_res.hpp"
#include "world/world.hpp"

namespace world {
namespace {

maps::WallSegment wall(float x1, float z1, float x2, float z2, float r) {
  return {{x1, z1}, {x2, z2}, r};
}

// A world with the map-sized entities and one rock, as the scene set-up leaves them.
struct TerrainWorld {
  engine::World w;
  engine::Entity grid, fog, rock;
  TerrainWorld() {
    w.insert_resource(engine::Time{});
    w.insert_resource(models::Prims{});
    w.insert_resource(models::Mats{});
    w.insert_resource(sim::GameRes{});
    grid = w.spawn(engine::Transform{}, MapScaled{});
    fog = w.spawn(engine::Transform{}, MapScaled{}, FogPlane{});
    // The base position is stored beside the transform, so the push outward can start from the
    // same place each time instead of adding up.
    rock = w.spawn(engine::Transform::from_xyz(100.0f, -20.0f, -50.0f),
                   DecorRock{{100.0f, -20.0f, -50.0f}});
  }
  sim::GameRes& game() { return w.resource<sim::GameRes>(); }
  // The system's spawns and despawns may still be queued when it returns, so they are applied
  // before a test looks at the world.
  void run() {
    terrain_system(w);
    w.apply_commands();
  }
  std::vector<engine::Entity> walls() {
    std::vector<engine::Entity> out;
    for (engine::Entity e :
         w.query<engine::Entity, engine::With<WallVis>, engine::With<MatchObj>>()) {
      out.push_back(e);
    }
    return out;
  }
};

TEST(Terrain, ScalesTheMapSizedEntitiesAndPushesRocksOnlyOutward) {
  struct Case {
    float half;
    float e;
    float push;
  };
  // The scale is the half size over the default of 300: 150 gives 0.5 and 420 gives 1.4. Sizes of
  // 0, 1 and NaN are no usable maps and count as the default. Rocks move by the scale only if it
  // exceeds 1, so the small map leaves them in place.
  for (const Case c : {Case{0.0f, 1.0f, 1.0f}, Case{1.0f, 1.0f, 1.0f}, Case{150.0f, 0.5f, 1.0f},
                       Case{420.0f, 1.4f, 1.4f}, Case{NAN, 1.0f, 1.0f}}) {
    TerrainWorld t;
    t.game().half_size = c.half;
    t.run();
    EXPECT_EQ(t.w.get<engine::Transform>(t.grid)->scale, glm::vec3(c.e, 1.0f, c.e)) << c.half;
    // The grid lies in its x and z, the fog plane in its own x and y, so the axis that stays at 1
    // differs.
    EXPECT_EQ(t.w.get<engine::Transform>(t.fog)->scale, glm::vec3(c.e, c.e, 1.0f)) << c.half;
    EXPECT_EQ(t.w.get<engine::Transform>(t.rock)->translation,
              glm::vec3(100.0f * c.push, -20.0f, -50.0f * c.push))
        << c.half;
  }
}

TEST(Terrain, RebuildsOnlyWhenMatchSizeOrWallCountChange) {
  TerrainWorld t;
  t.game().walls = {wall(0, 0, 40, 0, 10)};
  t.run();
  const std::vector<engine::Entity> first = t.walls();
  ASSERT_FALSE(first.empty());
  t.run();
  EXPECT_EQ(t.walls(), first);  // nothing changed: the same entities
  // The same map in a new match: rebuilt, the same layout.
  t.game().match_counter += 1;
  t.run();
  const std::vector<engine::Entity> second = t.walls();
  // The number of pieces is the same but the entities are new; the old ones must be gone, or every
  // new match would add another set of walls.
  EXPECT_EQ(second.size(), first.size());
  for (engine::Entity e : first) EXPECT_FALSE(t.w.is_alive(e));
  t.game().walls.push_back(wall(50, 50, 50, 60, 5));
  t.run();
  EXPECT_GT(t.walls().size(), second.size());
  t.game().half_size = 420.0f;
  t.run();
  for (engine::Entity e : second) EXPECT_FALSE(t.w.is_alive(e));
}

TEST(Terrain, WaitsForTheModelResources) {
  TerrainWorld t;
  t.w.remove_resource<models::Prims>();
  t.game().half_size = 420.0f;
  t.run();
  EXPECT_EQ(t.w.get<engine::Transform>(t.grid)->scale, glm::vec3(1.0f));
  t.w.insert_resource(models::Prims{});
  // The skipped run must not have recorded the new size as handled, or this run would see no
  // change and leave the scale at 1.
  t.run();
  EXPECT_EQ(t.w.get<engine::Transform>(t.grid)->scale.x, 1.4f);
}

TEST(Walls, ZeroLengthWallGivesTwoBouldersAtItsPointSidewaysAlongX) {
  const std::vector<maps::WallSegment> walls = {wall(10, 20, 10, 20, 8)};
  std::vector<WallPiece> boulders;
  for (const WallPiece& p : wall_pieces(walls)) {
    if (p.boulder) boulders.push_back(p);
  }
  // Start and end are the same point and both still get a boulder. The direction cannot come from
  // normalising a zero vector, so (1, 0) stands in for it.
  ASSERT_EQ(boulders.size(), 2u);
  for (const WallPiece& b : boulders) {
    // Offset sideways from (1, 0) is along z only.
    EXPECT_EQ(b.position.x, 10.0f);
    // The sideways offset is at most an eighth of the radius, here 8 / 8 = 1 unit.
    EXPECT_NEAR(b.position.z, 20.0f, 8.0f * 0.125f);
    EXPECT_EQ(b.position.y, -2.0f);
  }
}

TEST(Walls, FortyUnitsAtRadiusTenGiveSixBouldersFromEndToEnd) {
  const std::vector<maps::WallSegment> walls = {wall(0, 0, 40, 0, 10)};
  const std::vector<WallPiece> pieces = wall_pieces(walls);
  std::vector<float> xs;
  for (const WallPiece& p : pieces) {
    if (p.boulder) {
      xs.push_back(p.position.x);
      EXPECT_LE(p.scale.y, 11.0f);
      EXPECT_GE(p.scale.x, 10.0f);
      EXPECT_LE(p.scale.x, 12.5f);
    } else {
      EXPECT_EQ(p.position.y, -1.0f);
      EXPECT_NEAR(p.scale.y, 0.7f * p.scale.x, 1e-5f);
    }
    EXPECT_LT(p.mesh, 6u);
  }
  // Six boulders leave five gaps of 40 / 5 = 8 units, so the first and last sit exactly on the
  // ends of the segment.
  EXPECT_EQ(xs, (std::vector<float>{0, 8, 16, 24, 32, 40}));
  // That is three pieces per boulder at the most: the six boulders and up to twelve smaller rocks.
  EXPECT_LE(pieces.size(), 18u);
  // The layout depends on the segments alone.
  EXPECT_EQ(wall_pieces(walls).size(), pieces.size());
}

TEST(Walls, WideWallsHaveBouldersElevenHigh) {
  const std::vector<maps::WallSegment> walls = {wall(0, 0, 100, 100, 30)};
  for (const WallPiece& p : wall_pieces(walls)) {
    if (p.boulder) {
      // Boulders widen with the radius, but their height stops at 11, far below the radius of 30
      // used here.
      EXPECT_EQ(p.scale.y, 11.0f);
    }
  }
}

TEST(Walls, BrokenSegmentsAreLeftOutAndHugeWallsStopAtTheCap) {
  // A radius of zero, a negative one, a NaN coordinate and an infinite radius: each would spoil
  // the spacing or the count, so the whole segment is dropped.
  const std::vector<maps::WallSegment> broken = {wall(0, 0, 10, 0, 0), wall(0, 0, 10, 0, -3),
                                                 wall(0, 0, NAN, 0, 5),
                                                 wall(0, 0, 10, 0, INFINITY)};
  EXPECT_TRUE(wall_pieces(broken).empty());
  // Each segment is two million units long with a radius of 2, so the count has to be limited
  // while pieces are being made. The result is cut at exactly the cap and is not refused.
  const std::vector<maps::WallSegment> huge(4096, wall(-1e6f, 0, 1e6f, 0, 2));
  EXPECT_EQ(wall_pieces(huge).size(), kMaxWallPieces);
}

TEST(Walls, BuiltInMapsStayWellBelowTheCap) {
  for (const maps::MapDef& map : maps::builtin_maps()) {
    // Staying under a quarter of the cap means that no built-in map loses pieces to it.
    EXPECT_LT(wall_pieces(map.walls).size(), kMaxWallPieces / 4) << map.name;
  }
}

}  // namespace
}  // namespace world
