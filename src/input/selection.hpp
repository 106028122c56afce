#pragma once
// The selection and what lies under the cursor: queries over the own selection, picking of
// objects and resource fields, the ground under the cursor and the units in a screen box.
// Everything works on plain values (match, camera pose and viewport) so it runs without a
// window.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/camera_math.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"
#include "util/vec.hpp"

namespace input {

using Ids = std::vector<std::uint64_t>;

// --- The selection

// Makes the live objects of `ids` (in order, duplicates kept) the selection and moves the
// selected flags with it.
void set_selection(sim::MatchState& game, Ids ids);

// The selection's live objects of the local player, in selection order.
Ids own_selected_ids(const sim::MatchState& game);
Ids own_selected_ships(const sim::MatchState& game);
Ids own_selected_structures(const sim::MatchState& game);

// The miners of a list, in order; every index must name an object.
Ids keep_miners(const sim::MatchState& game, std::span<const std::uint64_t> ids);
bool has_miner(const sim::MatchState& game, std::span<const std::uint64_t> ids);
// The ships of a list in order; empty when there are none.
Ids prefer_ships(const sim::MatchState& game, std::span<const std::uint64_t> ids);
util::Vec2 position_sum(const sim::MatchState& game, std::span<const std::uint64_t> ids);

// Whether a stored number names an object or a field of this match.
bool names_object(const sim::MatchState& game, std::uint64_t index);
bool names_field(const sim::MatchState& game, std::uint64_t index);

// --- The camera as the screen shows it

struct View {
  glm::mat4 world_from_view{1.0f};  // the camera's global transform
  engine::Perspective projection;
  glm::vec2 size{0.0f};             // viewport in logical pixels
  glm::mat4 clip_from_world{1.0f};  // derived
};

View make_view(const glm::mat4& world_from_view, const engine::Perspective& projection,
               glm::vec2 size);

// A world point on the viewport; nothing behind the camera.
std::optional<glm::vec2> project(const View& view, glm::vec3 world);

// Where an object is aimed at on screen: its ground position at its display height.
glm::vec3 object_centre(const sim::SimObject& object, float time);

// --- Picking

struct Pick {
  enum class What : std::uint8_t { Nothing, Object, Field };
  What what = What::Nothing;
  std::uint64_t index = 0;
  friend bool operator==(const Pick&, const Pick&) = default;
};

// The object under the cursor, else (with `fields`) the explored resource field, else nothing.
Pick pick_at_cursor(const sim::MatchState& game, const View& view, Point2 cursor, bool fields);

// The point of the ground plane y = 0 under the cursor.
std::optional<util::Vec2> cursor_ground_point(const View& view, Point2 cursor);

// The own live objects of exactly `kind` shown on screen above `panel_top` (logical pixels, where
// the HUD's bottom panel begins), in object order.
Ids units_on_screen(const sim::MatchState& game, const View& view, std::uint8_t kind,
                    float panel_top);

// The own live objects but drones whose centre lies in the box, in object order.
Ids units_in_box(const sim::MatchState& game, const View& view, float x0, float x1, float y0,
                 float y1);

}  // namespace input
