#pragma once
// The computer opponent: one think per computer player and think interval, acting only through
// the order, production and research operations that human commands use, so it pays the same
// costs and meets the same limits. It sees the whole map; the fog of war is for humans.
#include <cstdint>
#include <optional>

#include "sim/game_res.hpp"
#include "sim/kinds.hpp"

namespace ai {

// One sub-step of a computer player: counts its think timer down and thinks when it runs out.
// The player must be an undefeated computer player with an AI record.
void ai_think(sim::GameRes& game, std::uint64_t player, float dt);

// Makes the simulation step's computer-player phase call ai_think (once per process).
void install_ai();

// Seconds between two thinks for a reaction level.
float think_interval(std::uint64_t reaction);

// --- Paying for production and placing structures ---

// Queues a ship at the structure when the player can pay for it now.
void ai_try_enqueue(sim::MatchState& game, std::uint64_t player, std::uint64_t structure,
                    sim::ObjectKind kind);

// The player's miner that should build near `reference`: not already building, nearest, with a
// penalty for a miner that carries a load.
std::optional<std::uint64_t> choose_builder(const sim::MatchState& game, std::uint64_t player,
                                            sim::Vec2 reference);

// Looks for a free site around the anchor structure (ring mode) or in the sector facing the map
// centre (centre mode), and sends a builder there.
void ai_place_structure(sim::MatchState& game, std::uint64_t player, sim::ObjectKind kind,
                        std::uint64_t anchor, bool centre_mode);

// Puts a refinery beside the gas geyser nearest to the anchor, when one is within reach.
void ai_build_at_resource(sim::MatchState& game, std::uint64_t player, std::uint64_t anchor);

// Sends a builder to found a further main base at the nearest free deposit.
void ai_expand(sim::MatchState& game, std::uint64_t player, std::uint64_t home);

}  // namespace ai
