#pragma once
// The two phases of the step that look at ships in pairs: look-ahead avoidance (a ship dodges
// the ship or obstacle in its path) and separation (overlapping ships, and ships inside
// structures or fields, are pushed apart).
#include <span>
#include <vector>

#include "sim/game_res.hpp"
#include "sim/search.hpp"

namespace sim {

// A resource field or structure that ships fly around.
struct Obstacle {
  Vec2 point;
  float radius = 0.0f;
  float top = 0.0f;  // a ship flying higher than this passes over a field
  bool is_field = false;
};

// The active resource fields, then the alive structures.
std::vector<Obstacle> collect_obstacles(const GameRes& game);

void avoid_ahead(GameRes& game, std::span<const Obstacle> obstacles,
                 PairSearch search = PairSearch::Grid);
void separate(GameRes& game, PairSearch search = PairSearch::Grid);

}  // namespace sim
