#pragma once
// Strict number parsing for outside input (map files, settings, network texts): the whole text
// must be the number, with no blanks, no '+', no hex and no "nan" or "inf".
#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// The correctly rounded value; a number below the range reads as a zero of its sign, and one
// whose value rounds beyond the largest float is refused like every non-finite value.
std::optional<float> parse_f32(std::string_view text);

// `text` without the "+" signs that hand-written numbers may carry where a sign may stand
// (before the digits of the number or of its exponent), for the strict parsers above, which
// take none. A "+" anywhere else is kept, so the text stays no number.
std::string drop_plus_signs(std::string_view text);
std::optional<double> parse_f64(std::string_view text);

// A decimal number as people and other programs write it in free text: an optional "+" or
// "-", then digits with an optional point and exponent (".5", "5.", "1e-3", "1e+3"), or "inf",
// "infinity" or "nan" in any letter case. No hexadecimal forms, no blanks. A value beyond the
// float range becomes an infinity, one below it a zero, each with its sign.
std::optional<float> parse_decimal_f32(std::string_view text);

template <std::integral T>
std::optional<T> parse_int(std::string_view text) {
  T value{};
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, 10);
  if (text.empty() || ec != std::errc{} || end != last) return std::nullopt;
  return value;
}

}  // namespace util
