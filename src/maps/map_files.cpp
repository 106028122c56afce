#include "maps/map_files.hpp"

#include <algorithm>
#include <cmath>

#include "engine/platform/asset_root.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/text.hpp"
#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "util/unicode.hpp"

namespace maps {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".vqmap";
// Far above any map the editor can make; a larger file is no map of ours and is not read.
constexpr std::uintmax_t kMaxMapFileBytes = 4u << 20;

// The file-name letter of one lower-case character, or 0 for "_".
char stem_letter(char32_t cp) {
  if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9')) return static_cast<char>(cp);
  switch (cp) {
    case U'ä':
      return 'a';
    case U'ö':
      return 'o';
    case U'ü':
      return 'u';
    case U'ß':
      return 's';
    default:
      return 0;
  }
}

// Appends the file-name letters of one character. Only the characters whose lower case is
// one of the kept letters need their mapping here; every other character lower-cases to
// exactly one character that becomes "_" (the one longer mapping, U+0130, is "i" and a
// combining dot).
void append_stem(std::string& out, char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') {
    cp = cp - U'A' + U'a';
  } else if (cp == U'Ä') {
    cp = U'ä';
  } else if (cp == U'Ö') {
    cp = U'ö';
  } else if (cp == U'Ü') {
    cp = U'ü';
  } else if (cp == U'\u1E9E') {  // capital sharp s
    cp = U'ß';
  } else if (cp == U'\u212A') {  // Kelvin sign
    cp = U'k';
  } else if (cp == U'\u0130') {  // capital I with dot above
    out += "i_";
    return;
  }
  const char letter = stem_letter(cp);
  out += letter != 0 ? letter : '_';
}

// Windows opens a device for these names, whatever the extension; the files are to move
// between machines, so no platform gets them.
bool is_device_name(std::string_view stem) {
  for (const std::string_view device : {"con", "aux", "nul", "prn"}) {
    if (stem == device) return true;
  }
  const bool numbered = stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt"));
  return numbered && stem[3] >= '1' && stem[3] <= '9';
}

// A map file's bytes: only a regular file of at most kMaxMapFileBytes is read.
engine::platform::ReadResult read_map_bytes(const fs::path& path) {
  return engine::platform::read_regular_file(path, kMaxMapFileBytes);
}

// The map that read bytes hold, as parsed from their text, not yet validated.
std::optional<MapDef> map_of(const engine::platform::ReadResult& file) {
  if (!file.bytes || !engine::platform::is_valid_utf8(*file.bytes)) return std::nullopt;
  return std::move(parse_map_file(*file.bytes).map);
}

// How many files one stem may take ("<stem>.vqmap" up to "<stem>_100.vqmap"): no player names
// that many maps alike, and the search stays short even when every one of them is a large file.
constexpr std::uint64_t kMaxFilesPerStem = 100;

// Where a map goes, or why it cannot be saved.
struct SavePath {
  std::optional<fs::path> path;
  std::string error;
};

// The file a map of this name is saved to: "<stem>.vqmap", or "<stem>_2.vqmap",
// "<stem>_3.vqmap" … when the file before is a regular file that holds a map of another name
// or none that can be read, so that saving never replaces another map or a damaged one. The
// first free path ends the search, and so does one that holds a map of the same name, which is
// replaced. Anything else in the way (a folder) makes the write fail there, as it always did.
// A path that cannot be looked at (a folder the player may not search, a name too long for the
// file system, no descriptors left) would fail the same way at every number, so it ends the
// search with its reason.
SavePath save_path(const fs::path& folder, const std::string& stem, const std::string& name) {
  for (std::uint64_t n = 1; n <= kMaxFilesPerStem; ++n) {
    const fs::path path =
        folder / ((n == 1 ? stem : stem + "_" + std::to_string(n)) + std::string(kExtension));
    const engine::platform::ReadResult file = read_map_bytes(path);
    if (file.missing || file.not_regular) return {path, {}};
    if (!file.bytes && !file.too_large) {
      return {std::nullopt, "Speichern fehlgeschlagen: " + file.error};
    }
    const std::optional<MapDef> held = map_of(file);
    if (held && held->name == name) return {path, {}};
  }
  return {std::nullopt, "Speichern fehlgeschlagen: " + stem + std::string(kExtension) + " bis " +
                            stem + "_" + std::to_string(kMaxFilesPerStem) +
                            std::string(kExtension) + " halten schon andere Karten."};
}

}  // namespace

