#include "util/parse.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The value of a decimal word without a sign (digits, an optional point and digits, an optional
// exponent) that the conversion found beyond the range of F: infinity when it lies above the
// range, zero when below. The power of ten of its first non-zero digit decides, for any count of
// digits on either side of the point; the written exponent alone would misjudge "0.000…01" and
// "1000…0e-5".
template <class F>
F beyond_range(std::string_view word) {
  const std::size_t e = std::min(word.find_first_of("eE"), word.size());
  const std::string_view mantissa = word.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));

  std::int64_t power = 0;
  if (const std::size_t k = whole.find_first_not_of('0'); k != std::string_view::npos) {
    power = static_cast<std::int64_t>(whole.size() - 1 - k);
  } else if (const std::size_t j = fraction.find_first_not_of('0'); j != std::string_view::npos) {
    power = -static_cast<std::int64_t>(j + 1);
  } else {
    return F(0);
  }

  // The exponent saturates far beyond any count of digits a text can hold.
  constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
  std::string_view exponent = word.substr(std::min(e + 1, word.size()));
  const bool negative = exponent.starts_with('-');
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
    exponent.remove_prefix(1);
  }
  std::int64_t magnitude = 0;
  for (const char c : exponent) magnitude = std::min(magnitude * 10 + (c - '0'), kExponentCap);
  power += negative ? -magnitude : magnitude;
  return power >= 0 ? std::numeric_limits<F>::infinity() : F(0);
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
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = text.front() == '-';
    value = beyond_range<F>(negative ? text.substr(1) : text);
    if (negative) value = -value;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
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
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t first = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    if (i == first) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;

  // from_chars reads no leading "+"; the sign is applied afterwards. Its float result is
  // correctly rounded; only a result beyond the range needs deciding here.
  float value = 0.0f;
  const auto [end, error] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value = beyond_range<float>(body);
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace util
