/*
 * Decides what one start of the program does. The installation is settled first, then the
 * arguments pick a console mode, whose exit code is returned, or the game runs. Console output
 * goes to streams handed in by the caller.
 */
#include "main/entry.hpp"

#include <algorithm>
#include <iostream>
#include <string>

#include "engine/platform/process.hpp"
#include "main/app.hpp"
#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "updater/console.hpp"
#include "updater/install.hpp"
#include "util/unicode.hpp"

namespace shell {

namespace fs = std::filesystem;

namespace {

// Paths are shown as text: bytes that are no UTF-8 become U+FFFD.
std::string display(const fs::path& path) {
  return util::display_text(path.native());
}

}  // namespace

ConsoleMode console_mode(const std::vector<std::string_view>& args) {
  const auto given = [&](std::string_view option) {
    return std::find(args.begin(), args.end(), option) != args.end();
  };
  // The order of these tests sets the precedence, not the order of the arguments:
  // "--karten-exportieren --updates-suchen" lists updates.
  if (given("--update-installieren")) return ConsoleMode::InstallUpdate;
  if (given("--updates-suchen")) return ConsoleMode::ListUpdates;
  if (given("--karten-exportieren")) return ConsoleMode::ExportMaps;
  return ConsoleMode::None;
}

fs::path leftover_exe_path(const fs::path& exe) {
  return updater::leftover_exe_path(exe);
}

void settle_installation() {
  const auto& exe = engine::platform::startup_exe();
  // Without a known program path there is no folder to settle, so the start simply goes on.
  if (!exe) return;
  (void)updater::settle_installation({exe->parent_path(), *exe});
}

int export_maps(const fs::path& folder, std::ostream& out, std::ostream& err) {
  int code = 0;
  for (const maps::MapDef& map : maps::builtin_maps()) {
    const maps::SaveResult saved = maps::save_map_file(map, folder);
    // A set path marks success; otherwise the error text is printed, and the code stays 1 even if
    // later maps succeed.
    if (saved.path) {
      out << display(*saved.path) << '\n';
    } else {
      err << map.name << ": " << saved.error << '\n';
      code = 1;
    }
  }
  out.flush();
  return code;
}

int run(int argc, char** argv) {
  // The program's path is read here, before an update can move the program aside.
  settle_installation();
  std::vector<std::string_view> args;
  // Index 0 is skipped as the program's name; the views point into argv, which outlives them.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  switch (console_mode(args)) {
    case ConsoleMode::InstallUpdate:
    case ConsoleMode::ListUpdates:
      return updater::run_update_console(console_mode(args) == ConsoleMode::InstallUpdate,
                                         std::cout, std::cerr);
    case ConsoleMode::ExportMaps:
      return export_maps(maps::maps_folder(), std::cout, std::cerr);
    case ConsoleMode::None:
      // Only a start without a known option leaves the switch and reaches the game.
      break;
  }
  return run_game();
}

}  // namespace shell
