#include "util/parse.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace util {

namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

template <class F>
std::optional<F> parse_float(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars accepts "inf", "nan" and exponents; only plain decimal digits are ours.
  for (char c : text) {
    const bool ok =
        std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok) return std::nullopt;
  }
  F value{};
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}
}  // namespace

std::string drop_plus_signs(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool sign_slot = i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E';
    const bool number_follows =
        i + 1 < text.size() &&
        (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '.');
    if (text[i] == '+' && sign_slot && number_follows) continue;
    plain += text[i];
  }
  return plain;
}

std::optional<float> parse_f32(std::string_view text) {
  return parse_float<float>(text);
}
std::optional<double> parse_f64(std::string_view text) {
  return parse_float<double>(text);
}

std::optional<float> parse_decimal_f32(std::string_view token) {
  bool negative = false;
  std::string_view body = token;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  for (std::string_view word : {"inf", "infinity"}) {
    if (ascii_equal_ignoring_case(body, word)) {
      return negative ? -std::numeric_limits<float>::infinity()
                      : std::numeric_limits<float>::infinity();
    }
  }
  if (ascii_equal_ignoring_case(body, "nan")) return std::numeric_limits<float>::quiet_NaN();

  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  bool exponent_negative = false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      exponent_negative = body[i] == '-';
      ++i;
    }
    const std::size_t first = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    if (i == first) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;

  // from_chars reads no leading "+"; the sign is applied afterwards.
  float value = 0.0f;
  const auto [end, error] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    double wide = 0.0;
    const auto [wide_end, wide_error] =
        std::from_chars(body.data(), body.data() + body.size(), wide, std::chars_format::general);
    if (wide_error == std::errc::result_out_of_range) {
      value = exponent_negative ? 0.0f : std::numeric_limits<float>::infinity();
    } else if (std::fabs(wide) >= 3.4028235677973366e38) {
      // At least half an ulp above the largest float: rounding to the nearest gives infinity.
      value = std::numeric_limits<float>::infinity();
    } else {
      value = static_cast<float>(wide);
    }
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace util
