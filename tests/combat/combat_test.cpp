/*
 * Checks target choice, volleys, damage, destruction and two lookups of the combat rules by
 * building a tiny match, calling a sim function directly and reading the match state back. Objects
 * are named by the number that add returns, and the sim calls take those same numbers. A volley
 * appends to the shot list, attack_alerts empties the damage list, and destroy_object writes
 * effects, loss counts and messages, so a test clears or snapshots those between calls. The muzzle
 * table is the one state that outlives a test: it is published once per program, and tests of the
 * default muzzles rely on shooters without an entry.
 */
#include "sim/combat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/muzzles.hpp"
#include "small_match.hpp"
#include "util/mathf.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

// Player 0 (local, team 0) against player 1 (team 1); player 2 is player 0's ally.
SmallMatch two_sides(Faction f0 = 0, Faction f1 = 0) {
  SmallMatch m;
  // Players get their numbers from the order of these calls, and the second argument is the team.
  // The ally therefore has to come third to be player 2.
  m.add_player(f0, 0);
  m.add_player(f1, 1);
  m.add_player(0, 0);
  return m;
}

// ---------------------------------------------------------------------------- target choice

struct Candidate {
  // The player number as numbered by two_sides: 1 is the enemy, 0 and 2 are on the searcher's
  // side.
  std::uint64_t owner;
  ObjectKind kind;
  float distance;  // along +x from the searcher
};

struct TargetCase {
  const char* name;
  std::vector<Candidate> candidates;
  // Empty means that no target may be found. Otherwise it is translated through the ids collected
  // while the candidates are added.
  std::optional<std::size_t> expected;  // index into candidates
};

// The lowest score wins, where the score is the squared distance plus a surcharge: 150 for an
// unarmed ship, 400 for a structure. By these sums an unarmed ship at 1 scores 151, so it loses to
// an armed one at 12 (144) but beats one at 13 (169).
TEST(NearestEnemy, ScoresArmedBeforeUnarmedAndStructuresLast) {
  // The last two rows pin the edge of the range, which runs to the target's hull and not its
  // centre: 20 + 1.9 = 21.9 still counts, 21.95 does not.
  const std::vector<TargetCase> cases = {
      // 25 + 150 = 175 against 64: the armed one.
      {"armed beats unarmed ship", {{1, kKindRepair, 5}, {1, kKindInterceptor, 8}}, 1},
      // 175 against 1 + 400.
      {"unarmed ship beats structure", {{1, kKindSupply, 1}, {1, kKindRepair, 5}}, 1},
      // A carrier counts as armed: 36 against 64.
      {"carrier counts as armed", {{1, kKindInterceptor, 8}, {1, kKindCarrier, 6}}, 1},
      {"tie goes to the earlier", {{1, kKindInterceptor, 8}, {1, kKindScout, 8}}, 0},
      {"own and allied ignored", {{0, kKindInterceptor, 3}, {2, kKindInterceptor, 3}}, {}},
      {"beyond range and radius", {{1, kKindInterceptor, 21.95f}}, {}},
      {"exactly at range plus radius", {{1, kKindInterceptor, 20.0f + 1.9f}}, 0},
  };
  for (const TargetCase& c : cases) {
    SmallMatch m = two_sides();
    const std::uint64_t searcher = m.add(0, kKindInterceptor, 0, 0);
    std::vector<std::uint64_t> ids;
    // Candidates are added in table order, which decides ties: the two ships at distance 8 both
    // score 64, and the one added first must be returned.
    for (const Candidate& cand : c.candidates) {
      ids.push_back(m.add(cand.owner, cand.kind, cand.distance, 0));
    }
    const auto found = nearest_enemy_in_range(m.game, m.obj(searcher), 20.0f);
    if (c.expected) {
      // The ASSERT ends the test here when nothing was found, since the next line dereferences the
      // optional.
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(*found, ids[*c.expected]) << c.name;
    } else {
      EXPECT_FALSE(found.has_value()) << c.name;
    }
  }
}

// The dead ship at 2 and the docked drone at 3 both lie nearer than the live ship at 9, so the
// result is right only if they are passed over before distances are compared.
TEST(NearestEnemy, SkipsDeadAndDockedObjects) {
  SmallMatch m = two_sides();
  const std::uint64_t searcher = m.add(0, kKindInterceptor, 0, 0);
  m.obj(m.add(1, kKindInterceptor, 2, 0)).alive = false;
  m.obj(m.add(1, kKindDrone, 3, 0)).docked = true;
  const std::uint64_t live = m.add(1, kKindInterceptor, 9, 0);
  EXPECT_EQ(nearest_enemy_in_range(m.game, m.obj(searcher), 20.0f), live);
}

