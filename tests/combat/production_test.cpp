/*
 * Drives the spending, building, placement and research rules of the simulation on small
 * hand-built matches and checks the money, orders, queues and messages they leave behind. A test
 * adds its players first, then objects that refer to them by index, sets up orders or research
 * bits directly, and calls a rule function once or several times. Refusals are read from the
 * player's message list, so silent and spoken refusals can be told apart. Where a table drives a
 * test of orders or multipliers, a fresh match per row keeps money and messages of one row out of
 * the next.
 */
#include "sim/production.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "small_match.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

// --------------------------------------------------------------------------------- refusals

enum class Action { Produce, Research, Build };

// The three masks use the research type or object kind as bit number: 1u << 3 in locked_research
// locks research 3, and 1u << 0 in research marks research 0 as done. Rows are filled by position,
// so a new field in the middle would shift the values of the existing rows.
struct RefusalCase {
  const char* name;
  Faction faction;
  float money;
  float gas;
  std::uint32_t research;
  std::uint32_t locked_kinds;
  std::uint32_t locked_research;
  Action action;
  std::uint8_t what;  // kind to produce or build, research type
  const char* text;   // nullptr: accepted
};

// A refused order must be free of side effects, whichever check stops it. The human frigate row
// has 1000 money and no gas: the gas shortage has to leave the 1000 untouched.
TEST(Spending, RefusalsNameTheReasonAndKeepTheMoney) {
  const std::vector<RefusalCase> cases = {
      {"skarrnid interceptor", 1, 100, 0, 0, 0, 0, Action::Produce, kKindInterceptor, nullptr},
      {"skarrnid frigate", 1, 100, 0, 0, 0, 0, Action::Produce, kKindFlakFrigate,
       "Nicht genug Sporengas"},
      {"skarrnid scout", 1, 0, 0, 0, 0, 0, Action::Produce, kKindScout, "Nicht genug Biomasse"},
      {"human scout", 0, 10, 0, 0, 0, 0, Action::Produce, kKindScout, "Nicht genug Credits"},
      {"human frigate", 0, 1000, 0, 0, 0, 0, Action::Produce, kKindFlakFrigate,
       "Nicht genug Tritium"},
      {"guardian scout", 2, 10, 0, 0, 0, 0, Action::Produce, kKindScout, "Nicht genug Energie"},
      {"guardian frigate", 2, 1000, 0, 0, 0, 0, Action::Produce, kKindFlakFrigate,
       "Nicht genug Plasma"},
      {"locked kind", 0, 1000, 1000, 0, 1u << kKindScout, 0, Action::Produce, kKindScout,
       "In dieser Mission noch nicht verfügbar"},
      {"bomber", 0, 1000, 1000, 0, 0, 0, Action::Produce, kKindBomber,
       "Benötigt Forschung: Belagerungstechnik"},
      {"bomber unlocked", 0, 1000, 1000, 1u << kResearchSiege, 0, 0, Action::Produce, kKindBomber,
       nullptr},
      {"battleship", 0, 2000, 1000, 1u << kResearchSiege, 0, 0, Action::Produce, kKindBattleship,
       "Benötigt Forschung: Flaggschiff-Baupläne"},
      {"research done", 0, 1000, 1000, 1u << 0, 0, 0, Action::Research, 0, "Bereits erforscht"},
      {"research locked", 0, 1000, 1000, 0, 0, 1u << 3, Action::Research, 3,
       "In dieser Mission noch nicht verfügbar"},
      {"weapons III early", 0, 1000, 1000, 1u << 0, 0, 0, Action::Research, 2,
       "Benötigt: Waffen II"},
      {"skarrnid regeneration early", 1, 1000, 1000, 0, 0, 0, Action::Research, 10,
       "Benötigt: Schwarmbrut"},
      {"research money", 0, 50, 1000, 0, 0, 0, Action::Research, 0, "Nicht genug Credits"},
      {"research gas", 0, 1000, 10, 0, 0, 0, Action::Research, 0, "Nicht genug Tritium"},
      {"research accepted", 0, 1000, 1000, 0, 0, 0, Action::Research, 6, nullptr},
      {"build money", 0, 10, 0, 0, 0, 0, Action::Build, kKindSupply, "Nicht genug Credits"},
      {"build gas", 0, 1000, 0, 0, 0, 0, Action::Build, kKindLab, "Nicht genug Tritium"},
      {"build accepted", 0, 100, 0, 0, 0, 0, Action::Build, kKindSupply, nullptr},
  };
  for (const RefusalCase& c : cases) {
    SmallMatch m;
    m.add_player(c.faction, 0, c.money, c.gas);
    // The masks must be in place before the order is given, because the order is accepted or
    // refused at the moment of the call.
    m.player(0).research = c.research;
    m.player(0).locked_kinds = c.locked_kinds;
    m.player(0).locked_research = c.locked_research;
    // Yard, lab and miner exist in every row, whatever its action, so the checks at the end can
    // also show that the two objects not addressed stayed as they were.
    const std::uint64_t yard = m.add(0, kKindShipyard, 0, 0);
    const std::uint64_t lab = m.add(0, kKindLab, 40, 0);
    const std::uint64_t miner = m.add(0, kKindMiner, 0, 40);
    switch (c.action) {
      case Action::Produce:
        enqueue_production(m.game, yard, c.what);
        break;
      case Action::Research:
        enqueue_research(m.game, lab, c.what);
        break;
      case Action::Build:
        order_build(m.game, miner, c.what, 60, 60);
        break;
    }
    // For accepted orders the table holds no price; it is enough that money fell and nothing was
    // said. Exact prices are checked in the tests further down.
    if (c.text == nullptr) {
      EXPECT_TRUE(m.game.messages.empty()) << c.name;
      EXPECT_LT(m.player(0).money, c.money) << c.name;
      continue;
    }
    // Comparing the whole list demands exactly one message, so an order that fails two checks may
    // report only one of them. The money can be compared exactly because nothing may have been
    // subtracted.
    EXPECT_EQ(m.texts_for(0), std::vector<std::string>{c.text}) << c.name;
    EXPECT_EQ(m.player(0).money, c.money) << c.name;
    EXPECT_EQ(m.player(0).gas, c.gas) << c.name;
    EXPECT_TRUE(m.obj(yard).queue.empty()) << c.name;
    EXPECT_FALSE(m.obj(lab).researching) << c.name;
    EXPECT_TRUE(std::holds_alternative<order::Idle>(m.obj(miner).order)) << c.name;
  }
}

