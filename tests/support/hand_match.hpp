#pragma once
// Pieces of a hand-built match, for tests and benchmarks that place players and objects exactly
// where they want them: the players as the match keeps them, and ships that sit where they are
// put.
#include <cstdint>
#include <string>
#include <utility>

#include "maps/map_def.hpp"
#include "sim/game_res.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"

namespace vq_test {

// An empty map of the default size named `name`, with two starts at (-200, 0) and (200, 0), and
// every cell of the fog explored.
inline void open_map(sim::GameRes& game, std::string name) {
  maps::MapDef map;
  map.name = std::move(name);
  map.starts = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
  sim::build_nav_grid(game, map);
  game.fog.cells.assign(game.fog.side * game.fog.side, sim::kFogVisible);
}

// A player appended with its statistics record; its index.
inline std::uint64_t add_player(sim::GameRes& game, sim::Faction faction, std::uint8_t team,
                                float money = 100.0f, float gas = 0.0f) {
  const std::uint64_t index = game.players.size();
  sim::Player p;
  p.money = money;
  p.gas = gas;
  p.faction = faction;
  p.team = team;
  game.players.push_back(p);
  game.stats.emplace_back();
  return index;
}

// A structure, or a ship level with the ground and without bob, spawned as the match spawns it
// in its owner's faction; its index.
inline std::uint64_t add_level_object(sim::GameRes& game, std::uint64_t owner, sim::ObjectKind kind,
                                      float x, float z, bool finished) {
  const sim::Faction faction = game.players.at(owner).faction;
  if (sim::is_structure(kind)) {
    return sim::spawn_structure(game, owner, faction, kind, x, z, finished);
  }
  const std::uint64_t i = sim::spawn_ship(game, owner, faction, kind, x, z);
  sim::SimObject& o = game.objects[i];
  o.altitude = o.cruise_altitude = 0.0f;
  o.bob_phase = 0.0f;
  return i;
}

}  // namespace vq_test
