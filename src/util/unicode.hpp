#pragma once
// Unicode text helpers for outside input (names, map texts, chat lines, settings values):
// walking UTF-8 text by code point and the two character classes the game's text rules use.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// The code point that starts at `pos`, advancing `pos` past it. A malformed or truncated
// sequence gives U+FFFD and advances by one byte, so any byte string can be walked safely.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// The code points of `text` as next_code_point walks it: a malformed byte counts as one.
std::size_t code_point_count(std::string_view text);

// Drops the last code point as next_code_point walks the text, whole, never a byte of one.
void drop_last_code_point(std::string& text);

// Appends `cp` as UTF-8; surrogates and values above U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// A character that text from outside must not bring to the screen: the C0 controls, DEL, the
// C1 controls, and the bidirectional embeddings, overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069), with which a peer could turn around how the text after its own is shown.
// Every cleaner of outside text and every input filter asks this one question.
bool is_control(char32_t cp);

// The White_Space property: tabs, line ends, blanks and the wide and narrow spaces.
bool is_white_space(char32_t cp);

// A letter or digit of any script: Alphabetic, or a number of the categories Nd, Nl or No.
bool is_alphanumeric(char32_t cp);

// The simple lower-case mapping of one code point (itself when it has none).
char32_t to_lower(char32_t cp);

// The full lower-case mapping of a text: every code point by its own mapping, U+0130 to "i"
// and U+0307. Malformed bytes become U+FFFD, as next_code_point reads them.
std::string to_lower(std::string_view text);

// `text` without white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace util

namespace util {

// `bytes` as text for the screen or the console: every malformed UTF-8 sequence becomes U+FFFD.
std::string display_text(std::string_view bytes);

}  // namespace util

namespace util {

// A text from a file or another machine as it may be shown: malformed UTF-8 replaced, control
// characters (is_control) left out, cut to `max_chars` code points.
std::string screen_text(std::string_view text, std::size_t max_chars = 64);

// A text from another machine as a line of its own shows it: malformed UTF-8 replaced, control
// characters as blanks, cut to `max_chars` code points.
std::string blanked_text(std::string_view text, std::size_t max_chars);

// A text from outside (the system's or a server's words) quoted in one of the game's own lines:
// malformed UTF-8 replaced, control characters as blanks, and when it is longer than `max_chars`
// code points cut there with "…" after it, so that the line around it stays whole and the reader
// sees that something is missing. It comes between kQuoteStart and kQuoteEnd, Unicode's marks
// of a foreign run embedded in a line: whoever shows the line can tell the game's own words,
// shown whole, from the quote, which may be cut further to the room the line has.
std::string quoted_text(std::string_view text, std::size_t max_chars = 64);

// U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE.
inline constexpr std::string_view kQuoteStart = "\u2068";
inline constexpr std::string_view kQuoteEnd = "\u2069";

// A piece of a line: the game's own words or a text quoted from outside, without the marks.
struct TextRun {
  std::string text;
  bool quoted = false;
  bool operator==(const TextRun&) const = default;
};

// `line` as its own words and its quoted runs, in order, none empty. A quote starts at an
// isolate's start (U+2066, U+2067 or U+2068) and reaches to the end that matches it, isolates
// within it being part of it; one that is never ended reaches to the end of the line. The marks
// are left out, an end without a start too.
std::vector<TextRun> quoted_runs(std::string_view line);

// `line` with the isolates' marks (U+2066 to U+2069) left out: the words a reader gets.
std::string without_quote_marks(std::string_view line);

}  // namespace util
