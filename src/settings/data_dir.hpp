#pragma once
// The per-user data folder: the settings file, the campaign progress, the model folder and the
// updater's downloads all live in it.
#include <filesystem>

namespace settings {

// "Vantorquel" inside the folder named by APPDATA (taken as it is, also when empty), or inside
// the working folder when APPDATA is unset. Read afresh on every call; the folder may not
// exist yet: whoever writes into it creates it.
std::filesystem::path data_dir();

}  // namespace settings
