#pragma once
// The program's entry before any window exists: the settling of what an update left behind,
// and the console modes that run without a window.
#include <filesystem>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace shell {

enum class ConsoleMode { None, ExportMaps, ListUpdates, InstallUpdate };

// An option counts only as a whole argument, exactly as written, anywhere on the command line.
// The update options come before the map export, and installing before listing.
ConsoleMode console_mode(const std::vector<std::string_view>& args);

// The executable's path with its extension replaced by "old".
std::filesystem::path leftover_exe_path(const std::filesystem::path& exe);

// Settles the executable's folder after an update (updater::settle_installation): an
// installation a crash interrupted is finished or rolled back, then the leftover copy is
// deleted, never the executable itself; every failure is ignored.
void settle_installation();

// Writes every built-in map into `folder`: each written path on `out`, each failure as
// "{name}: {error}" on `err`. One failure does not stop the others. Returns the exit code:
// 1 when any map failed, else 0.
int export_maps(const std::filesystem::path& folder, std::ostream& out, std::ostream& err);

// The whole entry: the leftover removal, then a console mode or the game. Returns the
// process's exit code.
int run(int argc, char** argv);

}  // namespace shell
