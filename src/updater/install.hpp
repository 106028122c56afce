#pragma once
// Installing an update package next to the executable. Every entry is first written into a
// staging folder beside the installation (same file system) and checked; only when all are
// there do the files move into place by rename, the running executable first going aside to
// "<exe>.old". A failure puts back what was already moved, so the old installation keeps
// working, and the staging folder goes in every case.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/platform/result.hpp"

namespace updater {

// The number of files written, or a German text for the user.
using InstallResult = engine::platform::Result<unsigned, std::string>;

struct InstallTarget {
  std::filesystem::path dir;  // where the files go: the executable's folder
  std::filesystem::path exe;  // the running executable
};

// What one package may produce, counted in bytes actually written.
struct InstallLimits {
  std::uint64_t entry_bytes = std::uint64_t{512} << 20;
  std::uint64_t total_bytes = std::uint64_t{2} << 30;
};

InstallResult install_update_package(const std::filesystem::path& zip, const InstallTarget& target,
                                     const InstallLimits& limits = {});

// The executable's path with its extension replaced by "old": where the running program goes
// when a package replaces it; the next start deletes it.
std::filesystem::path leftover_exe_path(const std::filesystem::path& exe);

// Into the running executable's folder.
InstallResult install_update_package(const std::filesystem::path& zip);

}  // namespace updater
