#pragma once
// Bytes from the operating system's random source, for identities that must not be guessed.
#include <cstdint>
#include <span>

namespace engine::platform {

// Fills `out`; a generator that cannot deliver stops the program, since no caller could do
// anything sensible with predictable bytes.
void random_bytes(std::span<std::uint8_t> out);

}  // namespace engine::platform