// ---------------------------------------------------------------------------------- volleys

struct VolleyCase {
  const char* name;
  ObjectKind shooter;
  ObjectKind target;
  std::size_t shots;
  // Damage of a single shot, after the factor for the target's kind and the split over the volley.
  // The torpedo boat against a miner gives 60 * 0.4 / 2 = 12 for each of its two shots.
  float damage_per_shot;
  float speed;
  float size;
};

// Fires one volley per row in a fresh match. The float values are compared exactly, so the table
// spells out the products and quotients instead of rounded results; a changed order of operations
// in the sim can fail a row by one last bit.
TEST(FireWeapon, DamageShotCountSpeedAndSizeByKind) {
  const std::vector<VolleyCase> cases = {
      {"bomber on structure", kKindBomber, kKindSupply, 1, 46.0f * 2.5f, 55.0f, 2.2f},
      {"bomber on ship", kKindBomber, kKindInterceptor, 1, 46.0f * 0.6f, 55.0f, 2.2f},
      {"torpedo on miner", kKindTorpedoBoat, kKindMiner, 2, 60.0f * 0.4f / 2.0f, 48.0f, 1.7f},
      {"torpedo on frigate", kKindTorpedoBoat, kKindFlakFrigate, 2, 60.0f / 2.0f, 48.0f, 1.7f},
      {"torpedo on gunship", kKindTorpedoBoat, kKindGunship, 2, 60.0f * 1.8f / 2.0f, 48.0f, 1.7f},
      {"torpedo on structure", kKindTorpedoBoat, kKindSupply, 2, 60.0f / 2.0f, 48.0f, 1.7f},
      {"flak on small ship", kKindFlakFrigate, kKindInterceptor, 1, 6.0f * 2.0f, 125.0f, 0.7f},
      {"flak on large ship", kKindFlakFrigate, kKindGunship, 1, 6.0f * 0.8f, 125.0f, 0.7f},
      {"gunship", kKindGunship, kKindGunship, 2, 26.0f / 2.0f, 125.0f, 1.35f},
      {"battleship", kKindBattleship, kKindGunship, 4, 42.0f / 4.0f, 125.0f, 1.8f},
      {"battlecruiser", kKindBattlecruiser, kKindGunship, 3, 36.0f / 3.0f, 125.0f, 1.55f},
      {"drone", kKindDrone, kKindGunship, 1, 4.0f, 125.0f, 0.6f},
      {"defence", kKindDefence, kKindGunship, 1, 16.0f, 125.0f, 1.4f},
      {"miner", kKindMiner, kKindGunship, 1, 4.0f, 125.0f, 1.0f},
  };
  for (const VolleyCase& c : cases) {
    SmallMatch m = two_sides();
    const std::uint64_t s = m.add(0, c.shooter, 0, 0);
    const std::uint64_t t = m.add(1, c.target, 0, 30);
    // The shooter goes in twice, as the object to read and change and as the number stored in its
    // shots.
    fire_weapon(m.game, m.obj(s), s, t);
    // Has to be an ASSERT: the loop below indexes the list up to the expected count.
    ASSERT_EQ(m.game.shots.size(), c.shots) << c.name;
    for (std::size_t i = 0; i < c.shots; ++i) {
      const Shot& shot = m.game.shots[i];
      // Shot ids start at 1 in a new match, not at 0.
      EXPECT_EQ(shot.id, i + 1) << c.name;
      EXPECT_EQ(shot.target, t) << c.name;
      EXPECT_EQ(shot.shooter, s) << c.name;
      EXPECT_EQ(shot.damage, c.damage_per_shot) << c.name;
      EXPECT_EQ(shot.speed, c.speed) << c.name;
      EXPECT_EQ(shot.size, c.size) << c.name;
      EXPECT_EQ(shot.faction, 0) << c.name;
      EXPECT_FALSE(shot.done) << c.name;
      EXPECT_NEAR(length_sq(shot.dir), 1.0f, 1e-5f) << c.name;
    }
    // Despite its name the counter holds the last id handed out: after the battleship's four
    // shots, with ids 1 to 4, it reads 4. The muzzle counter likewise moves on by one per shot,
    // not per volley.
    EXPECT_EQ(m.game.next_shot_id, c.shots) << c.name;
    EXPECT_EQ(m.obj(s).muzzle_index, c.shots) << c.name;
  }
}

