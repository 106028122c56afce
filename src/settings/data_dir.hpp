#pragma once
// The per-user data folder: the settings file, the campaign progress, the model folder and the
// updater's downloads all live in it.
#include <cstdint>
#include <filesystem>

#include "engine/platform/files.hpp"

namespace settings {

// "Vantorquel" inside the folder named by APPDATA (taken as it is, also when empty), or inside
// the working folder when APPDATA is unset. Read afresh on every call; the folder may not
// exist yet: whoever writes into it creates it.
std::filesystem::path data_dir();

// The size above which a text file of the data folder ("einstellungen.txt", "kampagne.txt") is
// not read: real ones hold a few kilobytes, and a huge one would stall the start.
inline constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t{1} << 20;

// Reads one of the data folder's text files: only a regular file of at most kMaxDataFileBytes,
// and never waiting on a pipe or device put in its place.
engine::platform::ReadResult read_data_file(const std::filesystem::path& path);

}  // namespace settings
