// The computer's timetable: timer, economy, building, research and the army.
#include <gtest/gtest.h>

#include <variant>

#include "ai_fixture.hpp"
#include "sim/production.hpp"
#include "util/mathf.hpp"

namespace {

using namespace ai_test;

// Counts plans still carried by living miners, not structures already standing. A finished
// building or an unfinished site does not raise the number.
std::uint64_t count_pending(const GameRes& game, std::uint64_t player, ObjectKind kind) {
  std::uint64_t n = 0;
  for (const SimObject& o : game.objects) {
    const auto* p = std::get_if<order::PendingBuild>(&o.order);
    n += (o.alive && o.owner == player && p != nullptr && p->kind == kind) ? 1 : 0;
  }
  return n;
}

std::size_t queued(const GameRes& game, std::uint64_t structure) {
  return game.objects[structure].queue.size();
}

// Null unless the unit is on an attack move, so tests assert on the pointer before they read the
// target point.
const order::AttackMove* attack_move(const GameRes& game, std::uint64_t unit) {
  return std::get_if<order::AttackMove>(&game.objects[unit].order);
}

// Higher reaction means shorter pauses. From 3 upwards the interval stays at half a second, which
// the value 7 checks.
TEST(AiThink, IntervalByReaction) {
  for (const auto& [reaction, seconds] :
       {std::pair{0ull, 3.0f}, std::pair{1ull, 2.0f}, std::pair{2ull, 1.0f}, std::pair{3ull, 0.5f},
        std::pair{7ull, 0.5f}}) {
    EXPECT_EQ(ai::think_interval(reaction), seconds) << reaction;
  }
}

TEST(AiThink, TimerReachingZeroThinksAndIsSetNotAdded) {
  GameRes game = empty_match();
  structure(game, 0, kKindMainBase, game.starts[0]);
  const std::uint64_t miner = ship(game, 0, kKindMiner, game.starts[0]);
  game.players[0].money = 0.0f;  // nothing to build
  // 0.0625 and 0.03125 are powers of two and exact as floats, so two steps bring the timer to
  // exactly 0 and the comparisons need no tolerance. The idle miner serves as the probe: it gets a
  // mining order only when a think has run.
  game.ai[0].think_timer = 0.0625f;
  ai::ai_think(game, 0, 0.03125f);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[miner].order));
  EXPECT_EQ(game.ai[0].think_timer, 0.03125f);
  ai::ai_think(game, 0, 0.03125f);  // exactly 0: thinks
  EXPECT_TRUE(std::holds_alternative<order::Mine>(game.objects[miner].order));
  EXPECT_EQ(game.ai[0].think_timer, ai::think_interval(game.ai_settings.reaction));
  // 0.01 - 0.05 leaves -0.04. Adding the interval to that would come out 0.04 short, whereas the
  // full interval is expected.
  game.ai[0].think_timer = 0.01f;
  ai::ai_think(game, 0, 0.05f);  // the overshoot is dropped
  EXPECT_EQ(game.ai[0].think_timer, ai::think_interval(game.ai_settings.reaction));
}

TEST(AiThink, ShipsWithoutStructuresDoNothing) {
  GameRes game = empty_match();
  const std::uint64_t miner = ship(game, 0, kKindMiner, game.starts[0]);
  const std::uint64_t fighter = ship(game, 0, kKindInterceptor, {0.0f, 0.0f});
  // A full copy allows whole lists to be compared, so any changed order, target, price or new
  // object would show. The think timer is not among them and may change.
  const GameRes before = game;
  think_now(game, 0);
  EXPECT_EQ(game.objects, before.objects);
  EXPECT_EQ(game.players, before.players);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[miner].order));
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[fighter].order));
}

TEST(AiThink, IdleMinersMineTheNearestAsteroidField) {
  GameRes game = empty_match();
  structure(game, 0, kKindMainBase, game.starts[0]);
  const std::uint64_t empty = ship(game, 0, kKindMiner, game.starts[0]);
  const std::uint64_t loaded = ship(game, 0, kKindMiner, game.starts[0]);
  // With cargo on board the miner has to unload first, so it starts in the returning state while
  // the empty one flies out. The target is set only to show that the new order clears it.
  game.objects[loaded].load = 3.0f;
  game.objects[loaded].target = empty;
  game.players[0].money = 0.0f;  // nothing to build
  think_now(game, 0);
  const auto expected = nearest_asteroid_field(game, game.starts[0]);
  ASSERT_TRUE(expected);
  const Order flying = order::Mine{*expected, 0.0f, order::kMineFlying};
  const Order returning = order::Mine{*expected, 0.0f, order::kMineReturning};
  EXPECT_EQ(game.objects[empty].order, flying);
  EXPECT_EQ(game.objects[loaded].order, returning);
  EXPECT_FALSE(game.objects[loaded].target);
}

