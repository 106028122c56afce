// Whole matches between computer opponents through the simulation step.
#include <gtest/gtest.h>

#include "ai_fixture.hpp"
#include "sim/computer_players.hpp"
#include "sim/step.hpp"

namespace {

using namespace ai_test;
using settings::AiPreset;

TEST(AiMatch, TheStepLetsEveryComputerThink) {
  ai::install_ai();
  const std::vector<PlayerSpec> player_list = {{"", 1, 0, 0}, {"", 0, 1, 1}, {"", 1, 2, 2}};
  GameRes game =
      new_game(player_list, settings::ai_preset(AiPreset::Normal), 3, ai_match::builtin_map(0));
  sim_step(game, kMaxStep);
  EXPECT_EQ(game.ai[0].think_timer, 1.0f);
  EXPECT_EQ(game.ai[1].think_timer, 0.0f);  // a human: never thinks
  EXPECT_EQ(game.ai[2].think_timer, 1.0f);
  // Only kMaxStep is taken off here, so the first step set the timer to a full second and the
  // second step came too early for another think.
  sim_step(game, kMaxStep);
  EXPECT_EQ(game.ai[0].think_timer, 1.0f - kMaxStep);
  // The hook belongs to no single game, so it is cleared to keep later tests free of the computer
  // player installed here.
  install_computer_think(nullptr);
}

TEST(AiMatch, SchwerBeatsLeicht) {
  ai_match::AiMatch match = ai_match::new_ai_match(
      {{0, 0, AiPreset::Schwer}, {1, 1, AiPreset::Leicht}}, 1, ai_match::builtin_map(0));
  const ai_match::Outcome outcome = ai_match::play(match, 60);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(*outcome.result, 0u);
  EXPECT_LT(outcome.time, 60.0f * 60.0f);
}

TEST(AiMatch, TwoNormalComputersReachTheSameResultFromTheSameSeed) {
  ai_match::Outcome outcomes[2];
  for (ai_match::Outcome& outcome : outcomes) {
    // Each run builds its match anew, so nothing but the seed and the settings links the two.
    ai_match::AiMatch match = ai_match::new_ai_match(
        {{0, 0, AiPreset::Normal}, {2, 1, AiPreset::Normal}}, 3, ai_match::builtin_map(0));
    outcome = ai_match::play(match, 60);
  }
  ASSERT_TRUE(outcomes[0].result);
  // Two undecided runs would agree without showing much, so a real winner is required first.
  EXPECT_NE(*outcomes[0].result, kNoWinner);
  EXPECT_EQ(outcomes[0].result, outcomes[1].result);
  EXPECT_EQ(outcomes[0].time, outcomes[1].time);
  EXPECT_EQ(outcomes[0].digest, outcomes[1].digest);
}

// Passed to play as a callback. It uses EXPECT because the ASSERT macros need a function that
// returns void, and hands the verdict back as its return value.
bool keeps_invariants(const GameRes& game, std::uint32_t minute, void*) {
  const std::optional<std::string> broken = ai_match::broken_invariant(game);
  EXPECT_FALSE(broken) << "minute " << minute << ": " << broken.value_or("");
  return !broken;
}

TEST(AiMatch, EightSchwerComputersKeepTheInvariants) {
  std::vector<ai_match::Contender> eight;
  for (std::uint8_t p = 0; p < 8; ++p) {
    // The remainder deals the factions out as 0, 1, 2, 0, 1, 2, 0, 1, so each takes part at least
    // twice.
    eight.push_back({static_cast<Faction>(p % 3), p, AiPreset::Schwer});
  }
  const maps::MapDef& map = ai_match::largest_builtin_map();
  ASSERT_GE(map.starts.size(), 8u);
  ai_match::AiMatch match = ai_match::new_ai_match(eight, 1, map);
  ai_match::play(match, 4, &keeps_invariants);
  // Everybody built and fought: more objects than the starting fleets.
  EXPECT_GT(match.game.objects.size(), 8u * 20u);
}

}  // namespace
