/*
 * Sets up small matches by hand, runs the rule under test on them and compares the outcome: the
 * result, the defeat flags, the messages and the objects. The victory tests call check_victory
 * directly, and most mission tests call run_mission_script with the match time set beforehand. Two
 * tests go through sim_step instead, so that the rules run as part of whole steps. Objects are
 * addressed by the order in which they were added, so moving an add call changes the ids that
 * later lines use.
 */
#include "sim/victory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "combat/small_match.hpp"
#include "sim/step.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

// ----------------------------------------------------------------------------------- victory

TEST(Victory, BeatenPlayerIsAnnouncedOnlyWithMoreThanTwoPlayers) {
  // With two players the defeat ends the match, so the result is set and no message is due. With
  // three, two teams still stand: the result stays empty and the defeat is announced.
  for (const int count : {2, 3}) {
    SmallMatch m;
    for (int p = 0; p < count; ++p) m.add_player(0, static_cast<std::uint8_t>(p));
    m.game.names = {"Anna", "Bert"};  // the third has no name
    for (int p = 0; p < count - 1; ++p) m.add(p, kKindMainBase, 100.0f * p, 0);
    // The last player owns a scout and no structure. A ship alone does not keep a player in the
    // match, and check_victory must also remove it and count it as lost.
    const std::uint64_t ship = m.add(count - 1, kKindScout, 50, 50);
    check_victory(m.game);
    EXPECT_TRUE(m.player(count - 1).defeated);
    EXPECT_FALSE(m.obj(ship).alive);
    EXPECT_EQ(m.game.stats[count - 1].units_lost, 1u);
    std::size_t announced = 0;
    for (const PlayerMessage& msg : m.game.messages) {
      // A player without a name is called by number counted from one, so index 2 becomes "Spieler
      // 3".
      const std::string expected = count == 3 ? "Spieler 3 wurde besiegt." : "Bert wurde besiegt.";
      if (msg.text == expected) ++announced;
    }
    EXPECT_EQ(announced, count == 3 ? 3u : 0u) << count;
    EXPECT_EQ(m.game.result.has_value(), count == 2) << count;
  }
}

TEST(Victory, ResultIsTheLastTeamStandingOrNobody) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> teams;
    std::vector<bool> has_base;
    std::optional<std::uint64_t> result;
  };
  // The result is a team number, not a player index: in the first case players 0 and 2 keep their
  // structures and the result is their common team 4. An empty result means that the match goes
  // on, while kNoWinner means that it is over without a winner.
  const Case cases[] = {
      {"allies win together", {4, 1, 4}, {true, false, true}, 4},
      {"two teams left", {0, 1, 2}, {true, true, false}, std::nullopt},
      {"everyone beaten", {0, 1}, {false, false}, kNoWinner},
  };
  for (const Case& c : cases) {
    SmallMatch m;
    for (std::size_t p = 0; p < c.teams.size(); ++p) {
      m.add_player(0, c.teams[p]);
      // Any one of these depots is enough to stay in the match; a main base is not required.
      if (c.has_base[p]) m.add(p, kKindSupply, 30.0f * static_cast<float>(p), 0);
    }
    check_victory(m.game);
    EXPECT_EQ(m.game.result, c.result) << c.name;
  }
  // A match without players counts as over and not as still running.
  SmallMatch none;
  check_victory(none.game);
  EXPECT_EQ(none.game.result, kNoWinner);
}

// ------------------------------------------------------------------------------ mission script

SmallMatch mission_match() {
  SmallMatch m;
  m.add_player(0, 0);  // the local player
  m.add_player(2, 1);  // the attacker
  m.game.half_size = 300;
  m.game.starts = {{-200, 0}, {200, 0}};
  m.add(0, kKindMainBase, -200, 0);
  m.add(1, kKindSupply, 150, -100);  // an earlier structure: waves still start at the base
  m.add(1, kKindMainBase, 200, 0);
  m.game.mission = MissionScript{};
  return m;
}
// The attacker's main base is the third object that mission_match adds, hence id 2. Keep the two
// in step when objects are added there.
constexpr std::uint64_t kAttackerBase = 2;

TEST(Mission, TimedMessagesGoToTheLocalPlayerOnce) {
  SmallMatch m = mission_match();
  m.game.mission->timed_messages = {{"Erst", 1.0f, false}, {"Später", 5.0f, false}};
  // The time equals the first message's due time exactly, so a message is due at its time and not
  // only after it. The second one, due at 5 s, must wait.
  m.game.time = 1.0f;
  run_mission_script(m.game);
  // The second run at the same time must add nothing; the shown flag is what keeps the message
  // from being repeated.
  run_mission_script(m.game);
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Erst"});
  EXPECT_TRUE(m.game.mission->timed_messages[0].shown);
  EXPECT_FALSE(m.game.mission->timed_messages[1].shown);
}

