#pragma once
// The key=value lines of "update.txt" and of the web server's manifest.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace updater {

// Walks a text line by line: lines end at "\n", and a "\r" before it belongs to the line end.
struct LineReader {
  std::string_view text;
  std::size_t pos = 0;
};

// The next line that holds "=", split at its first "=" into a key and a value, each trimmed of
// white space; nothing when the lines are used up.
std::optional<std::pair<std::string, std::string>> parse_key_value_line(LineReader& lines);

std::string ascii_lower(std::string_view text);

}  // namespace updater
