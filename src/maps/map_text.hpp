#pragma once
// The map text: the content of ".vqmap" files and of the map a LAN host sends to its guests.
// Plain functions on values; nothing here touches a file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_def.hpp"

namespace maps {

// A parse either yields the map or the German text naming the first problem.
struct ParseResult {
  std::optional<MapDef> map;
  std::string error;
};

// Never fails. Texts are written trimmed and without control characters, so a name can never
// carry a line of its own into the file.
std::string write_map_file(const MapDef& map);

// Reads a map text. The map is not validated; positions, counts, amounts, radii and the
// half-size are clamped into their ranges.
ParseResult parse_map_file(std::string_view text);

// The message of the first rule the map breaks, or nothing.
std::optional<std::string> validate_map(const MapDef& map);

// Distance from p to the surface of the wall (negative inside it).
float wall_clearance(Vec2 p, const WallSegment& wall);

// True when some start point lies closer than 15 to the surface of some wall.
bool start_near_wall(const std::vector<Vec2>& starts, const std::vector<WallSegment>& walls);

// A copy with half-size `new_half` and every position scaled to it.
MapDef scale_map(const MapDef& map, float new_half);

// The start for player `slot` turned about the centre from the start (x, z) of a map of
// half-size `half` (the effective half-size, always positive).
Vec2 derived_start_point(float x, float z, std::uint64_t slot, float half);

}  // namespace maps
