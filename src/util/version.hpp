#pragma once
// What this build is: the program version that the updater compares, the user agent sends and
// the menus show, and the platform word that update packages and the manifest name.
#include <string_view>

namespace util {

inline constexpr std::string_view kProgramVersion = "0.14.2";

#ifdef _WIN32
inline constexpr std::string_view kPlatformWord = "windows";
#else
inline constexpr std::string_view kPlatformWord = "linux";
#endif

}  // namespace util