// Running research counts for the player, not for the single lab: a second, free lab may not start
// the same type again. The first order costs 100 money and 50 gas, and the refused one leaves the
// 900 as it is.
TEST(Spending, ResearchUnderWayElsewhereIsRefused) {
  SmallMatch m;
  m.add_player(0, 0, 1000, 1000);
  const std::uint64_t busy = m.add(0, kKindLab, 0, 0);
  const std::uint64_t idle = m.add(0, kKindLab, 40, 0);
  enqueue_research(m.game, busy, 0);
  EXPECT_TRUE(m.obj(busy).researching);
  EXPECT_EQ(m.player(0).money, 900.0f);
  EXPECT_EQ(m.player(0).gas, 950.0f);
  enqueue_research(m.game, idle, 0);
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Wird bereits erforscht"});
  EXPECT_FALSE(m.obj(idle).researching);
  EXPECT_EQ(m.player(0).money, 900.0f);
}

// Orders that do not fit the building produce no message, unlike a lack of money or a missing
// prerequisite. The player has plenty of both resources, so cost cannot be what stops them.
TEST(Spending, ResearchAtTheWrongBuildingIsIgnoredSilently) {
  SmallMatch m;
  m.add_player(0, 0, 1000, 1000);
  const std::uint64_t lab = m.add(0, kKindLab, 0, 0);
  const std::uint64_t big_yard = m.add(0, kKindLargeShipyard, 40, 0);
  const std::uint64_t unfinished_lab = m.add(0, kKindLab, 80, 0, false);
  enqueue_research(m.game, big_yard, 0);
  enqueue_research(m.game, lab, kResearchHangars);
  enqueue_research(m.game, unfinished_lab, 0);
  // Type numbers without a research behind them must be turned away before they serve as a bit
  // number: shifting a 32-bit mask by 255 is undefined in C++.
  enqueue_research(m.game, lab, 13);
  enqueue_research(m.game, lab, 255);
  EXPECT_TRUE(m.game.messages.empty());
  EXPECT_EQ(m.player(0).money, 1000.0f);

  // The same building accepts a type that belongs to it, which shows that the earlier silence came
  // from the pairing and not from the building. A further order while it works neither replaces
  // the running research nor gives a message.
  enqueue_research(m.game, big_yard, kResearchHangars);
  EXPECT_TRUE(m.obj(big_yard).researching);
  EXPECT_EQ(m.obj(big_yard).research_type, kResearchHangars);
  enqueue_research(m.game, big_yard, kResearchHeavyStrike);  // busy
  EXPECT_EQ(m.obj(big_yard).research_type, kResearchHangars);
  EXPECT_TRUE(m.game.messages.empty());
}

