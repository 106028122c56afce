#pragma once
// Single-precision maths with one rounding: the C library's float functions are off in the
// last bit for some arguments, and the game's hashes multiply that bit into visible
// differences. Each function computes in double and rounds once to float.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>

namespace util {

inline float sin_f(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float cos_f(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}
inline float tan_f(float x) {
  return static_cast<float>(std::tan(static_cast<double>(x)));
}
inline float asin_f(float x) {
  return static_cast<float>(std::asin(static_cast<double>(x)));
}
inline float acos_f(float x) {
  return static_cast<float>(std::acos(static_cast<double>(x)));
}
inline float atan_f(float x) {
  return static_cast<float>(std::atan(static_cast<double>(x)));
}
inline float atan2_f(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float pow_f(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float exp_f(float x) {
  return static_cast<float>(std::exp(static_cast<double>(x)));
}
inline float log_f(float x) {
  return static_cast<float>(std::log(static_cast<double>(x)));
}

// "round": half away from zero.
inline float round_f(float x) {
  return std::round(x);
}

// Float to integer without undefined behaviour: NaN becomes 0, everything else is clamped to
// the target's range.
template <std::integral I, std::floating_point F>
constexpr I sat_cast(F value) {
  if (std::isnan(value)) return 0;
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  // The largest F below the type's upper limit (limit + 1 is a power of two and exact in F).
  constexpr F hi_exclusive = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
  if (value <= lo) return std::numeric_limits<I>::min();
  if (value >= hi_exclusive) return std::numeric_limits<I>::max();
  return static_cast<I>(value);
}

// The cell of a grid of n cells (n ≥ 1) that the cell coordinate t falls in, the border cells
// taking everything beyond them: the same as clamp(sat_cast<int>(floor(t)), 0, n − 1), without
// the rounding call that costs most in a grid look-up.
constexpr int grid_index(float t, int n) {
  if (!(t >= 1.0f)) return 0;  // below 1, negative or NaN
  if (!(t < 2147483648.0f)) return n - 1;
  return std::min(static_cast<int>(t), n - 1);  // truncation is floor for t ≥ 1
}

}  // namespace util
