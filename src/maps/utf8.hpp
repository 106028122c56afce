#pragma once
// Character-level helpers for map texts: names are cut by characters, trimmed of Unicode white
// space and written without control characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace maps::utf8 {

// The scalar value starting at text[pos] and its length in bytes; an ill-formed sequence
// counts as U+FFFD of one byte.
struct Decoded {
  char32_t cp;
  std::size_t len;
};
Decoded decode(std::string_view text, std::size_t pos);

void append(std::string& out, char32_t cp);

bool is_white_space(char32_t cp);
bool is_control(char32_t cp);

std::string_view trim(std::string_view text);

// The first `max_chars` characters.
std::string_view take_chars(std::string_view text, std::size_t max_chars);

}  // namespace maps::utf8
