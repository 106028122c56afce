/*
 * Finds update packages by walking a list of folders, filtering by file name and then opening each
 * candidate to read its description. What is unreadable, meant for another platform or not newer
 * than the running program drops out on the way. The folder order matters: the first package with
 * a given version text is kept, and the final sort leaves equal versions in the order found. The
 * version and name rules here also serve the online check, so an offered file is one the scan will
 * accept by name.
 */
#include "updater/packages.hpp"

#include <algorithm>
#include <system_error>

#include "engine/platform/asset_root.hpp"
#include "engine/platform/env.hpp"
#include "engine/platform/text.hpp"
#include "engine/platform/zip.hpp"
#include "online/web.hpp"
#include "settings/settings.hpp"
#include "updater/text.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace updater {

namespace fs = std::filesystem;

namespace {

// "+1" gives 1, while "-1", "++1" and "0-beta" give 0.
std::uint32_t version_piece(std::string_view piece) {
  piece = util::trim_white_space(piece);
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.starts_with('+') || piece.starts_with('-')) return 0;
  return util::parse_int<std::uint32_t>(piece).value_or(0);
}

}  // namespace

Version parse_version(std::string_view text) {
  text = util::trim_white_space(text);
  std::uint32_t pieces[3] = {0, 0, 0};
  std::size_t start = 0;
  // The start may equal the length, which reads "1." as 1 and an empty piece; beyond it substr
  // would throw. For "1.2" the second round leaves start at 4 with a length of 3, so the loop ends
  // and the third number stays 0.
  for (int i = 0; i < 3 && start <= text.size(); ++i) {
    std::size_t end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    pieces[i] = version_piece(text.substr(start, end - start));
    start = end + 1;
  }
  return {pieces[0], pieces[1], pieces[2]};
}

// Compares numbers, not text, so 0.10.0 is newer than 0.9.0. The same version is not newer, and an
// unreadable text counts as 0.0.0, which is newer than nothing.
bool is_newer_than_installed(std::string_view version) {
  return parse_version(version) > parse_version(util::kProgramVersion);
}

bool is_package_file_name(std::string_view name) {
  const std::string lower = ascii_lower(name);
  // The beginning is 17 characters long and shares none with the ending, so the shortest accepted
  // name is "vantorquel-update.zip" with 21.
  return lower.size() >= 17 && lower.starts_with("vantorquel-update") && lower.ends_with(".zip");
}

UpdateDescription parse_update_description(std::string_view text) {
  UpdateDescription out;
  online::ReplyLines lines{text};
  while (const auto pair = online::next_key_value(lines)) {
    const auto& [key, value] = *pair;
    if (key == "version") {
      out.version = value;
    } else if (key == "notes" || key == "hinweise") {
      out.notes = value;
    } else if (key == "platform" || key == "plattform") {
      // Lower case here, so that read_package can compare it directly with the program's platform
      // word.
      out.platform = ascii_lower(value);
    }
  }
  return out;
}

std::vector<fs::path> package_folders() {
  std::vector<fs::path> folders;
  folders.push_back(engine::platform::exe_dir() / "updates");
  folders.push_back(engine::platform::asset_root() / "updates");
  folders.push_back(settings::settings_file_path().parent_path() / "updates");
  // Both variables are used when both are set; one that is missing adds no folders.
  for (const char* var : {"USERPROFILE", "HOME"}) {
    if (const auto home = engine::platform::env_var(var)) {
      folders.push_back(fs::path(*home) / "Downloads");
      folders.push_back(fs::path(*home) / "Download");
    }
  }
  // Only neighbours: equal folders further apart are caught by the one-version-once rule.
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

namespace {

// The package in `file`, when it is one for this platform and newer than the running program.
std::optional<UpdatePackage> read_package(const fs::path& file) {
  auto archive = engine::platform::ZipArchive::open(file);
  // The entry count is checked before the search for the description, so an oversized archive
  // costs no further work.
  if (!archive || archive->entry_count() > kMaxPackageEntries) return std::nullopt;
  const auto index = archive->find("update.txt");
  if (!index) return std::nullopt;
  auto text = archive->read_entry(*index, kMaxDescriptionBytes);
  if (!text || !engine::platform::is_valid_utf8(*text)) return std::nullopt;
  UpdateDescription d = parse_update_description(*text);
  // A description without a platform is refused too, since its empty text does not equal the
  // platform word.
  if (d.version.empty() || d.platform != util::kPlatformWord ||
      !is_newer_than_installed(d.version)) {
    return std::nullopt;
  }
  return UpdatePackage{file, std::move(d.version), std::move(d.platform), std::move(d.notes)};
}

}  // namespace

std::vector<UpdatePackage> scan_update_packages_in(const std::vector<fs::path>& folders) {
  std::vector<UpdatePackage> found;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened sets ec and is skipped; an error midway ends that folder
    // only, and the packages found so far stay.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().native();
      // The name is tested before the archive is opened, so other files in a full Downloads folder
      // are not read.
      if (!engine::platform::is_valid_utf8(name) || !is_package_file_name(name)) continue;
      auto package = read_package(it->path());
      if (!package) continue;
      // Compares the texts, not the numbers: "1.2" and "1.2.0" both stay in the list.
      const bool seen = std::any_of(found.begin(), found.end(), [&](const UpdatePackage& p) {
        return p.version == package->version;
      });
      if (!seen) found.push_back(std::move(*package));
    }
  }
  // Stable, so versions that parse alike keep the order of their folders.
  std::stable_sort(found.begin(), found.end(), [](const UpdatePackage& a, const UpdatePackage& b) {
    return parse_version(a.version) > parse_version(b.version);
  });
  return found;
}

std::vector<UpdatePackage> scan_update_packages() {
  return scan_update_packages_in(package_folders());
}

}  // namespace updater
