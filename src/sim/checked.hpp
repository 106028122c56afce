#pragma once
// Access to the match's lists by stored number. A stored number outside its list is a broken
// invariant of the match and stops the program. `Match` is `MatchState` or `GameRes`, const or
// not; the element comes back with the same constness.
#include <cstdint>

#include "sim/fatal.hpp"
#include "sim/game_res.hpp"

namespace sim {

template <typename Match>
decltype(auto) object_at(Match& game, std::uint64_t index) {
  check_index(index, game.objects.size(), "Objektnummer außerhalb der Objektliste");
  return game.objects[index];
}

template <typename Match>
decltype(auto) player_at(Match& game, std::uint64_t index) {
  check_index(index, game.players.size(), "Spielernummer außerhalb der Spielerliste");
  return game.players[index];
}

template <typename Match>
decltype(auto) stats_at(Match& game, std::uint64_t index) {
  check_index(index, game.stats.size(), "Spielernummer außerhalb der Statistik");
  return game.stats[index];
}

}  // namespace sim
