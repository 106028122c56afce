#include "util/numfmt.hpp"

#include <array>
#include <charconv>
#include <cstdio>

namespace util {

std::string fixed(double value, int decimals) {
  // Large enough for any double in "%f" form (309 integer digits) plus the decimals.
  std::array<char, 400> buffer{};
  // to_chars with a precision is printf's "%.*f" by definition, only many times faster; map
  // texts are written with hundreds of numbers, every menu frame for the map preview's key.
  if (decimals >= 0) {
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed, decimals);
    if (ec == std::errc{}) return std::string(buffer.data(), end);
  }
  const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

namespace {
template <class F>
std::string shortest_fixed(F value) {
  std::array<char, 400> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return ec == std::errc{} ? std::string(buffer.data(), end) : std::string("0");
}
}  // namespace

std::string shortest(float value) {
  return shortest_fixed(value);
}
std::string shortest(double value) {
  return shortest_fixed(value);
}

}  // namespace util
