#pragma once
// Fighting: target choice, volleys, applying hits, taking objects out of play, and the two
// small queries the presentation asks (health-bar colour, nearest main base).
#include <cstdint>
#include <optional>
#include <span>

#include "sim/game_res.hpp"
#include "sim/object_grid.hpp"
#include "util/vec.hpp"

namespace sim {

// The enemy within r (plus its own radius) that scores lowest; unarmed targets score worse.
std::optional<std::uint64_t> nearest_enemy_in_range(const MatchState& game, const SimObject& object,
                                                    float r);
// The same answer, looking only at the objects that `grid` files near `object`; plain
// without a grid in use.
std::optional<std::uint64_t> nearest_enemy_in_range(const MatchState& game, const SimObject& object,
                                                    float r, const ObjectGrid* grid);

// Fires one volley of `shooter` (the record of object `shooter_index`, possibly a working
// copy) at object `target_index`.
void fire_weapon(MatchState& game, SimObject& shooter, std::uint64_t shooter_index,
                 std::uint64_t target_index);

// Applies and empties `damage_events`, newest first.
void attack_alerts(MatchState& game);

// Takes one object out of play; `silent` suppresses only the explosions.
void destroy_object(MatchState& game, std::uint64_t index, bool silent);

// Health-bar colour of a player's objects as seen by the local player.
util::Vec3 relation_color(const MatchState& game, std::uint64_t player);

std::optional<std::uint64_t> nearest_main_base(std::span<const SimObject> objects,
                                               std::uint64_t player, float x, float z);

}  // namespace sim
