/*
 * Takes key=value pairs out of a text line by line and lower-cases ASCII letters; each parser call
 * leaves the reader after the line it took, so repeated calls walk the whole text.
 */
#include "updater/text.hpp"

#include "util/unicode.hpp"

namespace updater {

std::optional<std::pair<std::string, std::string>> parse_key_value_line(LineReader& lines) {
  while (lines.pos < lines.text.size()) {
    std::size_t end = lines.text.find('\n', lines.pos);
    if (end == std::string_view::npos) end = lines.text.size();
    std::string_view line = lines.text.substr(lines.pos, end - lines.pos);
    // Moved on before the checks, so that a line without "=" is not read again. After a last line
    // without a line end this is size + 1, which still ends the loop.
    lines.pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    return std::pair{std::string(util::trim_white_space(line.substr(0, eq))),
                     std::string(util::trim_white_space(line.substr(eq + 1)))};
  }
  return std::nullopt;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace updater
