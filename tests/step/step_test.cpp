/*
 * Checks the frame driver and single phases of a step on tiny hand-built matches where the
 * expected numbers can be worked out on paper. Separation and avoidance are called directly, so no
 * other phase can disturb the positions; the rest goes through sim_step or sim_frame. A step of
 * zero length runs the phases without letting time move anything. Main bases are placed in many
 * scenes because a player who owns nothing counts as beaten.
 */
#include "sim/step.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "combat/small_match.hpp"
#include "sim/computer_players.hpp"
#include "sim/movers.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

// ------------------------------------------------------------------------------ frame driver

TEST(FrameDriver, CapsTheFrameAndCutsEqualSteps) {
  struct Case {
    float frame;
    float speed;
    std::uint32_t count;
    float dt;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Steps are at most 0.05 s long: 0.1 s at speed 1 needs two, while 0.07 s at speed 0.5 is 0.035
  // s and fits in one. NaN and negative frames become a single empty step, so match time can
  // neither run backwards nor turn into NaN.
  const Case cases[] = {
      {0.25f, 1.5f, 3, 0.15f / 3.0f},  // the cap makes it 0.15 s
      {0.0f, 1.0f, 1, 0.0f},           // a zero frame still runs one empty step
      {0.016f, 1.0f, 1, 0.016f},      {0.1f, 1.0f, 2, 0.05f}, {0.07f, 0.5f, 1, 0.035f},
      {nan, 1.0f, 1, 0.0f},           {-1.0f, 1.0f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    const SubSteps s = sub_steps(c.frame, c.speed);
    EXPECT_EQ(s.count, c.count) << c.frame << " × " << c.speed;
    EXPECT_FLOAT_EQ(s.dt, c.dt) << c.frame << " × " << c.speed;
  }
}

TEST(FrameDriver, StepsOnlyAPlayedMatchThatThisMachineSimulates) {
  struct Case {
    const char* name;
    FrameInput frame;
    bool preview;
    float time;
  };
  // Match time is the witness here: it stays at 0 unless steps ran. The host case expects 0.05 and
  // not 0.075, since the speed of 1.5 is not applied.
  const Case cases[] = {
      {"playing", {Phase::Playing, false, kNetNone, 1.5f, 0.25f}, false, 0.15f},
      {"menu", {Phase::Menu, false, kNetNone, 1.0f, 0.05f}, false, 0.0f},
      {"over", {Phase::Over, false, kNetNone, 1.0f, 0.05f}, false, 0.0f},
      {"paused", {Phase::Playing, true, kNetNone, 1.0f, 0.05f}, false, 0.0f},
      {"guest", {Phase::Playing, false, kNetGuestMatch, 1.0f, 0.05f}, false, 0.0f},
      {"editor preview", {Phase::Playing, false, kNetNone, 1.0f, 0.05f}, true, 0.0f},
      {"host ignores tempo", {Phase::Playing, false, kNetHostMatch, 1.5f, 0.05f}, false, 0.05f},
  };
  for (const Case& c : cases) {
    SmallMatch m;
    m.add_player(0, 0);
    m.add(0, kKindMainBase, 0, 0);
    m.game.editor_preview = c.preview;
    sim_frame(m.game, c.frame);
    EXPECT_FLOAT_EQ(m.game.time, c.time) << c.name;
  }
}

// ----------------------------------------------------------------------------------- supply

TEST(Step, SupplyCountsShipsQueuesAndCapsAt200) {
  SmallMatch m;
  m.add_player(0, 0);
  for (int i = 0; i < 25; ++i) m.add(0, kKindSupply, 20.0f * static_cast<float>(i), 100);
  m.add(0, kKindSupply, 0, -100, false);  // unfinished: no capacity
  m.add(0, kKindGunship, 0, 50);
  const std::uint64_t yard = m.add(0, kKindShipyard, -50, 0);
  m.obj(yard).queue.push_back({kKindFlakFrigate, 0});
  m.obj(yard).producing = true;
  // A zero step recounts supply without advancing the queue, so the frigate is still unbuilt when
  // it is counted.
  sim_step(m.game, 0.0f);
  EXPECT_EQ(m.player(0).supply_cap, 200u);  // 25 × 8 = 200 plus nothing from the site
  // One flying ship and one queued ship make 5: a ship takes up supply from the moment it is in
  // production.
  EXPECT_EQ(m.player(0).supply_used, 3u + 2u);
}

// ----------------------------------------------------------------------------- stuck ships

TEST(Step, StuckShipSideStepsOnlyFarFromItsDestination) {
  struct Case {
    float distance;
    bool side_steps;
  };
  // Radius of a gunship is 3.4: side-stepping needs more than 8.4 to go.
  for (const Case c : {Case{50.0f, true}, Case{8.3f, false}}) {
    SmallMatch m;
    m.add_player(0, 0);
    m.add(0, kKindMainBase, -200, -200);
    const std::uint64_t ship = m.add(0, kKindGunship, 0, 0);
    m.obj(ship).order = order::Move{{c.distance, 0.0f}, 0};
    bool stepped = false;
    // Up to 1.5 s of steps. The loop ends at the first side-step so that the checks below read the
    // state right after it began.
    for (int i = 0; i < 30 && !stepped; ++i) {
      // Held in place, as if something blocked it.
      m.obj(ship).pos = {};
      m.obj(ship).vel = {};
      sim_step(m.game, 0.05f);
      stepped = m.obj(ship).side_step_timer > 0.0f;
    }
    EXPECT_EQ(stepped, c.side_steps) << c.distance;
    if (c.side_steps) {
      // 0.5 × 3.4 + 10 = 11.7, so the limit of 14 does not come into play for a gunship.
      EXPECT_FLOAT_EQ(m.obj(ship).altitude_offset, std::min(0.5f * 3.4f + 10.0f, 14.0f));
      // The stuck time starts again from zero once the ship side-steps.
      EXPECT_EQ(m.obj(ship).stuck_timer, 0.0f);
    }
  }
}

// ------------------------------------------------------------------------ pairwise phases

TEST(Separation, MiningMinersStayOverlappedOthersArePushed) {
  for (const bool mining : {true, false}) {
    SmallMatch m;
    m.add_player(0, 0);
    const std::uint64_t a = m.add(0, kKindMiner, 0, 0);
    const std::uint64_t b = m.add(0, kKindMiner, 1, 0);
    // Gives field index 0 of the mining orders something to refer to, and lies too far away to
    // push either miner.
    m.game.fields.push_back({{200, 200}, 0, 0, 4, 100, 100, 0, true, false});
    if (mining) {
      m.obj(a).order = order::Mine{0, 1.0f, order::kMineMining};
      m.obj(b).order = order::Mine{0, 1.0f, order::kMineMining};
    }
    separate(m.game);
    EXPECT_EQ(m.obj(a).pos == Vec2{} && m.obj(b).pos == (Vec2{1, 0}), mining) << mining;
    if (!mining) {
      // Neither moves: strength 0.12, equal shares.
      const float push = (0.75f * 3.2f - 1.0f) * 0.12f;
      EXPECT_FLOAT_EQ(m.obj(a).pos.x, -push * 0.5f);
      EXPECT_FLOAT_EQ(m.obj(b).pos.x, 1.0f + push * 0.5f);
    }
  }
}

TEST(Separation, MovingShipTakesTheWholePush) {
  SmallMatch m;
  m.add_player(0, 0);
  const std::uint64_t a = m.add(0, kKindScout, 0, 0);
  const std::uint64_t b = m.add(0, kKindScout, 1, 0);
  // The velocity points across the line between the ships, so it marks b as the moving one without
  // favouring a direction along x.
  m.obj(b).vel = {0, 5};
  separate(m.game);
  EXPECT_EQ(m.obj(a).pos, (Vec2{0, 0}));
  // 2.25 − 1 = 1.25 of overlap at the stronger factor 0.35 gives 0.4375. The moving ship takes all
  // of it and ends at 1.4375.
  EXPECT_FLOAT_EQ(m.obj(b).pos.x, 1.0f + (0.75f * 3.0f - 1.0f) * 0.35f);
}

TEST(Separation, HighShipPassesOverAFieldLowShipIsPushedOut) {
  // Field radius 4, height 1: its top is 0.8 × 4 + 1 = 4.2; a scout (radius 1.5) passes when
  // its altitude − 0.45 lies above that.
  struct Case {
    float altitude;
    bool pushed;
  };
  // 4.7 − 0.45 = 4.25 clears the top at 4.2, while 4.6 − 0.45 = 4.15 does not.
  for (const Case c : {Case{4.7f, false}, Case{4.6f, true}}) {
    SmallMatch m;
    m.add_player(0, 0);
    const std::uint64_t s = m.add(0, kKindScout, 2, 0);
    m.obj(s).altitude = c.altitude;
    m.game.fields.push_back({{0, 0}, 0, 1, 4, 100, 100, 0, true, false});
    separate(m.game);
    EXPECT_EQ(m.obj(s).pos.x != 2.0f, c.pushed) << c.altitude;
    if (c.pushed) {
      // The ship is set on the rim in one pass: 3.6 + 0.6 = 4.2 from the centre.
      EXPECT_FLOAT_EQ(m.obj(s).pos.x, 0.9f * 4.0f + 0.4f * 1.5f);
    }

    // The look-ahead ignores the field too when flying over it.
    SmallMatch n;
    n.add_player(0, 0);
    const std::uint64_t t = n.add(0, kKindScout, -10, 0);
    n.obj(t).altitude = c.altitude;
    n.obj(t).vel = {10, 0};
    // avoid_ahead takes its obstacles as an argument, so the field is described by hand, with
    // radius 3.6 and top 4.2. The ship flies straight at its centre from 10 units away.
    const Obstacle field{{0, 0}, 0.9f * 4.0f, 0.8f * 4.0f + 1.0f, true};
    avoid_ahead(n.game, {&field, 1});
    EXPECT_EQ(n.obj(t).side_step_timer > 0.0f, c.pushed) << c.altitude;
  }
}

TEST(Avoidance, MiningMinerDoesNotDodgeMinersButDodgesOthers) {
  for (const bool mining : {true, false}) {
    SmallMatch m;
    m.add_player(0, 0);
    const std::uint64_t a = m.add(0, kKindMiner, 0, 0);
    m.add(0, kKindMiner, 4, 0.5f);
    m.obj(a).vel = {8, 0};
    // The flying stage of the mining order is already enough for a miner to ignore other miners.
    // In the second round the same miner has no such order and dodges the same blocker.
    if (mining) m.obj(a).order = order::Mine{0, 0.0f, order::kMineFlying};
    avoid_ahead(m.game, {});
    EXPECT_EQ(m.obj(a).side_step_timer > 0.0f, !mining) << mining;
    if (!mining) {
      // The blocker lies left of the path (positive z): the dodge goes the other way.
      EXPECT_LT(m.obj(a).side_step_vel.z, 0.0f);
      EXPECT_FLOAT_EQ(m.obj(a).side_step_timer, 0.6f);
    }
  }
}

TEST(Bounds, WallTakesOnlyTheVelocityIntoIt) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add(0, kKindMainBase, -200, -200);
  m.game.half_size = 300;
  m.game.walls.push_back({{-50, 10}, {50, 10}, 2});
  const std::uint64_t s = m.add(0, kKindScout, 0, 9);
  m.obj(s).vel = {3, 4};
  m.obj(s).altitude = 0;
  sim::GameRes& g = m.game;
  // Only the bounds phase: nothing else may move the ship, so run it through a step of 0.
  g.objects[s].order = order::Hold{};
  sim_step(g, 0.0f);
  // The ship must keep 2 + 0.8 × 1.5 = 3.2 from the wall line, so it is set back from z = 9 to
  // 6.8, on the side it came from. The velocity along the wall stays and only the part into it is
  // removed.
  EXPECT_FLOAT_EQ(m.obj(s).pos.z, 10.0f - (2.0f + 0.8f * 1.5f));
  EXPECT_FLOAT_EQ(m.obj(s).vel.x, 3.0f);
  EXPECT_FLOAT_EQ(m.obj(s).vel.z, 0.0f);
}

TEST(Bounds, ShipsAreClampedIntoTheMap) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add(0, kKindMainBase, 0, 0);
  // Both axes lie outside, on opposite sides, so the clamp has to work on each axis and keep its
  // sign.
  const std::uint64_t s = m.add(0, kKindScout, 500, -400);
  m.obj(s).order = order::Hold{};
  sim_step(m.game, 0.0f);  // half-size 0 counts as 300
  EXPECT_EQ(m.obj(s).pos, (Vec2{300, -300}));
}

