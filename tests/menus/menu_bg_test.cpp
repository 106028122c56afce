// The battle behind the main menu.
#include "menu_bg/menu_bg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "maps/builtin.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"

namespace {

using menu_bg::BgState;

// Counts the live warships of one player. Miners are left out, so that the result can be compared
// with fleet sizes.
std::size_t ships_of(const sim::MatchState& g, std::uint64_t player) {
  return static_cast<std::size_t>(std::count_if(g.objects.begin(), g.objects.end(), [&](auto& o) {
    return o.alive && o.owner == player && sim::is_ship(o.kind) && o.kind != sim::kKindMiner;
  }));
}

TEST(MenuBattle, FourRichFullyResearchedComputersWithAFleetEach) {
  std::set<std::string> maps_seen;
  std::set<std::vector<std::uint8_t>> teams_seen;
  // 24 seeds are enough for both team layouts and several maps to turn up. The factor spreads the
  // seeds out instead of using neighbouring numbers.
  for (std::uint64_t seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    const sim::MatchState g = menu_bg::start_menu_battle(seed * 7919);
    maps_seen.insert(g.map_name);
    EXPECT_TRUE(g.menu_battle);
    EXPECT_TRUE(g.fog_off);
    EXPECT_LE(g.half_size, 300.0f);
    EXPECT_TRUE(g.messages.empty());
    ASSERT_EQ(g.players.size(), 4u);
    std::vector<std::uint8_t> teams;
    for (std::uint64_t p = 0; p < 4; ++p) {
      const sim::Player& pl = g.players[p];
      EXPECT_TRUE(pl.computer);
      EXPECT_LT(pl.faction, 3);
      EXPECT_EQ(pl.gas, 2000.0f);
      EXPECT_EQ(pl.supply_cap, 200u);
      // Shifting 1 by the number of topics and subtracting 1 sets one bit per topic: three topics
      // would give binary 111, which is 7.
      EXPECT_EQ(pl.research, (1u << sim::kResearchCount) - 1);
      // 22 is the full fleet at factor 1: 6 + 4 + 2 + 1 + 3 + 2 + 1 + 1 + 1 + 1.
      EXPECT_EQ(ships_of(g, p), 22u);
      teams.push_back(pl.team);
    }
    teams_seen.insert(teams);
    EXPECT_TRUE(std::all_of(g.objects.begin(), g.objects.end(), [](auto& o) { return o.visible; }));
    // The fleets are on their way already.
    const auto moving = std::count_if(g.objects.begin(), g.objects.end(), [](auto& o) {
      return std::holds_alternative<sim::order::AttackMove>(o.order);
    });
    // The count must be exact: all 88 fleet ships have the order, and no miner or structure does.
    EXPECT_EQ(moving, 4 * 22);
  }
  // Two against two and every one for itself both come up, on more than one map.
  EXPECT_EQ(teams_seen, (std::set<std::vector<std::uint8_t>>{{0, 1, 0, 1}, {0, 1, 2, 3}}));
  EXPECT_GT(maps_seen.size(), 2u);
  // One seed, one battle.
  EXPECT_EQ(menu_bg::start_menu_battle(99), menu_bg::start_menu_battle(99));
}

// Two players on two teams on an empty map of half-size 300, nothing spawned yet.
sim::MatchState duel() {
  sim::MatchState g;
  g.players.resize(2);
  // Player 0 keeps the default team 0, so moving player 1 to team 1 is what makes the two enemies.
  g.players[1].team = 1;
  g.players[1].faction = 2;
  g.half_size = 300.0f;
  return g;
}

TEST(MenuBattle, FleetSizesAndTheirPlaceOnTheMap) {
  // At factor 0.5 each count is halved and rounded, but never falls below one: 3 becomes 1.5 and
  // then 2, and 1 becomes 0.5 and then 1. The fleet shrinks from 22 ships to 14.
  const std::pair<float, std::vector<std::uint32_t>> cases[] = {
      {1.0f, {6, 4, 2, 1, 3, 2, 1, 1, 1, 1}},
      {0.5f, {3, 2, 1, 1, 2, 1, 1, 1, 1, 1}},
  };
  for (const auto& [factor, counts] : cases) {
    sim::MatchState g = duel();
    // Spawned in a corner: every ship stays 10 inside the edge.
    const auto ships = menu_bg::spawn_menu_fleet(g, 1, 299.0f, -299.0f, factor);
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      // The expected counts follow the order of MENU_FLEET, so a change of that table has to be
      // repeated in both lists.
      const auto kind = menu_bg::MENU_FLEET[i].first;
      const auto n = std::count_if(g.objects.begin(), g.objects.end(),
                                   [&](auto& o) { return o.kind == kind; });
      EXPECT_EQ(n, counts[i]) << "kind " << int(kind) << " factor " << factor;
      total += counts[i];
    }
    // The returned list must name every ship that was spawned, since nothing else was on the map.
    EXPECT_EQ(ships.size(), total);
    for (const auto& o : g.objects) {
      EXPECT_EQ(o.owner, 1u);
      EXPECT_EQ(o.faction, 2);
      // The edge is at 300 and the margin is 10, which leaves 290. The spawn point at 299 lies
      // outside that, so the ships have to be pulled in.
      EXPECT_LE(std::abs(o.pos.x), 290.0f);
      EXPECT_LE(std::abs(o.pos.z), 290.0f);
    }
  }
}

