#include "util/parse.hpp"

#include <cctype>
#include <cmath>

namespace util {

namespace {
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

}  // namespace util