TEST(FireWeapon, CooldownDrawsOneNumberFromTheMatchGenerator) {
  SmallMatch m = two_sides();
  rng_seed(m.game.rng, 77);
  const std::uint64_t s = m.add(0, kKindGunship, 0, 0);
  const std::uint64_t t = m.add(1, kKindGunship, 0, 30);
  // The copy must be taken before firing. It then predicts the draw, and comparing both generators
  // at the end shows that the volley advanced the match generator by exactly one step; an extra
  // draw would shift whatever is drawn later.
  Rng copy = m.game.rng;
  const float u = rng_f32(copy);
  fire_weapon(m.game, m.obj(s), s, t);
  EXPECT_EQ(m.obj(s).cooldown, (0.9f + 0.2f * u) * 1.5f);
  EXPECT_EQ(m.game.rng, copy);
}

// The strike replaces the three-shot volley by a single slow, large shot with four times the full
// damage: 36 * 4 = 144 instead of three times 12. The four phases cover ready, still recharging,
// ready again and research removed.
TEST(FireWeapon, HeavyStrikeNeedsResearchAndRechargesInFifteenSeconds) {
  SmallMatch m = two_sides();
  // Research is a bit set indexed by research number, so this assignment leaves the player with
  // this one item.
  m.player(0).research = 1u << kResearchHeavyStrike;
  const std::uint64_t s = m.add(0, kKindBattlecruiser, 0, 0);
  const std::uint64_t t = m.add(1, kKindBattleship, 0, 30);
  const float base = m.obj(s).damage;

  fire_weapon(m.game, m.obj(s), s, t);
  ASSERT_EQ(m.game.shots.size(), 1u);
  EXPECT_EQ(m.game.shots[0].damage, base * 4.0f);
  EXPECT_EQ(m.game.shots[0].speed, 60.0f);
  EXPECT_EQ(m.game.shots[0].size, 3.4f);
  // The stored value is a point in match time, not a remaining duration: fired at 0, it is ready
  // again at 0 + 15.
  EXPECT_EQ(m.obj(s).strike_ready_time, 15.0f);

  // Shots pile up in the match, so the list is emptied before each further volley to let its size
  // count that volley alone.
  m.game.shots.clear();
  m.game.time = 14.9f;
  fire_weapon(m.game, m.obj(s), s, t);
  ASSERT_EQ(m.game.shots.size(), 3u);
  EXPECT_EQ(m.game.shots[0].damage, base / 3.0f);

  m.game.shots.clear();
  // Readiness includes the exact moment: 14.9 still gave the normal volley, 15.0 gives the strike
  // and moves the next one to 30.
  m.game.time = 15.0f;
  fire_weapon(m.game, m.obj(s), s, t);
  EXPECT_EQ(m.game.shots.size(), 1u);
  EXPECT_EQ(m.obj(s).strike_ready_time, 30.0f);

  m.game.shots.clear();
  // At time 100 the recharge is long over, so the normal volley here can come only from the
  // missing research. The ready time stays at 30 because no strike was fired.
  m.player(0).research = 0;
  m.game.time = 100.0f;
  fire_weapon(m.game, m.obj(s), s, t);
  EXPECT_EQ(m.game.shots.size(), 3u);
  EXPECT_EQ(m.obj(s).strike_ready_time, 30.0f);
}

// These shooters have no entry in any muzzle table this program publishes: the fallback.
TEST(FireWeapon, DefaultMuzzleSpreadsSidewaysAcrossTheHeading) {
  SmallMatch m = two_sides();
  const std::uint64_t s = m.add(0, kKindBattleship, 10, 20);
  m.obj(s).altitude = 1.5f;  // bob phase 0 at time 0: height 1.5
  const std::uint64_t t = m.add(1, kKindGunship, 10, 80);
  fire_weapon(m.game, m.obj(s), s, t);
  ASSERT_EQ(m.game.shots.size(), 4u);
  // Shot i of n sits at (i / (n - 1) - 0.5) * 2 * 2.2 to the side: -2.2, about -0.73, about 0.73
  // and 2.2 for four shots. With the ship facing +z, sideways is x, and the common forward offset
  // of 0.6 * 7.2 = 4.32 goes into z.
  const float j[4] = {-2.2f, (1.0f / 3.0f - 0.5f) * 2.0f * 2.2f, (2.0f / 3.0f - 0.5f) * 2.0f * 2.2f,
                      2.2f};
  for (int i = 0; i < 4; ++i) {
    const Vec3 p = m.game.shots[i].pos;
    EXPECT_FLOAT_EQ(p.x, 10.0f + j[i]) << i;
    EXPECT_FLOAT_EQ(p.y, 1.5f) << i;
    EXPECT_FLOAT_EQ(p.z, 20.0f + 0.6f * 7.2f) << i;
  }
}

