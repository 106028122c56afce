#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace engine::platform {

// The code point of the well-formed UTF-8 sequence that starts at `pos`, advancing `pos` past
// it; nothing (and `pos` unchanged) for a malformed, overlong, surrogate or truncated sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace engine::platform
