#pragma once
// The call point of the computer opponent inside the simulation step. The opponent lives in
// its own module above the simulation; it installs its thinking procedure once at start-up,
// and until then computer players do nothing.
#include <cstdint>

#include "sim/game_res.hpp"

namespace sim {

using ComputerThink = void (*)(GameRes& game, std::uint64_t player, float dt);

// Sets the procedure for the whole process; a later call replaces it (tests may clear it with
// nullptr). Safe to call from any thread.
void install_computer_think(ComputerThink think);
ComputerThink installed_computer_think();

// Phase 13 of the step: grows the AI records to one per player and lets every undefeated
// computer player think.
void run_computer_players(GameRes& game, float dt);

}  // namespace sim
