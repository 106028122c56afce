#pragma once
// Bytes as hexadecimal text and back, for protocol payloads in tools and tests.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// Two upper-case digits a byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

// Digits of either case, with blanks and line breaks between them passed over; nothing for any
// other character or for an odd number of digits.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text);

}  // namespace util