TEST(MenuBattle, GroupsGoForTheNearestEnemyStructuresCountingNearer) {
  sim::MatchState g = duel();
  g.players.resize(3);
  g.players[2].team = 0;  // an ally of player 0
  const std::uint64_t ship = sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0.0f, 0.0f);
  sim::spawn_ship(g, 2, 0, sim::kKindInterceptor, 3.0f, 0.0f);         // ally: never
  sim::spawn_ship(g, 1, 2, sim::kKindInterceptor, 0.0f, 11.0f);        // 11
  sim::spawn_structure(g, 1, 2, sim::kKindSupply, 13.0f, 0.0f, true);  // 13 × 0.8 = 10.4
  const std::uint64_t group[] = {ship};
  // An empty group is allowed and gives no orders.
  menu_bg::send_group_to_nearest_enemy(g, 0, {});
  EXPECT_TRUE(std::holds_alternative<sim::order::Idle>(g.objects[ship].order));
  menu_bg::send_group_to_nearest_enemy(g, 0, group);
  const auto* order = std::get_if<sim::order::AttackMove>(&g.objects[ship].order);
  ASSERT_NE(order, nullptr);
  // The structure's side of the ship, not the enemy ship's.
  EXPECT_GT(order->point.x, 5.0f);

  // A drone out of its carrier is a target like any ship; one inside its carrier is not.
  for (const bool docked : {false, true}) {
    sim::MatchState d = duel();
    const std::uint64_t hunter = sim::spawn_ship(d, 0, 0, sim::kKindInterceptor, 0.0f, 0.0f);
    const std::uint64_t carrier = sim::spawn_ship(d, 1, 2, sim::kKindCarrier, 30.0f, 0.0f);
    const std::uint64_t drone = sim::spawn_ship(d, 1, 2, sim::kKindDrone, -4.0f, 0.0f);
    d.objects[drone].carrier = carrier;
    d.objects[drone].docked = docked;
    const std::uint64_t one[] = {hunter};
    menu_bg::send_group_to_nearest_enemy(d, 0, one);
    const auto* to = std::get_if<sim::order::AttackMove>(&d.objects[hunter].order);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->point.x < 0.0f, !docked) << docked;
  }

  // Without a live enemy of another team nothing is ordered.
  sim::MatchState alone = duel();
  const std::uint64_t s = sim::spawn_ship(alone, 0, 0, sim::kKindInterceptor, 0.0f, 0.0f);
  const std::uint64_t dead = sim::spawn_ship(alone, 1, 0, sim::kKindInterceptor, 5.0f, 0.0f);
  // The only enemy is dead, so no target remains and the ship keeps its Idle order.
  alone.objects[dead].alive = false;
  const std::uint64_t lone[] = {s};
  menu_bg::send_group_to_nearest_enemy(alone, 0, lone);
  EXPECT_TRUE(std::holds_alternative<sim::order::Idle>(alone.objects[s].order));
}

sim::GameRes battle(std::uint64_t seed) {
  sim::GameRes g;
  // Only the MatchState part is replaced. The counter belongs to GameRes and is set to 1 here, so
  // that the restart test can count on from it.
  static_cast<sim::MatchState&>(g) = menu_bg::start_menu_battle(seed);
  g.match_counter = 1;
  return g;
}

TEST(MenuBattle, AFrameOfAQuarterSecondAdvancesATenthInTwoSteps) {
  sim::GameRes g = battle(5);
  BgState s;
  // The camera is passed as a pointer and may be null, as it is wherever the pitch is not under
  // test.
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.25f, 1.0, nullptr);
  // A frame advances the battle by 0.1 s at most, so the other 0.15 s are dropped and not caught
  // up later.
  EXPECT_FLOAT_EQ(g.time, 0.1f);
  EXPECT_FLOAT_EQ(s.reinforce_timer, 0.1f);
  // Outside the menu, or without the menu-battle flag, nothing moves.
  menu_bg::menu_bg_frame(g, s, sim::Phase::Playing, 0.25f, 1.0, nullptr);
  g.menu_battle = false;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.25f, 1.0, nullptr);
  // The time still stands at 0.1 after two more frames, so each of the two conditions stops the
  // battle on its own.
  EXPECT_FLOAT_EQ(g.time, 0.1f);
}

