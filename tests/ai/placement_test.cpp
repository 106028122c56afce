// Paying for ships and finding building sites.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "ai_fixture.hpp"
#include "sim/production.hpp"

namespace {

using namespace ai_test;

// Null when the miner holds some other order, which the tests read as "nothing was planned".
const order::PendingBuild* pending(const GameRes& game, std::uint64_t miner) {
  return std::get_if<order::PendingBuild>(&game.objects[miner].order);
}

TEST(AiBuilder, LoadedMinerMustBeNearerByThePenalty) {
  struct Case {
    float empty_distance_sq;
    float loaded_distance_sq;
    bool loaded_chosen;
  };
  // The loaded miner's score is its squared distance plus 400; ties go to the lower index,
  // which is the empty miner.
  for (const Case c : {Case{500.0f, 99.0f, true}, Case{500.0f, 100.0f, false},
                       Case{500.0f, 101.0f, false}, Case{100.0f, 0.0f, false}}) {
    GameRes game = empty_match();
    // Each miner lies on its own axis, so its distance to the origin is a single coordinate. The
    // empty one is spawned first to get the lower index. In the first case the loaded miner scores
    // 99 + 400 = 499 against 500 and wins; in the last it scores 400 against 100 and loses
    // although it stands on the spot.
    const std::uint64_t empty = ship(game, 0, kKindMiner, {std::sqrt(c.empty_distance_sq), 0.0f});
    const std::uint64_t loaded = ship(game, 0, kKindMiner, {0.0f, std::sqrt(c.loaded_distance_sq)});
    game.objects[loaded].load = 1.0f;
    EXPECT_EQ(ai::choose_builder(game, 0, {0.0f, 0.0f}), c.loaded_chosen ? loaded : empty)
        << c.empty_distance_sq << " vs " << c.loaded_distance_sq;
  }
}

// The four unusable miners stand 1 to 4 units from the site. Each would beat the free one at 90 if
// its own filter were dropped: a planned build, a running construction, a foreign owner or being
// dead.
TEST(AiBuilder, BusyMinersAndOtherPlayersMinersAreNeverChosen) {
  GameRes game = empty_match();
  const std::uint64_t building = ship(game, 0, kKindMiner, {1.0f, 0.0f});
  game.objects[building].order = order::PendingBuild{std::nullopt, {50.0f, 50.0f}, 100.0f, 11};
  const std::uint64_t constructing = ship(game, 0, kKindMiner, {2.0f, 0.0f});
  game.objects[constructing].order = order::Construct{0, 0, 0};
  ship(game, 1, kKindMiner, {3.0f, 0.0f});
  const std::uint64_t dead = ship(game, 0, kKindMiner, {4.0f, 0.0f});
  game.objects[dead].alive = false;
  EXPECT_EQ(ai::choose_builder(game, 0, {0.0f, 0.0f}), std::nullopt);
  // Distance alone does not rule a miner out: 90 units away is still accepted when nobody nearer
  // is free.
  const std::uint64_t free = ship(game, 0, kKindMiner, {90.0f, 0.0f});
  EXPECT_EQ(ai::choose_builder(game, 0, {0.0f, 0.0f}), free);
}

TEST(AiPlace, RingSiteIsFreeAndWithinReachOfTheAnchor) {
  GameRes game = empty_match();
  const Vec2 home_at{0.0f, 150.0f};
  const std::uint64_t home = structure(game, 0, kKindMainBase, home_at);
  const std::uint64_t miner = ship(game, 0, kKindMiner, {0.0f, 130.0f});
  // Read before the call because the price is taken when the order is given, not when the miner
  // reaches the site.
  const float money = game.players[0].money;
  ai::ai_place_structure(game, 0, kKindShipyard, home, false);
  const order::PendingBuild* p = pending(game, miner);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, kKindShipyard);
  // The inner edge of the ring: both radii plus a gap of 5, so the two footprints cannot touch.
  // Sites are drawn from the 34 units beyond it, and the small tolerance absorbs rounding in the
  // length.
  const float d0 = game.objects[home].radius + kind_stats(kKindShipyard).radius + 5.0f;
  const float d = length(p->site - home_at);
  EXPECT_GE(d, d0 - 1e-3f);
  EXPECT_LT(d, d0 + 34.0f + 1e-3f);
  EXPECT_EQ(game.players[0].money, money - kind_money_cost(0, kKindShipyard));
}

