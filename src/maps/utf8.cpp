/*
 * Turns UTF-8 bytes into code points and back, and trims or cuts text by whole characters. trim
 * and take_chars both walk forward by the length that decode reports, which is at least 1 even for
 * bad bytes, so their loops come to an end on whatever input. The views they return point into the
 * caller's text and hold only as long as it does.
 */
#include "maps/utf8.hpp"

namespace maps::utf8 {

// The caller keeps pos below text.size(), since the first byte is read unchecked. The lead byte
// gives the length and the top bits, and each further byte adds six: C3 A4 gives 3, then 3 * 64 +
// 0x24 = 0xE4, "ä".
Decoded decode(std::string_view text, std::size_t pos) {
  constexpr Decoded kBad{U'\uFFFD', 1};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return kBad;
  }
  // Tested before the loop, so a sequence cut off by the end of the text is never read past it.
  if (pos + len > text.size()) return kBad;
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return kBad;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 80 would give 0, below min 0x80), values past the Unicode range and
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
  return {cp, len};
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_white_space(char32_t cp) {
  // Unicode's White_Space property.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode(text, begin);
    if (!is_white_space(d.cp)) break;
    begin += d.len;
  }
  // end follows the last character that is not white space, so blanks inside the text stay. Text
  // of nothing but white space leaves end at begin and yields an empty view.
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < text.size();) {
    const Decoded d = decode(text, pos);
    pos += d.len;
    if (!is_white_space(d.cp)) end = pos;
  }
  return text.substr(begin, end - begin);
}

std::string_view take_chars(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  // An ill-formed byte uses up one of the max_chars, just as a full sequence does.
  for (std::size_t n = 0; n < max_chars && pos < text.size(); ++n) pos += decode(text, pos).len;
  return text.substr(0, pos);
}

}  // namespace maps::utf8