// Scouts cost 50 and are paid when queued, not when built: 1000 − 5 × 50 = 750. The sixth is
// refused with 750 still in hand, so only the length of the queue can be the reason.
TEST(Spending, QueueHoldsFiveEntries) {
  SmallMatch m;
  m.add_player(0, 0, 1000, 0);
  const std::uint64_t yard = m.add(0, kKindShipyard, 0, 0);
  for (int i = 0; i < 5; ++i) enqueue_production(m.game, yard, kKindScout);
  EXPECT_TRUE(m.game.messages.empty());
  EXPECT_EQ(m.obj(yard).queue.size(), 5u);
  // The entry keeps the price paid next to the kind.
  EXPECT_EQ(m.obj(yard).queue.back(), (QueueEntry{kKindScout, 50.0f}));
  EXPECT_EQ(m.player(0).money, 750.0f);
  enqueue_production(m.game, yard, kKindScout);
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Produktionsschleife voll"});
  EXPECT_EQ(m.obj(yard).queue.size(), 5u);
  EXPECT_EQ(m.player(0).money, 750.0f);
}

// ------------------------------------------------------------------------------ build orders

TEST(OrderBuild, MiningMinerRemembersItsField) {
  // The field index 3 moves from the mining order into the pending build, and the target stays
  // set, so the miner can find its field again. The cost of 100 is taken when the order is given,
  // before the miner reaches the site.
  SmallMatch m;
  m.add_player(0, 0, 100, 0);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  m.obj(miner).order = order::Mine{3, 1.0f, order::kMineMining};
  m.obj(miner).target = 7;
  order_build(m.game, miner, kKindSupply, 40, -20);
  EXPECT_EQ(m.obj(miner).order, (Order{order::PendingBuild{3, {40, -20}, 100.0f, kKindSupply}}));
  EXPECT_EQ(m.obj(miner).target, 7u);
  EXPECT_EQ(m.player(0).money, 0.0f);
}

// The player starts with nothing, so the new order can only be paid from the refund of the old
// one: 0 + 150 − 100 = 50. If the price were checked before the refund, this order would fail.
TEST(OrderBuild, SecondOrderRefundsTheFirstBeforePaying) {
  SmallMatch m;
  m.add_player(0, 0, 0, 0);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  m.obj(miner).order = order::PendingBuild{2, {5, 5}, 150.0f, kKindLab};
  order_build(m.game, miner, kKindSupply, 40, -20);
  // The field 2 of the replaced order is not carried over; only a miner that was mining when
  // ordered keeps a field.
  EXPECT_EQ(m.obj(miner).order,
            (Order{order::PendingBuild{std::nullopt, {40, -20}, 100.0f, kKindSupply}}));
  EXPECT_EQ(m.player(0).money, 50.0f);
  // The pending order records 150 money but no gas amount, so the 75 gas has to be worked out from
  // the kind.
  EXPECT_EQ(m.player(0).gas, 75.0f);

  // Unaffordable: the first order's money stays with the player and the miner waits.
  order_build(m.game, miner, kKindMainBase, 40, -20);
  EXPECT_EQ(m.obj(miner).order, Order{order::Idle{}});
  // 50 in hand plus the 100 refunded for the supply depot. That refund gives no message of its
  // own, as the list below holds only the shortage.
  EXPECT_EQ(m.player(0).money, 150.0f);
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Nicht genug Credits"});
}

