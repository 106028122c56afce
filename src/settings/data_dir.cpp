/*
 * Builds the data path from APPDATA, or relative to the working folder without it, and caps reads
 * of its text files at kMaxDataFileBytes.
 */
#include "settings/data_dir.hpp"

#include "engine/platform/env.hpp"

namespace settings {

std::filesystem::path data_dir() {
  const auto appdata = engine::platform::env_var("APPDATA");
  const std::filesystem::path base = appdata ? std::filesystem::path(*appdata) : ".";
  return base / "Vantorquel";
}

engine::platform::ReadResult read_data_file(const std::filesystem::path& path) {
  return engine::platform::read_regular_file(path, kMaxDataFileBytes);
}

}  // namespace settings
