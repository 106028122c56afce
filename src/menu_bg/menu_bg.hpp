#pragma once
// The battle of four computer players that runs behind the main menu: how one is built, how
// its fleets are sent, and the system that keeps it going while the menu is shown.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/ecs/world.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"

namespace menu_bg {

// The fleet of one player as (kind, count): 22 ships, no miners and no drones.
inline constexpr std::array<std::pair<std::uint8_t, std::uint32_t>, 10> MENU_FLEET = {{
    {2, 6},
    {4, 4},
    {17, 2},
    {18, 1},
    {3, 3},
    {5, 2},
    {6, 1},
    {7, 1},
    {8, 1},
    {19, 1},
}};

inline constexpr float kReinforceSeconds = 28.0f;
inline constexpr float kReinforceFactor = 0.5f;
inline constexpr float kMaxBattleSeconds = 420.0f;
inline constexpr float kMenuPitch = 0.82f;

// Resource: kept across all battles.
struct BgState {
  std::uint64_t restarts = 0;
  float reinforce_timer = 0.0f;
  friend bool operator==(const BgState&, const BgState&) = default;
};

// The seconds of a clock as an unsigned number after scaling: 0 below zero or for NaN, the
// largest value when too large.
std::uint64_t clock_seed(double seconds, double scale);

// The background match for a seed: a built-in map at most 300 across its half, four computer
// players with drawn factions and teams, rich and fully researched, with a fleet each already
// on its way; no fog and no messages.
sim::MatchState start_menu_battle(std::uint64_t seed);

// Spawns the menu fleet scaled by `factor` for a player in a sunflower around (x, z) and sends
// it at the nearest enemy. Returns the new ships in spawn order.
std::vector<std::uint64_t> spawn_menu_fleet(sim::MatchState& game, std::uint64_t player, float x,
                                            float z, float factor);

// An attack-move of the ships toward the nearest live enemy of another team (structures count
// as nearer); nothing without ships or enemies.
void send_group_to_nearest_enemy(sim::MatchState& game, std::uint64_t player,
                                 std::span<const std::uint64_t> ships);

// One frame of the background battle; `cam` may be absent.
void menu_bg_frame(sim::GameRes& game, BgState& state, sim::Phase phase, float frame_seconds,
                   double elapsed_seconds, input::CamState* cam);

// Every frame: steps, reinforces, tidies and replaces the menu battle while the menu shows it.
void menu_bg_system(engine::World& world);

}  // namespace menu_bg