TEST(AiPlace, CrowdedBaseStillFindsAFreeSiteOrPaysNothing) {
  GameRes game = empty_match();
  const Vec2 h{0.0f, 150.0f};
  const std::uint64_t home = structure(game, 0, kKindMainBase, h);
  // Depots all around the base, two rings deep, leaving a few gaps.
  for (int ring = 0; ring < 2; ++ring) {
    const float r = 28.0f + 14.0f * static_cast<float>(ring);
    for (int i = 0; i < 14; ++i) {
      // The outer ring leaves out i = 0, 5 and 10, so 14 + 11 = 25 depots stand around the base
      // and three gaps stay open.
      if (ring == 1 && i % 5 == 0) continue;
      const float a = 6.2831855f * static_cast<float>(i) / 14.0f;
      structure(game, 0, kKindSupply, {h.x + r * std::sin(a), h.z + r * std::cos(a)});
    }
  }
  int placed = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // A miner that got a site is no longer free, so the next attempt needs a new one. After a
    // failed attempt the old miner is still idle and is used again.
    if (!ai::choose_builder(game, 0, h)) ship(game, 0, kKindMiner, {h.x, h.z - 20.0f});
    // Asked for the same point as the placement, so this names the miner whose order has to be
    // inspected afterwards.
    const std::uint64_t miner = *ai::choose_builder(game, 0, h);
    const float money = game.players[0].money;
    ai::ai_place_structure(game, 0, kKindSupply, home, false);
    const order::PendingBuild* p = pending(game, miner);
    // Finding no site is a valid result in this crowd, but then the price must not have been
    // taken.
    if (p == nullptr) {
      EXPECT_EQ(game.players[0].money, money);
      continue;
    }
    ++placed;
    // The site was free when chosen; the miner's own pending site is the only thing there.
    EXPECT_TRUE(can_build_here(game, kKindSupply, p->site.x, p->site.z, miner));
    EXPECT_EQ(game.players[0].money, money - kind_money_cost(0, kKindSupply));
  }
  // Without this the test would also pass if all twenty attempts had failed.
  EXPECT_GT(placed, 0);
}

TEST(AiPlace, NoAcceptedSiteKeepsTheMoney) {
  GameRes game = empty_match();
  const std::uint64_t home = structure(game, 0, kKindMainBase, {0.0f, 150.0f});
  // A structure whose footprint covers every site the ring could offer.
  const std::uint64_t blocker = structure(game, 1, kKindSupply, {0.0f, 150.0f});
  game.objects[blocker].radius = 200.0f;
  // A free miner and plenty of money leave the missing site as the only reason to give up.
  const std::uint64_t miner = ship(game, 0, kKindMiner, {0.0f, 130.0f});
  // The whole player is compared, so a price taken and only partly paid back would show as well.
  const Player before = game.players[0];
  const Rng rng_before = game.rng;
  ai::ai_place_structure(game, 0, kKindShipyard, home, true);
  EXPECT_EQ(game.players[0], before);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[miner].order));
  // Sixty tries of two draws each were made.
  Rng expected = rng_before;
  for (int i = 0; i < 120; ++i) rng_next(expected);
  EXPECT_EQ(game.rng, expected);
}

// The generator is part of the game state, and one extra draw would shift the random numbers that
// follow. Money, gas and builder therefore have to be checked before the first site is drawn.
TEST(AiPlace, UnaffordableOrBuilderlessPlacementDrawsNothing) {
  GameRes game = empty_match();
  const std::uint64_t home = structure(game, 0, kKindMainBase, {0.0f, 150.0f});
  Rng rng_before = game.rng;
  ai::ai_place_structure(game, 0, kKindShipyard, home, false);  // no miner
  EXPECT_EQ(game.rng, rng_before);
  ship(game, 0, kKindMiner, {0.0f, 130.0f});
  game.players[0].gas = 0.0f;
  // Taken again after the miner was spawned, so that only the placement call is measured.
  rng_before = game.rng;
  ai::ai_place_structure(game, 0, kKindLab, home, false);  // needs gas
  EXPECT_EQ(game.rng, rng_before);
}

