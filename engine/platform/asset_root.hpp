#pragma once
// Where the game's data lies: the asset root is the folder under which the font
// "assets/fonts/DejaVuSans.ttf" lies, whether the game runs installed, from a build folder a
// few levels below the project, from an application bundle or with an explicit override.
// Nothing is cached, so a changed environment is seen by the next call.
#include <filesystem>
#include <optional>
#include <string>

namespace engine::platform {

// The override variable of the framework and the project folder that the build tooling sets
// when it starts the game (scripts/run.sh).
inline constexpr const char* kAssetRootVar = "VANTORQUEL_ASSET_ROOT";
inline constexpr const char* kManifestDirVar = "VANTORQUEL_MANIFEST_DIR";

// True when dir/assets/fonts/DejaVuSans.ttf is a file (links followed); errors count as no.
bool has_asset_marker(const std::filesystem::path& dir);

// The folder of the running executable, or "." when its path is unknown or has no parent.
std::filesystem::path exe_dir();

// What the search looks at, so it can run against any folder tree.
struct AssetRootSearch {
  std::optional<std::string> asset_root_var;
  std::optional<std::string> manifest_dir_var;
  std::filesystem::path exe_dir;
};

// The first candidate with the marker: the override, the project folder, the bundle's
// "Resources" beside the executable's folder, then the executable's folder and up to three of
// its ancestors; otherwise the executable's folder.
std::filesystem::path find_asset_root(const AssetRootSearch& search);

// find_asset_root over this process's environment and executable.
std::filesystem::path asset_root();

}  // namespace engine::platform
