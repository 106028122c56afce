#pragma once
// The command card: the buttons the own selection offers (orders, structures to build, ships
// to produce, research, cancelling), built afresh whenever it is needed, and pressing one.
#include <string_view>
#include <vector>

#include "input/state.hpp"
#include "sim/game_res.hpp"

namespace input {

// The card in grid order, rows of five; empty without an own selection.
std::vector<CardEntry> command_card(const sim::MatchState& game, const InputState& state);

// Carries out one entry: arms an order or a placement, or queues a command after the money
// and gas test; a disabled entry only tells the player why.
void press_card_button(sim::MatchState& game, InputState& state, const CardEntry& entry);

// The one-line description of an object kind, the same for every faction.
std::string_view kind_description(std::uint8_t kind);

}  // namespace input
