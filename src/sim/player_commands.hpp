#pragma once
// Applying a human player's commands to the match. Commands arrive from guests over the
// network too, so everything in a record is checked before it touches the match: misfits are
// ignored, and only two refusals are reported to the player.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/command.hpp"
#include "sim/game_res.hpp"

namespace sim {

// Applies `command` for `player` (the number the connection is bound to, never one taken from
// the record).
void apply_command(MatchState& game, std::uint64_t player, const CommandRecord& command);

// The selection entries, in order, that name a live object of the player: structures when
// `structures` is true, ships otherwise.
std::vector<std::uint64_t> own_selection(std::span<const SimObject> objects, std::uint64_t player,
                                         std::span<const std::uint64_t> selection, bool structures);

// Keeps only the miners; every index must be valid.
void filter_miners(std::vector<std::uint64_t>& list, std::span<const SimObject> objects);

// The first miner of the list that has no pending build order.
std::optional<std::uint64_t> first_free_builder(std::span<const std::uint64_t> list,
                                                std::span<const SimObject> objects);

// A formation move of a group of ships to `point` (attack-move when `attack`). Checks life and
// kind of the selection, not its owner.
void group_move(MatchState& game, std::span<const std::uint64_t> selection, util::Vec2 point,
                bool attack);

}  // namespace sim
