/*
 * Walks, trims, cleans and quotes UTF-8 text that may be malformed. The readers step through the
 * bytes with next_code_point, and the cleaners write each code point back with append_utf8, so
 * their output is well-formed whatever came in. quoted_text puts a cleaned text between isolate
 * marks; quoted_runs later splits a line at such marks, and without_quote_marks drops them. These
 * last two copy the bytes between the marks unchanged.
 */
#include "util/unicode.hpp"

#include <cstdint>

#include "engine/platform/text.hpp"

namespace util {

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  if (const auto cp = engine::platform::decode_utf8(text, pos)) return *cp;
  ++pos;
  return 0xFFFD;
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_code_point(text, pos);
  return count;
}

// Walks from the front, because only that finds the same boundaries as next_code_point in
// malformed text. For "aé", three bytes, `last` ends at 1 and "a" remains; an empty text stays
// empty.
void drop_last_code_point(std::string& text) {
  std::size_t last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    last = pos;
    next_code_point(text, pos);
  }
  text.resize(last);
}

void append_utf8(std::string& out, char32_t cp) {
  // Replaced before the length is chosen, so that U+FFFD takes the three-byte branch below.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // The top bits go into the lead byte, then six bits into each following one: U+00E9 gives 0xC0
    // | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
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

bool is_control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  // The text's size stands for "nothing but white space so far"; no code point can start there.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_white_space(next_code_point(text, pos))) continue;
    if (begin == text.size()) begin = start;
    // Moves only past code points that are not white space, so inner blanks stay and trailing ones
    // fall away: " a b " ends with begin 1 and end 4.
    end = pos;
  }
  if (begin == text.size()) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

}  // namespace util

namespace util {

std::string display_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, next_code_point(bytes, pos));
  return out;
}

}  // namespace util

namespace util {

std::string screen_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t pos = 0; pos < text.size() && kept < max_chars;) {
    const char32_t cp = next_code_point(text, pos);
    // A character left out does not count towards the limit: "a", tab, "b" cut to 2 gives "ab",
    // where blanked gives "a" and a blank.
    if (is_control(cp)) continue;
    append_utf8(out, cp);
    ++kept;
  }
  return out;
}

namespace {

// Malformed UTF-8 replaced and control characters as blanks, at most `max_chars` code points;
// `read` tells how far into the text that went.
std::string blanked(std::string_view text, std::size_t max_chars, std::size_t& read) {
  std::string out;
  std::size_t kept = 0;
  read = 0;
  while (read < text.size() && kept < max_chars) {
    const char32_t cp = next_code_point(text, read);
    append_utf8(out, is_control(cp) ? U' ' : cp);
    ++kept;
  }
  return out;
}

}  // namespace

std::string blanked_text(std::string_view text, std::size_t max_chars) {
  std::size_t read = 0;
  return blanked(text, max_chars, read);
}

std::string quoted_text(std::string_view text, std::size_t max_chars) {
  std::size_t read = 0;
  // is_control covers the isolate marks, so blanked leaves none in the text, and the pair added
  // here cannot be closed early from within.
  std::string out(kQuoteStart);
  out += blanked(text, max_chars, read);
  // Something is left unread only when the limit stopped the walk; a text of exactly `max_chars`
  // code points gets no "…".
  if (read < text.size()) out += "…";
  out += kQuoteEnd;
  return out;
}

namespace {

bool isolate_start(char32_t cp) {
  return cp >= 0x2066 && cp <= 0x2068;
}

constexpr char32_t kIsolateEnd = 0x2069;

}  // namespace

std::vector<TextRun> quoted_runs(std::string_view line) {
  std::vector<TextRun> runs;
  TextRun run;
  std::size_t depth = 0;  // of the isolates open here
  auto finish = [&] {
    if (!run.text.empty()) runs.push_back(std::move(run));
    // Reset even when nothing was stored, or an empty quote would mark the words after it as
    // quoted.
    run = TextRun{};
  };
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(line, pos);
    if (isolate_start(cp)) {
      // Only the outermost start opens a new run; inner ones just raise the depth, so that their
      // ends do not close the quote.
      if (depth++ == 0) {
        finish();
        run.quoted = true;
      }
    } else if (cp == kIsolateEnd) {
      // The test for depth > 0 keeps a stray end from wrapping the unsigned count.
      if (depth > 0 && --depth == 0) finish();
    } else {
      // The bytes as they came: cleaning them is the business of whoever shows the line.
      run.text += line.substr(start, pos - start);
    }
  }
  // Stores the words after the last mark, or a quote that was never ended.
  finish();
  return runs;
}

std::string without_quote_marks(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (std::size_t pos = 0; pos < line.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(line, pos);
    if (!isolate_start(cp) && cp != kIsolateEnd) out += line.substr(start, pos - start);
  }
  return out;
}

}  // namespace util
