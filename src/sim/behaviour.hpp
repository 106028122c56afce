#pragma once
// The per-object pass of the step: every live object acts on its own for one step
// (regeneration, repair, drones, targets and weapons, orders, construction, research,
// production, defence).
#include "sim/game_res.hpp"
#include "sim/search.hpp"

namespace sim {

// Visits the objects that exist when it starts, in index order; objects appended during the
// pass act from the next step on.
// The grid search files every object near its position so that target scans look only near
// by; it gives the plain search's match bit for bit.
void object_pass(GameRes& game, float dt, PairSearch search = PairSearch::Grid);

}  // namespace sim
