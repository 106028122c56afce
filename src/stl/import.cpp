// The import of the user's STL files: every accepted file of the import folder, matched to a
// model by its name, read within the size limits and parsed.
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "engine/platform/files.hpp"
#include "engine/platform/result.hpp"
#include "sim/kinds.hpp"
#include "stl/stl.hpp"
#include "util/unicode.hpp"

namespace stl {

namespace {

// A path as text; bytes that are not UTF-8 show as U+FFFD.
std::string shown(const std::filesystem::path& path) {
  const std::string& raw = path.native();
  std::string text;
  std::size_t pos = 0;
  while (pos < raw.size()) util::append_utf8(text, util::next_code_point(raw, pos));
  return text;
}

// Only A-Z and the Kelvin sign lower-case into ASCII, so this equals full lower-casing for a
// comparison with the all-ASCII model names.
std::string lower_for_match(std::string_view name) {
  std::string out;
  std::size_t pos = 0;
  while (pos < name.size()) {
    char32_t cp = util::next_code_point(name, pos);
    if (cp >= U'A' && cp <= U'Z') cp = cp - U'A' + U'a';
    if (cp == 0x212A) cp = U'k';
    util::append_utf8(out, cp);
  }
  return out;
}

std::optional<designs::DesignKey> model_of(std::string_view lower_name) {
  for (std::uint8_t faction = 0; faction < designs::kFactionCount; ++faction) {
    for (std::uint8_t kind = 0; kind < designs::kKindCount; ++kind) {
      if (model_file_stem(faction, kind) == lower_name) return designs::DesignKey{faction, kind};
    }
  }
  return std::nullopt;
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

bool has_stl_extension(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();  // ".stl", or empty
  if (extension.size() != 4 || extension[0] != '.') return false;
  std::string lower = extension.substr(1);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "stl";
}

}  // namespace

std::optional<std::vector<std::filesystem::path>> list_stl_files(
    const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::vector<std::filesystem::path> paths;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    if (has_stl_extension(it->path())) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

ImportResult import_stl() {
  return import_stl_from(import_folder());
}

ImportResult import_stl_from(const std::filesystem::path& folder) {
  ImportResult result;
  const std::optional<std::vector<std::filesystem::path>> paths = list_stl_files(folder);
  if (!paths) {
    result.status = "Importordner leer: " + shown(folder);
    return result;
  }

  std::vector<std::string> imported;
  std::vector<std::string> skipped;
  std::uint64_t total = 0;
  for (const std::filesystem::path& path : *paths) {
    const std::string name = shown(path.filename());
    const std::optional<designs::DesignKey> key = model_of(lower_for_match(name));
    if (!key) {
      skipped.push_back(name + " (unbekannter Name)");
      continue;
    }

    // Only regular files and folders are opened: a pipe would block the game, a device would
    // never end. A folder fails below with the system's own text.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
      skipped.push_back(name + " (keine Datei)");
      continue;
    }
    const engine::platform::ReadResult read = engine::platform::read_file(path, kMaxFileBytes);
    if (read.too_large) {
      skipped.push_back(name + " (Datei zu groß)");
      continue;
    }
    if (!read.bytes) {
      skipped.push_back(name + " (" + read.error + ")");
      continue;
    }

    ParseResult parsed = parse_stl(*read.bytes, key->first);
    if (!parsed.error.empty()) {
      skipped.push_back(name + " (" + parsed.error + ")");
      continue;
    }
    if (total + parsed.triangles.size() > kMaxImportTriangles) {
      skipped.push_back(name + " (zu viele Dreiecke insgesamt)");
      continue;
    }
    total += parsed.triangles.size();
    result.imports[*key] = std::move(parsed.triangles);
    imported.push_back(std::string(sim::faction_name(key->first)) + " " +
                       std::string(sim::kind_name(key->first, key->second)));
  }

  result.status = imported.empty() ? std::string("Keine Modelle importiert.")
                                   : std::to_string(imported.size()) +
                                         " Modell(e) importiert: " + join(imported);
  if (!skipped.empty()) result.status += "\nÜbersprungen: " + join(skipped);
  return result;
}

}  // namespace stl