TEST(AiThink, MinerCapsByMainBases) {
  struct Case {
    std::size_t bases;
    std::size_t miners;
    std::size_t queued_per_base;  // miners each base has queued before the think
    std::size_t expect_new;       // new entries over all bases
  };
  // One base stops at 17 miners, two at 32 and four at 40. With two bases and 31 miners both still
  // add one, giving 33, so the total is not raised between bases within a think. A base with two
  // miners queued adds none, even at only 10 miners.
  for (const Case c : {Case{1, 16, 0, 1}, Case{1, 17, 0, 0}, Case{1, 15, 1, 1}, Case{1, 10, 2, 0},
                       Case{2, 31, 0, 2}, Case{2, 32, 0, 0}, Case{3, 39, 0, 3}, Case{4, 39, 0, 4},
                       Case{4, 40, 0, 0}}) {
    GameRes game = empty_match();
    std::vector<std::uint64_t> bases;
    for (std::size_t b = 0; b < c.bases; ++b) {
      bases.push_back(
          structure(game, 0, kKindMainBase, {-200.0f + 60.0f * static_cast<float>(b), -200.0f}));
      for (std::size_t q = 0; q < c.queued_per_base; ++q) {
        // Written straight into the queue, so no price is paid and only the entry's presence
        // counts.
        game.objects[bases.back()].queue.push_back({kKindMiner, 50.0f});
      }
    }
    for (std::size_t m = 0; m < c.miners; ++m) ship(game, 0, kKindMiner, {0.0f, -200.0f});
    think_now(game, 0);
    std::size_t added = 0;
    // The entries put in beforehand are subtracted, leaving what this think added.
    for (const std::uint64_t b : bases) added += queued(game, b) - c.queued_per_base;
    EXPECT_EQ(added, c.expect_new)
        << c.bases << " bases, " << c.miners << " miners, " << c.queued_per_base << " queued";
  }
}

TEST(AiThink, FirstShipyardAtEightMinersOrAfter200Seconds) {
  struct Case {
    std::size_t miners;
    float time;
    bool shipyard;
  };
  // Either condition is enough: 8 miners at 10 seconds, or 3 miners once the time is past 200.
  // Exactly 200 is not past it, hence the pair 200 and 200.5.
  for (const Case c : {Case{7, 199.0f, false}, Case{8, 10.0f, true}, Case{3, 200.0f, false},
                       Case{3, 200.5f, true}}) {
    AiSettings settings;
    // Defences are switched off so that they cannot take a miner or money from the step under
    // test.
    settings.defend = false;
    GameRes game = empty_match(settings);
    game.time = c.time;
    structure(game, 0, kKindMainBase, game.starts[0]);
    for (std::size_t m = 0; m < c.miners; ++m) ship(game, 0, kKindMiner, game.starts[0]);
    think_now(game, 0);
    EXPECT_EQ(count_pending(game, 0, kKindShipyard) > 0, c.shipyard)
        << c.miners << " miners at " << c.time << " s";
  }
}

TEST(AiThink, DefencesOnlyWhenDefendIsSetAndAtMostThree) {
  for (const bool defend : {false, true}) {
    AiSettings settings;
    settings.defend = defend;
    settings.expand = false;
    GameRes game = empty_match(settings);
    structure(game, 0, kKindMainBase, game.starts[0]);
    // A planned building ties up one miner, so twelve leave enough builders for the defences and
    // for whatever else the thinks order.
    for (int m = 0; m < 12; ++m) ship(game, 0, kKindMiner, game.starts[0]);
    game.time = 149.0f;
    think_now(game, 0);
    EXPECT_EQ(count_pending(game, 0, kKindDefence), 0u);
    // Just past the first time limit one think plans exactly one defence, not the whole set.
    game.time = 151.0f;
    think_now(game, 0);
    EXPECT_EQ(count_pending(game, 0, kKindDefence), defend ? 1u : 0u);
    game.time = 331.0f;
    // Four more thinks could bring the total to five. It stops at three, so defences that are only
    // planned count towards the limit.
    for (int i = 0; i < 4; ++i) think_now(game, 0);
    EXPECT_EQ(count_pending(game, 0, kKindDefence), defend ? 3u : 0u);
  }
}

