// The target scan over the object grid answers exactly as the plain scan: the same object on
// equal scores, objects appended after the grid was filed, and odd ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/small_match.hpp"
#include "sim/combat.hpp"
#include "sim/object_grid.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

TEST(NearestEnemyGrid, SameAnswerAsThePlainScanTiesIncluded) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add_player(1, 1);
  m.add_player(2, 1);  // allied with player 1
  m.game.half_size = 200.0f;
  // Rings of enemies at equal distances around the scanners, so scores tie; unarmed ships and
  // structures among them change the scores.
  static constexpr ObjectKind kKinds[] = {kKindScout,   kKindMiner,   kKindSupply,
                                          kKindGunship, kKindCarrier, kKindRepair};
  for (int ring = 1; ring <= 6; ++ring) {
    for (int k = 0; k < 8; ++k) {
      const float a = 0.7853982f * static_cast<float>(k);
      const float d = 7.0f * static_cast<float>(ring);
      m.add(1 + (k % 2), kKinds[(ring + k) % 6], std::round(d * std::cos(a)),
            std::round(d * std::sin(a)));
    }
  }
  const std::uint64_t scanner = m.add(0, kKindInterceptor, 0.0f, 0.0f);
  const std::uint64_t ally_scanner = m.add(1, kKindGunship, 3.0f, -4.0f);
  m.obj(5).alive = false;
  m.obj(9).docked = true;

  ObjectGrid grid;
  build_object_grid(grid, m.game);
  // Appended after filing: found through the plain tail of the search.
  m.add(1, kKindScout, 1.0f, 0.0f);
  m.add(2, kKindScout, -1.0f, 0.0f);

  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float ranges[] = {0.0f, 1.0f, 7.0f, 9.9f, 14.0f, 30.0f, 45.0f, 500.0f, -12.0f, inf, nan};
  int found = 0;
  for (const std::uint64_t s : {scanner, ally_scanner}) {
    for (const float r : ranges) {
      const auto plain = nearest_enemy_in_range(m.game, m.obj(s), r);
      const auto gridded = nearest_enemy_in_range(m.game, m.obj(s), r, &grid);
      EXPECT_EQ(plain, gridded) << "scanner " << s << " range " << r;
      found += plain ? 1 : 0;
    }
  }
  EXPECT_GT(found, 8);
}

}  // namespace
