#pragma once
// The five small sprites of the short-lived effects: white (or grey) with the shape in alpha.
#include <cstdint>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"

namespace textures {

// Resource.
struct FxTex {
  engine::Handle<engine::Image> glow_sprite;    // 128: soft round halo
  engine::Handle<engine::Image> smoke_sprite;   // 128: noisy grey smoke disc
  engine::Handle<engine::Image> ring_sprite;    // 128: thin ring
  engine::Handle<engine::Image> streak_sprite;  // 64: streak along the vertical axis
  engine::Handle<engine::Image> cloud_sprite;   // 128: noisy cloud with a steep edge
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

// Adds the five sprites to `images`.
FxTex build_fx_textures(engine::Assets<engine::Image>& images);

}  // namespace textures