TEST(AiThink, TwoIdleLabsStartDifferentResearchAndUnaffordableWaits) {
  GameRes game = empty_match();
  structure(game, 0, kKindMainBase, game.starts[0]);
  const std::uint64_t lab1 = structure(game, 0, kKindLab, {-200.0f, -150.0f});
  const std::uint64_t lab2 = structure(game, 0, kKindLab, {-150.0f, -200.0f});
  think_now(game, 0);
  ASSERT_TRUE(game.objects[lab1].researching);
  ASSERT_TRUE(game.objects[lab2].researching);
  // The second lab has to see the choice the first made in the same think, otherwise both would
  // take the siege research.
  EXPECT_EQ(game.objects[lab1].research_type, kResearchSiege);
  EXPECT_EQ(game.objects[lab2].research_type, 0);

  // Siege done and weapons I running: the first acceptable type is armour I (3). Without the
  // money for it the lab stays idle, although cheaper types further down might fit.
  GameRes poor = empty_match();
  structure(poor, 0, kKindMainBase, poor.starts[0]);
  const std::uint64_t lab = structure(poor, 0, kKindLab, {-200.0f, -150.0f});
  // Finished research is a bit mask indexed by type, so this marks siege as done and takes it off
  // the list.
  poor.players[0].research = 1u << kResearchSiege;
  poor.players[0].money = research_costs[3].money - 1.0f;
  const Player before = poor.players[0];
  poor.objects[lab].researching = false;
  const std::uint64_t busy = structure(poor, 0, kKindLab, {-150.0f, -200.0f});
  // The busy lab holds type 0, which keeps the idle one from choosing it and moves it on to type
  // 3, one unit of money short.
  poor.objects[busy].researching = true;
  poor.objects[busy].research_type = 0;
  think_now(poor, 0);
  EXPECT_FALSE(poor.objects[lab].researching);
  // Not an equality, because other steps of the same think may spend money. The idle lab above is
  // the real check.
  EXPECT_LE(poor.players[0].money, before.money);
}

// A computer with a main base, a fleet at home and its rival's base far away.
struct Battle {
  GameRes game;
  // Indices into the game's objects. They stay correct when the Battle is returned or more ships
  // are spawned.
  std::vector<std::uint64_t> army;
  std::uint64_t enemy_base = 0;
};

// Builds the same opening for each army test: both main bases on their start points and the
// requested ships at home. The kind is a parameter because ships differ in the supply they add to
// the army.
Battle battle(const AiSettings& settings, std::size_t ships, float time,
              ObjectKind kind = kKindInterceptor) {
  Battle b{empty_match(settings), {}, 0};
  b.game.time = time;
  structure(b.game, 0, kKindMainBase, b.game.starts[0]);
  b.enemy_base = structure(b.game, 1, kKindMainBase, b.game.starts[1]);
  for (std::size_t i = 0; i < ships; ++i) {
    b.army.push_back(ship(b.game, 0, kind, b.game.starts[0]));
  }
  // No money: the timetable's purchases stay out of the way.
  b.game.players[0].money = 0.0f;
  b.game.players[0].gas = 0.0f;
  return b;
}

// Attacks allowed from the first second, launched at small armies.
AiSettings attacks_from_the_start(std::uint8_t aggression, std::uint32_t army_max) {
  AiSettings settings;
  settings.aggression = aggression;
  settings.first_attack_minutes = 0;
  settings.army_max = army_max;
  return settings;
}

TEST(AiArmy, PassiveNeverAttacksButDefends) {
  // The easy preset is read from a match set up for this purpose, so the test follows the real
  // settings. The assertion after it stops the test if that preset is no longer passive.
  AiSettings passive =
      ai_match::new_ai_match({{0, 0, settings::AiPreset::Leicht}}, 1, ai_match::builtin_map(0))
          .presets[0];
  ASSERT_EQ(passive.aggression, kAggressionPassiv);
  Battle b = battle(passive, 30, 5000.0f);
  // A threshold of 0 and a late time remove the other reasons to wait, so only the passive setting
  // holds the army back.
  b.game.ai[0].attack_threshold = 0;
  for (int i = 0; i < 5; ++i) think_now(b.game, 0);
  EXPECT_FALSE(b.game.ai[0].attacking);
  for (const std::uint64_t u : b.army) {
    EXPECT_TRUE(std::holds_alternative<order::Idle>(b.game.objects[u].order));
  }

  // An enemy miner near the base is a threat; an ally's warship is not.
  GameRes& game = b.game;
  // Putting both players in one team makes the gunship an ally. It is taken out and the team
  // restored below, so the later steps face an enemy again.
  game.players[1].team = 0;
  const std::uint64_t ally = ship(game, 1, kKindGunship, game.starts[0] + Vec2{30.0f, 0.0f});
  think_now(game, 0);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[b.army[0]].order));
  game.objects[ally].alive = false;
  game.players[1].team = 1;
  // Enemy drones and structures beside the base are no threat either.
  const std::uint64_t drone = ship(game, 1, kKindDrone, game.starts[0] + Vec2{30.0f, 0.0f});
  const std::uint64_t refinery =
      structure(game, 1, kKindRefinery, game.starts[0] + Vec2{-30.0f, 0.0f});
  const std::uint64_t base = structure(game, 1, kKindMainBase, game.starts[0] + Vec2{0, -30.0f});
  think_now(game, 0);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[b.army[0]].order));
  for (const std::uint64_t o : {drone, refinery, base}) game.objects[o].alive = false;
  const Vec2 threat_at = game.starts[0] + Vec2{0.0f, 60.0f};
  ship(game, 1, kKindMiner, threat_at);
  // A unit with a target counts as busy even while its order is Idle, so it is left alone like the
  // one that is attacking.
  game.objects[b.army[1]].target = b.enemy_base;
  game.objects[b.army[2]].order = order::Attack{b.enemy_base};
  think_now(game, 0);
  const order::AttackMove* m = attack_move(game, b.army[0]);
  ASSERT_NE(m, nullptr);
  // Units are spread around the point instead of being sent to one spot, so up to 7 units of
  // offset are accepted on each axis.
  EXPECT_LE(std::abs(m->point.x - threat_at.x), 7.0f);
  EXPECT_LE(std::abs(m->point.z - threat_at.z), 7.0f);
  EXPECT_EQ(m->flag, 0);
  // Busy units keep what they do.
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[b.army[1]].order));
  EXPECT_TRUE(std::holds_alternative<order::Attack>(game.objects[b.army[2]].order));
  EXPECT_FALSE(game.ai[0].attacking);
}

