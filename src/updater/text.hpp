#pragma once
// The texts of "update.txt" and of the web server's manifest, whose key=value lines are read as
// the web server's replies are (online::next_key_value).
#include <string>
#include <string_view>

namespace updater {

std::string ascii_lower(std::string_view text);

}  // namespace updater