TEST(AiPlace, CentreModeAtTheOriginFacesNegativeZ) {
  GameRes game = empty_match();
  const std::uint64_t home = structure(game, 0, kKindMainBase, {0.0f, 0.0f});
  for (int i = 0; i < 8; ++i) {
    const std::uint64_t miner = ship(game, 0, kKindMiner, {0.0f, 0.0f});
    ai::ai_place_structure(game, 0, kKindDefence, home, true);
    const order::PendingBuild* p = pending(game, miner);
    // Besides a failed search, this skips the case where a miner left idle by an earlier round was
    // picked: they stand on the same spot, and ties go to the lower index.
    if (p == nullptr) continue;
    // atan2(-0, -0) is -pi: the sector of ±0.8 rad lies around -z.
    EXPECT_LT(p->site.z, 0.0f);
    EXPECT_LT(std::abs(p->site.x), -p->site.z);
  }
}

TEST(AiRefinery, OnlyAtAGeyserWithinReachOfHome) {
  GameRes game = empty_match();
  // Far from every geyser of the map: nothing, although geysers exist elsewhere.
  const std::uint64_t far_home = structure(game, 0, kKindMainBase, {0.0f, 0.0f});
  bool geyser_in_reach = false;
  for (const ResourceField& f : game.fields) {
    // 12100 is 110 squared, so the test looks for a gas field less than 110 units from the origin,
    // without a square root.
    geyser_in_reach = geyser_in_reach || (f.gas && length_sq(f.pos) < 12100.0f);
  }
  // A precondition on the map: with a geyser in reach, the idle miner expected below would prove
  // nothing.
  ASSERT_FALSE(geyser_in_reach);
  const std::uint64_t miner = ship(game, 0, kKindMiner, {5.0f, 0.0f});
  ai::ai_build_at_resource(game, 0, far_home);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[miner].order));

  // At the start point the home geysers are near: the site faces home on an arc around it.
  const Vec2 s = game.starts[0];
  const std::uint64_t home = structure(game, 0, kKindMainBase, s);
  ai::ai_build_at_resource(game, 0, home);
  const order::PendingBuild* p = pending(game, miner);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, kKindRefinery);
  // The expected geyser is worked out here independently: the nearest one to home that is still
  // active.
  const ResourceField* nearest = nullptr;
  for (const ResourceField& f : game.fields) {
    if (f.gas && f.active &&
        (nearest == nullptr || length_sq(f.pos - s) < length_sq(nearest->pos - s))) {
      nearest = &f;
    }
  }
  ASSERT_NE(nearest, nullptr);
  const float d = length(p->site - nearest->pos);
  EXPECT_GE(d, nearest->radius + 8.8f - 1e-3f);
  EXPECT_LE(d, nearest->radius + 12.8f + 1e-3f);
  // A positive dot product means that the site lies on the half of the circle turned towards home.
  EXPECT_GT(dot(p->site - nearest->pos, s - nearest->pos), 0.0f);

  // A second refinery goes to the same geyser, at another site of the arc.
  const std::uint64_t second = ship(game, 0, kKindMiner, {s.x, s.z});
  ai::ai_build_at_resource(game, 0, home);
  const order::PendingBuild* q = pending(game, second);
  ASSERT_NE(q, nullptr);
  EXPECT_NEAR(length(q->site - nearest->pos), d, 4.0f + 1e-3f);
  EXPECT_GT(length(q->site - p->site), 0.0f);
}

