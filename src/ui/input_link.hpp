#pragma once
// The command card as the HUD takes it from the input module.
#include <vector>

#include "input/state.hpp"
#include "sim/game_res.hpp"

namespace ui {

std::vector<input::CardEntry> hud_command_card(const sim::MatchState& game,
                                               const input::InputState& state);

}  // namespace ui