// The shooter's faction varies while the target's stays 0, so the faction on the shot must come
// from the shooter. The shot starts straight above the structure's centre, without sideways or
// forward offset, and both arrays are indexed by faction.
TEST(FireWeapon, StructuresFireFromTheirFactionsMuzzleHeight) {
  for (Faction f : {0, 1, 2}) {
    SmallMatch m = two_sides(f, 0);
    const std::uint64_t s = m.add(0, kKindDefence, 5, 5);
    const std::uint64_t t = m.add(1, kKindGunship, 5, 25);
    fire_weapon(m.game, m.obj(s), s, t);
    ASSERT_EQ(m.game.shots.size(), 1u);
    const float height[3] = {1.4f, 6.5f, 7.5f};
    const float speed[3] = {125.0f, 70.0f, 90.0f};
    EXPECT_EQ(m.game.shots[0].pos, (Vec3{5.0f, height[f], 5.0f}));
    EXPECT_EQ(m.game.shots[0].speed, speed[f]);
    EXPECT_EQ(m.game.shots[0].faction, f);
  }
}

TEST(FireWeapon, MuzzleCounterWrapsAndCoincidentAimGivesZeroDirection) {
  SmallMatch m = two_sides();
  const std::uint64_t s = m.add(0, kKindDefence, 0, 0);
  const std::uint64_t t = m.add(1, kKindMiner, 0, 0);
  // Cancels the bob term, so the aim point has the same height, 1.4, as the faction 0 muzzle right
  // above it. The difference is then exactly zero, and the direction must come out as a zero
  // vector rather than a division by zero length.
  m.obj(t).altitude = 1.4f - 0.35f * std::sin(0.0f);
  // The last value before the wrap: one shot takes the counter from 255 to 0.
  m.obj(s).muzzle_index = 255;
  fire_weapon(m.game, m.obj(s), s, t);
  EXPECT_EQ(m.obj(s).muzzle_index, 0);
  EXPECT_EQ(m.game.shots[0].dir, (Vec3{}));
}

// The table entries used here belong to no other test, so the order of tests does not matter.
void publish_test_table() {
  MuzzleTable table;
  // Keyed by faction and kind; a point is an offset from the ship plus a reach. The unequal
  // offsets and reaches make it visible which point a shot used.
  table[{2, kKindGunship}] = {{{1.0f, 0.0f, 0.0f}, 0.5f}, {{-1.0f, 0.0f, 2.0f}, 0.0f}};
  // A decoy: a structure that read the table would fire from height 50 instead of its faction's
  // 7.5.
  table[{2, kKindDefence}] = {{{0.0f, 50.0f, 0.0f}, 0.0f}};
  // The result is ignored on purpose, since the second test to get here finds the table already
  // published. Calling this from both tests lets either run alone or in either order.
  publish_muzzle_table(table);
}

TEST(MuzzleTable, IsSetOnceAndReadOnlyAfterwards) {
  publish_test_table();
  const MuzzleTable* first = muzzle_table();
  ASSERT_NE(first, nullptr);
  // A later publish is refused and reports false, and the pointer handed out before stays the
  // current one, so code may keep it. Looking up a missing entry gives an empty list.
  EXPECT_FALSE(publish_muzzle_table({}));
  EXPECT_EQ(muzzle_table(), first);
  EXPECT_EQ(muzzle_points(2, kKindGunship).size(), 2u);
  EXPECT_TRUE(muzzle_points(0, kKindGunship).empty());
}