fs::path maps_folder() {
  return engine::platform::asset_root() / "maps";
}

std::string map_file_stem(std::string_view name) {
  std::string stem;
  for (std::size_t pos = 0; pos < name.size();) append_stem(stem, util::next_code_point(name, pos));
  const std::size_t first = stem.find_first_not_of('_');
  if (first == std::string::npos) return {};
  const std::size_t last = stem.find_last_not_of('_');
  stem = stem.substr(first, last - first + 1);
  if (is_device_name(stem)) stem += '_';
  return stem;
}

SaveResult save_map_file(const MapDef& map, const fs::path& folder) {
  // The map is checked as it will read back from its text (positions rounded to 0.1), so a map
  // that is valid only in memory is refused instead of vanishing from the map list.
  const std::string text = write_map_file(map);
  ParseResult back = parse_map_file(text);
  if (!back.map) return {std::nullopt, std::move(back.error)};
  if (auto error = validate_map(*back.map)) return {std::nullopt, std::move(*error)};
  // A name without a single usable character would be saved as a hidden ".vqmap" that the
  // map list never reads.
  const std::string stem = map_file_stem(map.name);
  if (stem.empty()) return {std::nullopt, "Der Kartenname enthält keine gültigen Zeichen."};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return {std::nullopt, "Ordner " + folder.string() + ": " + ec.message()};
  SavePath target = save_path(folder, stem, back.map->name);
  if (!target.path) return {std::nullopt, std::move(target.error)};
  if (auto error = engine::platform::write_file_atomic(*target.path, text)) {
    return {std::nullopt, "Speichern fehlgeschlagen: " + *error};
  }
  return {std::move(target.path), {}};
}

SaveResult save_map_file(const MapDef& map) {
  return save_map_file(map, maps_folder());
}

std::optional<std::vector<fs::path>> list_map_files(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> paths;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.size() > kExtension.size() && name.ends_with(kExtension)) {
      paths.push_back(it->path());
    }
  }
  return paths;
}

namespace {

std::optional<MapDef> read_valid_map(const fs::path& path) {
  std::optional<MapDef> map = map_of(read_map_bytes(path));
  if (!map || validate_map(*map)) return std::nullopt;
  return map;
}

// A file map replaces the listed map of its name unless it has fewer start points and those
// it has all lie where the listed map's do.
bool replaces(const MapDef& file_map, const MapDef& listed) {
  if (file_map.starts.size() >= listed.starts.size()) return true;
  for (std::size_t i = 0; i < file_map.starts.size(); ++i) {
    const Vec2 d = file_map.starts[i] - listed.starts[i];
    if (std::sqrt(util::length_sq(d)) >= 0.5f) return true;
  }
  return false;
}

}  // namespace

std::vector<MapDef> load_map_list(const fs::path& folder) {
  std::vector<MapDef> list = builtin_maps();
  auto paths = list_map_files(folder);
  if (!paths) return list;
  std::sort(paths->begin(), paths->end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  for (const fs::path& path : *paths) {
    std::optional<MapDef> map = read_valid_map(path);
    if (!map) continue;
    const auto same_name = std::find_if(list.begin(), list.end(),
                                        [&](const MapDef& m) { return m.name == map->name; });
    if (same_name == list.end()) {
      list.push_back(std::move(*map));
    } else if (replaces(*map, *same_name)) {
      *same_name = std::move(*map);
    }
  }
  return list;
}

std::vector<MapDef> load_map_list() {
  return load_map_list(maps_folder());
}

}  // namespace maps
