#pragma once
// The operations that spend a player's money and gas: build orders, production, research.
// They pay first and tell the paying player in German why they refused; they never fail in
// any other way. Which structure may produce or build what is the callers' business.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sim/game_res.hpp"
#include "sim/kinds.hpp"

namespace sim {

// Pays for a structure of `kind` and sends the miner to place it at (x, z).
void order_build(MatchState& game, std::uint64_t miner, ObjectKind kind, float x, float z);

// Sends the miner to help build an existing build site.
void assign_to_construction(MatchState& game, std::uint64_t miner, std::uint64_t site);

// Gives back what a miner's pending build order paid and leaves the miner idle; false when the
// miner had no such order.
bool refund_pending_build(MatchState& game, std::uint64_t miner);

// The arriving miner found its site blocked: full refund, the notice, and an idle miner.
void refund_blocked_site(MatchState& game, std::uint64_t miner);

// Whether a structure of `kind` may stand at (x, z); `ignore` is a miner whose own pending site
// must not count against it.
bool can_build_here(const MatchState& game, ObjectKind kind, float x, float z,
                    std::optional<std::uint64_t> ignore);

// Pays for one ship of `kind` and appends it to the structure's production queue.
void enqueue_production(MatchState& game, std::uint64_t structure, ObjectKind kind);

// Pays for a research and starts it at the structure.
void enqueue_research(MatchState& game, std::uint64_t structure, std::uint8_t type);

// Why the player may not start the research now, or nothing when it may.
std::optional<std::string> check_research_request(const MatchState& game, std::uint64_t player,
                                                  ResearchType type);

// Marks a research finished and rescales the player's live objects.
void grant_research(MatchState& game, std::uint64_t player, ResearchType type);

// Miners near a build site that work on it.
std::uint64_t builders_at_site(std::span<const SimObject> objects, std::uint64_t site);

inline constexpr std::size_t kQueueLimit = 5;

}  // namespace sim
