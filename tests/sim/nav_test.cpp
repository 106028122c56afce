#include "nav/nav.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "maps/map_def.hpp"
#include "sim/path.hpp"
#include "sim/setup.hpp"

namespace {

using maps::WallSegment;
using nav::Cell;
using nav::NavGrid;
using util::Vec2;

sim::GameRes match_with_walls(float half, std::vector<WallSegment> walls) {
  maps::MapDef map;
  map.half_size = half;
  map.walls = std::move(walls);
  sim::GameRes game = sim::new_game_state();
  sim::build_nav_grid(game, map);
  return game;
}

// A ship that path search sees as a mover with fresh waypoint memory.
sim::SimObject ship_at(Vec2 pos, float bob_phase = 0.0f) {
  sim::SimObject o;
  o.pos = pos;
  o.radius = 2.0f;
  o.bob_phase = bob_phase;
  o.alive = true;
  return o;
}

// A wall across the middle of the map from x = −100 to +100 at z = 0.
const WallSegment kBarrier{{-100.0f, 0.0f}, {100.0f, 0.0f}, 6.0f};

TEST(NavGrid, SizeFollowsHalfSize) {
  struct Case {
    float map_half;
    float half;
    std::uint64_t n;
    float cell;
  };
  const Case cases[] = {
      {300, 300, 120, 5.0f},
      {0, 300, 120, 5.0f},
      {1, 300, 120, 5.0f},
      {420, 420, 130, 840.0f / 130},
      {560, 560, 130, 1120.0f / 130},
      {700, 700, 130, 1400.0f / 130},
      {220, 220, 88, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map_half);
    const sim::GameRes game = match_with_walls(c.map_half, {{{0, 0}, {0, 0}, 1}});
    EXPECT_EQ(game.half_size, c.half);
    EXPECT_EQ(game.nav.n, c.n);
    EXPECT_EQ(game.nav.cell, c.cell);
    EXPECT_EQ(game.nav.half, c.half);
    EXPECT_EQ(game.nav.blocked.size(), c.n * c.n);
    EXPECT_EQ(game.fog.extent, c.half);
    EXPECT_EQ(game.fog.cells.size(), 96u * 96u);
  }
}

TEST(NavGrid, NoWallsNoGridAndStraightPaths) {
  sim::GameRes game = match_with_walls(300, {});
  EXPECT_EQ(game.nav.n, 0u);
  EXPECT_TRUE(game.nav.blocked.empty());
  sim::SimObject ship = ship_at({-50, -50});
  const auto target = sim::find_path(game, ship, Vec2{80, 90}, 2.5f, 0.05f);
  EXPECT_EQ(target, (nav::SteerTarget{Vec2{80, 90}, 2.5f}));
  EXPECT_EQ(sim::find_path(game, ship, std::nullopt, 1.0f, 0.05f),
            (nav::SteerTarget{std::nullopt, 1.0f}));
}

TEST(NavGrid, BlockedBelowThreeUnitsOfClearance) {
  // Cell (60, 60) of a 300 map has its centre at (2.5, 2.5).
  const sim::GameRes near = match_with_walls(300, {{{6.4f, 2.5f}, {6.4f, 2.5f}, 1.0f}});
  EXPECT_EQ(near.nav.blocked[60 * 120 + 60], 1);  // 2.9 outside the radius
  const sim::GameRes clear = match_with_walls(300, {{{6.5f, 2.5f}, {6.5f, 2.5f}, 1.0f}});
  EXPECT_EQ(clear.nav.blocked[60 * 120 + 60], 0);  // exactly 3.0 outside
}

TEST(SegmentHitsWall, TouchingCountsAsHit) {
  const std::vector<WallSegment> walls = {{{0, 0}, {0, 10}, 1.0f}};
  EXPECT_TRUE(nav::segment_hits_wall(walls, {3, -5}, {3, 15}, 2.0f));
  EXPECT_FALSE(nav::segment_hits_wall(walls, {3, -5}, {3, 15}, 1.9f));
  EXPECT_TRUE(nav::segment_hits_wall(walls, {-5, 5}, {5, 5}, 0.0f));  // crossing
  EXPECT_FALSE(nav::segment_hits_wall({}, {-5, 5}, {5, 5}, 0.0f));
  EXPECT_TRUE(nav::segment_hits_wall(walls, {NAN, 5}, {5, 5}, 0.0f));
}

TEST(PushOutOfWalls, MovesToRadiusPlusMargin) {
  const std::vector<WallSegment> walls = {{{0, 0}, {0, 10}, 2.0f}};
  const Vec2 p = nav::push_out_of_walls(walls, {1, 5}, 1.0f);
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FLOAT_EQ(p.z, 5.0f);
  // On the segment itself there is no direction: the point goes out along +x.
  EXPECT_EQ(nav::push_out_of_walls(walls, {0, 5}, 1.0f), (Vec2{3, 5}));
  EXPECT_EQ(nav::push_out_of_walls(walls, {10, 5}, 1.0f), (Vec2{10, 5}));
  // Two overlapping rocks: the second pass settles the point outside both.
  const std::vector<WallSegment> pair = {{{0, 0}, {0, 0}, 3.0f}, {{4, 0}, {4, 0}, 3.0f}};
  const Vec2 q = nav::push_out_of_walls(pair, {2, 0.5f}, 0.5f);
  EXPECT_GE(nav::distance_to_segment(q, {0, 0}, {0, 0}), 3.5f - 1e-4f);
  EXPECT_GE(nav::distance_to_segment(q, {4, 0}, {4, 0}), 3.5f - 1e-4f);
}

TEST(FindPath, CloseDestinationLeavesTimerAlone) {
  sim::GameRes game = match_with_walls(300, {kBarrier});
  sim::SimObject ship = ship_at({0, -30});
  ship.replan_timer = 0.2f;
  const auto target = sim::find_path(game, ship, Vec2{0, -32.5f}, 2.0f, 0.05f);
  EXPECT_EQ(target, (nav::SteerTarget{Vec2{0, -32.5f}, 2.0f}));
  EXPECT_EQ(ship.replan_timer, 0.2f);
}

TEST(FindPath, ClearLineNeedsNoSearch) {
  sim::GameRes game = match_with_walls(300, {kBarrier});
  sim::SimObject ship = ship_at({-50, -50}, 2.25f);
  const auto target = sim::find_path(game, ship, Vec2{50, -60}, 1.0f, 0.05f);
  EXPECT_EQ(target, (nav::SteerTarget{Vec2{50, -60}, 1.0f}));
  EXPECT_TRUE(game.nav.flow_fields.empty());
  EXPECT_EQ(ship.waypoint, (Vec2{50, -60}));
  EXPECT_EQ(ship.path_goal, (Vec2{50, -60}));
  EXPECT_FLOAT_EQ(ship.replan_timer, 0.3f + 0.1f * 0.25f);
}

TEST(FindPath, AroundAWallWithAPointBeyondTheWaypoint) {
  sim::GameRes game = match_with_walls(300, {kBarrier});
  sim::SimObject ship = ship_at({0, -40});
  const Vec2 dest{0, 40};
  const auto target = sim::find_path(game, ship, dest, 1.0f, 0.05f);
  ASSERT_TRUE(target.point.has_value());
  EXPECT_EQ(target.arrival, 0.0f);
  ASSERT_EQ(game.nav.flow_fields.size(), 1u);
  // The waypoint lies on the ship's side of the wall and is seen in a straight line.
  EXPECT_FALSE(nav::segment_hits_wall(game.walls, ship.pos, ship.waypoint, 1.6f));
  // The point returned is 6 units beyond the waypoint, along the line of approach.
  const Vec2 along = *target.point - ship.waypoint;
  EXPECT_NEAR(std::sqrt(util::length_sq(along)), 6.0f, 1e-4f);
  const Vec2 approach = ship.waypoint - ship.pos;
  EXPECT_GT(util::dot(along, approach), 0.0f);

  // Within the re-plan time the cached waypoint is used again.
  const Vec2 waypoint = ship.waypoint;
  ship.pos = {1, -40};
  sim::find_path(game, ship, dest, 1.0f, 0.05f);
  EXPECT_EQ(ship.waypoint, waypoint);

  // Flying the ship along its targets gets it past the wall.
  for (int i = 0; i < 400 && sim::length(ship.pos - dest) > 2.0f; ++i) {
    const auto t = sim::find_path(game, ship, dest, 1.0f, 0.05f);
    const Vec2 to = *t.point - ship.pos;
    const float len = sim::length(to);
    if (len > 0.0f) ship.pos = ship.pos + to * (std::min(len, 1.0f) / len);
    ASSERT_FALSE(nav::distance_to_segment(ship.pos, kBarrier.a, kBarrier.b) < kBarrier.radius);
  }
  EXPECT_LE(sim::length(ship.pos - dest), 2.0f);
}

TEST(FindPath, ShipsShareAFieldAndTheCacheDropsTheOldest) {
  sim::GameRes game = match_with_walls(300, {kBarrier});
  sim::SimObject a = ship_at({-20, -40});
  sim::SimObject b = ship_at({20, -40});
  sim::find_path(game, a, Vec2{0, 40}, 1.0f, 0.05f);
  sim::find_path(game, b, Vec2{1, 41}, 1.0f, 0.05f);  // same goal cell
  ASSERT_EQ(game.nav.flow_fields.size(), 1u);
  const std::uint64_t first_goal = game.nav.flow_fields.front().goal;

  for (int i = 1; i <= 24; ++i) {
    sim::SimObject s = ship_at({0, -40});
    sim::find_path(game, s, Vec2{-120.0f + 10.0f * static_cast<float>(i), 60}, 1.0f, 0.05f);
  }
  ASSERT_EQ(game.nav.flow_fields.size(), 24u);
  for (const nav::FlowField& f : game.nav.flow_fields) EXPECT_NE(f.goal, first_goal);

  // Asking again for the goal used last but one moves it to the front without a new field.
  const std::uint64_t second = game.nav.flow_fields[1].goal;
  sim::SimObject s = ship_at({0, -40});
  sim::find_path(game, s, Vec2{-120.0f + 10.0f * 23.0f, 60}, 1.0f, 0.05f);
  EXPECT_EQ(game.nav.flow_fields.size(), 24u);
  EXPECT_EQ(game.nav.flow_fields.front().goal, second);
}

TEST(FindPath, DestinationInsideAWallUsesNearestFreeCellInRingOrder) {
  const WallSegment rock{{2.5f, 2.5f}, {2.5f, 2.5f}, 8.0f};
  sim::GameRes game = match_with_walls(300, {rock});
  sim::SimObject ship = ship_at({2.5f, -60});
  sim::find_path(game, ship, Vec2{2.5f, 2.5f}, 1.0f, 0.05f);
  ASSERT_EQ(game.nav.flow_fields.size(), 1u);
  // Cells whose centres lie within 11 of the rock's centre are blocked: ring 1 is all blocked,
  // and the first cell of ring 2 (row 58, column 58, 14.1 away) is free.
  const std::uint64_t goal = game.nav.flow_fields.front().goal;
  EXPECT_EQ(goal, 58u * 120u + 58u);
  EXPECT_EQ(game.nav.blocked[goal], 0);
  // The walk ends on that cell: the ship steers past its centre.
  EXPECT_EQ(ship.waypoint, nav::cell_centre(game.nav, {58, 58}));
}

TEST(FindPath, DijkstraCostsInCells) {
  sim::GameRes game = match_with_walls(300, {{{-250, -250}, {-250, -250}, 1.0f}});
  sim::SimObject ship = ship_at({250, 250});
  // A wall test that always hits forces the grid search even on open ground.
  game.walls.push_back({{0.0f, 0.0f}, {0.0f, 0.0f}, 1e6f});
  sim::find_path(game, ship, Vec2{2.5f, 2.5f}, 1.0f, 0.05f);
  ASSERT_EQ(game.nav.flow_fields.size(), 1u);
  const nav::FlowField& f = game.nav.flow_fields.front();
  const std::uint64_t goal = 60 * 120 + 60;
  EXPECT_EQ(f.goal, goal);
  EXPECT_EQ(f.cost[goal], 0.0f);
  EXPECT_EQ(f.cost[goal + 1], 1.0f);
  EXPECT_EQ(f.cost[goal + 121], 1.4142f);
  EXPECT_FLOAT_EQ(f.cost[goal + 2 * 120 + 3], 1.4142f + 1.4142f + 1.0f);
}

TEST(FindPath, BrokenInputStaysInsideTheGrid) {
  sim::GameRes game = match_with_walls(300, {kBarrier});
  sim::SimObject ship = ship_at({NAN, 1e30f});
  const auto t1 = sim::find_path(game, ship, Vec2{-1e30f, INFINITY}, 1.0f, 0.05f);
  EXPECT_TRUE(t1.point.has_value());
  const Cell c = nav::cell_of(game.nav, {NAN, -1e30f});
  EXPECT_EQ(c, (Cell{0, 0}));
  EXPECT_EQ(nav::cell_of(game.nav, {1e30f, 1e30f}), (Cell{119, 119}));
  // A map half-size that is not finite gives no grid rather than a huge one.
  const sim::GameRes huge = match_with_walls(INFINITY, {kBarrier});
  EXPECT_LE(huge.nav.n, 131u);
}

}  // namespace

namespace {

std::size_t settled_cells(const nav::FlowField& f) {
  std::size_t n = 0;
  for (std::uint8_t s : f.settled) n += s;
  return n;
}

TEST(FindPath, FieldGrowsOnlyAsFarAsAsked) {
  sim::GameRes game = match_with_walls(300, {kBarrier});
  const Vec2 dest{0, 40};
  sim::SimObject near = ship_at({0, -20});
  sim::find_path(game, near, dest, 1.0f, 0.05f);
  ASSERT_EQ(game.nav.flow_fields.size(), 1u);
  const std::size_t first = settled_cells(game.nav.flow_fields.front());
  EXPECT_LT(first, 120u * 120u);
  sim::SimObject far = ship_at({-20, -250});
  sim::find_path(game, far, dest, 1.0f, 0.05f);
  ASSERT_EQ(game.nav.flow_fields.size(), 1u);
  const nav::FlowField& field = game.nav.flow_fields.front();
  EXPECT_GT(settled_cells(field), first);
  EXPECT_EQ(
      field.settled[nav::cell_of(game.nav, far.pos).z * 120 + nav::cell_of(game.nav, far.pos).x],
      1);
}

}  // namespace