TEST(AiArmy, LaunchAtTheThresholdCappedByArmyMax) {
  const AiSettings settings = attacks_from_the_start(kAggressionNormal, 4);
  // The stored threshold of 10 is capped by the army maximum of 4, so three ships wait and four
  // set off.
  for (const std::size_t ships : {3u, 4u}) {
    Battle b = battle(settings, ships, 1.0f);
    b.game.ai[0].attack_threshold = 10;
    think_now(b.game, 0);
    EXPECT_EQ(b.game.ai[0].attacking, ships >= 4) << ships;
    if (ships < 4) continue;
    // The step of 7 is added to the stored 10, not to the capped 4.
    EXPECT_EQ(b.game.ai[0].attack_threshold, 17u);
    EXPECT_EQ(b.game.ai[0].retarget_countdown, 6);
    const Vec2 e = b.game.objects[b.enemy_base].pos;
    for (const std::uint64_t u : b.army) {
      const order::AttackMove* m = attack_move(b.game, u);
      ASSERT_NE(m, nullptr);
      EXPECT_LE(std::abs(m->point.x - e.x), 7.0f);
      EXPECT_LE(std::abs(m->point.z - e.z), 7.0f);
    }
  }
}

TEST(AiArmy, ThresholdRisesByTheStepUpTo90AndReplacesTheUnsetValue) {
  const AiSettings settings = attacks_from_the_start(kAggressionAggressiv, 4);
  Battle b = battle(settings, 40, 1.0f);
  // The largest 32-bit value marks a threshold not yet chosen. Left in place, it would overflow
  // when the step is added.
  b.game.ai[0].attack_threshold = 4294967295u;
  think_now(b.game, 0);
  EXPECT_TRUE(b.game.ai[0].attacking);
  EXPECT_EQ(b.game.ai[0].attack_threshold, 13u);  // 7 put in, then one step of 6
  // The attack is ended by hand because the threshold rises only at a launch. From 88 a step of 6
  // would give 94, which is cut to 90.
  b.game.ai[0].attacking = false;
  b.game.ai[0].attack_threshold = 88;
  think_now(b.game, 0);
  EXPECT_EQ(b.game.ai[0].attack_threshold, 90u);
}

TEST(AiArmy, AttackWithTwoShipsEndsInTheSameThink) {
  // Army size is measured in supply: two gunships make 6, which passes the capped threshold of 2,
  // so the attack starts. Two ships are too few to keep it going and it ends at once.
  const AiSettings settings = attacks_from_the_start(kAggressionNormal, 2);
  Battle b = battle(settings, 2, 1.0f, kKindGunship);  // army supply 6
  b.game.ai[0].attack_threshold = 10;
  think_now(b.game, 0);
  EXPECT_FALSE(b.game.ai[0].attacking);
  // The raised threshold is the proof that an attack was launched, since the flag is already false
  // again.
  EXPECT_EQ(b.game.ai[0].attack_threshold, 17u);
}

TEST(AiArmy, CallOffRedirectsEveryUnitToTheRallyPoint) {
  AiSettings settings;
  settings.aggression = kAggressionNormal;
  // At 60 seconds the first attack is still nine minutes off, so the attack forced on below is not
  // allowed and has to be called off.
  settings.first_attack_minutes = 10;
  Battle b = battle(settings, 5, 60.0f);
  b.game.ai[0].attacking = true;
  // One unit is given a real attack order and a target, to show that calling off also reaches
  // units that are busy.
  b.game.objects[b.army[0]].order = order::Attack{b.enemy_base};
  b.game.objects[b.army[0]].target = b.enemy_base;
  think_now(b.game, 0);
  EXPECT_FALSE(b.game.ai[0].attacking);
  const Vec2 h = b.game.starts[0];
  // The angle points from home to the map's centre, with sine for x and cosine for z. A base at
  // (0, 150) gives an angle of half a turn and a rally point at (0, 112), 38 units closer to the
  // centre.
  const float a = util::atan2_f(-h.x, -h.z);
  const Vec2 rally{h.x + 38.0f * util::sin_f(a), h.z + 38.0f * util::cos_f(a)};
  for (const std::uint64_t u : b.army) {
    const order::AttackMove* m = attack_move(b.game, u);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(b.game.objects[u].target);
    EXPECT_LE(std::abs(m->point.x - rally.x), 7.0f);
    EXPECT_LE(std::abs(m->point.z - rally.z), 7.0f);
  }
}

