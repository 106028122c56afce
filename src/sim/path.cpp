#include "sim/path.hpp"

namespace sim {

SteerTarget find_path(MatchState& game, SimObject& object, std::optional<Vec2> destination,
                      float arrival, float dt, const nav::WallIndex* walls) {
  nav::PathMemory memory{object.waypoint, object.path_goal, object.replan_timer};
  const SteerTarget target =
      nav::find_path(game.nav, game.walls, walls, {object.pos, object.radius, object.bob_phase},
                     memory, destination, arrival, dt);
  object.waypoint = memory.waypoint;
  object.path_goal = memory.path_goal;
  object.replan_timer = memory.replan_timer;
  return target;
}

Vec2 push_out_of_walls(const MatchState& game, Vec2 p, float margin) {
  return nav::push_out_of_walls(game.walls, p, margin);
}

}  // namespace sim
