#pragma once
// The five small sprites of the short-lived effects: white (or grey) with the shape in alpha.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"

namespace textures {

// The sprites by name, in their order in the atlas.
enum class FxSprite : std::uint8_t { Glow, Smoke, Cloud, Ring, Streak };
inline constexpr std::size_t kFxSprites = 5;

// Resource.
struct FxTex {
  engine::Handle<engine::Image> glow_sprite;    // 128: soft round halo
  engine::Handle<engine::Image> smoke_sprite;   // 128: noisy grey smoke disc
  engine::Handle<engine::Image> ring_sprite;    // 128: thin ring
  engine::Handle<engine::Image> streak_sprite;  // 64: streak along the vertical axis
  engine::Handle<engine::Image> cloud_sprite;   // 128: noisy cloud with a steep edge
  // All five in one image, so that every effect quad can share one material; `rects` holds
  // each sprite's u0, v0, u1, v1 in it, by FxSprite.
  engine::Handle<engine::Image> atlas;
  std::array<glm::vec4, kFxSprites> rects{};
  glm::vec4 rect(FxSprite s) const { return rects[static_cast<std::size_t>(s)]; }
};

// The five images in the order glow, smoke, cloud, ring, streak (computed and added so).
struct FxImages {
  engine::Image glow;
  engine::Image smoke;
  engine::Image cloud;
  engine::Image ring;
  engine::Image streak;
};
FxImages make_fx_images();

// The five sprites side by side, each in the middle of a 256 × 256 cell whose transparent
// margin keeps the mip levels from bleeding one sprite into the next; the rectangles by
// FxSprite.
struct FxAtlas {
  engine::Image image;
  std::array<glm::vec4, kFxSprites> rects{};
};
FxAtlas make_fx_atlas(const FxImages& sprites);

// Adds the five sprites and their atlas to `images`.
FxTex build_fx_textures(engine::Assets<engine::Image>& images);

}  // namespace textures