TEST(AiArmy, OnlyIdleUnitsFarFromEveryStructureGather) {
  AiSettings settings;
  settings.aggression = kAggressionPassiv;
  Battle b = battle(settings, 0, 1.0f);
  GameRes& game = b.game;
  const Vec2 h = game.starts[0];
  const Vec2 far = h * 0.2f;
  // Gathering concerns units at least 110 from the structures, so this checks that the chosen spot
  // is far enough on this map. The near ship stands 100 from the base and has to stay.
  ASSERT_GE(length(far - h), 110.0f);
  const std::uint64_t idle_far = ship(game, 0, kKindGunship, far);
  const std::uint64_t idle_near = ship(game, 0, kKindGunship, h + Vec2{0.0f, 100.0f});
  // Holding and moving ships stand on the same far spot as the idle one, so only their orders can
  // explain the different treatment.
  const std::uint64_t holding = ship(game, 0, kKindGunship, far);
  game.objects[holding].order = order::Hold{};
  const std::uint64_t moving = ship(game, 0, kKindGunship, far);
  game.objects[moving].order = order::Move{{0.0f, 0.0f}, 0};
  think_now(game, 0);
  EXPECT_NE(attack_move(game, idle_far), nullptr);
  EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[idle_near].order));
  EXPECT_TRUE(std::holds_alternative<order::Hold>(game.objects[holding].order));
  EXPECT_TRUE(std::holds_alternative<order::Move>(game.objects[moving].order));
}

TEST(AiThink, RallyPointsOfNewStructuresFaceTheCentre) {
  GameRes game = empty_match();
  const std::uint64_t base = structure(game, 0, kKindMainBase, game.starts[0]);
  // Still unfinished, which shows that a shipyard gets its rally point without waiting for
  // completion.
  const std::uint64_t yard = structure(game, 0, kKindShipyard, game.starts[0] * 0.8f, false);
  const std::uint64_t set = structure(game, 0, kKindShipyard, game.starts[0] * 0.7f);
  // A rally setting that is already there must survive the think. Only structures without one are
  // given a default.
  game.objects[set].rally_kind = kRallyField;
  think_now(game, 0);
  EXPECT_EQ(game.objects[base].rally_kind, kRallyNone);
  EXPECT_EQ(game.objects[yard].rally_kind, kRallyPoint);
  // The rally point lies closer to the centre than the start point, so it does not send new ships
  // behind the base.
  EXPECT_LT(length(game.objects[yard].rally_point), length(game.starts[0]));
  EXPECT_EQ(game.objects[set].rally_kind, kRallyField);
}

}  // namespace

