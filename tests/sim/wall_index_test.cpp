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

bool same_bits(Vec2 a, Vec2 b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

TEST(WallIndex, PushesEveryPointOfEveryWalledMapAsThePlainPasses) {
  sim::Rng rng;
  sim::rng_seed(rng, 5);
  auto u = [&] { return sim::rng_f32(rng); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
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
      const Vec2 p = i % 2 == 0 ? Vec2{w.a.x + 20.0f * (u() - 0.5f), w.a.z + 20.0f * (u() - 0.5f)}
                                : Vec2{2.4f * h * (u() - 0.5f), 2.4f * h * (u() - 0.5f)};
      // Margins within the index's, above it (searched plainly) and broken ones.
      static constexpr float kMargins[] = {0.0f, 1.2f, 5.76f, 6.0f, 9.0f, -2.0f};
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

TEST(WallIndex, UnusableIndexFallsBackToThePlainPasses) {
  const std::vector<maps::WallSegment> walls = {{{-50.0f, 0.0f}, {50.0f, 0.0f}, 4.0f}};
  nav::WallIndex index;
  for (const float half : {0.0f, -5.0f, std::numeric_limits<float>::infinity()}) {
    nav::build_wall_index(index, walls, half, 2.0f);
    EXPECT_EQ(index.n, 0) << half;
    const Vec2 p{3.0f, 1.0f};
    EXPECT_TRUE(same_bits(nav::push_out_of_walls(walls, index, p, 2.0f),
                          nav::push_out_of_walls(walls, p, 2.0f)));
  }
}

}  // namespace
