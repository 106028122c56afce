/*
 * Checks the basic rules of the game state and its helpers: who receives messages, how teams
 * resolve, which numbers the random generator yields, and how matches are replaced and compared.
 * It also pins object numbers, variant indices and small geometry functions. The tests are
 * independent, each building its own state, and mostly compare exact values, so a change in
 * arithmetic or in the order of alternatives shows up here.
 */
#include "sim/game_res.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/combat.hpp"
#include "sim/command.hpp"
#include "sim/rng.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace {

using namespace sim;

TEST(PlayerMessages, OnlyLocalAndRemoteHumansGetThem) {
  GameRes game;
  game.players.resize(3);
  game.players[1].computer = true;
  game.local_player = 0;
  game.remote_humans = {2};
  push_player_text(game, 0, "für mich");
  push_player_text(game, 1, "für den Computer");
  push_player_message(game, 2, "für den Gast");
  // There is no player 7, and the message has to be dropped without touching a record.
  push_player_text(game, 7, "für niemanden");
  ASSERT_EQ(game.messages.size(), 2u);
  EXPECT_EQ(game.messages[0], (PlayerMessage{0, "für mich"}));
  EXPECT_EQ(game.messages[1], (PlayerMessage{2, "für den Gast"}));
}

TEST(Teams, RecordOrIndexItself) {
  GameRes game;
  game.players.resize(2);
  game.players[0].team = 0;
  game.players[1].team = 5;
  EXPECT_EQ(team_of(game, 0), 0);
  EXPECT_EQ(team_of(game, 1), 5);
  EXPECT_EQ(team_of(game, 5), 5);  // no record: the index itself
  // The index is cut to eight bits when it serves as a team: 300 - 256 = 44.
  EXPECT_EQ(team_of(game, 300), 44);
}

TEST(Rng, FirstValuesForKnownSeed) {
  Rng rng;
  rng_seed(rng, 12344);  // the lowest bit is set: 12345
  EXPECT_EQ(rng.state, 12345u);
  EXPECT_EQ(rng_next(rng), 0xc163a391e19ull);
  EXPECT_EQ(rng.state, 0xc163a391e19ull);
  // The value is a 24-bit number over 2^24, which a float holds exactly, so comparing for equality
  // is sound.
  EXPECT_EQ(rng_f32(rng), 0x9c0eb9ull / 16777216.0f);
  EXPECT_EQ(rng_f32(rng), 0xa22809ull / 16777216.0f);
  EXPECT_EQ(rng_f32(rng), 0x20f578ull / 16777216.0f);
}

TEST(Rng, UniformStaysBelowOne) {
  Rng rng{0xffffffffffffffffull};
  for (int i = 0; i < 1000; ++i) {
    const float u = rng_f32(rng);
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(GameRes, ReplacingTwiceCountsTwiceAndKeepsSetAside) {
  GameRes game;
  // Put there first, to show that replacing the running match does not reach into the one set
  // aside.
  game.set_aside = SetAside{};
  game.set_aside->match.map_name = "alt";
  game.map_name = "vorher";
  MatchState next;
  next.map_name = "neu";
  replace_match(game, next);
  replace_match(game, next);
  EXPECT_EQ(game.match_counter, 2u);
  EXPECT_EQ(game.map_name, "neu");
  ASSERT_TRUE(game.set_aside.has_value());
  EXPECT_EQ(game.set_aside->match.map_name, "alt");
}

TEST(GameRes, WholeStatesCompare) {
  GameRes a;
  a.objects.emplace_back();
  a.objects[0].order = order::Mine{3, 0.5f, order::kMineMining};
  GameRes b = a;
  EXPECT_EQ(a, b);
  // Only a field inside the order variant differs, so the comparison has to look into the held
  // alternative.
  std::get<order::Mine>(b.objects[0].order).timer = 0.25f;
  EXPECT_NE(a, b);
  b = a;
  b.effects.push_back(effect::Hit{1, {1, 2, 3}, 0.5f});
  EXPECT_NE(a, b);
  EXPECT_EQ(b.effects[0].index(), 4u);
}

TEST(GameRes, DeadObjectKeepsItsNumber) {
  GameRes game = new_game_state();
  game.players.resize(2);
  game.players[1].team = 1;
  game.stats.resize(2);
  // The ships get the numbers 0, 1 and 2 in order of creation; number 1, at x = 20, belongs to
  // player 1.
  for (int i = 0; i < 3; ++i) spawn_ship(game, i == 1 ? 1 : 0, 0, kKindScout, 20.0f * i, 0.0f);
  destroy_object(game, 1, true);
  sim_step(game, 0.05f);
  // Neither the step nor a new object moves or reuses the dead one's number.
  EXPECT_EQ(spawn_ship(game, 0, 0, kKindScout, 0.0f, 40.0f), 3u);
  ASSERT_EQ(game.objects.size(), 4u);
  EXPECT_FALSE(game.objects[1].alive);
  EXPECT_EQ(game.objects[1].owner, 1u);
  EXPECT_EQ(game.objects[1].pos, (Vec2{20.0f, 0.0f}));
}

// index() follows the position in the variant's type list, so inserting or moving an alternative
// ahead of these shifts the number and fails here.
TEST(Records, VariantNumbersMatchTheWire) {
  EXPECT_EQ(Order(order::Patrol{}).index(), 8u);
  EXPECT_EQ(Order(order::Construct{}).index(), 7u);
  EXPECT_EQ(CommandPayload(cmd::Patrol{}).index(), 14u);
  EXPECT_EQ(CommandPayload(cmd::Build{}).index(), 7u);
  EXPECT_EQ(CommandPayload(cmd::Research{}).index(), 13u);
}

TEST(Geometry, AimHeightAndNormalize) {
  SimObject base;
  base.kind = kKindMainBase;
  base.radius = 11.0f;
  EXPECT_EQ(aim_height(base, 3.0f), 0.35f * 11.0f);
  SimObject ship;
  ship.kind = kKindScout;
  ship.altitude = 2.0f;
  // With phase and time both zero the bobbing adds nothing, which leaves the bare altitude.
  ship.bob_phase = 0.0f;
  EXPECT_EQ(aim_height(ship, 0.0f), 2.0f);
  const Vec2 n = normalize_or_zero(Vec2{3.0f, 4.0f});
  EXPECT_EQ(n.x, 0.6f);
  EXPECT_EQ(n.z, 0.8f);
  // A zero vector has no direction, and dividing by its length would give NaN; NaN input likewise
  // must end as zero and not spread.
  EXPECT_EQ(normalize_or_zero(Vec2{}), Vec2{});
  EXPECT_EQ(normalize_or_zero(Vec2{NAN, 1.0f}), Vec2{});
  EXPECT_EQ(normalize_or_zero(Vec3{0.0f, 0.0f, 2.0f}), (Vec3{0.0f, 0.0f, 1.0f}));
}

}  // namespace
