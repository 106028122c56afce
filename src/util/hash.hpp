#pragma once
// Text hashes that other machines and files must agree on.
#include <cstdint>
#include <string_view>

namespace util {

// 64-bit FNV-1a of the bytes: offset basis 0xCBF29CE484222325, prime 0x100000001B3.
constexpr std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

}  // namespace util
