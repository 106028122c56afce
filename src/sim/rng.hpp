#pragma once
// The match's random generator: a 64-bit xorshift. Its state lives in the match, so the same
// seed, map, players and commands always give the same match.
#include <cstdint>

namespace sim {

struct Rng {
  std::uint64_t state = 1;
  friend bool operator==(const Rng&, const Rng&) = default;
};

// The lowest bit is set so the state can never be the fixed point 0.
inline void rng_seed(Rng& rng, std::uint64_t seed) {
  rng.state = seed | 1u;
}

inline std::uint64_t rng_next(Rng& rng) {
  std::uint64_t x = rng.state;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  rng.state = x;
  return x;
}

// Uniform in [0, 1): the top 24 bits of the new state.
inline float rng_f32(Rng& rng) {
  return static_cast<float>(rng_next(rng) >> 40) * (1.0f / 16777216.0f);
}

}  // namespace sim
