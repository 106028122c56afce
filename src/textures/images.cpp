/*
 * Packs computed pixels into engine images, with the mip levels stored behind one another from the
 * largest down. make_texture_image receives one RGBA8 level and filters the rest itself;
 * make_cube_map receives all levels ready and converts them with half_bits. Both check the sizes
 * first and abort the program with a message on a mismatch, since later readers derive every
 * offset from width, height and level count.
 */
#include "textures/images.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace textures {

engine::Image make_texture_image(std::uint32_t n, std::vector<std::uint8_t> pixels, bool srgb,
                                 bool repeat) {
  const std::size_t level0 = std::size_t(n) * n * 4;
  if (pixels.size() != level0) {
    std::fprintf(stderr, "make_texture_image: %zu Bytes für %u × %u Pixel\n", pixels.size(), n, n);
    std::abort();
  }
  std::size_t total = level0;
  std::uint32_t levels = 1;
  // Counts the levels down to 1 × 1 and their bytes: n = 128 gives 8 levels, n = 5 gives 3 (5, 2,
  // 1).
  for (std::uint32_t s = n; s > 1; s /= 2) {
    total += std::size_t(s / 2) * (s / 2) * 4;
    ++levels;
  }
  engine::Image image;
  image.width = n;
  image.height = n;
  image.format = srgb ? engine::ImageFormat::Rgba8Srgb : engine::ImageFormat::Rgba8Unorm;
  image.mip_levels = levels;
  image.data = std::move(pixels);
  image.data.reserve(total);

  std::vector<std::uint8_t> next;
  std::size_t current = 0;  // offset of the current level in the data
  for (std::uint32_t s = n; s > 1; s /= 2) {
    const std::uint32_t h = s / 2;
    // Each level is built in a separate buffer, because its source lies in the very vector it is
    // then appended to.
    next.resize(std::size_t(h) * h * 4);
    const std::uint8_t* src = image.data.data() + current;
    const std::size_t row = std::size_t(s) * 4;
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* top = src + (2 * y) * row;
      const std::uint8_t* bottom = top + row;
      std::uint8_t* out = next.data() + std::size_t(y) * h * 4;
      for (std::uint32_t x = 0; x < h; ++x) {
        for (int c = 0; c < 4; ++c) {
          // Two neighbouring source texels take 8 bytes, hence the step. Each channel is averaged
          // by itself on the stored bytes, alpha included, and the shift rounds down: 1, 1, 1, 0
          // gives 0.
          const unsigned sum = unsigned(top[8 * x + c]) + top[8 * x + 4 + c] + bottom[8 * x + c] +
                               bottom[8 * x + 4 + c];
          out[4 * x + c] = static_cast<std::uint8_t>(sum >> 2);
        }
      }
    }
    current = image.data.size();
    image.data.insert(image.data.end(), next.begin(), next.end());
  }

  image.sampler.linear = true;
  if (repeat) {
    image.sampler.address = engine::AddressMode::Repeat;
    image.sampler.anisotropy = 8.0f;
  } else {
    image.sampler.address = engine::AddressMode::ClampToEdge;
    image.sampler.anisotropy = 1.0f;
  }
  return image;
}

// The upper limit lies below 65504, the largest finite half, so infinity becomes a finite number
// too.
std::uint16_t half_bits(float value) {
  // NaN counts as 0, like any value below the range.
  const float v = value > 0.0f ? std::min(value, 65000.0f) : 0.0f;
  if (v < 6.103515625e-05f) return 0;  // 2^-14, the smallest normal half
  // The shift cuts the mantissa from 23 to 10 bits. Moving the exponent bias from 127 to 15 means
  // subtracting 0x1C000, which in 16 bits equals adding 0x4000: 1.0 gives 0x1FC00 + 0x4000 =
  // 0x23C00, stored as 0x3C00.
  return static_cast<std::uint16_t>((std::bit_cast<std::uint32_t>(v) >> 13) + 0x4000u);
}

engine::Image make_cube_map(std::uint32_t n, std::array<CubeFace, 6> faces,
                            std::uint32_t mip_levels) {
  engine::Image image;
  image.width = n;
  image.height = n;
  image.format = engine::ImageFormat::Rgba16Float;
  image.mip_levels = mip_levels;
  image.cube = true;
  // The renderer reads each level by its size: a face of other shape would be read past.
  std::size_t texels = 0;
  for (const CubeFace& face : faces) {
    if (face.size() != mip_levels) {
      std::fprintf(stderr, "make_cube_map: %zu statt %u Stufen\n", face.size(), mip_levels);
      std::abort();
    }
    for (std::uint32_t l = 0; l < mip_levels; ++l) {
      const std::size_t side = std::max(1u, n >> l);
      if (face[l].size() != side * side) {
        std::fprintf(stderr, "make_cube_map: Stufe %u mit %zu Texeln\n", l, face[l].size());
        std::abort();
      }
      texels += face[l].size();
    }
  }
  // Eight bytes per texel: four channels of two bytes each.
  image.data.reserve(texels * 8);
  // Writes the low byte first, whatever the byte order of the machine.
  const auto put = [&](std::uint16_t h) {
    image.data.push_back(static_cast<std::uint8_t>(h & 0xFF));
    image.data.push_back(static_cast<std::uint8_t>(h >> 8));
  };
  for (const CubeFace& face : faces) {
    for (const auto& level : face) {
      for (const glm::vec3& t : level) {
        put(half_bits(t.x));
        put(half_bits(t.y));
        put(half_bits(t.z));
        // Alpha 1.0, the same bits half_bits gives for 1.
        put(0x3C00);
      }
    }
  }
  image.sampler.address = engine::AddressMode::ClampToEdge;
  image.sampler.linear = true;
  image.sampler.anisotropy = 1.0f;
  return image;
}

}  // namespace textures