// The lock is checked before the old order is touched. An unaffordable kind cancels and refunds
// the pending build, while a locked one leaves it, and the money, exactly as they were. Production
// of a locked kind does give a message; a build order does not.
TEST(OrderBuild, LockedKindIsRefusedSilently) {
  SmallMatch m;
  m.add_player(0, 0, 1000, 0);
  m.player(0).locked_kinds = 1u << kKindDefence;
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  const Order before = order::PendingBuild{std::nullopt, {5, 5}, 100.0f, kKindSupply};
  m.obj(miner).order = before;
  order_build(m.game, miner, kKindDefence, 40, 0);
  EXPECT_EQ(m.obj(miner).order, before);
  EXPECT_EQ(m.player(0).money, 1000.0f);
  EXPECT_TRUE(m.game.messages.empty());
}

// In the resulting order the first number is 1 if the second is a field to return to, and 0
// otherwise; the third is the site. Mining at field 4 gives {1, 4, 9}, and a miner already
// constructing passes on its field 6 to the new site. A pending build loses its field but gets its
// 100 back.
TEST(AssignToConstruction, KeepsTheWayBackToMining) {
  struct Case {
    const char* name;
    Order before;
    order::Construct after;
    float refund;
  };
  const std::vector<Case> cases = {
      {"mining", order::Mine{4, 0.0f, 0}, {1, 4, 9}, 0},
      {"constructing", order::Construct{1, 6, 2}, {1, 6, 9}, 0},
      {"idle", order::Idle{}, {0, 0, 9}, 0},
      {"pending", order::PendingBuild{4, {1, 1}, 100.0f, kKindSupply}, {0, 0, 9}, 100},
  };
  for (const Case& c : cases) {
    SmallMatch m;
    m.add_player(0, 0, 0, 0);
    const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
    m.obj(miner).order = c.before;
    // Set beforehand so that the check below proves the target is cleared; order_build, by
    // contrast, keeps it.
    m.obj(miner).target = 3;
    assign_to_construction(m.game, miner, 9);
    EXPECT_EQ(m.obj(miner).order, Order{c.after}) << c.name;
    EXPECT_FALSE(m.obj(miner).target.has_value()) << c.name;
    EXPECT_EQ(m.player(0).money, c.refund) << c.name;
  }
}

// The money returned is the amount stored in the order, 165. The gas depends on the faction too:
// faction 2 gets 90 back for a lab, where faction 0 gets 75.
TEST(BlockedSite, RefundsEverythingWithItsNotice) {
  SmallMatch m;
  m.add_player(2, 0, 0, 0);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  m.obj(miner).order = order::PendingBuild{1, {30, 30}, 165.0f, kKindLab};
  refund_blocked_site(m.game, miner);
  EXPECT_EQ(m.player(0).money, 165.0f);
  EXPECT_EQ(m.player(0).gas, 90.0f);
  EXPECT_EQ(m.obj(miner).order, Order{order::Idle{}});
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Bauplatz blockiert – Kosten erstattet"});

  // The first call left the miner idle, so a repeated call must neither pay twice nor repeat the
  // notice.
  refund_blocked_site(m.game, miner);  // nothing left to refund
  EXPECT_EQ(m.player(0).money, 165.0f);
  EXPECT_EQ(m.game.messages.size(), 1u);
}

// -------------------------------------------------------------------------------- placement