// ------------------------------------------------------------------------------------ shots

TEST(Shots, TargetDeadInFlightLeavesNoHit) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add_player(1, 1);
  m.add(0, kKindMainBase, -200, 0);
  m.add(1, kKindMainBase, 200, 0);
  const std::uint64_t target = m.add(1, kKindScout, 50, 0);
  // The flag is cleared by hand, so no death effect can appear in the effects checked below.
  m.obj(target).alive = false;
  m.game.shots.push_back({1, target, 0, {0, 1, 0}, {1, 0, 0}, 10, 100, 1, 0, false});
  // The shot covers 5 units in this step and the target is 50 away, so it vanishes because the
  // target is dead and not because it arrived.
  sim_step(m.game, 0.05f);
  EXPECT_TRUE(m.game.shots.empty());
  EXPECT_TRUE(m.game.effects.empty());
}

TEST(Shots, HitLeavesOneEffectAndDamage) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add_player(0, 1);
  m.add(0, kKindMainBase, -200, 0);
  m.add(1, kKindMainBase, 200, 0);
  const std::uint64_t target = m.add(1, kKindMiner, 4, 0);
  m.obj(target).order = order::Hold{};
  // Hull and shield are compared as a sum, so the test does not depend on how the 10 damage is
  // split between them.
  const float hull = m.obj(target).hull;
  const float shield = m.obj(target).shield;
  // At 100 units per second a step covers 5 units: this shot reaches the miner 4 away, while the
  // next one starts 104 away and must still be flying afterwards. Faction 2 belongs to neither
  // player, so the effect can only have it from the shot.
  m.game.shots.push_back({1, target, 0, {0, 0, 0}, {1, 0, 0}, 10, 100, 1.3f, 2, false});
  m.game.shots.push_back({2, target, 0, {-100, 0, 0}, {1, 0, 0}, 10, 100, 1.0f, 2, false});
  sim_step(m.game, 0.05f);
  ASSERT_EQ(m.game.shots.size(), 1u);
  EXPECT_EQ(m.game.shots[0].id, 2u);
  ASSERT_EQ(m.game.effects.size(), 1u);
  const auto* hit = std::get_if<effect::Hit>(&m.game.effects[0]);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->faction, 2);
  EXPECT_FLOAT_EQ(hit->size, 1.3f);
  // The effect sits 0.6 in front of the target, on the side the shot came from.
  EXPECT_FLOAT_EQ(hit->pos.x, m.obj(target).pos.x - 0.6f);
  EXPECT_FLOAT_EQ(m.obj(target).hull + m.obj(target).shield, hull + shield - 10.0f);
  EXPECT_TRUE(m.game.damage_events.empty());
}

