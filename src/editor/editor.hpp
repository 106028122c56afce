#pragma once
// The map editor's state and the edits its clicks make: start points, asteroid fields, gas
// geysers and rock walls placed or erased, optionally mirrored through the map centre, and the
// live preview that shows the edited map as a halted match.
#include <cstdint>
#include <optional>
#include <string>

#include "maps/map_def.hpp"
#include "sim/game_res.hpp"
#include "util/vec.hpp"

namespace editor {

// The tool a left click applies.
enum class EditorTool : std::uint8_t {
  StartPoint = 0,
  Field = 1,
  SmallField = 2,
  RichRing = 3,
  Geyser = 4,
  Wall = 5,
  Erase = 6,
};
inline constexpr std::uint8_t kToolCount = 7;

// The resource.
struct EditorState {
  maps::MapDef map{};
  std::string status{};
  std::optional<util::Vec2> wall_start{};  // first click of a wall waiting for its end
  bool mirror = false;                     // point symmetry through the map centre
  bool name_editing = false;               // typed characters go into the map name
  EditorTool tool = EditorTool::StartPoint;
};

// Makes `map` the edited map, mirror on, and shows its preview. Tool and a pending wall start
// stay.
void open_in_editor(EditorState& state, sim::GameRes& game, maps::MapDef map);

// Applies the current tool at the ground point (x, z).
void editor_place(EditorState& state, float x, float z);

// Removes the map object nearest to (x, z) within 30 units: start points, then fields, then
// geysers, then walls (by distance to the segment less the radius); the first of equal
// distances wins.
bool editor_erase_nearest(EditorState& state, float x, float z);
// The same, and at the mirror point too when mirror is on, something was removed and the
// click lies more than 6 from the centre.
bool editor_erase_mirrored(EditorState& state, float x, float z);

// Replaces the match by a preview of the edited map: a finished main base on every start
// point, the map's resource fields, nothing moving. The same map text always gives the same
// preview.
void rebuild_editor_preview(const EditorState& state, sim::GameRes& game);

}  // namespace editor
