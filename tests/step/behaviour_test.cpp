/*
 * Plays small two-team matches a few passes at a time and checks what ships, structures, drones
 * and builders do on their own. A test places objects, writes their orders, timers or progress
 * directly so that the event of interest is due, runs object_pass (or sim_step for builders
 * arriving at a site), then reads back objects, players, effects, messages and stats. Object ids
 * are positions in game.objects, so the size before a pass is the id of the next object created.
 * Bystanders are kept quiet with Hold orders or zero damage.
 */
#include "sim/behaviour.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/small_match.hpp"
#include "sim/step.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

// Two players on opposite teams, each with a main base far away from the action.
SmallMatch two_sides(Faction a = 0, Faction b = 0) {
  // Players are numbered in the order they are added, so a plays as player 0 and b as player 1.
  // Tests that need an ally add a player 2 on team 0.
  SmallMatch m;
  m.add_player(a, 0);
  m.add_player(b, 1);
  m.add(0, kKindMainBase, -250, -250);
  m.add(1, kKindMainBase, 250, 250);
  return m;
}

// The tag is the position of the effect type within the SimEffect variant. Reordering the
// variant's alternatives would silently change what the callers' 0 and 2 count.
std::size_t count_effects_of(const GameRes& game, std::size_t tag) {
  std::size_t n = 0;
  for (const SimEffect& e : game.effects) n += e.index() == tag ? 1 : 0;
  return n;
}

// ----------------------------------------------------------------------------- regeneration

TEST(Regeneration, ShieldsWaitForTheirDelayAndSkarrnidHullsRegrow) {
  struct Case {
    const char* name;
    Faction faction;
    ObjectKind kind;
    std::uint32_t research;
    float since_hit;
    float shield_rate;  // of max_shield per second
    float hull_rate;    // of max_hull per second
  };
  // The waits lie 0.1 s on either side of each delay: 6 s for a ship, 2 s with kResearchFactionA
  // and 8 s for a structure. The hull rows use a wait of 0, so they also show that hulls regrow
  // straight after a hit.
  const Case cases[] = {
      {"ship shield, waiting", 0, kKindGunship, 0, 5.9f, 0.0f, 0.0f},
      {"ship shield", 0, kKindGunship, 0, 6.1f, 0.08f, 0.0f},
      {"fast ship shield, waiting", 0, kKindGunship, 1u << kResearchFactionA, 1.9f, 0.0f, 0.0f},
      {"fast ship shield", 0, kKindGunship, 1u << kResearchFactionA, 2.1f, 0.24f, 0.0f},
      {"structure shield, waiting", 0, kKindSupply, 0, 7.9f, 0.0f, 0.0f},
      {"structure shield", 0, kKindSupply, 0, 8.1f, 0.05f, 0.0f},
      {"skarrnid ship hull", 1, kKindGunship, 0, 0.0f, 0.0f, 0.012f},
      {"skarrnid ship hull, researched", 1, kKindGunship, 1u << kResearchFactionB, 0.0f, 0.0f,
       0.036f},
      {"skarrnid structure hull", 1, kKindSupply, 0, 0.0f, 0.0f, 0.006f},
  };
  for (const Case& c : cases) {
    SmallMatch m = two_sides(c.faction);
    m.player(0).research = c.research;
    const std::uint64_t i = m.add(0, c.kind, 0, 0);
    SimObject& o = m.obj(i);
    o.order = order::Hold{};
    // With a maximum shield of zero the expected shield would be zero too, and the row would pass
    // without any regeneration.
    if (c.shield_rate > 0.0f) {
      ASSERT_GT(o.max_shield, 0.0f) << c.name;
    }
    o.shield = 0.0f;
    o.hull = 0.5f * o.max_hull;
    // The clock starts at 100 so that the last hit can lie in the past at a positive time, for
    // example at 93.9 for a wait of 6.1 s. At 0.08 per second, the half-second pass then restores
    // 4% of the maximum shield.
    m.game.time = 100.0f;
    o.last_hit_time = 100.0f - c.since_hit;
    // The copy keeps the values from before the pass, since o refers to the object the pass
    // changes.
    const SimObject before = o;
    object_pass(m.game, 0.5f);
    EXPECT_FLOAT_EQ(m.obj(i).shield, c.shield_rate * before.max_shield * 0.5f) << c.name;
    EXPECT_FLOAT_EQ(m.obj(i).hull, before.hull + c.hull_rate * before.max_hull * 0.5f) << c.name;
  }
}

