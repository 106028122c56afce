#pragma once
// A fingerprint of a match's state, for replay checks and for following a match in logs: two
// matches with the same digest almost surely went the same way.
#include <cstdint>

#include "sim/game_res.hpp"

namespace sim {

std::uint64_t match_digest(const MatchState& game);

}  // namespace sim
