// Whole matches on built-in maps: replays and the invariants every step keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "maps/builtin.hpp"
#include "sim/digest.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace {

using namespace sim;

// An unknown name is reported with ADD_FAILURE, which marks the test failed but lets it run on.
// ASSERT macros return void and cannot be used in a function with a result, so the caller gets a
// default map instead.
maps::MapDef builtin(const std::string& name) {
  std::optional<maps::MapDef> map = maps::builtin_map_named(name);
  if (!map) ADD_FAILURE() << "no built-in map " << name;
  return map.value_or(maps::MapDef{});
}

// Two sides with a few warships each, sent at each other, and a shipyard building more.
GameRes skirmish(const std::string& map_name, std::uint64_t seed) {
  const std::vector<PlayerSpec> players = {{"", 0, 0, 0}, {"", 0, 1, 1}, {"", 0, 2, 2}};
  GameRes game = new_game(players, AiSettings{}, seed, builtin(map_name));
  const std::array<ObjectKind, 6> fleet = {kKindInterceptor, kKindGunship, kKindCarrier,
                                           kKindRepair,      kKindBomber,  kKindFlakFrigate};
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    const Vec2 start = game.starts[p];
    // Each player attacks the next one's start and the last wraps round to the first: 0 to 1, 1 to
    // 2, 2 to 0.
    const Vec2 towards = game.starts[(p + 1) % game.players.size()];
    game.players[p].money = 5000;
    game.players[p].gas = 5000;
    for (std::size_t k = 0; k < fleet.size(); ++k) {
      // Ships stand 6 units apart along x, at offsets 0 to 30, so they do not start on one spot.
      const float off = 6.0f * static_cast<float>(k);
      const std::uint64_t s = spawn_ship(game, p, game.players[p].faction, fleet[k],
                                         start.x * 0.8f + off, start.z * 0.8f);
      game.objects[s].order = order::AttackMove{towards, 0};
    }
    const std::uint64_t yard = spawn_structure(game, p, game.players[p].faction, kKindShipyard,
                                               start.x * 0.75f, start.z * 0.6f, true);
    for (int q = 0; q < 6; ++q) enqueue_production(game, yard, kKindInterceptor);
    // A miner goes off to build a supply depot.
    for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
      // The search stops at the first miner found, so one builder per player leaves its work.
      if (game.objects[i].owner == p && game.objects[i].kind == kKindMiner) {
        order_build(game, i, kKindSupply, start.x * 0.6f, start.z * 0.9f);
        break;
      }
    }
  }
  return game;
}

// was_alive is the snapshot taken before the step. Objects may be appended but never removed, and
// a dead one never revives, because targets and orders refer to objects by index.
void expect_invariants(const GameRes& game, const std::vector<bool>& was_alive, int step) {
  // A half size of 1 or less counts as 300, so the bounds check also works on maps that set none.
  const float h = game.half_size > 1.0f ? game.half_size : 300.0f;
  ASSERT_GE(game.objects.size(), was_alive.size()) << step;
  for (std::size_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    ASSERT_TRUE(std::isfinite(o.pos.x) && std::isfinite(o.pos.z))
        << "object " << i << " step " << step;
    ASSERT_TRUE(std::isfinite(o.vel.x) && std::isfinite(o.vel.z)) << "object " << i;
    ASSERT_TRUE(std::isfinite(o.heading) && std::isfinite(o.altitude)) << "object " << i;
    ASSERT_LE(o.queue.size(), kQueueLimit);
    // Objects created during the step lie past the end of the snapshot and have no earlier state
    // to compare.
    if (i < was_alive.size() && !was_alive[i]) {
      ASSERT_FALSE(o.alive) << "object " << i << " came back, step " << step;
    }
    // Docked ships are exempt from the bounds, and so is everything that is not a ship.
    if (o.alive && is_ship(o.kind) && !o.docked) {
      ASSERT_LE(std::fabs(o.pos.x), h) << "object " << i << " step " << step;
      ASSERT_LE(std::fabs(o.pos.z), h) << "object " << i << " step " << step;
    }
    // Only the index range is checked; a target may already be dead.
    if (o.target) {
      ASSERT_LT(*o.target, game.objects.size());
    }
  }
  for (const Player& p : game.players) ASSERT_LE(p.supply_cap, 200u);
  // Damage events, despawn requests and finished shots live within a single step, so none may be
  // left over for the next.
  ASSERT_TRUE(game.damage_events.empty());
  ASSERT_TRUE(game.despawn.empty());
  for (const Shot& s : game.shots) ASSERT_FALSE(s.done);
}

TEST(Match, EveryStepKeepsTheInvariants) {
  for (const char* map : {"Zwillingsringe", "Zitadelle"}) {
    GameRes game = skirmish(map, 77);
    int kills = 0;
    for (int step = 0; step < 2400; ++step) {  // two minutes
      std::vector<bool> was_alive;
      for (const SimObject& o : game.objects) was_alive.push_back(o.alive);
      sim_step(game, 0.05f);
      expect_invariants(game, was_alive, step);
      // An ASSERT inside the helper leaves only the helper. Without this check the loop would go
      // on and repeat the failure for the remaining steps.
      if (HasFatalFailure()) return;
      game.effects.clear();
      game.messages.clear();
    }
    for (const PlayerStats& s : game.stats) kills += static_cast<int>(s.kills);
    EXPECT_GT(kills, 0) << map;  // the fleets met
    EXPECT_GT(game.stats[0].structures_placed, 0u) << map;
  }
}

TEST(Match, SameSeedReplaysTheSameMatch) {
  GameRes a = skirmish("Zwillingsringe", 4242);
  GameRes b = skirmish("Zwillingsringe", 4242);
  // The third match guards the test itself: if the digest ignored the seed, the first two would
  // agree without proving anything.
  GameRes c = skirmish("Zwillingsringe", 4244);  // 4243 would seed the same as 4242
  for (int step = 0; step < 1200; ++step) {
    sim_step(a, 0.05f);
    sim_step(b, 0.05f);
    sim_step(c, 0.05f);
  }
  EXPECT_EQ(match_digest(a), match_digest(b));
  EXPECT_TRUE(static_cast<const MatchState&>(a) == static_cast<const MatchState&>(b));
  EXPECT_NE(match_digest(a), match_digest(c));
}

TEST(Match, FrameDriverAndStepsAgree) {
  GameRes a = skirmish("Kreuzweg", 9);
  GameRes b = skirmish("Kreuzweg", 9);
  for (int frame = 0; frame < 200; ++frame) {
    // A 0.1 s frame at speed 1 is cut into two steps of 0.05 s. Halving 0.1f gives exactly 0.05f,
    // so the digests can be compared for equality after 200 frames and 400 steps.
    sim_frame(a, {Phase::Playing, false, kNetNone, 1.0f, 0.1f});
    sim_step(b, 0.05f);
    sim_step(b, 0.05f);
  }
  EXPECT_EQ(match_digest(a), match_digest(b));
}

}  // namespace