// ------------------------------------------------------------------------------ repair ship

TEST(RepairShip, HealsOnlyItsOwnersDamagedObjects) {
  struct Case {
    const char* name;
    std::uint64_t owner;  // player 2 is an ally of player 0
    float hull_missing;
    bool healed;
  };
  const Case cases[] = {
      {"own, damaged", 0, 10.0f, true},
      {"ally, damaged", 2, 10.0f, false},
      {"own, nearly full", 0, 0.5f, false},
  };
  for (const Case& c : cases) {
    SmallMatch m = two_sides();
    // This becomes player 2 on team 0, so its gunship is friendly to the repair ship but has a
    // different owner.
    m.add_player(0, 0);
    m.add(2, kKindMainBase, -250, 250);
    const std::uint64_t repair = m.add(0, kKindRepair, 0, 0);
    const std::uint64_t patient = m.add(c.owner, kKindGunship, 8, 0);
    m.obj(patient).order = order::Hold{};
    m.obj(patient).hull -= c.hull_missing;
    const float before = m.obj(patient).hull;
    object_pass(m.game, 0.1f);
    // The target is checked after the first pass because finding a patient is already part of that
    // pass. A patient missing only 0.5 hull must not be picked at all.
    EXPECT_EQ(m.obj(repair).target.has_value(), c.healed) << c.name;
    object_pass(m.game, 0.1f);
    if (c.healed) {
      // Found and healed in the first pass already, then again in the second.
      EXPECT_FLOAT_EQ(m.obj(patient).hull, before + 14.0f * 0.1f + 14.0f * 0.1f) << c.name;
      EXPECT_EQ(count_effects_of(m.game, 2), 1u) << c.name;  // one beam per interval
    } else {
      EXPECT_EQ(m.obj(patient).hull, before) << c.name;
    }
  }
}

// ------------------------------------------------------------------------ carrier and drones

TEST(Carrier, FullCarrierBuildsTheNextDroneRightAfterALoss) {
  SmallMatch m = two_sides(2);
  const std::uint64_t carrier = m.add(0, kKindCarrier, 0, 0);
  m.obj(carrier).order = order::Hold{};
  // The pass limit keeps a carrier that stops building from hanging the test; the assertion below
  // then reports it. After the first drone, four more at 3.5 s each need 14 s, and 400 passes give
  // 20 s.
  for (int i = 0; i < 400 && m.obj(carrier).drones.size() < 5; ++i) object_pass(m.game, 0.05f);
  ASSERT_EQ(m.obj(carrier).drones.size(), 5u);  // the Guardian maximum
  // Five more seconds outlast the 3.5 s between drones, so the timer has run out while the carrier
  // is full. That is what lets a replacement appear in the very pass after a loss.
  for (int i = 0; i < 100; ++i) object_pass(m.game, 0.05f);
  EXPECT_EQ(m.obj(carrier).drones.size(), 5u);
  EXPECT_LE(m.obj(carrier).drone_timer, 0.0f);

  // The loss is taken from the middle of the list. The pass must remove that entry and append the
  // new drone at the back, so the count is still five while the last id is the newly created
  // object.
  const std::uint64_t lost = m.obj(carrier).drones[2];
  m.obj(lost).alive = false;
  const std::size_t before = m.game.objects.size();
  object_pass(m.game, 0.05f);
  ASSERT_EQ(m.game.objects.size(), before + 1);
  EXPECT_EQ(m.obj(carrier).drones.size(), 5u);
  EXPECT_EQ(m.obj(carrier).drones.back(), before);
  EXPECT_TRUE(m.obj(before).docked);
  EXPECT_EQ(m.obj(before).carrier, carrier);
  // A new drone restarts the timer at the full interval; the time it spent below zero is not
  // credited to the next one.
  EXPECT_FLOAT_EQ(m.obj(carrier).drone_timer, 3.5f);
}