TEST(MuzzleTable, ShipsStartShotsAtTurnedMuzzlePointsMovedByTheirReach) {
  publish_test_table();
  SmallMatch m = two_sides(2, 0);
  const std::uint64_t s = m.add(0, kKindGunship, 10, 0);
  m.obj(s).altitude = 1.0f;
  // Shot k uses point (counter + k) modulo the number of points. From 1 with two points, shot 0
  // takes 1 % 2 = 1, shot 1 takes 2 % 2 = 0, and the counter ends at 3.
  m.obj(s).muzzle_index = 1;
  const std::uint64_t t = m.add(1, kKindSupply, 10, 30);
  fire_weapon(m.game, m.obj(s), s, t);
  ASSERT_EQ(m.game.shots.size(), 2u);
  // Shot 0 takes point 1, reach 0: exactly the turned offset.
  EXPECT_EQ(m.game.shots[0].pos, (Vec3{9.0f, 1.0f, 2.0f}));
  // Shot 1 takes point 0 and starts 0.5 along the line toward the aim point.
  const Vec3 base{11.0f, 1.0f, 0.0f};
  // A structure is aimed at above its base, at 0.35 of its radius: 0.35 * 5 = 1.75.
  const Vec3 aim{10.0f, 0.35f * 5.0f, 30.0f};
  const Vec3 moved = m.game.shots[1].pos - base;
  // Length 0.5 and projection 0.5 on the aim direction together mean that the shift lies wholly
  // along that line; either check alone would accept a shift in a wrong direction.
  EXPECT_NEAR(std::sqrt(length_sq(moved)), 0.5f, 1e-5f);
  EXPECT_NEAR(dot(moved, normalize_or_zero(aim - base)), 0.5f, 1e-5f);
  EXPECT_EQ(m.obj(s).muzzle_index, 3);

  // Facing +x, the forward offset z turns to +x and x to −z.
  m.game.shots.clear();
  m.obj(s).heading = std::numbers::pi_v<float> / 2.0f;
  // Reset so that shot 0 takes point 1 again, whose offset is (-1, 0, 2). Turned, its 2 forward
  // gives x = 10 + 2 = 12 and its -1 sideways gives z = 0 + 1 = 1.
  m.obj(s).muzzle_index = 1;
  // No match time has passed since the first volley. fire_weapon does not wait for the cooldown it
  // sets; that is up to its caller.
  fire_weapon(m.game, m.obj(s), s, t);
  EXPECT_NEAR(m.game.shots[0].pos.x, 12.0f, 1e-5f);
  EXPECT_NEAR(m.game.shots[0].pos.z, 1.0f, 1e-5f);

  // Structures never use the table.
  const std::uint64_t tower = m.add(0, kKindDefence, 0, 0);
  m.game.shots.clear();
  fire_weapon(m.game, m.obj(tower), tower, t);
  EXPECT_EQ(m.game.shots[0].pos, (Vec3{0.0f, 7.5f, 0.0f}));
}

// ------------------------------------------------------------------------------------ hits

TEST(AttackAlerts, ShieldAbsorbsFirstAndAnAuraSoftensTheHit) {
  // A hit of 50 meets 30 shield and 90 hull. Without an aura the remaining 20 bring the hull to
  // 70; with a friendly shield cruiser 10 away just 5 get through, leaving 85.
  for (const bool aura : {false, true}) {
    SmallMatch m = two_sides();
    const std::uint64_t t = m.add(1, kKindInterceptor, 0, 0);
    const std::uint64_t a = m.add(0, kKindInterceptor, 0, 10);
    if (aura) m.add(1, kKindShieldCruiser, 10, 0);
    m.add(0, kKindShieldCruiser, 1, 0);  // the attacker's aura does not help the target
    m.obj(t).shield = 30.0f;
    m.obj(t).hull = 90.0f;
    m.game.time = 7.0f;
    m.game.damage_events.push_back({t, 50.0f, a});
    attack_alerts(m.game);
    EXPECT_TRUE(m.game.damage_events.empty());
    EXPECT_EQ(m.obj(t).shield, 0.0f);
    EXPECT_EQ(m.obj(t).hull, aura ? 85.0f : 70.0f);
    EXPECT_EQ(m.obj(t).shield_flash, 0.3f);
    EXPECT_EQ(m.obj(t).last_hit_time, 7.0f);
  }
}

// The cruiser stands at exactly 16, which is already outside. With no shield the hull shows the
// unsoftened hit: 90 - 10 = 80.
TEST(AttackAlerts, AuraReachesStrictlyLessThanSixteen) {
  SmallMatch m = two_sides();
  const std::uint64_t t = m.add(1, kKindInterceptor, 0, 0);
  const std::uint64_t a = m.add(0, kKindInterceptor, 0, 10);
  m.add(1, kKindShieldCruiser, 16, 0);
  m.obj(t).shield = 0.0f;
  m.obj(t).hull = 90.0f;
  m.game.damage_events.push_back({t, 10.0f, a});
  attack_alerts(m.game);
  EXPECT_EQ(m.obj(t).hull, 80.0f);
}

TEST(AttackAlerts, OneAlertPerTwelveSecondsAndNoneForAllies) {
  SmallMatch m = two_sides();
  const std::uint64_t ship = m.add(1, kKindInterceptor, 0, 0);
  const std::uint64_t base = m.add(1, kKindMainBase, 50, 0);
  const std::uint64_t enemy = m.add(0, kKindInterceptor, 0, 10);
  const std::uint64_t ally = m.add(2, kKindInterceptor, 0, 20);
  m.game.time = 20.0f;
  m.game.damage_events.push_back({ship, 1.0f, enemy});
  // Pushed last, hence handled first, so the base takes the one alert this player gets at time 20.
  m.game.damage_events.push_back({base, 1.0f, enemy});
  attack_alerts(m.game);
  // Newest first: the base's hit alerts, the ship's comes within 12 s of it.
  EXPECT_EQ(m.texts_for(1), std::vector<std::string>{"Unsere Basis wird angegriffen!"});
  // 12.5 seconds after the first alert, so the pause is over. The messages accumulate, which is
  // why the new one is read from the back.
  m.game.time = 32.5f;
  m.game.damage_events.push_back({ship, 1.0f, enemy});
  attack_alerts(m.game);
  EXPECT_EQ(m.texts_for(1).back(), "Unsere Einheiten werden angegriffen!");

  // Player 2 is on player 0's team: it neither alerts player 0 nor draws retaliation.
  const std::uint64_t own = m.add(0, kKindInterceptor, 5, 5);
  // Far from the earlier times, so the silence must come from the shared team and not from the
  // alert pause.
  m.game.time = 100.0f;
  m.game.damage_events.push_back({own, 1.0f, ally});
  attack_alerts(m.game);
  EXPECT_TRUE(m.texts_for(0).empty());
  EXPECT_FALSE(m.obj(own).target.has_value());
}

