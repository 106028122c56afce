#pragma once
// Path search and wall pushes on the match's own walls and navigation grid.
#include <optional>

#include "nav/nav.hpp"
#include "sim/game_res.hpp"

namespace sim {

using nav::SteerTarget;

// Where the ship should steer next for its destination; updates the ship's waypoint memory
// and the match's flow-field cache.
// With `walls`, the line tests look only at the walls it files along each line (same answers).
SteerTarget find_path(MatchState& game, SimObject& object, std::optional<Vec2> destination,
                      float arrival, float dt, const nav::WallIndex* walls = nullptr);

Vec2 push_out_of_walls(const MatchState& game, Vec2 p, float margin);

}  // namespace sim
