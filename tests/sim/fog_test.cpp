/*
 * Checks how update_fog turns the viewers of the local player's team into fog cells and into the
 * visible and seen flags of objects. The tests build a small game, place objects, call update_fog
 * and read the results back from the same game state. Several call it twice, because what was
 * explored or discovered earlier has to outlast the viewer that revealed it. One test compares the
 * result for random crowds with a plain search over viewers, and the last covers the lookup of a
 * cell by position.
 */
#include "sim/fog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/rng.hpp"
#include "sim/setup.hpp"
#include "util/vec.hpp"

namespace {

using namespace sim;

// Players 0 (local) and 1 on team 0, player 2 on team 1; a 300 map.
GameRes three_players() {
  GameRes game = new_game_state();
  game.half_size = 300.0f;
  game.players.resize(3);
  game.players[0].team = 0;
  game.players[1].team = 0;
  game.players[2].team = 1;
  return game;
}

std::size_t count_cells(const FogGrid& fog, std::uint8_t value) {
  return static_cast<std::size_t>(std::count(fog.cells.begin(), fog.cells.end(), value));
}

TEST(Fog, ViewerMarksCellsWithinSight) {
  GameRes game = three_players();
  const std::uint64_t scout = spawn_ship(game, 0, 0, kKindMiner, 0.0f, 0.0f);
  // The circle below is computed with 35, so a changed sight should fail here and not as a mass of
  // wrong cells.
  ASSERT_EQ(game.objects[scout].sight, 35.0f);
  update_fog(game);
  // Every cell whose centre lies within 35 of the viewer, and only those.
  const float g = 600.0f / 96.0f;
  std::size_t expected = 0;
  for (int row = 0; row < 96; ++row) {
    for (int col = 0; col < 96; ++col) {
      const float dx = (static_cast<float>(col) + 0.5f) * g - 300.0f;
      const float dz = (static_cast<float>(row) + 0.5f) * g - 300.0f;
      const bool inside = 35.0f * 35.0f >= dx * dx + dz * dz;
      expected += inside;
      EXPECT_EQ(game.fog.cells[row * 96 + col], inside ? kFogVisible : kFogUnexplored)
          << row << "," << col;
      if (inside) {
        // Cells are 6.25 wide. The centre of column 42 lies at 42.5 * 6.25 - 300 = -34.375, just
        // within 35, while that of column 41 lies at -40.625, outside.
        EXPECT_GE(col, 42);
        EXPECT_LE(col, 54);
      }
    }
  }
  EXPECT_EQ(count_cells(game.fog, kFogVisible), expected);
}

TEST(Fog, FogOffShowsAllAndRevertsToExplored) {
  GameRes game = three_players();
  spawn_ship(game, 0, 0, kKindMiner, -200.0f, -200.0f);
  const std::uint64_t enemy = spawn_ship(game, 2, 0, kKindMiner, 250.0f, 250.0f);
  game.fog_off = true;
  update_fog(game);
  EXPECT_EQ(count_cells(game.fog, kFogVisible), 96u * 96u);
  EXPECT_TRUE(game.objects[enemy].visible);
  game.fog_off = false;
  update_fog(game);
  EXPECT_EQ(count_cells(game.fog, kFogUnexplored), 0u);
  // Not all 9216 cells fall back to explored: the miner still sees a circle of radius 35, roughly
  // 98 cells, which leaves about 9118.
  EXPECT_GT(count_cells(game.fog, kFogExplored), 9000u);
  EXPECT_FALSE(game.objects[enemy].visible);
}

TEST(Fog, DockedDroneIsNoViewer) {
  GameRes game = three_players();
  const std::uint64_t drone = spawn_ship(game, 0, 0, kKindDrone, 0.0f, 0.0f);
  game.objects[drone].docked = true;
  update_fog(game);
  EXPECT_EQ(count_cells(game.fog, kFogVisible), 0u);
  // Set although no viewer covers it: the object's own side decides, not the fog.
  EXPECT_TRUE(game.objects[drone].visible);  // own objects are always shown
}

TEST(Fog, DiscoveredStructuresStayShipsDoNot) {
  GameRes game = three_players();
  const std::uint64_t scout = spawn_ship(game, 0, 0, kKindScout, 0.0f, 0.0f);
  const std::uint64_t base = spawn_structure(game, 2, 0, kKindMainBase, 77.5f, 0.0f, true);
  const std::uint64_t ship = spawn_ship(game, 2, 0, kKindGunship, 0.0f, 70.0f);
  update_fog(game);
  // Sight 72 plus half the base's radius (5.5) just reaches its centre 77.5 away.
  EXPECT_TRUE(game.objects[base].visible);
  EXPECT_TRUE(game.objects[ship].visible);
  EXPECT_EQ(game.seen[base], 1);
  // Only structures are remembered in `seen`, which is why the ship vanishes below once the scout
  // has left and the base does not.
  EXPECT_EQ(game.seen[ship], 0);
  game.objects[scout].pos = {-250.0f, -250.0f};
  update_fog(game);
  EXPECT_TRUE(game.objects[base].visible);
  EXPECT_FALSE(game.objects[ship].visible);
}

// The local player owns nothing here, so the visible cells can only come from the ally on the same
// team.
TEST(Fog, AlliesRevealEnemiesDoNot) {
  GameRes game = three_players();
  spawn_ship(game, 1, 0, kKindMiner, 100.0f, 100.0f);   // ally
  spawn_ship(game, 2, 0, kKindMiner, -100.0f, 100.0f);  // enemy
  update_fog(game);
  EXPECT_EQ(fog_at(game.fog, 100.0f, 100.0f), kFogVisible);
  EXPECT_EQ(fog_at(game.fog, -100.0f, 100.0f), kFogUnexplored);
}

// No viewer of the local team exists, so full sight can only follow from the defeat.
TEST(Fog, DefeatedLocalPlayerSeesEverything) {
  GameRes game = three_players();
  const std::uint64_t enemy = spawn_ship(game, 2, 0, kKindMiner, -100.0f, 100.0f);
  game.players[0].defeated = true;
  update_fog(game);
  EXPECT_EQ(count_cells(game.fog, kFogVisible), 96u * 96u);
  EXPECT_TRUE(game.objects[enemy].visible);
}

TEST(Fog, DeadObjectsKeepTheirFlag) {
  GameRes game = three_players();
  const std::uint64_t enemy = spawn_ship(game, 2, 0, kKindMiner, -100.0f, 100.0f);
  // No viewer could reveal this object, so a flag that is still true shows that the update left
  // the dead one alone.
  game.objects[enemy].visible = true;
  game.objects[enemy].alive = false;
  update_fog(game);
  EXPECT_TRUE(game.objects[enemy].visible);
}

// The bucketed viewer search must show exactly the objects that a plain search over every
// viewer shows, also for viewers far outside the map and sights far wider than a bucket.
TEST(Fog, BucketedViewersSeeWhatEveryViewerSees) {
  struct Crowd {
    std::uint64_t seed;
    int objects;
    float half;    // of the map
    float spread;  // objects stand within ± spread
    float wide;    // some viewers see up to this far
    float sight;   // every other object's sight; 0 keeps the kinds' own
    float grow;    // radii are scaled by up to this
  };
  const Crowd crowds[] = {
      {1, 300, 300.0f, 300.0f, 40.0f, 0.0f, 3.0f}, {2, 600, 300.0f, 400.0f, 260.0f, 0.0f, 3.0f},
      {3, 400, 150.0f, 60.0f, 90.0f, 0.0f, 3.0f},  {4, 800, 700.0f, 900.0f, 500.0f, 0.0f, 3.0f},
      {5, 200, 300.0f, 20.0f, 5.0f, 0.0f, 3.0f},   {6, 1, 300.0f, 300.0f, 600.0f, 0.0f, 3.0f},
      {7, 600, 300.0f, 300.0f, 0.0f, 10.0f, 6.0f}, {8, 600, 300.0f, 150.0f, 0.0f, 2.0f, 12.0f},
  };
  static constexpr ObjectKind kKinds[] = {kKindMiner,   kKindScout,    kKindBattleship,
                                          kKindDrone,   kKindMainBase, kKindSupply,
                                          kKindDefence, kKindCarrier};
  // Each crowd is built from its own seed, so a failure repeats exactly. The draws stand in
  // separate statements, which fixes their order; adding or moving one changes every later object
  // of that crowd.
  for (const Crowd& c : crowds) {
    GameRes game = three_players();
    game.half_size = c.half;
    Rng rng;
    rng_seed(rng, c.seed);
    auto u = [&] { return rng_f32(rng); };
    for (int i = 0; i < c.objects; ++i) {
      // A draw lies below 1, so the index runs from 0 to 7; 0.5 gives 4, a main base.
      const ObjectKind kind = kKinds[static_cast<std::size_t>(u() * 8.0f) % 8];
      const auto owner = static_cast<std::uint64_t>(u() * 3.0f) % 3;
      const float x = (2.0f * u() - 1.0f) * c.spread;
      const float z = (2.0f * u() - 1.0f) * c.spread;
      const std::uint64_t k = is_structure(kind) ? spawn_structure(game, owner, 0, kind, x, z, true)
                                                 : spawn_ship(game, owner, 0, kind, x, z);
      SimObject& o = game.objects[k];
      const float roll = u();
      // The crowd's common sight comes first, so that the roll can still override it: about a
      // tenth get a random sight up to `wide`, and about three in a hundred get none.
      if (c.sight > 0.0f) o.sight = c.sight;
      if (roll < 0.1f) o.sight = c.wide * u();
      if (roll > 0.97f) o.sight = 0.0f;
      o.radius *= 0.5f + c.grow * u();
      if (kind == kKindDrone) o.docked = u() < 0.5f;
      if (u() < 0.05f) o.alive = false;
      // Random starting flags make the update prove that it clears as well as sets them, and that
      // it leaves those of the dead untouched.
      o.visible = u() < 0.5f;
    }
    // The expectation is worked out from this copy, because update_fog overwrites the visible
    // flags it starts from.
    const GameRes start = game;
    update_fog(game);

    std::vector<const SimObject*> viewers;
    for (const SimObject& o : start.objects) {
      // Players 0 and 1 share the local team, so everything not owned by player 2 is a possible
      // viewer.
      if (o.alive && !o.docked && o.owner != 2) viewers.push_back(&o);
    }
    std::size_t shown = 0;
    for (std::size_t k = 0; k < start.objects.size(); ++k) {
      const SimObject& o = start.objects[k];
      bool expected = o.visible;  // the dead keep theirs
      if (o.alive && o.owner != 2) {
        expected = true;
      } else if (o.alive) {
        expected = false;
        for (const SimObject* v : viewers) {
          // Half the target's radius adds to the reach: sight 10 and radius 4 see a centre up to
          // 12 away. Even sight 0 therefore reaches a target close by.
          const float r = v->sight + 0.5f * o.radius;
          expected = expected || r * r >= util::length_sq(o.pos - v->pos);
        }
        shown += expected;
        EXPECT_EQ(game.seen[k], expected && is_structure(o.kind)) << c.seed << " object " << k;
      }
      EXPECT_EQ(game.objects[k].visible, expected) << c.seed << " object " << k;
    }
    // Guards against a crowd in which nothing is ever seen, where the comparison would pass
    // without testing much. The crowd with a single object is exempt.
    EXPECT_FALSE(c.objects > 100 && shown == 0) << "no enemy in sight in crowd " << c.seed;
  }
}

TEST(FogAt, CornersAndOutside) {
  FogGrid fog;
  fog.side = 96;
  fog.extent = 300.0f;
  fog.cells.assign(96 * 96, 0);
  fog.cells.front() = 1;
  fog.cells.back() = 2;
  EXPECT_EQ(fog_at(fog, -300.0f, -300.0f), 1);
  // At the far edge (300 + 300) / 6.25 is 96, one past the last index, so the edge itself has to
  // be held to cell 95.
  EXPECT_EQ(fog_at(fog, 300.0f, 300.0f), 2);
  EXPECT_EQ(fog_at(fog, -1e9f, -1e9f), 1);
  EXPECT_EQ(fog_at(fog, 1e9f, 1e9f), 2);
  // NaN has no cell of its own and must still give a valid index; the first cell is expected.
  EXPECT_EQ(fog_at(fog, NAN, NAN), 1);
}

}  // namespace