// A hit ship takes its attacker as target if it is armed or a carrier, idles or holds, and has no
// target yet. A moving ship keeps to its order, and structures do not react this way even when
// armed.
TEST(AttackAlerts, IdleOrHoldingArmedShipsAndCarriersRetaliate) {
  struct Case {
    const char* name;
    ObjectKind kind;
    Order order;
    bool retaliates;
  };
  const std::vector<Case> cases = {
      {"idle fighter", kKindInterceptor, order::Idle{}, true},
      {"holding fighter", kKindInterceptor, order::Hold{}, true},
      {"idle carrier", kKindCarrier, order::Idle{}, true},
      {"moving fighter", kKindInterceptor, order::Move{{1, 1}, 0}, false},
      {"idle repair ship", kKindRepair, order::Idle{}, false},
      {"idle defence structure", kKindDefence, order::Idle{}, false},
  };
  for (const Case& c : cases) {
    SmallMatch m = two_sides();
    const std::uint64_t t = m.add(1, c.kind, 0, 0);
    const std::uint64_t a = m.add(0, kKindInterceptor, 0, 10);
    m.obj(t).order = c.order;
    m.game.damage_events.push_back({t, 1.0f, a});
    attack_alerts(m.game);
    EXPECT_EQ(m.obj(t).target, c.retaliates ? std::optional<std::uint64_t>(a) : std::nullopt)
        << c.name;
  }
  // A target already chosen stays.
  SmallMatch m = two_sides();
  const std::uint64_t t = m.add(1, kKindInterceptor, 0, 0);
  const std::uint64_t a = m.add(0, kKindInterceptor, 0, 10);
  // No object has the number 99, which does no harm here: the stored target is neither replaced
  // nor cleared.
  m.obj(t).target = 99;
  m.game.damage_events.push_back({t, 1.0f, a});
  attack_alerts(m.game);
  EXPECT_EQ(m.obj(t).target, 99u);
}

TEST(AttackAlerts, NewestHitIsAppliedFirstAndCreditsTheKill) {
  SmallMatch m = two_sides();
  const std::uint64_t t = m.add(1, kKindInterceptor, 0, 0);
  const std::uint64_t older = m.add(2, kKindInterceptor, 0, 10);
  const std::uint64_t newer = m.add(0, kKindInterceptor, 0, 20);
  m.obj(t).shield = 0.0f;
  m.obj(t).hull = 10.0f;
  // Worked from the back: the newer 10 takes the hull from 10 to 0 and credits player 0. The older
  // 5 then meets a dead ship and changes neither hull nor kills.
  m.game.damage_events = {{t, 5.0f, older}, {t, 10.0f, newer}};
  attack_alerts(m.game);
  EXPECT_FALSE(m.obj(t).alive);
  EXPECT_EQ(m.obj(t).hull, 0.0f);  // the older hit found it dead
  EXPECT_EQ(m.game.stats[0].kills, 1u);
  EXPECT_EQ(m.game.stats[2].kills, 0u);
  EXPECT_EQ(m.game.stats[1].units_lost, 1u);
}

// ------------------------------------------------------------------------------ destruction

TEST(DestroyObject, CarrierTakesItsDronesAlongAndCountsOneLoss) {
  SmallMatch m = two_sides();
  const std::uint64_t carrier = m.add(1, kKindCarrier, 0, 0);
  const std::uint64_t d1 = m.add(1, kKindDrone, 1, 0);
  const std::uint64_t d2 = m.add(1, kKindDrone, 2, 0);
  // A drone that is already dead stays in the carrier's list but must not explode again. That
  // leaves two effects, the carrier's first and the live drone's second, and the drones do not add
  // to the loss count.
  m.obj(d2).alive = false;
  m.obj(carrier).drones = {d1, d2};
  destroy_object(m.game, carrier, false);
  EXPECT_FALSE(m.obj(carrier).alive);
  EXPECT_FALSE(m.obj(d1).alive);
  EXPECT_EQ(m.game.effects.size(), 2u);
  const auto& drone_blast = std::get<effect::Explosion>(m.game.effects[1]);
  EXPECT_EQ(drone_blast.size, 0.55f);
  EXPECT_EQ(m.game.stats[1].units_lost, 1u);
  EXPECT_TRUE(m.texts_for(1).empty());
}