TEST(AiExpand, NearestFreeDepositOnlyAndNeverNearAMainBase) {
  GameRes game = empty_match();
  ASSERT_GE(game.deposits.size(), 2u);
  const Vec2 s = game.starts[0];
  const std::uint64_t home = structure(game, 0, kKindMainBase, s);
  const std::uint64_t miner = ship(game, 0, kKindMiner, s);

  // The deposits that a stable sort by distance from home would put first.
  std::vector<std::size_t> order(game.deposits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return length_sq(game.deposits[a].centre - s) < length_sq(game.deposits[b].centre - s);
  });
  std::vector<std::size_t> free;
  for (const std::size_t d : order) {
    // Deposits closer than 45 to the home base count as taken. The order by distance is kept, so
    // free[0] is the expected choice.
    if (length(game.deposits[d].centre - s) >= 45.0f) free.push_back(d);
  }
  ASSERT_GE(free.size(), 2u);

  // The planned site must equal the deposit's centre exactly, with no random offset.
  ai::ai_expand(game, 0, home);
  const order::PendingBuild* p = pending(game, miner);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, kKindMainBase);
  EXPECT_EQ(p->site, game.deposits[free[0]].centre);

  // Two main bases (one of them only planned) are enough.
  const std::uint64_t another = ship(game, 0, kKindMiner, s);
  ai::ai_expand(game, 0, home);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[another].order));

  // A blocked nearest deposit stops the expansion although a farther one is free.
  GameRes blocked = empty_match();
  const std::uint64_t home2 = structure(blocked, 0, kKindMainBase, s);
  const std::uint64_t miner2 = ship(blocked, 0, kKindMiner, s);
  const Vec2 c = blocked.deposits[free[0]].centre;
  structure(blocked, 1, kKindSupply, {c.x + 50.0f, c.z});
  // The structure just spawned is the last object. It stands 50 from the centre, so a radius of 45
  // leaves only 5 units, too few for a main base.
  blocked.objects.back().radius = 45.0f;  // reaches the centre, but is no main base
  ai::ai_expand(blocked, 0, home2);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(blocked.objects[miner2].order));

  // All members inactive: the deposit never qualifies.
  GameRes dry = empty_match();
  for (const std::uint64_t m : dry.deposits[free[0]].members) dry.fields[m].active = false;
  const std::uint64_t home3 = structure(dry, 0, kKindMainBase, s);
  const std::uint64_t miner3 = ship(dry, 0, kKindMiner, s);
  ai::ai_expand(dry, 0, home3);
  const order::PendingBuild* r = pending(dry, miner3);
  ASSERT_NE(r, nullptr);
  // An exhausted deposit is passed over and the search goes on, unlike the blocked one above,
  // which ends it.
  EXPECT_NE(r->site, dry.deposits[free[0]].centre);
}

TEST(AiEnqueue, ChecksFundsAndLeavesLocksToTheQueue) {
  GameRes game = empty_match();
  const std::uint64_t yard = structure(game, 0, kKindShipyard, {0.0f, 150.0f});
  // Money is exact and gas one short, so the first try must fail on gas alone. One more unit makes
  // both exact, which shows that having just the price is enough and leaves 0 money.
  game.players[0].money = kind_money_cost(0, kKindFlakFrigate);
  game.players[0].gas = kind_gas_cost(0, kKindFlakFrigate) - 1.0f;
  ai::ai_try_enqueue(game, 0, yard, kKindFlakFrigate);
  EXPECT_TRUE(game.objects[yard].queue.empty());
  game.players[0].gas += 1.0f;
  ai::ai_try_enqueue(game, 0, yard, kKindFlakFrigate);
  EXPECT_EQ(game.objects[yard].queue.size(), 1u);
  EXPECT_EQ(game.players[0].money, 0.0f);

  game.players[0].money = 1000.0f;
  // Locks are a bit mask indexed by kind. The funds suffice here, so the refusal comes from the
  // lock, and it must cost nothing.
  game.players[0].locked_kinds = 1u << kKindInterceptor;
  ai::ai_try_enqueue(game, 0, yard, kKindInterceptor);
  EXPECT_EQ(game.objects[yard].queue.size(), 1u);
  EXPECT_EQ(game.players[0].money, 1000.0f);
}

}  // namespace