TEST(Drone, DiesOnceWithItsCarrierWithoutLossOrMessage) {
  SmallMatch m = two_sides(1);
  const std::uint64_t carrier = m.add(0, kKindCarrier, 0, 0);
  const std::uint64_t drone = m.add(0, kKindDrone, 3, 0);
  // The link is stored on both sides, as the drone's carrier and in the carrier's list, so the
  // test has to set both.
  m.obj(drone).carrier = carrier;
  m.obj(carrier).drones = {drone};
  m.obj(carrier).alive = false;
  object_pass(m.game, 0.05f);
  // The second pass would add another explosion if an already dead drone were handled again.
  object_pass(m.game, 0.05f);
  EXPECT_FALSE(m.obj(drone).alive);
  ASSERT_EQ(m.game.effects.size(), 1u);
  const auto& e = std::get<effect::Explosion>(m.game.effects[0]);
  EXPECT_FLOAT_EQ(e.size, 0.5f);
  EXPECT_EQ(e.colour, (Vec3{0.16f, 1.0f, 0.45f}));
  EXPECT_EQ(m.game.stats[0].units_lost, 0u);
  EXPECT_TRUE(m.game.messages.empty());
}

TEST(Drone, WithoutCarrierDiesExceptInTheModelShow) {
  for (const bool show : {false, true}) {
    SmallMatch m = two_sides();
    // This drone never gets a carrier, unlike the one above whose carrier died. It vanishes
    // without even an explosion, and model_show is the one setting that keeps it alive.
    const std::uint64_t drone = m.add(0, kKindDrone, 3, 0);
    m.game.model_show = show;
    object_pass(m.game, 0.05f);
    EXPECT_EQ(m.obj(drone).alive, show) << show;
    EXPECT_TRUE(m.game.effects.empty());
  }
}

TEST(Drone, LaunchesAtTheCarriersTargetAndDocksAfterwards) {
  SmallMatch m = two_sides();
  const std::uint64_t carrier = m.add(0, kKindCarrier, 0, 0);
  const std::uint64_t drone = m.add(0, kKindDrone, 0, 0);
  const std::uint64_t enemy = m.add(1, kKindGunship, 40, 0);
  m.obj(enemy).order = order::Hold{};
  m.obj(enemy).damage = 0;  // a punching bag
  m.obj(drone).carrier = carrier;
  m.obj(drone).docked = true;
  m.obj(carrier).drones = {drone};
  // The drone has no order of its own here; it takes the enemy from the carrier's attack and must
  // leave the dock within this single pass.
  m.obj(carrier).order = order::Attack{enemy};
  object_pass(m.game, 0.05f);
  EXPECT_FALSE(m.obj(drone).docked);
  EXPECT_EQ(m.obj(drone).target, enemy);
  EXPECT_GE(m.obj(drone).cruise_altitude, m.obj(carrier).altitude + 3.0f);

  // Once the target is dead the drone has to fly back, which may take up to 200 passes or 10 s.
  // Docking must also leave its target empty.
  m.obj(enemy).alive = false;
  for (int i = 0; i < 200 && !m.obj(drone).docked; ++i) object_pass(m.game, 0.05f);
  EXPECT_TRUE(m.obj(drone).docked);
  EXPECT_FALSE(m.obj(drone).target.has_value());
}