// Silent suppresses the two blasts but not the message or the loss count. With radius 9 the first
// blast sits at height 3.15 with size 3.68; the second is moved to (13.6, 5.15, 17.3).
TEST(DestroyObject, StructureExplodesTwiceOrSilentlyAndAlwaysReports) {
  for (const bool silent : {false, true}) {
    SmallMatch m = two_sides();
    const std::uint64_t yard = m.add(1, kKindShipyard, 10, 20);
    destroy_object(m.game, yard, silent);
    EXPECT_EQ(m.texts_for(1), std::vector<std::string>{"Orbitalwerft zerstört!"});
    EXPECT_EQ(m.game.stats[1].units_lost, 1u);
    if (silent) {
      EXPECT_TRUE(m.game.effects.empty());
      continue;
    }
    ASSERT_EQ(m.game.effects.size(), 2u);
    const auto& first = std::get<effect::Explosion>(m.game.effects[0]);
    EXPECT_EQ(first.pos, (Vec3{10.0f, 0.35f * 9.0f, 20.0f}));
    EXPECT_EQ(first.size, 0.12f * 9.0f + 2.6f);
    EXPECT_EQ(first.colour, (Vec3{1.0f, 0.45f, 0.08f}));
    const auto& second = std::get<effect::Explosion>(m.game.effects[1]);
    EXPECT_EQ(second.pos, (Vec3{10.0f + 0.4f * 9.0f, 0.35f * 9.0f + 2.0f, 20.0f - 0.3f * 9.0f}));
    EXPECT_EQ(second.size, 1.6f);
    EXPECT_EQ(second.colour, (Vec3{1.0f, 0.67f, 0.33f}));
  }
}

TEST(DestroyObject, ShipsBurstInTheirFactionsColourAtTheirHeight) {
  const Vec3 colour[3] = {{1.0f, 0.45f, 0.08f}, {0.16f, 1.0f, 0.45f}, {0.16f, 0.62f, 1.0f}};
  for (Faction f : {0, 1, 2}) {
    for (const ObjectKind kind : {kKindScout, kKindBattleship}) {
      SmallMatch m = two_sides(0, f);
      const std::uint64_t ship = m.add(1, kind, 7, -3);
      m.obj(ship).altitude = 4.0f;
      m.game.time = 2.0f;
      destroy_object(m.game, ship, false);
      ASSERT_EQ(m.game.effects.size(), 1u);
      const auto& blast = std::get<effect::Explosion>(m.game.effects[0]);
      const float r = m.obj(ship).radius;
      // The bob adds 0.35 * sin(2.8), about 0.12, to the altitude of 4. The comparison is exact,
      // so the expected value uses the project's own sine function, as another one could differ in
      // the last bit.
      EXPECT_EQ(blast.pos, (Vec3{7.0f, 4.0f + 0.35f * util::sin_f(1.4f * 2.0f), -3.0f}));
      // The lower limit takes over for radii below about 1.22, where 0.45 * r drops under 0.55.
      EXPECT_EQ(blast.size, std::max(0.45f * r, 0.55f));
      EXPECT_EQ(blast.colour, colour[f]);
    }
    SmallMatch m = two_sides(0, f);
    const std::uint64_t yard = m.add(1, kKindShipyard, 0, 0);
    destroy_object(m.game, yard, false);
    ASSERT_EQ(m.game.effects.size(), 2u);
    EXPECT_EQ(std::get<effect::Explosion>(m.game.effects[0]).colour, colour[f]);
    EXPECT_EQ(std::get<effect::Explosion>(m.game.effects[1]).colour, (Vec3{1.0f, 0.67f, 0.33f}));
  }
}

TEST(DestroyObject, PendingBuilderRefundsMoneyAndAddsGas) {
  SmallMatch m = two_sides();
  m.player(0).money = 20.0f;
  m.player(0).gas = 10.0f;
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  // The order carries the money paid, 150, but no gas. The 75 gas that lift the stock from 10 to
  // 85 have to be derived from the ordered kind.
  m.obj(miner).order = order::PendingBuild{std::nullopt, {30, 30}, 150.0f, kKindLab};
  destroy_object(m.game, miner, false);
  EXPECT_EQ(m.player(0).money, 170.0f);
  EXPECT_EQ(m.player(0).gas, 85.0f);
}

