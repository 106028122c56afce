/*
 * Runs the message fuzzer under four fixed seeds and prints the hex of the first unstable input on
 * failure.
 */
#include <gtest/gtest.h>

#include "net_proto/fuzz.hpp"

namespace {

TEST(LongFuzz, MutatedMessagesNeverCrashAndDecodeStably) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    const net_proto::fuzz::Outcome out = net_proto::fuzz::run(250'000, seed);
    EXPECT_EQ(out.unstable, 0u) << "seed " << seed << ": " << out.first_unstable_hex;
    // A run in which nothing decoded would prove nothing about stability.
    EXPECT_GT(out.decoded, 0u);
  }
}

}  // namespace