namespace {

TEST(AiThink, UnattendedOwnFactionSitesGetTheNearestFreeMiner) {
  GameRes game = empty_match();
  game.players[0].money = 0.0f;
  const Vec2 s = game.starts[0];
  structure(game, 0, kKindMainBase, s);
  const std::uint64_t site = structure(game, 0, kKindSupply, s + Vec2{30.0f, 0.0f}, false);
  // The site is 30 to one side of the base, so this miner is 50 away from it and the other only
  // 10. The farther one has the lower index, so taking the first free miner would fail.
  const std::uint64_t far = ship(game, 0, kKindMiner, s + Vec2{-20.0f, 0.0f});
  const std::uint64_t near = ship(game, 0, kKindMiner, s + Vec2{20.0f, 0.0f});
  think_now(game, 0);
  // Sent to mine first (the step before), so it will go back to mining afterwards.
  const auto* construct = std::get_if<order::Construct>(&game.objects[near].order);
  ASSERT_NE(construct, nullptr);
  EXPECT_EQ(construct->site, site);
  EXPECT_EQ(construct->resume, 1u);
  EXPECT_FALSE(std::holds_alternative<order::Construct>(game.objects[far].order));
  think_now(game, 0);  // staffed now: nobody else is sent
  EXPECT_FALSE(std::holds_alternative<order::Construct>(game.objects[far].order));

  // Sites of the other factions build themselves.
  GameRes other = empty_match();
  // No money means that this miner cannot be wanted as a builder, so a construction order could
  // come only from the step that staffs sites.
  other.players[1].money = 0.0f;
  const Vec2 t = other.starts[1];
  structure(other, 1, kKindMainBase, t);
  structure(other, 1, kKindSupply, t + Vec2{30.0f, 0.0f}, false);
  const std::uint64_t miner = ship(other, 1, kKindMiner, t + Vec2{20.0f, 0.0f});
  think_now(other, 1);
  EXPECT_FALSE(std::holds_alternative<order::Construct>(other.objects[miner].order));
}

TEST(AiThink, SupplyDepotWhenFreeSupplyRunsLow) {
  struct Case {
    std::uint32_t used;
    std::uint32_t cap;
    int yards;
    int depots_building;
    bool depot;
  };
  // Without a shipyard, 4 free supply calls for a depot and 5 does not. With two yards the limit
  // moves up: 10 free is too little and 11 is enough. A depot under construction does not prevent
  // another, and at 199 of 200 none is planned although only 1 is free.
  for (const Case c :
       {Case{6, 10, 0, 0, true}, Case{5, 10, 0, 0, false}, Case{199, 200, 0, 0, false},
        Case{20, 30, 2, 1, true}, Case{20, 30, 1, 1, false}, Case{19, 30, 2, 0, false}}) {
    AiSettings settings;
    settings.defend = false;
    GameRes game = empty_match(settings);
    const Vec2 s = game.starts[0];
    structure(game, 0, kKindMainBase, s);
    for (int y = 0; y < c.yards; ++y) {
      structure(game, 0, kKindShipyard, s * (0.9f - 0.1f * static_cast<float>(y)));
    }
    for (int d = 0; d < c.depots_building; ++d) {
      structure(game, 0, kKindSupply, s * 0.6f + Vec2{12.0f * static_cast<float>(d), 0.0f}, false);
    }
    // One miner may go to staff the unfinished depot; the other builds.
    ship(game, 0, kKindMiner, s);
    ship(game, 0, kKindMiner, s);
    // Set after the spawning, so these are the numbers the think finds, whatever the structures
    // and ships above would add up to.
    game.players[0].supply_used = c.used;
    game.players[0].supply_cap = c.cap;
    think_now(game, 0);
    EXPECT_EQ(count_pending(game, 0, kKindSupply), c.depot ? 1u : 0u)
        << c.used << "/" << c.cap << " with " << c.yards << " yards";
  }
}

TEST(AiThink, OneAsteroidMinerMovesToGasPerThink) {
  GameRes game = empty_match();
  game.players[0].money = 0.0f;
  const Vec2 s = game.starts[0];
  structure(game, 0, kKindMainBase, s);
  structure(game, 0, kKindRefinery, s * 0.9f);
  const auto field = nearest_asteroid_field(game, s);
  ASSERT_TRUE(field);
  std::vector<std::uint64_t> miners;
  for (int m = 0; m < 3; ++m) {
    miners.push_back(ship(game, 0, kKindMiner, s));
    game.objects[miners.back()].order = order::Mine{*field, 1.0f, order::kMineMining};
  }
  // Moving a loaded miner would delay its delivery. It has the lowest index, so the choice has to
  // skip it and take the next one.
  game.objects[miners[0]].load = 2.0f;  // carrying: not taken
  think_now(game, 0);
  const auto* moved = std::get_if<order::Mine>(&game.objects[miners[1]].order);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(game.fields[moved->field].gas);
  EXPECT_EQ(moved->state, order::kMineFlying);
  // The third miner fits as well as the second, but only one changes over in a think, so the
  // asteroid field is not emptied of miners at once.
  const auto* kept = std::get_if<order::Mine>(&game.objects[miners[2]].order);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->field, *field);
  EXPECT_EQ(std::get<order::Mine>(game.objects[miners[0]].order).field, *field);
}

TEST(AiThink, GasMinerGoesOnlyToAGeyserWithinReach) {
  for (const float distance : {159.0f, 161.0f}) {
    GameRes game = empty_match();
    game.players[0].money = 0.0f;  // the miner is not wanted as a builder
    const Vec2 s = game.starts[0];
    structure(game, 0, kKindMainBase, s);
    structure(game, 0, kKindRefinery, s * 0.9f);
    const auto field = nearest_asteroid_field(game, s);
    ASSERT_TRUE(field);
    const std::uint64_t miner = ship(game, 0, kKindMiner, s);
    game.objects[miner].order = order::Mine{*field, 1.0f, order::kMineMining};
    // All geysers are moved to one point, so no other can be in reach. At 159 from the base the
    // miner changes to gas, at 161 it keeps its asteroid field.
    for (ResourceField& f : game.fields) {
      if (f.gas) f.pos = s + Vec2{distance, 0.0f};
    }
    think_now(game, 0);
    const auto* mine = std::get_if<order::Mine>(&game.objects[miner].order);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(game.fields[mine->field].gas, distance < 160.0f) << distance;
  }
}

