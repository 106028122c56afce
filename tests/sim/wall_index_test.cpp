// Pushing points out of the walls filed near them must give exactly the point that the plain
// passes over every wall give.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "maps/builtin.hpp"
#include "nav/nav.hpp"
#include "sim/rng.hpp"

namespace {

using util::Vec2;

// Bit patterns are compared instead of values, so 0.0f and -0.0f count as different and a NaN
// matches a NaN with the same bits, which == on floats never does.
bool same_bits(Vec2 a, Vec2 b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

TEST(WallIndex, PushesEveryPointOfEveryWalledMapAsThePlainPasses) {
  sim::Rng rng;
  sim::rng_seed(rng, 5);
  auto u = [&] { return sim::rng_f32(rng); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The two counters keep the test from passing emptily, either because no map has walls or
  // because the sampled points never touch one.
  int maps_with_walls = 0;
  int moved = 0;
  for (const maps::MapDef& map : maps::builtin_maps()) {
    if (map.walls.empty()) continue;
    ++maps_with_walls;
    const float h = maps::effective_half_size(map);
    nav::WallIndex index;
    nav::build_wall_index(index, map.walls, h, 6.0f);
    ASSERT_GT(index.n, 0) << map.name;
    for (int i = 0; i < 4000; ++i) {
      // Points near wall ends and across the whole map, some outside it.
      const maps::WallSegment& w =
          map.walls[static_cast<std::size_t>(u() * 1000.0f) % map.walls.size()];
      // Even rounds land within 10 of a wall's first end on each axis, odd rounds within 1.2 half
      // sizes of the centre. Braced initialisers are evaluated left to right, so the draws for x
      // and z keep a fixed order and the seed gives the same points everywhere.
      const Vec2 p = i % 2 == 0 ? Vec2{w.a.x + 20.0f * (u() - 0.5f), w.a.z + 20.0f * (u() - 0.5f)}
                                : Vec2{2.4f * h * (u() - 0.5f), 2.4f * h * (u() - 0.5f)};
      // Margins within the index's, above it (searched plainly) and broken ones.
      static constexpr float kMargins[] = {0.0f, 1.2f, 5.76f, 6.0f, 9.0f, -2.0f};
      // Because i % 6 also fixes i % 2, points near walls get margins 0, 5.76 and 9, and points
      // across the map get 1.2, 6 and -2. Every 97th round replaces the margin with NaN.
      const float margin = i % 97 == 0 ? nan : kMargins[i % 6];
      const Vec2 plain = nav::push_out_of_walls(map.walls, p, margin);
      const Vec2 indexed = nav::push_out_of_walls(map.walls, index, p, margin);
      ASSERT_TRUE(same_bits(plain, indexed))
          << map.name << " point " << p.x << "," << p.z << " margin " << margin;
      moved += plain == p ? 0 : 1;
    }
  }
  EXPECT_GT(maps_with_walls, 0);
  EXPECT_GT(moved, 1000);  // the points do meet walls
}

TEST(WallIndex, LineTestsAnswerAsThePlainTestOnEveryWalledMap) {
  sim::Rng rng;
  sim::rng_seed(rng, 8);
  auto u = [&] { return sim::rng_f32(rng); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each walled map adds 6000 lines to one of these two counts, so requiring more than 5000 of
  // both needs at least two walled maps.
  int hits = 0;
  int misses = 0;
  for (const maps::MapDef& map : maps::builtin_maps()) {
    if (map.walls.empty()) continue;
    const float h = maps::effective_half_size(map);
    nav::WallIndex index;
    nav::build_wall_index(index, map.walls, h, nav::kMaxLineClearance);
    ASSERT_GT(index.n, 0) << map.name;
    // The point is picked along the wall and then shifted by up to radius + 8 on each axis. That
    // is more than the largest clearance used below, so lines start and end both within and beyond
    // a wall's reach.
    auto near_wall = [&] {
      const maps::WallSegment& w =
          map.walls[static_cast<std::size_t>(u() * 1000.0f) % map.walls.size()];
      const float t = u();
      const float spread = w.radius + 8.0f;
      return Vec2{w.a.x + (w.b.x - w.a.x) * t + spread * (2 * u() - 1),
                  w.a.z + (w.b.z - w.a.z) * t + spread * (2 * u() - 1)};
    };
    auto anywhere = [&] { return Vec2{2.4f * h * (u() - 0.5f), 2.4f * h * (u() - 0.5f)}; };
    for (int i = 0; i < 6000; ++i) {
      Vec2 a = i % 3 == 0 ? near_wall() : anywhere();
      Vec2 b = i % 2 == 0 ? near_wall() : anywhere();
      switch (i % 10) {
        case 0:
          b = a;
          break;  // a point
        case 1:
          b = {a.x + 1e-4f, a.z};
          break;  // almost a point
        case 2:
          b = {a.x + 300.0f * (u() - 0.5f), a.z};
          break;  // along an axis
        case 3:
          a = {a.x * 40.0f, a.z};
          break;  // far outside the map
        default:
          break;
      }
      // Clearances of the ships, none, above the index's (tested plainly) and broken ones.
      static constexpr float kClearances[] = {1.6f, 4.0f, 0.0f, 0.4f, 6.5f, -1.0f};
      float clearance = kClearances[i % 6];
      // These overrides come after the switch, so a broken start is not copied into b by the case
      // that makes a point. Round 0 meets all three conditions at once.
      if (i % 211 == 0) clearance = nan;
      if (i % 307 == 0) a.x = nan;
      if (i % 401 == 0) b.z = inf;
      const bool plain = nav::segment_hits_wall(map.walls, a, b, clearance);
      const bool indexed = nav::segment_hits_wall(map.walls, index, a, b, clearance);
      ASSERT_EQ(plain, indexed) << map.name << " " << a.x << "," << a.z << " to " << b.x << ","
                                << b.z << " clearance " << clearance;
      (plain ? hits : misses) += 1;
    }
  }
  // Both answers are common.
  EXPECT_GT(hits, 5000);
  EXPECT_GT(misses, 5000);
}

TEST(WallIndex, LineTestsAlongAndAcrossOneWall) {
  // Lines parallel to the wall just inside and outside its reach, through its ends and along
  // its own line, and a wall of length zero.
  const std::vector<maps::WallSegment> walls = {{{-40.0f, 0.0f}, {40.0f, 0.0f}, 3.0f},
                                                {{60.0f, 60.0f}, {60.0f, 60.0f}, 5.0f}};
  nav::WallIndex index;
  nav::build_wall_index(index, walls, 100.0f, nav::kMaxLineClearance);
  struct Case {
    Vec2 a, b;
    float clearance;
  };
  // Reach is radius plus clearance. The first wall with clearance 2 reaches 3 + 2 = 5, so z = 4.9
  // is inside, 5.1 outside and -5.0 exactly on the edge. Past its end at x = 40, clearance 1
  // reaches to 44, between the lines at 41 and 44.1. The line ending at -47 with clearance 4 stops
  // exactly 7 short of the end at -40.
  const Case cases[] = {
      {{-90, 4.9f}, {90, 4.9f}, 2.0f},   {{-90, 5.1f}, {90, 5.1f}, 2.0f},
      {{-90, -5.0f}, {90, -5.0f}, 2.0f}, {{41, -10}, {41, 10}, 1.0f},
      {{44.1f, -10}, {44.1f, 10}, 1.0f}, {{-90, 0}, {-60, 0}, 4.0f},
      {{-90, 0}, {-47, 0}, 4.0f},        {{-90, 0}, {90, 0.001f}, 0.0f},
      {{0, 90}, {120, 30}, 1.0f},        {{0, 90}, {69, 60}, 4.0f},
      {{50, 50}, {50, 50}, 4.0f},        {{-99, -99}, {99, 99}, 0.5f},
      {{-99, 99}, {99, -99}, 0.5f},      {{-99, 99}, {-98, 99}, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nav::segment_hits_wall(walls, index, c.a, c.b, c.clearance),
              nav::segment_hits_wall(walls, c.a, c.b, c.clearance))
        << c.a.x << "," << c.a.z << " to " << c.b.x << "," << c.b.z;
  }
}

TEST(WallIndex, UnusableIndexFallsBackToThePlainPasses) {
  const std::vector<maps::WallSegment> walls = {{{-50.0f, 0.0f}, {50.0f, 0.0f}, 4.0f}};
  nav::WallIndex index;
  for (const float half : {0.0f, -5.0f, std::numeric_limits<float>::infinity()}) {
    nav::build_wall_index(index, walls, half, 2.0f);
    EXPECT_EQ(index.n, 0) << half;
    // The point is 1 from the wall's axis and well inside 4 + 2 = 6, so it has to be moved. An
    // empty index that simply skipped the walls would return p unchanged and fail here.
    const Vec2 p{3.0f, 1.0f};
    EXPECT_TRUE(same_bits(nav::push_out_of_walls(walls, index, p, 2.0f),
                          nav::push_out_of_walls(walls, p, 2.0f)));
  }
}

}  // namespace
