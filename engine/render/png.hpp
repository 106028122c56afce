#pragma once
// PNG files of RGBA8 pixels (rows from the top), for screenshots.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct RgbaPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, rows from the top
};

std::string encode_png(const RgbaPixels& pixels);
// Any colour type and bit depth that libpng reads, converted to RGBA8; nothing on a broken file.
std::optional<RgbaPixels> decode_png(const std::string& bytes);

// Writes the PNG crash-safe; returns the error text on failure.
std::optional<std::string> save_png(const std::filesystem::path& path, const RgbaPixels& pixels);

}  // namespace engine
