#pragma once
// The small operations the developer scenes are built from.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/world.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"
#include "sim/kinds.hpp"
#include "ui/markers.hpp"
#include "util/vec.hpp"

namespace devshot {

// Puts a built match in place of the running one (the match counter goes up), shows it and
// unpauses.
void install_dev_match(engine::World& world, sim::MatchState match);
// Empty command queue, nothing armed, no groups, no inspected field.
void reset_dev_input(engine::World& world);

// A camera pose; the values left empty stay as the camera has them.
struct DevPose {
  std::optional<float> x = std::nullopt;
  std::optional<float> y = std::nullopt;
  std::optional<float> z = std::nullopt;
  std::optional<float> yaw = std::nullopt;
  std::optional<float> pitch = std::nullopt;
  std::optional<float> distance = std::nullopt;  // also the target distance: shown at once
};
void set_dev_camera(input::CamState& cam, const DevPose& pose);
void set_dev_camera(engine::World& world, const DevPose& pose);

// The thirteen ship kinds in the order of the close-ups and the line-up.
inline constexpr std::array<sim::ObjectKind, 13> kShipOrder = {9, 0,  1, 2,  3, 6, 17,
                                                               5, 18, 4, 19, 7, 8};
// The place of a kind in the ship order; none for a structure.
std::optional<std::size_t> ship_place(sim::ObjectKind kind);
// The English identifier of a ship kind, as picture names use it ("Carrier").
std::string_view ship_identifier(sim::ObjectKind kind);
// The ship order kept to the kinds named by `VANTORQUEL_DEVKIND` (German generic name or kind
// number, ASCII letters in any case); all of them when it is unset.
std::vector<sim::ObjectKind> dev_ship_kinds();
std::vector<sim::ObjectKind> dev_ship_kinds(const std::optional<std::string>& wanted);

// Widths that space the faction line-up, by object kind.
float lineup_ship_width(sim::ObjectKind kind);
float lineup_structure_width(sim::ObjectKind kind);

// The asteroid field (gas geysers excluded, spent or not) nearest to a point on the ground;
// the first of equally near ones.
std::optional<std::uint64_t> nearest_ore_field(const sim::MatchState& game, util::Vec2 p);
// Player 0's first miner in object order.
std::optional<std::uint64_t> first_miner(const sim::MatchState& game);
// Makes the object the only selected one.
void select_only(sim::MatchState& game, std::uint64_t object);

// Sets every button with exactly this action (payload included) to pressed and reports it as
// changed, so that the button system handles it in this frame as it would a click.
void press_ui_buttons(engine::World& world, const ui::UiButton& action);

// The mean ground position of the objects; (0, 0) for none.
util::Vec2 mean_position(const sim::MatchState& game, const std::vector<std::uint64_t>& objects);
// "Vec2(x, z)", each the shortest digits of its float with at least one digit after the point.
std::string vec2_text(util::Vec2 v);
// "Menu", "Playing" or "Over".
std::string_view phase_name(sim::Phase phase);

// The place of the first map of a fresh map list with exactly this name; 0 when none has it.
std::size_t map_index_by_name(std::string_view name);
// Writes the six bytes "kaputt" as the file's whole content; a failure is ignored.
void write_broken_stl(const std::filesystem::path& path);

// Campaign and mission from a text "c,m", cut at its commas: each number trimmed and read as an
// unsigned decimal with an optional "+", unreadable or missing as 0; anything after a second
// comma ignored.
// Not limited here.
struct MissionPick {
  std::uint64_t campaign = 0;
  std::uint64_t mission = 0;
  friend bool operator==(const MissionPick&, const MissionPick&) = default;
};
MissionPick read_mission_pick(std::string_view text);

}  // namespace devshot
