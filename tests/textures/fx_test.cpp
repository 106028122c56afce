#include "textures/fx.hpp"

#include <gtest/gtest.h>

namespace textures_test {
namespace {

std::uint8_t alpha(const engine::Image& img, std::uint32_t row, std::uint32_t col) {
  return img.data[(std::size_t(row) * img.width + col) * 4 + 3];
}

TEST(FxSprites, SizesSamplersAndStoreOrder) {
  engine::Assets<engine::Image> images;
  const textures::FxTex fx = textures::build_fx_textures(images);
  const engine::Handle<engine::Image>* order[] = {
      &fx.glow_sprite, &fx.smoke_sprite, &fx.ring_sprite, &fx.streak_sprite, &fx.cloud_sprite};
  for (int i = 0; i < 5; ++i) {
    const engine::Image* img = images.get(*order[i]);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(order[i]->id().index, static_cast<std::uint32_t>(i)) << "added in field order";
    const std::uint32_t n = i == 3 ? 64 : 128;
    EXPECT_EQ(img->width, n);
    EXPECT_EQ(img->mip_levels, i == 3 ? 7u : 8u);
    EXPECT_EQ(img->format, engine::ImageFormat::Rgba8Srgb);
    EXPECT_EQ(img->sampler.address, engine::AddressMode::ClampToEdge);
  }
}

TEST(FxSprites, CornersClearAndShapes) {
  const textures::FxImages fx = textures::make_fx_images();
  for (const engine::Image* img : {&fx.glow, &fx.smoke, &fx.cloud, &fx.ring, &fx.streak}) {
    const std::uint32_t e = img->width - 1;
    EXPECT_EQ(alpha(*img, 0, 0), 0);
    EXPECT_EQ(alpha(*img, 0, e), 0);
    EXPECT_EQ(alpha(*img, e, 0), 0);
    EXPECT_EQ(alpha(*img, e, e), 0);
  }
  // Halo bright in the middle, ring clear there and bright on its radius.
  EXPECT_GE(alpha(fx.glow, 64, 64), 250);
  EXPECT_EQ(alpha(fx.ring, 64, 64), 0);
  EXPECT_GE(alpha(fx.ring, 64, 64 + 50), 240);  // ρ ≈ 0.79
  EXPECT_EQ(fx.glow.data[0], 255);
  // Smoke is grey, darker towards the edge.
  EXPECT_LT(fx.smoke.data[(std::size_t(64) * 128 + 120) * 4],
            fx.smoke.data[(std::size_t(64) * 128 + 64) * 4]);
  // The streak runs along the vertical axis: above half at v ≈ ±0.5 on the centre column,
  // below 1 % at u ≈ ±0.35 on the centre row.
  for (const std::uint32_t row : {15u, 48u}) EXPECT_GT(alpha(fx.streak, row, 31), 128) << row;
  for (const std::uint32_t col : {20u, 43u}) EXPECT_LE(alpha(fx.streak, 31, col), 2) << col;
}

// Each sprite sits in the atlas texel for texel where its rectangle says, and every mip level
// keeps a transparent seam between neighbouring sprites.
TEST(FxSprites, AtlasHoldsTheFiveWithTransparentSeams) {
  const textures::FxImages fx = textures::make_fx_images();
  const textures::FxAtlas atlas = textures::make_fx_atlas(fx);
  const engine::Image& img = atlas.image;
  const engine::Image* order[] = {&fx.glow, &fx.smoke, &fx.cloud, &fx.ring, &fx.streak};
  for (std::size_t k = 0; k < textures::kFxSprites; ++k) {
    const glm::vec4 r = atlas.rects[k];
    const auto x0 = static_cast<std::uint32_t>(r.x * static_cast<float>(img.width) + 0.5f);
    const auto y0 = static_cast<std::uint32_t>(r.y * static_cast<float>(img.height) + 0.5f);
    const auto x1 = static_cast<std::uint32_t>(r.z * static_cast<float>(img.width) + 0.5f);
    EXPECT_EQ(x1 - x0, order[k]->width) << k;
    for (std::uint32_t row : {0u, order[k]->width / 2, order[k]->width - 1}) {
      for (std::uint32_t col : {0u, order[k]->width / 3, order[k]->width - 1}) {
        for (int c = 0; c < 4; ++c) {
          EXPECT_EQ(img.data[((std::size_t(y0) + row) * img.width + x0 + col) * 4 + c],
                    order[k]->data[(std::size_t(row) * order[k]->width + col) * 4 + c])
              << k << " " << row << " " << col;
        }
      }
    }
  }
  // Down to 8 × 8 texels per cell, the columns at the cell borders stay clear in every level.
  std::size_t offset = 0;
  std::uint32_t w = img.width;
  std::uint32_t h = img.height;
  for (std::uint32_t level = 0; level < img.mip_levels && w >= 5 * 8; ++level) {
    const std::uint32_t cell = w / 5;
    for (std::uint32_t k = 0; k < 5; ++k) {
      for (std::uint32_t col : {k * cell, k * cell + cell - 1}) {
        for (std::uint32_t row = 0; row < h; ++row) {
          ASSERT_EQ(img.data[offset + (std::size_t(row) * w + col) * 4 + 3], 0)
              << "level " << level << " column " << col;
        }
      }
    }
    offset += std::size_t(w) * h * 4;
    w /= 2;
    h /= 2;
  }
  EXPECT_EQ(
      img.data.size(), offset + [&] {
        std::size_t rest = 0;
        for (std::uint32_t lw = w, lh = h;; lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2)) {
          rest += std::size_t(lw) * lh * 4;
          if (lw == 1 && lh == 1) break;
        }
        return rest;
      }());
}

}  // namespace
}  // namespace textures_test
