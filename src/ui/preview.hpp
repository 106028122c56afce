#pragma once
// The picture of the chosen map on the set-up page: walls, fields, geysers and start points in
// the colours of the teams that will start there, over a grid of 100 world units.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maps/map_def.hpp"
#include "net/lobby.hpp"
#include "ui/net_view.hpp"
#include "ui/state.hpp"

namespace ui {

inline constexpr std::size_t kPreviewBytes = 176 * 176 * 4;

// The map and the slots that the preview stands for: a seated guest's view of the host's
// lobby, everybody else's own choice.
struct PreviewSubject {
  std::optional<maps::MapDef> map;
  std::vector<std::uint8_t> teams;  // of the occupied slots, in slot order
};
PreviewSubject preview_subject(const UiState& state, const MapList& list, const NetView& net);

// "-" without a map; else name, effective half-size, FNV-1a of the map text and the teams,
// joined by "|".
std::string preview_key(const maps::MapDef* map, const std::vector<std::uint8_t>& teams);

// The whole picture: 176 × 176 RGBA rows from the top.
std::vector<std::uint8_t> paint_map_preview(const maps::MapDef* map,
                                            const std::vector<std::uint8_t>& teams);

}  // namespace ui