TEST(DestroyObject, LeavesTheSelectionAndIsSafeTwice) {
  SmallMatch m = two_sides();
  const std::uint64_t a = m.add(0, kKindMiner, 0, 0);
  const std::uint64_t b = m.add(0, kKindMiner, 5, 0);
  m.obj(a).selected = true;
  // The duplicate entry matters: both copies of the destroyed object must go, not just the first.
  m.game.selection = {a, b, a};
  destroy_object(m.game, a, false);
  EXPECT_EQ(m.game.selection, std::vector<std::uint64_t>{b});
  EXPECT_FALSE(m.obj(a).selected);
  // Snapshot after the first call. The second must leave it equal; it may not count another loss
  // or add another effect.
  const MatchState after = m.game;
  destroy_object(m.game, a, false);
  EXPECT_EQ(static_cast<const MatchState&>(m.game), after);
}

TEST(DestroyObjectDeathTest, AStoredNumberOutsideTheListStopsTheProgram) {
  SmallMatch m = two_sides();
  m.game.damage_events.push_back({42, 1.0f, 0});
  // The match holds no objects, so 42 and 7 are both out of range. A death test runs its statement
  // in a child process, which leaves this match unchanged for the second check.
  EXPECT_DEATH(attack_alerts(m.game), "Objektnummer");
  EXPECT_DEATH(destroy_object(m.game, 7, false), "Objektnummer");
}

// --------------------------------------------------------------------------------- queries

TEST(RelationColor, EnemiesTakeTheSevenColoursInPlayerOrder) {
  SmallMatch m;
  m.add_player(0, 0);  // local
  m.add_player(0, 1);
  m.add_player(0, 0);
  m.add_player(0, 2);
  for (int i = 0; i < 7; ++i) m.add_player(0, 3);
  EXPECT_EQ(relation_color(m.game, 0), (Vec3{0.31f, 1.0f, 0.54f}));
  EXPECT_EQ(relation_color(m.game, 1), (Vec3{1.0f, 0.25f, 0.25f}));
  EXPECT_EQ(relation_color(m.game, 2), (Vec3{0.35f, 0.72f, 1.0f}));
  EXPECT_EQ(relation_color(m.game, 3), (Vec3{1.0f, 0.6f, 0.12f}));
  // Enemies are counted in player order, skipping the local player and allies. With 0 and 2
  // skipped, player p from 4 on is enemy p - 2: player 4 takes entry 2, and player 9 is enemy 7,
  // where 7 % 7 = 0.
  const Vec3 enemy[7] = {{1.0f, 0.25f, 0.25f}, {1.0f, 0.6f, 0.12f},  {0.95f, 0.35f, 0.95f},
                         {1.0f, 0.92f, 0.25f}, {0.62f, 0.42f, 1.0f}, {1.0f, 0.68f, 0.72f},
                         {0.78f, 0.58f, 0.38f}};
  // Players 1 and 3 are enemies 0 and 1; players 4 to 8 continue the list.
  for (std::uint64_t p = 4; p < 9; ++p) EXPECT_EQ(relation_color(m.game, p), enemy[p - 2]) << p;
  // Enemy number 7 wraps to the first colour.
  EXPECT_EQ(relation_color(m.game, 9), (Vec3{1.0f, 0.25f, 0.25f}));
  // Colours depend on who is looking: for player 1 both members of team 0 are enemies, numbered 0
  // and 1.
  m.game.local_player = 1;
  EXPECT_EQ(relation_color(m.game, 0), (Vec3{1.0f, 0.25f, 0.25f}));
  EXPECT_EQ(relation_color(m.game, 2), (Vec3{1.0f, 0.6f, 0.12f}));
}

// The enemy base at the origin and the unfinished one at x = 1 are nearer but do not count. The
// last two bases tie at 10 from the origin, so the earlier wins; from z = -9 the later is just 1
// away. Player 2 gets none, as an ally's base is no substitute.
TEST(NearestMainBase, FinishedOwnBasesOnlyFirstOnTies) {
  SmallMatch m = two_sides();
  m.add(1, kKindMainBase, 0, 0);
  m.add(0, kKindMainBase, 1, 0, false);
  const std::uint64_t first = m.add(0, kKindMainBase, 0, 10);
  m.add(0, kKindMainBase, 0, -10);
  EXPECT_EQ(nearest_main_base(m.game.objects, 0, 0, 0), first);
  EXPECT_EQ(nearest_main_base(m.game.objects, 0, 0, -9), first + 1);
  EXPECT_FALSE(nearest_main_base(m.game.objects, 2, 0, 0).has_value());
}

}  // namespace
