/*
 * Creates CPU-side images in two ways, filled with one colour or zeroed as a camera target, and
 * works out how many bytes a mip level takes.
 */
#include "engine/render/image.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine {

std::uint32_t bytes_per_pixel(ImageFormat format) {
  switch (format) {
    case ImageFormat::Rgba16Float:
      return 8;
    case ImageFormat::R8Unorm:
      return 1;
    default:
      return 4;
  }
}

// The clamp to 1 keeps narrow images from reaching a size of zero: an 8x2 Rgba8Unorm image at
// level 2 is 2x1 pixels, so 8 bytes.
std::size_t level_size(const Image& image, std::uint32_t level) {
  const std::uint32_t w = std::max(1u, image.width >> level);
  const std::uint32_t h = std::max(1u, image.height >> level);
  return std::size_t(w) * h * bytes_per_pixel(image.format);
}

Image solid_image(std::uint32_t width, std::uint32_t height, ImageFormat format, std::uint8_t r,
                  std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  Image img;
  img.width = width;
  img.height = height;
  img.format = format;
  // One channel is stored, and it is the alpha: r, g and b are dropped.
  if (format == ImageFormat::R8Unorm) {
    img.data.assign(std::size_t(width) * height, a);
    return img;
  }
  // The arguments are 8-bit values, so a half-float image is refused by aborting.
  if (format == ImageFormat::Rgba16Float) {
    std::fprintf(stderr, "solid_image: kein 8-Bit-Format\n");
    std::abort();
  }
  img.data.resize(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < img.data.size(); i += 4) {
    img.data[i] = r;
    img.data[i + 1] = g;
    img.data[i + 2] = b;
    img.data[i + 3] = a;
  }
  return img;
}

Image render_target_image(std::uint32_t width, std::uint32_t height, ImageFormat format) {
  Image img;
  img.width = width;
  img.height = height;
  img.format = format;
  img.data.assign(std::size_t(width) * height * bytes_per_pixel(format), 0);
  img.render_target = true;
  return img;
}

}  // namespace engine
