#pragma once
// Installing an update package next to the executable. Every entry is first written into a
// staging folder beside the installation (same file system) and checked. Then a journal of the
// planned moves is put durably into the install folder, and the files move into place by
// rename: each replaced file keeps a second name (the running executable "<exe>.old", the
// others in the staging folder): a hard link, so no file is missing at any moment. Without hard
// links the program is copied there, so it still always stands, and the others are moved there
// first. A failure puts back what
// was moved; a crash is settled at the next start from the journal (settle_installation).
// A journal that is still there when an installation begins is settled first; one that cannot
// be settled stops the installation, which would otherwise overwrite what it needs.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/platform/result.hpp"

namespace updater {

// The number of files written, or a German text for the user.
using InstallResult = engine::platform::Result<unsigned, std::string>;

struct InstallTarget {
  std::filesystem::path dir;  // where the files go: the executable's folder
  std::filesystem::path exe;  // the running executable
  // False: install as on a file system without hard links (exFAT, FAT), which tests need where
  // every file system has them.
  bool hard_links = true;
};

// What one package may produce, counted in bytes actually written.
struct InstallLimits {
  std::uint64_t entry_bytes = std::uint64_t{512} << 20;
  std::uint64_t total_bytes = std::uint64_t{2} << 30;
};

// Called with a running number after each step that changes the disk (a file staged, the
// journal written, a file saved, a folder made, a file moved, ...). Tests end the process
// there to see what a crash at that moment leaves.
using InstallStepHook = std::function<void(unsigned step)>;

// Names the installer keeps for itself at the top of the install folder; package entries
// beginning with them are refused.
inline constexpr std::string_view kStagingPrefix = ".vantorquel-staging-";
inline constexpr std::string_view kJournalName = ".vantorquel-installation";

InstallResult install_update_package(const std::filesystem::path& zip, const InstallTarget& target,
                                     const InstallLimits& limits = {},
                                     const InstallStepHook& after_step = {});

// The executable's path with its extension replaced by "old": where the running program goes
// when a package replaces it; the next start deletes it.
std::filesystem::path leftover_exe_path(const std::filesystem::path& exe);

// Into the folder of the executable as it was started (engine::platform::startup_exe).
InstallResult install_update_package(const std::filesystem::path& zip);

// What the start found in the install folder.
enum class Settled {
  Clean,       // no journal
  Completed,   // a journal of an installation that had finished: its leftovers removed
  RolledBack,  // an interrupted installation: every moved file put back
  Kept,        // a journal that could not be read, names places outside the install folder or
               // could not be rolled back: left for the next start
  Busy,        // another process is installing into the folder: nothing touched
};

// Run at every start before anything else looks at the install folder, by the game and the
// console modes alike: finishes or rolls back an installation a crash interrupted (also one of
// an earlier build's journals), removes staging folders no journal needs, then deletes the
// leftover "<exe>.old" unless a journal still names it. A journal is trusted only as far as the
// install folder reaches: one naming a place whose real location lies outside it is kept
// untouched, as an unreadable one is; the roll-back moves back only files whose content is the
// one it recorded, and never removes the running program or moves it from its place.
Settled settle_installation(const InstallTarget& target);

}  // namespace updater
