#pragma once
// Building matches: the empty match, a new match from a map and a player list, the layout of
// resource fields, spawning ships and structures, the model show and the scripted two-player
// match. Each builder returns a complete match that the caller installs whole.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maps/map_def.hpp"
#include "sim/game_res.hpp"

namespace sim {

struct PlayerSpec {
  std::string name;  // empty: a generated name
  std::uint8_t computer = 0;
  Faction faction = 0;
  std::uint8_t team = 0;
};

GameRes new_game_state();
GameRes new_game(const std::vector<PlayerSpec>& players, const AiSettings& ai, std::uint64_t seed,
                 const maps::MapDef& map);

// Half-size, fresh fog grid, walls and navigation grid of a map.
void build_nav_grid(MatchState& game, const maps::MapDef& map);
// The map's geometry and its asteroid fields and gas geysers.
void place_resource_fields(MatchState& game, const maps::MapDef& map);

std::uint64_t spawn_ship(MatchState& game, std::uint64_t player, Faction faction, ObjectKind kind,
                         float x, float z);
std::uint64_t spawn_structure(MatchState& game, std::uint64_t player, Faction faction,
                              ObjectKind kind, float x, float z, bool finished);
std::uint64_t spawn_finished_structure(MatchState& game, ObjectKind kind, float x, float z);

GameRes model_show_scenario();
GameRes start_scripted_game(Faction human, Faction computer, const AiSettings& ai,
                            std::uint64_t seed, const maps::MapDef& map);

// The nearest active asteroid field (not a gas geyser) to a point; the first of equal
// distances wins.
std::optional<std::uint64_t> nearest_asteroid_field(const MatchState& game, Vec2 p);

}  // namespace sim
