#pragma once
// The 22 maps that come with the game, built in code on every call.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "maps/map_def.hpp"

namespace maps {

// The 22 built-in maps in their fixed order, each complete and valid.
std::vector<MapDef> builtin_maps();

// The built-in map of that name (compared byte for byte), if there is one.
std::optional<MapDef> builtin_map_named(std::string_view name);

// A two-player map with start points s and -s and nothing else.
MapDef new_mirrored_map(std::string name, std::string description, Vec2 s);

// Home field and two home geysers of the first start point and of its mirror.
MapDef add_home_resources(MapDef map);

// Rock arcs around `centre`: every (from, to) pair of degrees cut into pieces of at most 22°.
std::vector<WallSegment> arc_walls(Vec2 centre, float arc_radius,
                                   const std::vector<std::pair<float, float>>& arcs,
                                   float wall_radius);

// Three arcs in front of every start point, with two narrow gates towards the centre.
std::vector<WallSegment> fortress_arcs(const std::vector<Vec2>& starts);

// Fills the map up to eight start points, each new one with its own home resources; slots that
// come too near a wall or another start are skipped.
MapDef fill_start_points(MapDef map);

}  // namespace maps