TEST(Pass, ObjectsAppendedDuringThePassActFromTheNextStep) {
  SmallMatch m = two_sides();
  const std::uint64_t carrier = m.add(0, kKindCarrier, 0, 0);
  m.obj(carrier).order = order::Hold{};
  m.obj(carrier).drone_timer = 0.0f;  // the first drone is due
  object_pass(m.game, 0.05f);
  ASSERT_EQ(m.obj(carrier).drones.size(), 1u);
  const std::uint64_t drone = m.obj(carrier).drones[0];
  // A copy, so that the next pass can be measured against it: the drone's cooldown must then fall
  // by exactly one step of 0.05.
  const SimObject fresh = m.obj(drone);
  EXPECT_FLOAT_EQ(fresh.cooldown, m.obj(drone).cooldown);
  // Untouched in the pass that made it; its own timers run from the next pass on.
  object_pass(m.game, 0.05f);
  EXPECT_FLOAT_EQ(m.obj(drone).cooldown, fresh.cooldown - 0.05f);
}

// ------------------------------------------------------------------------------ construction

TEST(Construction, HumanSiteGrowsWithItsBuildersUpToTwice) {
  struct Case {
    int builders;
    float factor;
  };
  // The first builder counts fully and each further one adds half, up to a factor of 2: three
  // builders give 1 + 2 * 0.5 = 2, and a fourth changes nothing. A site without builders does not
  // grow.
  for (const Case c : {Case{0, 0.0f}, Case{1, 1.0f}, Case{2, 1.5f}, Case{3, 2.0f}, Case{4, 2.0f}}) {
    SmallMatch m = two_sides();
    const std::uint64_t site = m.add(0, kKindSupply, 0, 0, false);
    for (int b = 0; b < c.builders; ++b) {
      const std::uint64_t miner = m.add(0, kKindMiner, 6, static_cast<float>(b));
      m.obj(miner).order = order::Construct{0, 0, site};
    }
    object_pass(m.game, 0.1f);
    const float time = kind_build_time(0, kKindSupply);
    EXPECT_FLOAT_EQ(m.obj(site).build_progress, 0.1f / time * c.factor) << c.builders;
  }
}

TEST(Construction, FinishedSiteAnnouncesItselfAndSendsBuildersBack) {
  SmallMatch m = two_sides();
  m.game.fields.push_back({{20, 0}, 0, 0, 4, 500, 500, 0, true, false});
  const std::uint64_t site = m.add(0, kKindSupply, 0, 0, false);
  // The remaining 0.001 is less than half a second of work by one builder, so the site finishes
  // within this pass.
  m.obj(site).build_progress = 0.999f;
  const std::uint64_t miner = m.add(0, kKindMiner, 6, 0);
  // The leading 1 and 0 make the miner remember field 0, which is why it goes back to mining
  // there. It only does so in the pass after the one that finishes the site.
  m.obj(miner).order = order::Construct{1, 0, site};
  object_pass(m.game, 0.5f);
  EXPECT_TRUE(m.obj(site).finished);
  EXPECT_EQ(m.obj(site).shield, m.obj(site).max_shield);
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Nachschubdepot fertiggestellt"});
  object_pass(m.game, 0.05f);
  EXPECT_EQ(m.obj(miner).order, Order{(order::Mine{0, 0.0f, order::kMineFlying})});
}

TEST(Construction, BlockedSiteRefundsEverything) {
  SmallMatch m = two_sides(0);
  m.player(0).money = 10;
  m.player(0).gas = 1;
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  m.add(1, kKindSupply, 3, 0);  // stands on the site
  // The order carries the 150 money already paid, so the refund brings 10 to 160. The expected gas
  // refund is the kind's gas cost on top of the 1 left. With no field to return to, the miner ends
  // up idle.
  m.obj(miner).order = order::PendingBuild{std::nullopt, {3, 0}, 150, kKindLab};
  object_pass(m.game, 0.05f);
  EXPECT_FLOAT_EQ(m.player(0).money, 160.0f);
  EXPECT_FLOAT_EQ(m.player(0).gas, 1.0f + kind_gas_cost(0, kKindLab));
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Bauplatz blockiert – Kosten erstattet"});
  EXPECT_TRUE(std::holds_alternative<order::Idle>(m.obj(miner).order));
}

