#pragma once
// Access to the match's lists by stored number. A stored number outside its list is a broken
// invariant of the match and stops the program.
#include <cstdint>

#include "sim/fatal.hpp"
#include "sim/game_res.hpp"

namespace sim {

inline SimObject& object_at(MatchState& game, std::uint64_t index) {
  check_index(index, game.objects.size(), "Objektnummer außerhalb der Objektliste");
  return game.objects[index];
}
inline const SimObject& object_at(const MatchState& game, std::uint64_t index) {
  check_index(index, game.objects.size(), "Objektnummer außerhalb der Objektliste");
  return game.objects[index];
}
inline Player& player_at(MatchState& game, std::uint64_t index) {
  check_index(index, game.players.size(), "Spielernummer außerhalb der Spielerliste");
  return game.players[index];
}
inline const Player& player_at(const MatchState& game, std::uint64_t index) {
  check_index(index, game.players.size(), "Spielernummer außerhalb der Spielerliste");
  return game.players[index];
}
inline PlayerStats& stats_at(MatchState& game, std::uint64_t index) {
  check_index(index, game.stats.size(), "Spielernummer außerhalb der Statistik");
  return game.stats[index];
}

}  // namespace sim
