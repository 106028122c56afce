#pragma once
// Once per second of match time: who has been beaten, whether the match is decided, and the
// campaign mission's script (timed messages, attack waves, the mission goal).
#include "sim/game_res.hpp"

namespace sim {

// Marks players without a structure defeated (destroying what they have left) and sets the
// result when at most one team stands.
void check_victory(GameRes& game);

// Plays the mission script of a campaign match; does nothing without one.
void run_mission_script(GameRes& game);

}  // namespace sim
