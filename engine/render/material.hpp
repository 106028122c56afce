#pragma once
// The metallic-roughness standard material.
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"

namespace engine {

enum class AlphaMode : std::uint8_t {
  Opaque,
  Blend,  // ordinary transparency, drawn back to front after the opaque pass
  Add,    // the colour is added to what lies behind
  // The colour comes already multiplied by its alpha and is blended with ONE and ONE - alpha:
  // alpha 0 adds, alpha 1 covers, so additive and covering items share one material and keep
  // their back-to-front order. A texture's straight alpha is multiplied in by the shader.
  Premultiplied,
};

enum class CullMode : std::uint8_t { Back, None };

struct StandardMaterial {
  glm::vec4 base_color{1.0f};  // linear RGBA; components may exceed 1
  Handle<Image> base_color_texture;
  glm::vec4 emissive{0.0f, 0.0f, 0.0f, 1.0f};  // linear
  Handle<Image> emissive_texture;
  float metallic = 0.0f;
  float perceptual_roughness = 0.5f;
  // Roughness in the green channel, metallic in the blue one; multiplies the two factors.
  Handle<Image> metallic_roughness_texture;
  Handle<Image> normal_map_texture;  // tangent space, linear
  float reflectance = 0.5f;          // specular at normal incidence for non-metals: 0.16 r^2
  float clearcoat = 0.0f;
  float clearcoat_perceptual_roughness = 0.5f;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  bool unlit = false;  // shows the base colour (times texture) without lighting
  CullMode cull_mode = CullMode::Back;
  bool double_sided = false;  // back faces are lit with the flipped normal
  bool fog_enabled = true;
};

// Colour helpers: linear RGBA from sRGB-encoded components (the alpha stays as it is).
float srgb_to_linear(float c);
float linear_to_srgb(float c);
glm::vec4 srgb(float r, float g, float b, float a = 1.0f);

}  // namespace engine
