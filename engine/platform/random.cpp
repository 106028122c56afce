/*
 * Fills a span with random bytes from OpenSSL, or aborts the process.
 */
#include "engine/platform/random.hpp"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace engine::platform {

void random_bytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes takes its length as an int, so a larger span needs several rounds.
    const std::size_t n = out.size() < INT_MAX ? out.size() : INT_MAX;
    if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) {
      std::fputs("fatal: the random source failed\n", stderr);
      std::abort();
    }
    out = out.subspan(n);
  }
}

}  // namespace engine::platform
