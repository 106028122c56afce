/*
 * Finds the data folder by probing candidate folders for one known font file. asset_root() gathers
 * the environment variables and the executable's folder, and find_asset_root() returns the first
 * candidate that passes has_asset_marker().
 */
#include "engine/platform/asset_root.hpp"

#include "engine/platform/env.hpp"
#include "engine/platform/process.hpp"

namespace engine::platform {

namespace fs = std::filesystem;

namespace {
// A root path ("/") has no parent, unlike what fs::path::parent_path says.
std::optional<fs::path> parent_of(const fs::path& p) {
  // parent_path() of "/" is "/" again. A bare file name yields an empty path instead, which
  // exe_dir() turns into ".".
  if (!p.has_relative_path()) return std::nullopt;
  return p.parent_path();
}
}  // namespace

bool has_asset_marker(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "assets" / "fonts" / "DejaVuSans.ttf", ec);
}

fs::path exe_dir() {
  const auto exe = current_exe();
  if (!exe) return ".";
  const auto parent = parent_of(*exe);
  if (!parent || parent->empty()) return ".";
  return *parent;
}

fs::path find_asset_root(const AssetRootSearch& search) {
  for (const auto& var : {search.asset_root_var, search.manifest_dir_var}) {
    if (var && has_asset_marker(fs::path(*var))) return fs::path(*var);
  }
  if (const auto parent = parent_of(search.exe_dir)) {
    const fs::path resources = *parent / "Resources";
    if (has_asset_marker(resources)) return resources;
  }
  std::optional<fs::path> dir = search.exe_dir;
  // From /p/build/x/bin this probes bin, x, build and p, and it stops early at the file system
  // root.
  for (int i = 0; i < 4 && dir; ++i) {
    if (has_asset_marker(*dir)) return *dir;
    dir = parent_of(*dir);
  }
  return search.exe_dir;
}

fs::path asset_root() {
  return find_asset_root({env_var(kAssetRootVar), env_var(kManifestDirVar), exe_dir()});
}

}  // namespace engine::platform
