#pragma once
// Image assets: 2D textures with their mip chains, cube maps, and images that cameras render
// into. The pixel data stays on the CPU side; a write through the store uploads it again.
#include <cstdint>
#include <vector>

namespace engine {

enum class ImageFormat : std::uint8_t {
  Rgba8Srgb,    // 8 bits per channel, sRGB-encoded colour
  Rgba8Unorm,   // 8 bits per channel, linear
  Bgra8Srgb,    // as Rgba8Srgb with blue and red swapped in memory
  Rgba16Float,  // half floats, linear
  R8Unorm,      // one channel of coverage: sampled as white with the value as alpha
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat };

struct Sampler {
  AddressMode address = AddressMode::ClampToEdge;
  bool linear = true;       // magnification, minification and mip filtering
  float anisotropy = 1.0f;  // clamp; 1 is off
};

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageFormat format = ImageFormat::Rgba8Srgb;
  std::uint32_t mip_levels = 1;
  bool cube = false;  // six faces, each with all its levels before the next face
  // Level 0 first, then every smaller level (for cube maps face by face). May be empty for a
  // render target, which then starts transparent black.
  std::vector<std::uint8_t> data;
  Sampler sampler;
  bool render_target = false;  // cameras may render into it
};

std::uint32_t bytes_per_pixel(ImageFormat format);

// Bytes of one face of `image` at `level` (width and height halve per level, at least 1).
std::size_t level_size(const Image& image, std::uint32_t level);

// A 2D image filled with one RGBA8 colour.
Image solid_image(std::uint32_t width, std::uint32_t height, ImageFormat format, std::uint8_t r,
                  std::uint8_t g, std::uint8_t b, std::uint8_t a);

// An image that cameras render into, usable as a texture as well.
Image render_target_image(std::uint32_t width, std::uint32_t height,
                          ImageFormat format = ImageFormat::Rgba8Srgb);

}  // namespace engine