// ------------------------------------------------------------------------ computer players

std::vector<std::uint64_t> g_thought;
void record_think(GameRes&, std::uint64_t player, float) {
  g_thought.push_back(player);
}

TEST(ComputerPlayers, ThinkOnlyWhenActiveAndUndefeated) {
  for (const bool active : {false, true}) {
    SmallMatch m;
    m.add_player(0, 0);
    m.add_player(1, 1);
    m.add_player(2, 2);
    m.add_player(0, 3);
    for (std::uint64_t p = 0; p < 4; ++p) m.add(p, kKindMainBase, 60.0f * static_cast<float>(p), 0);
    m.player(1).computer = true;
    m.player(2).computer = true;
    m.player(3).computer = true;
    m.player(3).defeated = true;
    m.game.computers_active = active;
    g_thought.clear();
    install_computer_think(&record_think);
    sim_step(m.game, 0.05f);
    // The hook outlives this match, so it is taken out again or steps in later tests would still
    // call it.
    install_computer_think(nullptr);
    // Active computers give every player an entry, the human and the beaten one included, although
    // only players 1 and 2 think.
    EXPECT_EQ(m.game.ai.size(), active ? 4u : 0u);
    EXPECT_EQ(g_thought,
              active ? (std::vector<std::uint64_t>{1, 2}) : std::vector<std::uint64_t>{});
  }
}