TEST(AiThink, ShipProductionStopsAtTheArmyMaximum) {
  for (const std::uint32_t ships : {4u, 5u}) {
    // Four interceptors leave room for one more ship below the maximum of 5. With five the queue
    // has to stay empty although money is plentiful.
    AiSettings settings;
    settings.army_max = 5;
    GameRes game = empty_match(settings);
    const Vec2 s = game.starts[0];
    structure(game, 0, kKindMainBase, s);
    const std::uint64_t yard = structure(game, 0, kKindShipyard, s * 0.85f);
    for (std::uint32_t i = 0; i < ships; ++i) ship(game, 0, kKindInterceptor, s);
    think_now(game, 0);
    EXPECT_EQ(queued(game, yard), ships < 5 ? 1u : 0u) << ships << " interceptors";
  }
}

TEST(AiThink, ShipyardsFollowTheMixAndLargeShipyardsTheHeavyRules) {
  struct Case {
    std::vector<ObjectKind> army;
    std::uint32_t locked;
    std::uint32_t research;
    float time;
    ObjectKind line;
    ObjectKind heavy;
  };
  // Round brackets are needed here: in braces the two values would be read as a list of elements,
  // not as a count and a fill value.
  const std::vector<ObjectKind> eight_fighters(8, kKindInterceptor);
  for (const Case& c : {
           // With nothing built, the line yard starts with an interceptor and the large yard with
           // a carrier. One interceptor makes a gunship due, or a flak frigate if the gunship is
           // locked. Locking kinds 1 to 6 leaves the torpedo boat. Eight fighters turn the large
           // yard to a repair ship. Once a carrier exists the battlecruiser follows, or another
           // carrier if that is locked, or a battleship after the flagship research.
           Case{{}, 0, 0, 100.0f, kKindInterceptor, kKindCarrier},
           Case{{kKindInterceptor}, 0, 0, 100.0f, kKindGunship, kKindCarrier},
           Case{{kKindInterceptor}, 1u << kKindGunship, 0, 100.0f, kKindFlakFrigate, kKindCarrier},
           Case{{}, 0b111111u << 1, 0, 100.0f, kKindTorpedoBoat, kKindCarrier},
           Case{{}, 0b111111u << 1, 1u << kResearchSiege, 100.0f, kKindTorpedoBoat, kKindCarrier},
           Case{eight_fighters, 0, 0, 100.0f, kKindGunship, kKindRepair},
           Case{{kKindCarrier}, 0, 0, 500.0f, kKindInterceptor, kKindBattlecruiser},
           Case{
               {kKindCarrier}, 1u << kKindBattlecruiser, 0, 700.0f, kKindInterceptor, kKindCarrier},
           Case{{kKindCarrier},
                1u << kKindBattlecruiser,
                1u << kResearchFlagship,
                700.0f,
                kKindInterceptor,
                kKindBattleship},
       }) {
    GameRes game = empty_match();
    game.time = c.time;
    const Vec2 s = game.starts[0];
    structure(game, 0, kKindMainBase, s);
    const std::uint64_t yard = structure(game, 0, kKindShipyard, s * 0.85f);
    const std::uint64_t large = structure(game, 0, kKindLargeShipyard, s * 0.7f);
    // The ships are spawned after the yards and before the think, so they count as the existing
    // army when the mix is worked out.
    for (const ObjectKind k : c.army) ship(game, 0, k, s);
    game.players[0].locked_kinds = c.locked;
    game.players[0].research = c.research;
    think_now(game, 0);
    // Reading the front of an empty queue is undefined, so an empty one has to end the test here.
    ASSERT_FALSE(game.objects[yard].queue.empty());
    EXPECT_EQ(game.objects[yard].queue.front().kind, c.line) << c.army.size() << " " << c.time;
    ASSERT_FALSE(game.objects[large].queue.empty());
    EXPECT_EQ(game.objects[large].queue.front().kind, c.heavy) << c.army.size() << " " << c.time;
  }
}

}  // namespace