TEST(Construction, EachFactionsBuilderDoesItsOwnThingOnArrival) {
  // The same order ends differently for each faction: 0 stays to construct, 1 is used up by the
  // structure without an explosion, and 2 only starts the site and goes straight back to its
  // field. The site is unfinished in all three cases.
  for (const Faction f : {Faction{0}, Faction{1}, Faction{2}}) {
    SmallMatch m = two_sides(f);
    m.game.fields.push_back({{-40, 0}, 0, 0, 4, 500, 500, 0, true, false});
    const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
    m.obj(miner).order = order::PendingBuild{0, {5, 0}, 100, kKindSupply};
    const std::size_t site = m.game.objects.size();
    sim_step(m.game, 0.05f);
    ASSERT_EQ(m.game.objects.size(), site + 1) << int(f);
    EXPECT_FALSE(m.obj(site).finished);
    EXPECT_EQ(m.game.stats[0].structures_placed, 1u);
    const SimObject& b = m.obj(miner);
    switch (f) {
      case 0:
        EXPECT_EQ(b.order, Order{(order::Construct{1, 0, site})});
        break;
      case 1:
        EXPECT_FALSE(b.alive);  // it became the structure
        EXPECT_TRUE(m.game.effects.empty());
        break;
      default:
        EXPECT_EQ(b.order, Order{(order::Mine{0, 0.0f, order::kMineFlying})});
        break;
    }
  }
}

// ------------------------------------------------------------------------------------ mining

TEST(Mining, DryFieldWhileCarryingDeliversThenMovesOn) {
  struct Case {
    float other_x;  // a second asteroid field, measured from the depot at (-250, -250)
    bool switches;
  };
  // The two positions bracket a search range of 90 around the depot. The miner stands 13.6 from
  // the depot, so from its own position the fields are 75.4 and 77.4 away and a range measured
  // from there would accept both.
  for (const Case c : {Case{-250 + 89.0f, true}, Case{-250 + 91.0f, false}}) {
    SmallMatch m = two_sides();
    m.game.fields.push_back({{-230, -230}, 0, 0, 4, 0, 500, 0, false, false});  // dry
    m.game.fields.push_back({{c.other_x, -250}, 0, 0, 4, 500, 500, 0, true, false});
    const std::uint64_t miner = m.add(0, kKindMiner, -250 + 11 + 1.6f + 1.0f, -250);
    m.obj(miner).load = 8;
    m.obj(miner).order = order::Mine{0, 0.0f, order::kMineReturning};
    object_pass(m.game, 0.05f);
    // The 8 carried are delivered although the field they came from is dry, on top of the 100 the
    // player starts with.
    EXPECT_FLOAT_EQ(m.player(0).money, 108.0f);
    EXPECT_FLOAT_EQ(m.game.stats[0].money_delivered, 8.0f);
    EXPECT_EQ(m.obj(miner).load, 0.0f);
    if (c.switches) {
      EXPECT_EQ(m.obj(miner).order, Order{(order::Mine{1, 0.0f, order::kMineFlying})});
    } else {
      EXPECT_TRUE(std::holds_alternative<order::Idle>(m.obj(miner).order));
    }
  }
}

TEST(Mining, GasWithoutRefineryIdlesAndNamesTheRefinery) {
  // Indexed by faction, as each one calls its refinery differently and the message must use the
  // player's own name for it.
  const char* names[] = {"Gasraffinerie", "Gärblase", "Plasmakondensator"};
  for (const Faction f : {Faction{0}, Faction{1}, Faction{2}}) {
    SmallMatch m = two_sides(f);
    m.game.fields.push_back({{0, 30}, 0, -0.5f, 3.4f, 100, 100, 0, true, true});
    const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
    m.obj(miner).load = 6;
    // The miner is on its way back with gas. The main base does not serve as a drop-off for it, so
    // without a refinery the trip ends in the idle state instead of a wait.
    m.obj(miner).order = order::Mine{0, 0.0f, order::kMineReturning};
    object_pass(m.game, 0.05f);
    EXPECT_TRUE(std::holds_alternative<order::Idle>(m.obj(miner).order));
    EXPECT_EQ(m.texts_for(0), std::vector<std::string>{std::string("Für Gas wird eine ") +
                                                       names[f] + " gebraucht"});
  }
}

