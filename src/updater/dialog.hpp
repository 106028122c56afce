#pragma once
// The update dialog: a window-sized overlay of the main menu that lists up to four packages
// found on disk, installs one, checks the web server, downloads the offered package and, after
// an installation, starts the game anew with the same arguments.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ecs/world.hpp"
#include "engine/platform/result.hpp"
#include "engine/ui/text.hpp"
#include "online/state.hpp"
#include "updater/install.hpp"
#include "updater/packages.hpp"

namespace updater {

struct UpdateUi {
  std::vector<UpdatePackage> packages;  // of the last scan, newest first
  std::string status;
  bool visible = false;
  bool restart_pending = false;
  float restart_countdown = 0.0f;  // seconds
};

// Markers of the dialog's nodes.
struct URoot {};
struct UText {
  enum class Kind { Entry, Status, Online };
  Kind kind = Kind::Status;
  std::size_t index = 0;  // the package row of an Entry
};
struct UBtn {
  enum class Kind { Install, Rescan, Close, OnlineCheck, Download };
  Kind kind = Kind::Close;
  std::size_t index = 0;  // the package row of an Install
};

// What the dialog does to the installation and the process: by default the running program's
// own; tests insert a resource with their own.
struct UpdateProcess {
  std::function<InstallResult(const std::filesystem::path& zip)> install;
  // The program to restart: its path as started, since an installation moves it aside.
  std::function<engine::platform::Result<std::filesystem::path>()> current_exe;
  std::function<std::vector<std::string>()> args;  // without the program name
  std::function<engine::platform::Status(const std::filesystem::path& program,
                                         const std::vector<std::string>& args,
                                         const std::filesystem::path& working_dir)>
      start;
};
UpdateProcess system_update_process();

// Opens the dialog with a fresh scan and its count in the status line.
void no_update_message(UpdateUi& ui);
// The menu's "UPDATES" button: no_update_message on the world's UpdateUi.
void open_update_dialog(engine::World& world);

// The dialog's texts.
std::string entry_text(const UpdatePackage& package);
std::string online_line(const online::OnlineState& state);

// Takes at most one result of the update check and of the download, and writes the online
// line; a verified download clears the offer and opens the dialog with a fresh scan.
void take_update_results(online::OnlineState& state, UpdateUi& ui);

inline constexpr engine::ui::Color kAccent{1.0f, 0.54f, 0.12f, 1.0f};

// One button with its label under `parent`.
engine::Entity update_button(engine::World& world, engine::Entity parent, const std::string& label,
                             UBtn action, bool accent, engine::ui::FontId bold,
                             engine::ui::Color accent_color);

// Start-up: the dialog's node tree, hidden.
void setup_update_ui(engine::World& world);

// Per frame: closes outside the menu, runs the restart countdown and the button actions, and
// fills texts and button visibility while open.
void update_ui_system(engine::World& world);

}  // namespace updater
