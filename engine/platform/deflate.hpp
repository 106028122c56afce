#pragma once
// Raw DEFLATE streams (no zlib or gzip header), with an optional preset dictionary.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/platform/result.hpp"

namespace engine::platform {

using Bytes = std::vector<std::uint8_t>;

// `level` 0 … 9 (zlib's scale).
Bytes deflate_raw(std::span<const std::uint8_t> input, int level,
                  std::span<const std::uint8_t> dictionary = {});

struct InflateError {
  enum class Kind { TooLarge, Corrupt };
  Kind kind = Kind::Corrupt;
  std::string text;
};

// Fails with TooLarge as soon as the output would exceed `max_output` bytes, before
// allocating more than that.
Result<Bytes, InflateError> inflate_raw(std::span<const std::uint8_t> input, std::size_t max_output,
                                        std::span<const std::uint8_t> dictionary = {});

}  // namespace engine::platform
