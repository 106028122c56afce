#pragma once
// The maps folder "maps" under the asset root: saving a map under a file name derived from its
// name, and the map list that every menu offers.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_def.hpp"

namespace maps {

// A save either yields the written file's path or a German error text.
struct SaveResult {
  std::optional<std::filesystem::path> path;
  std::string error;
};

// <asset root>/maps
std::filesystem::path maps_folder();

// Lower case, "ä" "ö" "ü" "ß" as "a" "o" "u" "s", digits and "a"–"z" kept, everything else
// "_", then no "_" at either end. May be empty. A stem that names a device on Windows ("con",
// "aux", "nul", "prn", "com1"…"com9", "lpt1"…"lpt9") gets a "_" at its end.
std::string map_file_stem(std::string_view name);

// Validates the map and writes it as "<stem>.vqmap" into the folder (created if missing),
// replacing a file that holds a map of the same name. When that file holds another map (names
// such as "Mein Feld" and "Mein-Feld" share a stem) or none that can be read, the first of
// "<stem>_2.vqmap", "<stem>_3.vqmap" … up to "<stem>_100.vqmap" that is free or holds the same
// name is taken instead. A file that cannot be looked at (a folder the player may not search, a
// name too long for the file system) fails the save with its reason, as a failed write does;
// the old file survives a failed write.
SaveResult save_map_file(const MapDef& map, const std::filesystem::path& folder);
SaveResult save_map_file(const MapDef& map);

// The ".vqmap" files of the folder in listing order, or nothing when it cannot be listed.
std::optional<std::vector<std::filesystem::path>> list_map_files(
    const std::filesystem::path& folder);

// The built-in maps, then the valid map files of the folder in path order; a file takes the
// place of the map of the same name unless it only repeats fewer of its start points.
// Files that cannot be read, parsed or validated are left out silently.
std::vector<MapDef> load_map_list(const std::filesystem::path& folder);
std::vector<MapDef> load_map_list();

}  // namespace maps