TEST(Mining, LastLoadEmptiesTheGeyser) {
  SmallMatch m = two_sides();
  m.game.fields.push_back({{0, 6}, 0, -0.5f, 3.4f, 5, 100, 0, true, true});
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  // The 0.01 s left on the mining timer ends within the 0.05 s pass. The geyser holds only 5, so
  // the load is cut to what is left and the field turns inactive.
  m.obj(miner).order = order::Mine{0, 0.01f, order::kMineMining};
  object_pass(m.game, 0.05f);
  EXPECT_FLOAT_EQ(m.obj(miner).load, 5.0f);
  EXPECT_FALSE(m.game.fields[0].active);
  EXPECT_EQ(count_effects_of(m.game, 0), 1u);
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Ein Gasgeysir ist erschöpft"});
  EXPECT_EQ(std::get<order::Mine>(m.obj(miner).order).state, order::kMineReturning);
}

// -------------------------------------------------------------------------------- production

TEST(Production, FullSupplyWarnsAtMostEveryEightSeconds) {
  SmallMatch m = two_sides();
  const std::uint64_t yard = m.add(0, kKindShipyard, 0, 0);
  m.obj(yard).queue.push_back({kKindScout, 50});
  int warnings = 0;
  for (int i = 0; i < 400; ++i) {  // 20 s; the main base's 10 supply are taken
    // Supply is set again before every pass, so the yard stays blocked whatever the pass does to
    // these numbers.
    m.player(0).supply_used = 10;
    m.player(0).supply_cap = 10;
    // The warning interval follows game.time, which the test has to advance itself. 400 steps of
    // 0.05 make 20 s, enough for warnings after 8 s and 16 s but not for a third at 24 s.
    m.game.time += 0.05f;
    object_pass(m.game, 0.05f);
    warnings = static_cast<int>(m.texts_for(0).size());
  }
  EXPECT_EQ(warnings, 2);  // once past 8 s, and 8 s later
  EXPECT_EQ(m.texts_for(0)[0], "Flottenkapazität erreicht – baue Nachschubdepot");
  EXPECT_FALSE(m.obj(yard).producing);
}

TEST(Production, FinishedShipLeavesTowardTheRallyPoint) {
  SmallMatch m = two_sides();
  m.game.fields.push_back({{0, 60}, 0, 0, 4, 500, 500, 0, true, false});
  struct Case {
    std::int32_t rally_kind;
    ObjectKind kind;
  };
  for (const Case c : {Case{kRallyPoint, kKindScout}, Case{kRallyField, kKindMiner},
                       Case{kRallyNone, kKindMiner}, Case{kRallyNone, kKindScout}}) {
    // Each case works on its own copy, so the ships and yards of earlier cases cannot influence it
    // while the asteroid field is shared by all.
    SmallMatch n = m;
    const std::uint64_t yard = n.add(0, kKindShipyard, 0, 0);
    n.obj(yard).rally_kind = c.rally_kind;
    // Point and field are filled in for every case, so rally_kind alone must decide which of them
    // is used. For kRallyNone the scout has to ignore both.
    n.obj(yard).rally_point = {30, 0};
    n.obj(yard).rally_field = 0;
    n.obj(yard).queue.push_back({c.kind, 50});
    n.obj(yard).producing = true;
    n.obj(yard).work_progress = 0.9999f;
    const std::size_t ship = n.game.objects.size();
    object_pass(n.game, 0.05f);
    ASSERT_EQ(n.game.objects.size(), ship + 1);
    EXPECT_TRUE(n.obj(yard).queue.empty());
    const SimObject& s = n.obj(ship);
    // New ships appear 12 from the yard's centre in the direction they leave. With the rally point
    // at (30, 0) that is (12, 0).
    const float out = 9.0f + 3.0f;
    if (c.rally_kind == kRallyPoint) {
      EXPECT_FLOAT_EQ(s.pos.x, out);
      EXPECT_NEAR(s.pos.z, 0.0f, 1e-5f);
      EXPECT_EQ(s.order, Order{(order::Move{{30, 0}, 0})});
    } else if (c.rally_kind == kRallyField) {
      EXPECT_EQ(s.order, Order{(order::Mine{0, 0.0f, order::kMineFlying})});
    } else if (c.kind == kKindMiner) {
      EXPECT_EQ(s.order, Order{(order::Mine{0, 0.0f, order::kMineFlying})});  // within 80
    } else {
      EXPECT_TRUE(std::holds_alternative<order::Idle>(s.order));
    }
    if (c.rally_kind == kRallyNone) {
      // Toward the centre from the centre itself: the angle of (-0, -0) is -pi.
      EXPECT_NEAR(s.pos.x, 0.0f, 1e-5f);
      // Heading 0 looks along +z, so a heading of -pi puts the ship at z = 12 * cos(-pi) = -12,
      // with x close to 0.
      EXPECT_FLOAT_EQ(s.pos.z, -out);
      EXPECT_EQ(s.heading, -3.1415927f);
    }
  }
}