TEST(CanBuildHere, LimitsAreStrict) {
  // One map holds an obstacle of each sort, spaced so that a probe comes near just one of them.
  // The limits are sums of radii and a margin: a gap equal to the sum is allowed, anything smaller
  // is refused.
  SmallMatch m;
  m.add_player(0, 0);
  m.game.half_size = 100.0f;
  const std::uint64_t yard = m.add(0, kKindShipyard, 0, 0);  // radius 9
  m.obj(m.add(0, kKindShipyard, 0, -60)).alive = false;      // a ruin blocks nothing
  m.add(0, kKindInterceptor, 0, 70);                         // ships never block
  m.game.walls.push_back({{-10, 50}, {10, 50}, 2.0f});
  // Both ends coincide, so the length is zero; the distance to the wall must not come from a
  // division by that length.
  m.game.walls.push_back({{-60, -40}, {-60, -40}, 1.0f});  // a point
  ResourceField field;
  field.pos = {60, -50};
  field.radius = 4.0f;
  field.active = true;
  m.game.fields.push_back(field);
  field.pos = {60, -80};
  field.active = false;
  m.game.fields.push_back(field);
  const std::uint64_t builder = m.add(0, kKindMiner, 50, 50);
  // A site that is only ordered already takes up room, though no structure stands there. It has to
  // be ignored for its own builder, or the miner would block itself on arrival.
  m.obj(builder).order = order::PendingBuild{std::nullopt, {60, 0}, 150.0f, kKindShipyard};

  struct Case {
    float x, z;
    bool ok;
    std::optional<std::uint64_t> ignore = std::nullopt;
  };
  // Supply depot, radius 5.
  const std::vector<Case> cases = {
      {16, 0, true},
      {15.99f, 0, false},  // structure: 9 + 5 + 2
      {93, 20, true},
      {93.01f, 20, false},  // map edge: 100 − 5 − 2
      {-30, -93, true},
      {-30, -93.5f, false},
      {0, 40, true},
      {0, 40.5f, false},  // wall: 2 + 3 + 5
      {-60, -49, true},
      {-60, -48.5f, false},  // point wall: 1 + 3 + 5
      {60, -38, true},
      {60, -38.5f, false},  // field: 4 + 5 + 3
      {60, -80, true},      // used-up field
      {60, 16, true},
      {60, 15, false},          // pending site: 9 + 5 + 2
      {60, 15, true, builder},  // the builder's own site
      {0, 70, true},
      {0, -60, true},
      {std::numeric_limits<float>::quiet_NaN(), 0, false},
      {0, std::numeric_limits<float>::infinity(), false},
  };
  // NaN needs a check of its own: comparisons such as distance < limit are false for it, so it
  // would otherwise pass as far enough from everything.
  for (const Case& c : cases) {
    EXPECT_EQ(can_build_here(m.game, kKindSupply, c.x, c.z, c.ignore), c.ok) << c.x << ", " << c.z;
  }
  (void)yard;

  m.game.half_size = 0.0f;  // read as 300
  // 300 − 5 − 2 = 293 is the last position allowed. Both probes lie far outside the earlier map of
  // 100, so the fallback size is really in use.
  EXPECT_TRUE(can_build_here(m.game, kKindSupply, 293, 200, std::nullopt));
  EXPECT_FALSE(can_build_here(m.game, kKindSupply, 293.5f, 200, std::nullopt));
}

// --------------------------------------------------------------------------------- research

TEST(GrantResearch, RescalesLiveObjectsKeepingTheirFraction) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add_player(0, 1);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  // Half of the miner's 60 hull. Research 3 multiplies the maximum by 1.15 to 69, and the current
  // hull must follow to 34.5, still half; raising only the maximum would make the ship look
  // damaged.
  m.obj(miner).hull = 30.0f;
  m.obj(miner).shield = 10.0f;
  const std::uint64_t base = m.add(0, kKindMainBase, 50, 0);
  const std::uint64_t foreign = m.add(1, kKindMiner, 0, 50);
  const std::uint64_t dead = m.add(0, kKindMiner, 0, 60);
  m.obj(dead).alive = false;

  grant_research(m.game, 0, 3);
  EXPECT_EQ(m.obj(miner).hull, 34.5f);
  EXPECT_EQ(m.obj(miner).max_hull, 69.0f);
  // Written as a product so that the expected value is rounded in the same way as the computed
  // one, which the exact comparison needs.
  EXPECT_EQ(m.obj(miner).shield, 10.0f * 1.15f);
  EXPECT_EQ(m.obj(miner).max_shield, 27.0f * 1.15f);
  EXPECT_EQ(m.obj(base).max_hull, 2200.0f);
  // Another player's miner and a dead one of the same player keep the original 60.
  EXPECT_EQ(m.obj(foreign).max_hull, 60.0f);
  EXPECT_EQ(m.obj(dead).max_hull, 60.0f);
  EXPECT_EQ(m.player(0).research, 1u << 3);
  EXPECT_EQ(m.texts_for(0),
            std::vector<std::string>{"Forschung abgeschlossen: Schilde & Panzerung I"});

  // Granting a type twice must change nothing in the match state; a second scaling would lift the
  // hull from 69 to 79.35.
  const MatchState once = m.game;
  grant_research(m.game, 0, 3);
  EXPECT_EQ(static_cast<const MatchState&>(m.game), once);
}

