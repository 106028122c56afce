#pragma once
// The fog of war of the person at this machine: which cells the local team sees now, has
// seen, or has never seen, and which objects are shown.
#include <cstdint>

#include "sim/game_res.hpp"

namespace sim {

// Recomputes the cells, `seen` and every object's `visible` flag.
void update_fog(GameRes& game);

// The cell value (unexplored, explored, visible) at a world point; points outside the map
// read the nearest border cell.
std::uint8_t fog_at(const FogGrid& fog, float x, float z);

}  // namespace sim