namespace {

TEST(AiThink, LaterBuildingsWaitForTheirTimeAndAFinishedPrerequisite) {
  struct Case {
    float time;
    ObjectKind owned;  // what already stands beside the main base
    int count;
    bool finished;
    bool expand;
    ObjectKind watched;
    std::uint64_t planned;
  };
  for (const Case c : {
           // The time limits are exclusive: 270 plans no large shipyard, 271 does. The third entry
           // of such a group has the time but an unfinished prerequisite. For further shipyards
           // and main bases the number owned matters: a third yard is planned but no fourth, and a
           // second main base blocks another even while unfinished.
           Case{270.0f, kKindShipyard, 1, true, false, kKindLargeShipyard, 0},
           Case{271.0f, kKindShipyard, 1, true, false, kKindLargeShipyard, 1},
           Case{271.0f, kKindShipyard, 1, false, false, kKindLargeShipyard, 0},
           Case{220.0f, kKindShipyard, 1, true, false, kKindLab, 0},
           Case{221.0f, kKindShipyard, 1, true, false, kKindLab, 1},
           Case{221.0f, kKindShipyard, 1, false, false, kKindLab, 0},
           Case{420.0f, kKindRefinery, 1, true, false, kKindRefinery, 0},
           Case{421.0f, kKindRefinery, 1, true, false, kKindRefinery, 1},
           Case{421.0f, kKindRefinery, 1, false, false, kKindRefinery, 0},
           Case{560.0f, kKindShipyard, 2, true, false, kKindShipyard, 0},
           Case{561.0f, kKindShipyard, 2, true, false, kKindShipyard, 1},
           Case{561.0f, kKindShipyard, 3, true, false, kKindShipyard, 0},
           Case{380.0f, kKindShipyard, 0, true, true, kKindMainBase, 0},
           Case{381.0f, kKindShipyard, 0, true, true, kKindMainBase, 1},
           Case{381.0f, kKindShipyard, 0, true, false, kKindMainBase, 0},
           Case{381.0f, kKindMainBase, 1, true, true, kKindMainBase, 0},
           Case{381.0f, kKindMainBase, 1, false, true, kKindMainBase, 0},
       }) {
    AiSettings settings;
    settings.defend = false;
    // Expansion is on only in cases that watch for a main base. Elsewhere it could take a miner
    // and money from the building under test.
    settings.expand = c.expand;
    GameRes game = empty_match(settings);
    game.time = c.time;
    game.players[0].supply_cap = 200;  // no depots in the way
    const Vec2 s = game.starts[0];
    structure(game, 0, kKindMainBase, s);
    for (int i = 0; i < c.count; ++i) {
      // Several copies are lined up between the start point and the centre at 0.9, 0.75 and 0.6 of
      // the way out, so they do not share a spot.
      structure(game, 0, c.owned, s * (0.9f - 0.15f * static_cast<float>(i)), c.finished);
    }
    // Fewer than 8 miners, so the first shipyard and refinery steps stay quiet.
    for (int m = 0; m < 6; ++m) ship(game, 0, kKindMiner, s);
    think_now(game, 0);
    // The exact number is compared, so planning the same building twice in one think would fail
    // too.
    EXPECT_EQ(count_pending(game, 0, c.watched), c.planned)
        << "kind " << int{c.watched} << " at " << c.time << " s";
  }
}

TEST(AiArmy, RetargetsEverySixthThinkAtTheEnemyStructureNearestHome) {
  const AiSettings settings = attacks_from_the_start(kAggressionNormal, 4);
  Battle b = battle(settings, 4, 1.0f);
  GameRes& game = b.game;
  game.ai[0].attack_threshold = 10;
  think_now(game, 0);
  ASSERT_TRUE(game.ai[0].attacking);
  ASSERT_EQ(game.ai[0].retarget_countdown, 6);

  auto all_idle = [&] {
    for (const std::uint64_t u : b.army) game.objects[u].order = order::Idle{};
  };
  // Clearing the orders by hand makes new ones visible: a unit that is not idle afterwards must
  // have been given an order by a later think.
  all_idle();
  // The launch set the countdown to 6. Five thinks bring it to 1 without new orders, and the sixth
  // picks a target and sets it back to 6.
  for (int i = 5; i >= 1; --i) {
    think_now(game, 0);
    EXPECT_EQ(game.ai[0].retarget_countdown, i);
    for (const std::uint64_t u : b.army) {
      EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[u].order)) << i;
    }
  }
  // Any structure kind of the rival counts; the one nearest home is the new target.
  const Vec2 near_home = game.starts[0] * 0.5f;
  // Unfinished and only half the start point's distance away, it is nearer to home than the
  // rival's main base and therefore replaces it as the target.
  structure(game, 1, kKindSupply, near_home, false);
  think_now(game, 0);
  EXPECT_EQ(game.ai[0].retarget_countdown, 6);
  for (const std::uint64_t u : b.army) {
    const order::AttackMove* m = attack_move(game, u);
    ASSERT_NE(m, nullptr);
    EXPECT_LE(std::abs(m->point.x - near_home.x), 7.0f);
    EXPECT_LE(std::abs(m->point.z - near_home.z), 7.0f);
  }

  // Without an enemy structure the army keeps its orders and the attack goes on.
  for (SimObject& o : game.objects) {
    if (o.owner == 1) o.alive = false;
  }
  all_idle();
  // Six thinks take the countdown once round, so the search for a target does run. Finding none
  // must neither end the attack nor leave the countdown at 0.
  for (int i = 0; i < 6; ++i) think_now(game, 0);
  EXPECT_TRUE(game.ai[0].attacking);
  EXPECT_EQ(game.ai[0].retarget_countdown, 6);
  for (const std::uint64_t u : b.army) {
    EXPECT_TRUE(std::holds_alternative<order::Idle>(game.objects[u].order));
  }
}

}  // namespace
