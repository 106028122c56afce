#pragma once
// The per-object pass of the step: every live object acts on its own for one step
// (regeneration, repair, drones, targets and weapons, orders, construction, research,
// production, defence).
#include "sim/game_res.hpp"

namespace sim {

// Visits the objects that exist when it starts, in index order; objects appended during the
// pass act from the next step on.
void object_pass(GameRes& game, float dt);

}  // namespace sim