// A pointer to member selects the stat to compare, and a ratio of 1 shows that a multiplier does
// not spill over to other kinds. The same type number can act differently by faction: 10 raises
// range for faction 0 and gunship damage for faction 2.
TEST(GrantResearch, EachMultiplierGovernsItsStat) {
  struct Case {
    const char* name;
    Faction faction;
    ObjectKind kind;
    std::uint32_t before;
    ResearchType type;
    float SimObject::*field;
    float ratio;
  };
  const std::vector<Case> cases = {
      {"weapons on defence", 0, kKindDefence, 0, 0, &SimObject::damage, 1.15f},
      {"targeting on defence", 0, kKindDefence, 0, 10, &SimObject::range, 1.2f},
      {"drive on ship", 1, kKindScout, 0, 6, &SimObject::speed, 1.15f},
      {"drive on structure", 1, kKindLab, 0, 6, &SimObject::speed, 1.0f},
      {"resonance shield", 2, kKindGunship, 0, 9, &SimObject::max_shield, 1.35f},
      {"focus lenses", 2, kKindGunship, 0, 10, &SimObject::damage, 1.25f},
      {"focus lenses elsewhere", 2, kKindScout, 0, 10, &SimObject::damage, 1.0f},
      {"weapons II", 0, kKindGunship, 1u << 0, 1, &SimObject::damage, 1.3f / 1.15f},
  };
  for (const Case& c : cases) {
    SmallMatch m;
    m.add_player(c.faction, 0);
    // Has to precede the spawn, since the object takes its stats from the research known by then.
    // In the weapons II row a base damage of 100 therefore starts at 115 and must end at 130: the
    // level replaces the earlier factor instead of multiplying with it.
    m.player(0).research = c.before;
    const std::uint64_t o = m.add(0, c.kind, 0, 0);
    const float before = m.obj(o).*c.field;
    grant_research(m.game, 0, c.type);
    EXPECT_FLOAT_EQ(m.obj(o).*c.field, before * c.ratio) << c.name;
  }
}

TEST(BuildersAtSite, CountsNearbyLiveConstructors) {
  // A builder counts if it lives, has a construct order for this very site and is closer than the
  // site's radius plus 7. For the shipyard that is 16, so 15.9 and −3 count and 16 does not.
  SmallMatch m;
  m.add_player(0, 0);
  const std::uint64_t site = m.add(0, kKindShipyard, 0, 0, false);  // radius 9
  const std::uint64_t other = m.add(0, kKindSupply, 100, 0, false);
  auto builder = [&](float x, std::uint64_t s) {
    const std::uint64_t b = m.add(0, kKindMiner, x, 0);
    m.obj(b).order = order::Construct{0, 0, s};
    return b;
  };
  builder(15.9f, site);
  builder(-3, site);
  builder(16, site);  // not below 9 + 7
  m.obj(builder(1, site)).alive = false;
  builder(2, other);
  m.obj(m.add(0, kKindMiner, 1, 1)).order = order::Idle{};
  EXPECT_EQ(builders_at_site(m.game.objects, site), 2u);
  // Its only builder stands at x = 2, 98 away from the site, so having the order is not enough.
  EXPECT_EQ(builders_at_site(m.game.objects, other), 0u);
}

}  // namespace