TEST(Research, FinishedResearchIsGrantedOnce) {
  SmallMatch m = two_sides();
  const std::uint64_t lab = m.add(0, kKindLab, 0, 0);
  m.obj(lab).researching = true;
  m.obj(lab).research_type = 6;
  // At a duration of 35 s this leaves 0.01 s of work, which one pass of 0.05 s completes. Research
  // is stored as a bit mask, so type 6 appears as bit 6.
  m.obj(lab).work_progress = 1.0f - 0.01f / 35.0f;
  object_pass(m.game, 0.05f);
  EXPECT_FALSE(m.obj(lab).researching);
  EXPECT_TRUE((m.player(0).research >> 6) & 1u);
  EXPECT_EQ(m.texts_for(0).size(), 1u);
}

// ---------------------------------------------------------------------------------- fighting

TEST(Fighting, IdleShipAttacksAndAfterwardsReturns) {
  SmallMatch m = two_sides();
  const std::uint64_t ship = m.add(0, kKindInterceptor, 0, 0);
  const std::uint64_t enemy = m.add(1, kKindScout, 15, 0);
  m.obj(enemy).order = order::Hold{};
  m.obj(enemy).damage = 0;
  object_pass(m.game, 0.05f);
  EXPECT_EQ(m.obj(ship).target, enemy);
  // The ship's own starting point becomes the goal of the new order, so the order itself remembers
  // where to return after the fight. The 1 marks this automatic kind; the attack moves given in
  // the Orders test use 0.
  EXPECT_EQ(m.obj(ship).order, Order{(order::AttackMove{{0, 0}, 1})});
  object_pass(m.game, 0.05f);
  EXPECT_FALSE(m.game.shots.empty());

  m.obj(enemy).alive = false;
  for (int i = 0; i < 100; ++i) object_pass(m.game, 0.05f);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(m.obj(ship).order));
  EXPECT_LE(std::hypot(m.obj(ship).pos.x, m.obj(ship).pos.z), 2.2f);
}

TEST(Orders, MovesEndWithinTwoPointTwoOfTheirPoint) {
  struct Case {
    Order order;
    float distance;
    bool ends;
  };
  // The distances 2.15 and 2.3 lie on both sides of the 2.2 limit. The step is only 0.01 s so that
  // the ship's own movement does not carry it across the limit.
  const Case cases[] = {
      {order::Move{{0, 0}, 0}, 2.15f, true},
      {order::Move{{0, 0}, 0}, 2.3f, false},
      {order::AttackMove{{0, 0}, 0}, 2.15f, true},
      {order::AttackMove{{0, 0}, 0}, 2.3f, false},
  };
  for (const Case& c : cases) {
    SmallMatch m = two_sides();
    const std::uint64_t ship = m.add(0, kKindInterceptor, c.distance, 0);
    m.obj(ship).order = c.order;
    object_pass(m.game, 0.01f);
    EXPECT_EQ(std::holds_alternative<order::Idle>(m.obj(ship).order), c.ends)
        << c.order.index() << " at " << c.distance;
  }
}