TEST(Mission, WaveStandsOnASpiralAndAttacksTheNearestStructure) {
  SmallMatch m = mission_match();
  // From the attacker's base at (200, 0) the depot is about 352 away and the local main base 400,
  // so the depot is the goal.
  const std::uint64_t depot = m.add(0, kKindSupply, -150, 40);  // nearer to the attacker
  m.game.mission->waves = {{{{kKindInterceptor, 3}, {kKindScout, 2}}, 1, 10.0f, false}};
  const std::size_t first = m.game.objects.size();
  m.game.time = 10.0f;
  run_mission_script(m.game);
  // Stops the test here if units are missing, because the loop below reads five objects after the
  // old end of the list.
  ASSERT_EQ(m.game.objects.size(), first + 5);
  EXPECT_TRUE(m.game.mission->waves[0].sent);
  const Vec2 origin{200, 0};
  const Vec2 goal = m.obj(depot).pos;
  // The wave gathers 30 units from the base on the way to the goal, here at about (170.2, 3.4).
  const Vec2 centre = origin + normalize_or_zero(goal - origin) * 30.0f;
  for (std::size_t i = 0; i < 5; ++i) {
    const SimObject& s = m.obj(first + i);
    const float fi = static_cast<float>(i);
    // Unit i stands at radius 4 * sqrt(i) and angle 2.399 * i: unit 0 on the centre, unit 4 at
    // distance 8. The index runs on across the groups, so the first scout is unit 3 and does not
    // start again at the centre.
    EXPECT_NEAR(s.pos.x, centre.x + 4.0f * std::sqrt(fi) * std::cos(2.399f * fi), 1e-4f) << i;
    EXPECT_NEAR(s.pos.z, centre.z + 4.0f * std::sqrt(fi) * std::sin(2.399f * fi), 1e-4f) << i;
    EXPECT_EQ(s.kind, i < 3 ? kKindInterceptor : kKindScout);
    EXPECT_EQ(s.faction, 2);
    const auto* move = std::get_if<order::AttackMove>(&s.order);
    ASSERT_NE(move, nullptr) << i;
  }
}

TEST(Mission, WaveUnitsStayInsideTheMapAndOutOfWalls) {
  struct Case {
    const char* name;
    Vec2 attacker;                    // the attacker's main base
    Vec2 local;                       // the local main base
    std::optional<WallSegment> wall;  // across the wave's centre
  };
  // In the corner case the centre is about (277.8, 277.8) and the outermost radius 4 * sqrt(29),
  // about 21.5, so the plain spiral would leave the allowed area. In the wall case the centre is
  // (170, 0), the middle of the wall.
  const Case cases[] = {
      {"corner", {299, 299}, {-200, -200}, std::nullopt},
      {"wall", {200, 0}, {-200, 0}, WallSegment{{170, -20}, {170, 20}, 2.0f}},
  };
  constexpr std::size_t kUnits = 30;
  for (const Case& c : cases) {
    SmallMatch m = mission_match();
    m.obj(0).pos = c.local;
    m.obj(kAttackerBase).pos = c.attacker;
    if (c.wall) m.game.walls.push_back(*c.wall);
    m.game.mission->waves = {{{{kKindInterceptor, kUnits}}, 1, 0.0f, false}};
    const std::size_t first = m.game.objects.size();
    run_mission_script(m.game);
    ASSERT_EQ(m.game.objects.size(), first + kUnits) << c.name;
    Vec2 reach{0, 0};  // how far the units stand out toward the corner
    for (std::size_t i = first; i < first + kUnits; ++i) {
      const Vec2 p = m.obj(i).pos;
      // The limit is the half size of 300 less a margin of 8.
      EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), 292.0f) << c.name << i;
      reach = {std::max(reach.x, p.x), std::max(reach.z, p.z)};
      if (c.wall) {
        // The wall runs along x = 170; every unit keeps the wall's radius plus 3 from it.
        const float dz = std::max(std::abs(p.z) - 20.0f, 0.0f);
        // dz is how far a unit lies beyond the wall's end. At (172, 24) it is 4 and the distance
        // about 4.47, which would be too close to a wall of radius 2.
        EXPECT_GE(std::hypot(p.x - 170.0f, dz), 5.0f - 1e-3f) << c.name << i;
      }
    }
    if (!c.wall) {
      // Units pushed back from a border end up exactly on it, so both maxima are 292. This also
      // proves that the case really tests the limit on both axes.
      EXPECT_EQ(reach, (Vec2{292, 292})) << "the spiral reaches past both borders";
    }
  }
}

