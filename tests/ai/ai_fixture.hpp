#pragma once
// A computer player alone with its rival on an emptied copy of the first built-in map: the
// fields and deposits stay, the objects are whatever a test spawns.
#include <cstdint>

#include "ai/ai.hpp"
#include "ai_match/ai_match.hpp"
#include "sim/setup.hpp"

namespace ai_test {

using namespace sim;

inline GameRes empty_match(const AiSettings& settings = AiSettings{}) {
  const std::vector<PlayerSpec> player_list = {{"", 1, 0, 0}, {"", 1, 1, 1}};
  GameRes game = new_game(player_list, settings, 7, ai_match::builtin_map(0));
  game.objects.clear();
  game.seen.clear();
  for (Player& p : game.players) {
    p.money = 100000.0f;
    p.gas = 100000.0f;
  }
  return game;
}

inline std::uint64_t structure(GameRes& game, std::uint64_t player, ObjectKind kind, Vec2 at,
                               bool finished = true) {
  return spawn_structure(game, player, game.players[player].faction, kind, at.x, at.z, finished);
}

inline std::uint64_t ship(GameRes& game, std::uint64_t player, ObjectKind kind, Vec2 at) {
  return spawn_ship(game, player, game.players[player].faction, kind, at.x, at.z);
}

// Runs one think now, whatever the timer says.
inline void think_now(GameRes& game, std::uint64_t player) {
  game.ai[player].think_timer = 0.0f;
  ai::ai_think(game, player, 0.05f);
}

}  // namespace ai_test