// --------------------------------------------------------------------------------- timers

TEST(Step, DecidedMatchIsNotCheckedAgain) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add_player(1, 1);
  m.add(0, kKindMainBase, 0, 0);  // player 1 has nothing and would be beaten
  m.game.result = 7;
  // Two seconds of steps, enough for the timer to fall below −1.
  for (int i = 0; i < 40; ++i) sim_step(m.game, 0.05f);
  EXPECT_EQ(m.game.result, 7u);
  EXPECT_FALSE(m.player(1).defeated);
  EXPECT_LT(m.game.victory_timer, -1.0f);  // keeps counting below zero
}

TEST(Step, DespawnRetiresQuietly) {
  SmallMatch m;
  m.add_player(0, 0);
  m.add(0, kKindMainBase, 0, 0);
  const std::uint64_t s = m.add(0, kKindScout, 20, 0);
  m.obj(s).selected = true;
  // The ship is listed twice on purpose: both entries must go, while index 0, the base, stays
  // selected.
  m.game.selection = {s, 0, s};
  m.game.despawn = {s};
  sim_step(m.game, 0.05f);
  EXPECT_FALSE(m.obj(s).alive);
  EXPECT_FALSE(m.obj(s).selected);
  EXPECT_EQ(m.game.selection, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(m.game.despawn.empty());
  EXPECT_TRUE(m.game.effects.empty());
  // A despawned ship leaves without an explosion and is not counted as a loss, unlike one
  // destroyed in battle.
  EXPECT_EQ(m.game.stats[0].units_lost, 0u);
}

}  // namespace
