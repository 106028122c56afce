#pragma once
// Update packages on disk: ZIP archives named "vantorquel-update….zip" that carry the files of
// a newer version and a description "update.txt", found in a fixed list of folders.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

struct UpdatePackage {
  std::filesystem::path path;
  std::string version;   // as written in "update.txt", trimmed
  std::string platform;  // trimmed, lower case
  std::string notes;     // trimmed; empty when absent

  bool operator==(const UpdatePackage&) const = default;
};

struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  auto operator<=>(const Version&) const = default;
};

// Up to three dot-separated numbers, each with an optional "+"; a missing or unreadable piece
// counts as 0 and pieces after the third are ignored ("0.15.0-beta" is 0.15.0, "1a.2" 0.2.0).
Version parse_version(std::string_view text);

// Whether a version text names a newer version than the running program.
bool is_newer_than_installed(std::string_view version);

// A package's file name: in lower case it begins with "vantorquel-update" and ends with ".zip".
bool is_package_file_name(std::string_view name);

// The keys of an "update.txt": UTF-8 lines of key=value, the later line winning.
struct UpdateDescription {
  std::string version;
  std::string platform;
  std::string notes;
};
UpdateDescription parse_update_description(std::string_view text);

// An "update.txt" larger than this, or an archive with more entries, is no package: both would
// otherwise let a file in Downloads exhaust memory or time when the dialog opens.
inline constexpr std::size_t kMaxDescriptionBytes = 65536;
inline constexpr std::size_t kMaxPackageEntries = 10000;

// The folders searched, in order: "updates" beside the executable, under the asset root and in
// the data folder, then "Downloads" and "Download" under USERPROFILE and HOME; a folder equal
// to the one just before it is left out.
std::vector<std::filesystem::path> package_folders();

// The usable packages in `folders` (not recursive): for this platform, newer than the running
// program, each version text once (the first found), newest first. Never fails: whatever
// cannot be read is left out silently.
std::vector<UpdatePackage> scan_update_packages_in(
    const std::vector<std::filesystem::path>& folders);
std::vector<UpdatePackage> scan_update_packages();

}  // namespace updater