TEST(MenuBattle, ReinforcementsSkipPlayersWithoutStructuresAndDefeatedOnes) {
  // Every one for itself, so that two players out of the game do not decide it.
  std::uint64_t seed = 0;
  while (battle(seed).players[2].team != 2) ++seed;
  sim::GameRes g = battle(seed);
  for (auto& o : g.objects) {
    if (o.owner == 1 && sim::is_structure(o.kind)) o.alive = false;
  }
  g.players[3].defeated = true;
  std::size_t before[4];
  for (std::uint64_t p = 0; p < 4; ++p) before[p] = ships_of(g, p);
  BgState s;
  // One frame of 0.1 s brings the timer to 28.05, just far enough to call the reinforcements.
  s.reinforce_timer = 27.95f;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.1f, 1.0, nullptr);
  // The timer goes back to exactly 0; the 0.05 s beyond the limit are not carried over.
  EXPECT_EQ(s.reinforce_timer, 0.0f);
  // A restart would replace all fleets and make the counts below meaningless, so the test stops
  // here if one happened.
  ASSERT_EQ(s.restarts, 0u);
  // 14 ships are the fleet at factor 0.5. The two skipped players are only checked not to have
  // gained any, as the battle may cost them ships during the frame.
  EXPECT_EQ(ships_of(g, 0), before[0] + 14);
  EXPECT_EQ(ships_of(g, 2), before[2] + 14);
  EXPECT_LE(ships_of(g, 1), before[1]);
  EXPECT_LE(ships_of(g, 3), before[3]);
  EXPECT_TRUE(g.messages.empty());
}

TEST(MenuBattle, RestartsWhenDecidedOrAfterSevenMinutesWithSeedsThatDiffer) {
  sim::GameRes g = battle(3);
  BgState s;
  s.reinforce_timer = 5.0f;
  // Any result, even 0, means the battle is decided, because an undecided one holds no value at
  // all.
  g.result = 0;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.02f, 12.3456, nullptr);
  EXPECT_EQ(s.restarts, 1u);
  EXPECT_EQ(g.match_counter, 2u);
  EXPECT_FALSE(g.result.has_value());
  EXPECT_EQ(s.reinforce_timer, 0.0f);
  const sim::MatchState first = g;

  // An undecided battle past 420 s, restarted within the same millisecond: another battle.
  g.time = 420.5f;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.02f, 12.3456, nullptr);
  EXPECT_EQ(s.restarts, 2u);
  EXPECT_EQ(g.match_counter, 3u);
  EXPECT_LT(g.time, 1.0f);
  // Both restarts got the same clock value of 12.3456, so the seed must depend on something
  // besides the clock for the battles to differ.
  EXPECT_NE(static_cast<const sim::MatchState&>(g), first);
}

TEST(MenuBattle, PitchEasesOnlyWhileABattleRunsInTheMenu) {
  sim::GameRes g = battle(4);
  BgState s;
  input::CamState cam;
  cam.pitch = 1.2f;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.1f, 1.0, &cam);
  // A frame covers 6 percent of the way to 0.82: 1.2 - 0.38 × 0.06 = 1.1772.
  EXPECT_NEAR(cam.pitch, 1.2f + (0.82f - 1.2f) * 0.06f, 1e-6f);
  const input::CamState after = cam;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Playing, 0.1f, 1.0, &cam);
  // The flag is cleared only after the frame in the Playing phase, so each of the two reasons to
  // leave the camera alone is tried separately.
  g.menu_battle = false;
  menu_bg::menu_bg_frame(g, s, sim::Phase::Menu, 0.1f, 1.0, &cam);
  EXPECT_EQ(cam, after);
}

// Converting a double that does not fit the integer type is undefined in C++, so the limits have
// to be handled before the cast. Negative and NaN times give 0, and 1e30 gives the largest value.
// Fractions are cut off: 1.0019 × 1000 = 1001.9 becomes 1001.
TEST(MenuBattle, ClockSeedsSaturate) {
  EXPECT_EQ(menu_bg::clock_seed(-1.0, 1000.0), 0u);
  EXPECT_EQ(menu_bg::clock_seed(std::nan(""), 1000.0), 0u);
  EXPECT_EQ(menu_bg::clock_seed(1e30, 1000.0), ~std::uint64_t{0});
  EXPECT_EQ(menu_bg::clock_seed(1.0019, 1000.0), 1001u);
}

}  // namespace
