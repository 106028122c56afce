#pragma once
// A busy match for benchmarks: computer opponents of the default behaviour play it for some
// minutes (ten unless asked) on a built-in map. Header only, so that a benchmark can use it without
// linking the heap counting of vq_bench_support.
#include <cstdint>
#include <vector>

#include "ai/ai.hpp"
#include "maps/builtin.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace vq_bench {

inline maps::MapDef map_named(const char* name) {
  if (std::optional<maps::MapDef> named = maps::builtin_map_named(name)) return std::move(*named);
  return maps::builtin_maps().front();
}

inline sim::GameRes played_match(std::size_t players, const char* map, int minutes = 10) {
  ai::install_ai();
  std::vector<sim::PlayerSpec> player_list;
  for (std::size_t p = 0; p < players; ++p) {
    player_list.push_back({"", 1, static_cast<sim::Faction>(p % 3), static_cast<std::uint8_t>(p)});
  }
  sim::GameRes game = sim::new_game(player_list, sim::AiSettings{}, 12345, map_named(map));
  for (int step = 0; step < minutes * 60 * 20; ++step) {
    sim::sim_step(game, sim::kMaxStep);
    game.effects.clear();
    game.messages.clear();
  }
  return game;
}

// The eight players of played_match on "Zitadelle" one frame later, with that frame's events
// as a host would send them; made once per program.
inline const sim::GameRes& late_match() {
  static const sim::GameRes game = [] {
    sim::GameRes g = played_match(8, "Zitadelle");
    sim::sim_step(g, sim::kMaxStep);
    return g;
  }();
  return game;
}

}  // namespace vq_bench
