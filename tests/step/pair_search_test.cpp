// The grid search of the pairwise phases must change the match exactly as the plain search of
// every pair does.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat/small_match.hpp"
#include "sim/movers.hpp"
#include "sim/step.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

struct Crowd {
  std::uint64_t seed;
  int ships;
  float side;           // ships stand in a square of this side
  bool giants = false;  // moving battleships among still scouts: they get shoved far in one pass
};

// Ships of every size, some mining, some moving fast, some still, over a few fields and
// structures.
GameRes crowd(const Crowd& c) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add_player(1, 1);
  Rng rng;
  rng_seed(rng, c.seed);
  auto u = [&] { return rng_f32(rng); };
  static constexpr ObjectKind kKinds[] = {kKindMiner,       kKindScout,   kKindInterceptor,
                                          kKindFlakFrigate, kKindGunship, kKindCarrier,
                                          kKindBattleship,  kKindDrone,   kKindBattlecruiser};
  for (int f = 0; f < 4; ++f) {
    m.game.fields.push_back({{(u() - 0.5f) * c.side, (u() - 0.5f) * c.side},
                             0,
                             2.0f * u() - 1.0f,
                             3.0f + 1.6f * u(),
                             100,
                             100,
                             0,
                             f != 3,
                             false});
  }
  for (int s = 0; s < 3; ++s)
    m.add(s % 2, kKindSupply, (u() - 0.5f) * c.side, (u() - 0.5f) * c.side);
  for (int i = 0; i < c.ships; ++i) {
    if (c.giants) {
      const bool giant = i % 25 == 0;
      const std::uint64_t s = m.add(i % 2, giant ? kKindBattleship : kKindScout,
                                    (u() - 0.5f) * c.side, (u() - 0.5f) * c.side);
      m.obj(s).vel = giant ? Vec2{3.0f, 0.0f} : Vec2{};
      continue;
    }
    const ObjectKind kind = kKinds[static_cast<std::size_t>(u() * 9.0f) % 9];
    const std::uint64_t s = m.add(i % 2, kind, (u() - 0.5f) * c.side, (u() - 0.5f) * c.side);
    SimObject& o = m.obj(s);
    o.altitude = 4.0f * u() - 1.0f;
    o.cruise_altitude = o.altitude;
    const float speed = u() < 0.4f ? 0.0f : 25.0f * u();
    const float a = 6.2831855f * u();
    o.vel = {speed * std::sin(a), speed * std::cos(a)};
    if (kind == kKindMiner && u() < 0.6f) o.order = order::Mine{0, 1.0f, order::kMineMining};
    if (kind == kKindDrone && u() < 0.5f) o.docked = true;
    if (u() < 0.05f) o.alive = false;
  }
  // Two ships on the same spot: the pair that is never pushed.
  m.add(0, kKindScout, 1.0f, 1.0f);
  m.add(1, kKindScout, 1.0f, 1.0f);
  return m.game;
}

TEST(PairSearch, GridGivesTheSameMatchAsEveryPair) {
  const Crowd crowds[] = {
      {1, 40, 200.0f},   {2, 300, 60.0f},       {3, 800, 90.0f},
      {4, 1500, 400.0f}, {5, 120, 20.0f},       {6, 0, 10.0f},
      {7, 1, 10.0f},     {8, 400, 40.0f, true}, {9, 1000, 70.0f, true},
  };
  for (const Crowd& c : crowds) {
    const GameRes start = crowd(c);
    const std::vector<Obstacle> obstacles = collect_obstacles(start);

    GameRes plain = start;
    GameRes grid = start;
    avoid_ahead(plain, obstacles, PairSearch::Plain);
    avoid_ahead(grid, obstacles, PairSearch::Grid);
    EXPECT_TRUE(static_cast<const MatchState&>(plain) == static_cast<const MatchState&>(grid))
        << "avoidance, crowd " << c.seed;
    EXPECT_FALSE(c.ships > 100 && plain == start) << "nobody dodged in crowd " << c.seed;

    // Several rounds, so ships pushed far in one round meet new neighbours in the next.
    for (int round = 0; round < 5; ++round) {
      separate(plain, PairSearch::Plain);
      separate(grid, PairSearch::Grid);
      ASSERT_TRUE(static_cast<const MatchState&>(plain) == static_cast<const MatchState&>(grid))
          << "separation, crowd " << c.seed << " round " << round;
    }
  }
}

}  // namespace
