#pragma once
// The running program and other programs: its own path, starting a program without a shell
// and without waiting, and showing a folder in the system's file browser.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/result.hpp"

namespace engine::platform {

Result<std::filesystem::path> current_exe();

// The running program's path as it was when this process started: looked up on the first
// call, which the program's entry makes before anything else. An update moves the running
// program aside to "<exe>.old" and the live lookup follows that rename, so whatever must name
// the program under its own name (the restart after an update) asks this one.
const Result<std::filesystem::path>& startup_exe();

// The arguments this process was started with, its program name left out, in their order.
std::vector<std::string> process_args();

// Starts `program` with `args` in `working_dir`, sharing this process's standard streams, and
// returns once it runs (or failed to start). No shell sees the arguments. A program name
// without a slash is looked up on PATH. The child is not waited for and leaves no zombie.
Status spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& working_dir);

// Opens `folder` in the file browser: "explorer" on Windows, "xdg-open" elsewhere.
Status open_folder(const std::filesystem::path& folder);

}  // namespace engine::platform
