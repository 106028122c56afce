/*
 * Pins down the exact bytes that the texture builders hand to the renderer. Plain textures are
 * checked for the length of their mip chain, the truncating average behind each smaller level, and
 * the format and sampler that the two flags select. The half-float conversion is tested alone
 * first, and the cube map test then relies on its bit patterns to find out which face, level and
 * channel ended up where.
 */
#include "textures/images.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace textures_test {
namespace {

// Each level halves the side, rounding down, until it is 1. Side 5 gives 5, 2, 1: three levels
// with 25 + 4 + 1 texels of four bytes, 120 bytes in all.
TEST(MakeTextureImage, LevelCountsAndSizes) {
  struct Case {
    std::uint32_t n;
    std::uint32_t levels;
    std::size_t bytes;
  };
  for (const Case c : {Case{512, 10, 1398100}, Case{128, 8, 4 * 21845}, Case{64, 7, 4 * 5461},
                       Case{1, 1, 4}, Case{3, 2, 4 * (9 + 1)}, Case{5, 3, 4 * (25 + 4 + 1)}}) {
    const engine::Image img = textures::make_texture_image(
        c.n, std::vector<std::uint8_t>(std::size_t(c.n) * c.n * 4, 7), true, true);
    EXPECT_EQ(img.mip_levels, c.levels) << c.n;
    EXPECT_EQ(img.data.size(), c.bytes) << c.n;
    EXPECT_EQ(img.width, c.n);
    EXPECT_EQ(img.height, c.n);
    std::size_t sum = 0;
    for (std::uint32_t l = 0; l < img.mip_levels; ++l) sum += engine::level_size(img, l);
    EXPECT_EQ(sum, img.data.size()) << "the renderer's level sizes agree";
  }
}

TEST(MakeTextureImage, IntegerBoxFilterDropsOddEdge) {
  // 3 × 3: the top-left 2 × 2 block averages with truncation; the last row and column, all
  // white, are dropped.
  std::vector<std::uint8_t> px(3 * 3 * 4, 255);
  // The exact mean is 11.75, so rounding to nearest would give 12 and fail. Any white texel let
  // into the average would raise it far above 11.
  const std::uint8_t block[4] = {10, 11, 12, 14};  // sum 47, >> 2 = 11
  // Texel indices of the top-left block in rows of three: 0 and 1 in the first row, 3 and 4 in the
  // second.
  const int at[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) px[4 * at[i] + c] = block[i];
  }
  const engine::Image img = textures::make_texture_image(3, px, false, false);
  ASSERT_EQ(img.data.size(), 40u);
  // Level 0 takes 3 * 3 * 4 = 36 bytes, so the single texel of level 1 starts at byte 36.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(img.data[36 + c], 11);
  EXPECT_TRUE(std::equal(px.begin(), px.end(), img.data.begin()));
}

TEST(MakeTextureImage, FormatAndSampler) {
  const engine::Image rep =
      textures::make_texture_image(2, std::vector<std::uint8_t>(16), true, true);
  EXPECT_EQ(rep.format, engine::ImageFormat::Rgba8Srgb);
  EXPECT_EQ(rep.sampler.address, engine::AddressMode::Repeat);
  EXPECT_EQ(rep.sampler.anisotropy, 8.0f);
  EXPECT_TRUE(rep.sampler.linear);
  EXPECT_FALSE(rep.cube);
  const engine::Image clamp =
      textures::make_texture_image(2, std::vector<std::uint8_t>(16), false, false);
  EXPECT_EQ(clamp.format, engine::ImageFormat::Rgba8Unorm);
  EXPECT_EQ(clamp.sampler.address, engine::AddressMode::ClampToEdge);
  EXPECT_EQ(clamp.sampler.anisotropy, 1.0f);
}

// Near 65000 half floats are 32 apart, so it truncates to 64992, which is 0x7BEF; larger inputs
// and infinity end on the same value. Negative numbers and NaN become 0. The smallest normal half,
// 2^-14, is kept as 0x0400, while 1e-5 lies below it and is flushed to 0 instead of becoming a
// subnormal.
TEST(HalfBits, ClampFlushAndTruncate) {
  struct Case {
    float in;
    std::uint16_t out;
  };
  for (const Case c :
       {Case{-1.0f, 0}, Case{0.0f, 0}, Case{1.0f, 0x3C00}, Case{2.0f, 0x4000}, Case{0.5f, 0x3800},
        Case{65000.0f, 0x7BEF}, Case{70000.0f, 0x7BEF}, Case{1e-5f, 0},
        Case{6.103515625e-05f, 0x0400}, Case{NAN, 0}, Case{INFINITY, 0x7BEF},
        // 1 + 2^-11 would round up in a rounding conversion; truncation keeps 1.
        Case{1.00048828125f, 0x3C00}}) {
    EXPECT_EQ(textures::half_bits(c.in), c.out) << c.in;
  }
}

TEST(MakeCubeMap, FaceMajorHalfFloatsWithOpaqueAlpha) {
  // Red carries the face number plus one, so a face out of order shows up. Green differs between
  // the levels, and blue goes out of range below in level 0 and above in level 1, to show that the
  // cube map clamps as well.
  std::array<textures::CubeFace, 6> faces;
  for (int f = 0; f < 6; ++f) {
    const float v = static_cast<float>(f + 1);
    faces[f] = {std::vector<glm::vec3>(4, glm::vec3(v, 0.5f, -1.0f)),      // level 0: 2 × 2
                std::vector<glm::vec3>(1, glm::vec3(v, 2.0f, 70000.0f))};  // level 1
  }
  const engine::Image img = textures::make_cube_map(2, faces, 2);
  EXPECT_TRUE(img.cube);
  EXPECT_EQ(img.format, engine::ImageFormat::Rgba16Float);
  EXPECT_EQ(img.mip_levels, 2u);
  EXPECT_EQ(img.sampler.address, engine::AddressMode::ClampToEdge);
  // Six faces of 4 + 1 texels, each with four channels of two bytes.
  ASSERT_EQ(img.data.size(), 6u * 5 * 8);
  // Puts a channel together from its two bytes, low byte first; the texel index counts through all
  // faces and levels.
  const auto half = [&](std::size_t texel, int channel) {
    const std::size_t i = texel * 8 + 2 * channel;
    return static_cast<std::uint16_t>(img.data[i] | (img.data[i + 1] << 8));
  };
  for (int f = 0; f < 6; ++f) {
    // A face's two levels lie together, five texels per face: face 2 starts at texel 10 and its
    // level 1 is texel 14.
    const std::size_t first = std::size_t(f) * 5;
    EXPECT_EQ(half(first, 0), textures::half_bits(static_cast<float>(f + 1)));
    EXPECT_EQ(half(first, 1), 0x3800);
    EXPECT_EQ(half(first, 2), 0);
    // The faces supply only three components; the builder adds the alpha of 1.0, which is 0x3C00.
    EXPECT_EQ(half(first, 3), 0x3C00);
    EXPECT_EQ(half(first + 4, 1), 0x4000) << "level 1 follows level 0 of the same face";
    EXPECT_EQ(half(first + 4, 2), 0x7BEF);
  }
}

}  // namespace
}  // namespace textures_test