TEST(Mission, WaveOfABeatenPlayerIsDroppedForGood) {
  SmallMatch m = mission_match();
  m.player(1).defeated = true;
  m.game.mission->waves = {{{{kKindInterceptor, 3}}, 1, 0.0f, false},
                           {{{kKindInterceptor, 3}}, 7, 0.0f, false}};  // no such player
  const std::size_t before = m.game.objects.size();
  run_mission_script(m.game);
  // Bringing the player back shows that the wave was given up and not merely put off: it is marked
  // as sent although no unit was made.
  m.player(1).defeated = false;
  run_mission_script(m.game);
  EXPECT_EQ(m.game.objects.size(), before);
  EXPECT_TRUE(m.game.mission->waves[0].sent);
  EXPECT_TRUE(m.game.mission->waves[1].sent);
}

TEST(Mission, GoalsGiveTheLocalSideTheVictory) {
  struct Case {
    const char* name;
    MissionGoal goal;
    bool reached;
  };
  // The attacker owns a main base and a depot; the local player a main base, one finished and
  // one unfinished shipyard, and has delivered 250; an ally of the local player a defence.
  const Case cases[] = {
      {"none", {kGoalNone, 0, 0, 0}, false},
      {"destroy main bases", {kGoalDestroyKind, kKindMainBase, 0, 0}, false},
      {"destroy shipyards", {kGoalDestroyKind, kKindShipyard, 0, 0}, true},
      {"destroy defences, an ally's stands", {kGoalDestroyKind, kKindDefence, 0, 0}, true},
      {"hold out, reached", {kGoalHoldOut, 0, 600, 0}, true},
      {"hold out, not yet", {kGoalHoldOut, 0, 601, 0}, false},
      {"deliver, reached", {kGoalDeliver, 0, 250, 0}, true},
      {"deliver, not yet", {kGoalDeliver, 0, 251, 0}, false},
      {"own one yard", {kGoalOwnKind, kKindShipyard, 0, 1}, true},
      {"own two yards", {kGoalOwnKind, kKindShipyard, 0, 2}, false},
  };
  // The goal's fields are its type, the object kind, the amount (seconds or money) and the number
  // to own. Pairs such as 600 and 601 show that reaching the amount exactly is enough.
  for (const Case& c : cases) {
    SmallMatch m = mission_match();
    // Team 3 differs from the player's index, so a result of 3 can only be the team. The ally
    // joins the same team, which is why its defence does not count as one left to destroy.
    m.player(0).team = 3;
    m.add_player(1, 3);
    m.add(2, kKindDefence, -100, 100);
    m.add(0, kKindShipyard, -150, 60);
    // The unfinished yard must not count, or "own two yards" would be reached.
    m.add(0, kKindShipyard, -150, -60, false);
    m.game.stats[0].money_delivered = 250;
    m.game.time = 600;
    m.game.mission->goal = c.goal;
    run_mission_script(m.game);
    EXPECT_EQ(m.game.result, c.reached ? std::optional<std::uint64_t>(3) : std::nullopt) << c.name;
  }
}

TEST(Mission, HoldingOutIsCheckedOncePerSecondOfMatchTime) {
  SmallMatch m = mission_match();
  m.game.mission->goal = {kGoalHoldOut, 0, 2.0f, 0};
  int steps = 0;
  // The cap of 200 steps, 10 s of match time, ends the loop if the goal is never decided.
  while (!m.game.result && steps < 200) {
    sim_step(m.game, 0.05f);
    ++steps;
  }
  EXPECT_EQ(m.game.result, 0u);
  // Checks run about a second apart from the first step on: the first at or after 2 s decides.
  EXPECT_GE(m.game.time, 2.0f);
  // Forty steps of 0.05 s make 2 s, so the deciding check must come within about two steps of
  // that.
  EXPECT_LE(m.game.time, 2.1f);
  EXPECT_GT(steps, 40);
}

TEST(Mission, LocalDefeatLosesTheMission) {
  SmallMatch m = mission_match();
  // With a third team, two sides still stand after the local defeat. The usual rule would leave
  // the match open, so the result can only come from the mission.
  m.add_player(1, 2);
  m.add(2, kKindMainBase, 0, 200);
  m.game.objects[0].alive = false;  // the local main base
  m.game.mission->goal = {kGoalNone, 0, 0, 0};
  sim_step(m.game, 0.05f);
  EXPECT_TRUE(m.player(0).defeated);
  EXPECT_EQ(m.game.result, kNoWinner);
}

}  // namespace