TEST(Orders, PatrolFliesBackAndForthBetweenItsEnds) {
  SmallMatch m = two_sides();
  const Vec2 a{-40, 0};
  const Vec2 b{40, 0};
  const std::uint64_t ship = m.add(0, kKindInterceptor, 0, 0);
  // The last value selects the end to fly to first; 1 means b, which is why the expected visits
  // begin with b.
  m.obj(ship).order = order::Patrol{a, b, 1};
  std::string visits;  // the ends in the order the ship comes within 3 of them
  for (int i = 0; i < 2000 && visits.size() < 4; ++i) {
    object_pass(m.game, 0.05f);
    const Vec2 p = m.obj(ship).pos;
    const char near = std::hypot(p.x - a.x, p.z - a.z) <= 3.0f   ? 'a'
                      : std::hypot(p.x - b.x, p.z - b.z) <= 3.0f ? 'b'
                                                                 : 0;
    // A ship stays near an end for several passes, so an end is recorded only when it differs from
    // the last one. The turns themselves are checked this way, not the time spent.
    if (near != 0 && (visits.empty() || visits.back() != near)) visits += near;
  }
  EXPECT_EQ(visits, "baba");
  EXPECT_TRUE(std::holds_alternative<order::Patrol>(m.obj(ship).order));
}

TEST(Fighting, ShipUnderMovePassesEnemiesWithoutFiring) {
  SmallMatch m = two_sides();
  const std::uint64_t ship = m.add(0, kKindInterceptor, 0, 0);
  m.obj(ship).order = order::Move{{60, 0}, 0};
  const std::uint64_t enemy = m.add(1, kKindScout, 30, 5);
  m.obj(enemy).order = order::Hold{};
  m.obj(enemy).damage = 0;
  for (int i = 0; i < 60; ++i) object_pass(m.game, 0.05f);
  EXPECT_TRUE(m.game.shots.empty());
  EXPECT_FALSE(m.obj(ship).target.has_value());
  // This shows that the ship really flew past the enemy at x = 30, only 5 to the side, so the
  // missing shots are not due to it staying far away.
  EXPECT_GT(m.obj(ship).pos.x, 30.0f);
}

TEST(Fighting, HoldDropsTargetsOutOfRange) {
  SmallMatch m = two_sides();
  const std::uint64_t ship = m.add(0, kKindInterceptor, 0, 0);
  m.obj(ship).order = order::Hold{};
  const std::uint64_t enemy = m.add(1, kKindScout, 40, 0);
  // The target is planted directly at a distance the ship cannot shoot over. Under Hold it must
  // give the target up and stay exactly where it is instead of closing in.
  m.obj(ship).target = enemy;
  object_pass(m.game, 0.05f);
  EXPECT_FALSE(m.obj(ship).target.has_value());
  EXPECT_EQ(m.obj(ship).pos, (Vec2{0, 0}));
}

TEST(Fighting, DefenceStructureTurnsAndFires) {
  SmallMatch m = two_sides();
  const std::uint64_t tower = m.add(0, kKindDefence, 0, 0);
  const std::uint64_t enemy = m.add(1, kKindScout, 0, 15);
  m.obj(enemy).order = order::Hold{};
  object_pass(m.game, 0.05f);
  EXPECT_EQ(m.obj(tower).target, enemy);
  // The enemy lies straight along +z, which is angle 0. One pass is enough for the tower to pick
  // the target, aim and fire.
  EXPECT_FLOAT_EQ(m.obj(tower).turret_angle, 0.0f);
  EXPECT_FALSE(m.game.shots.empty());
}

}  // namespace
