#pragma once
// Mutation fuzzing of the decoder: valid messages with a few bytes flipped, inserted, dropped
// or replaced by hostile counts. Whatever decodes must be stable: its encoding decodes to the
// same message again (the decoder only ever yields messages the encoder can write).
#include <cstdint>
#include <random>
#include <string>

#include "net_proto/messages.hpp"
#include "net_proto/samples.hpp"
#include "util/hex.hpp"

namespace net_proto::fuzz {

struct Outcome {
  std::uint64_t decoded = 0;
  std::uint64_t rejected = 0;
  std::uint64_t unstable = 0;
  std::string first_unstable_hex;
};

inline void mutate(Bytes& b, std::mt19937& rng) {
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  static constexpr std::uint32_t kCounts[] = {0,   1,   5,       6,         8,         9,
                                              255, 256, 131'073, 1'000'000, 1'000'001, 0xFFFFFFFF};
  switch (pick(7)) {
    case 0:  // flip a bit
      if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
      break;
    case 1:  // a random byte
      if (!b.empty()) b[pick(b.size())] = static_cast<std::uint8_t>(pick(256));
      break;
    case 2:  // a hostile count or index
      if (b.size() >= 4) {
        const std::size_t at = pick(b.size() - 3);
        const std::uint32_t v = kCounts[pick(std::size(kCounts))];
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
      }
      break;
    case 3:  // insert a byte
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size() + 1)),
               static_cast<std::uint8_t>(pick(256)));
      break;
    case 4:  // drop a byte
      if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(pick(b.size())));
      break;
    case 5:  // cut
      b.resize(pick(b.size() + 1));
      break;
    default:  // a non-finite float
      if (b.size() >= 4) {
        const std::size_t at = pick(b.size() - 3);
        const std::uint32_t v = pick(2) ? 0x7FC00000u : 0xFF800000u;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
      }
      break;
  }
}

inline Outcome run(std::uint64_t iterations, std::uint32_t seed) {
  samples::Gen gen(seed);
  std::mt19937 rng(seed);
  Outcome out;
  std::vector<Bytes> pool;
  for (int i = 0; i < 64; ++i) pool.push_back(encode_net_message(gen.message()));
  for (std::uint64_t i = 0; i < iterations; ++i) {
    Bytes b = pool[i % pool.size()];
    const std::size_t edits = 1 + std::uniform_int_distribution<std::size_t>(0, 3)(rng);
    for (std::size_t e = 0; e < edits; ++e) mutate(b, rng);
    const auto m = decode_net_message(b);
    if (!m) {
      ++out.rejected;
      continue;
    }
    ++out.decoded;
    const auto again = decode_net_message(encode_net_message(*m));
    if (!again || !(*again == *m)) {
      if (out.unstable++ == 0) out.first_unstable_hex = util::to_hex(b);
    }
  }
  return out;
}

}  // namespace net_proto::fuzz
