#pragma once
// The four procedural surface texture sets (512 × 512 with full mip chains, repeating): base
// colour, metallic-roughness, tangent-space normals and, for two kinds, an emissive mask.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"

namespace textures {

enum class TextureKind : std::uint8_t { Plating = 0, Panels = 1, Cells = 2, Rock = 3 };

inline constexpr int kSurfaceSize = 512;

struct TextureSet {
  engine::Handle<engine::Image> base_color;   // sRGB
  engine::Handle<engine::Image> metal_rough;  // linear: R 255, G roughness, B metallic, A 255
  engine::Handle<engine::Image> normal;       // linear, tangent space
  engine::Handle<engine::Image> emissive;     // sRGB grey; empty for Plating and Rock
};

// Adds the three or four images of `kind` to `images`.
TextureSet generate_texture(TextureKind kind, engine::Assets<engine::Image>& images);

// One texel before conversion.
struct SurfaceSample {
  float brightness = 0.0f;
  float tint_r = 0.0f;
  float tint_g = 0.0f;
  float tint_b = 0.0f;
  float height = 0.0f;
  float roughness = 0.0f;
  float metallic = 0.0f;
  float emissive = 0.0f;
};

// Level-0 pixels of one set, RGBA8 rows from the top; `emissive` empty for Plating and Rock.
struct SurfacePixels {
  std::vector<std::uint8_t> base_color;
  std::vector<std::uint8_t> metal_rough;
  std::vector<std::uint8_t> normal;
  std::vector<std::uint8_t> emissive;
};

// Every texel of a kind, row by row (index y·512 + x), with cached lattice and cell values.
std::vector<SurfaceSample> surface_samples(TextureKind kind);
// One texel straight from the formulas, without any cache.
SurfaceSample surface_sample(TextureKind kind, int x, int y);
// The conversion of 512 × 512 samples into the pixels of the set.
SurfacePixels surface_pixels(TextureKind kind, std::span<const SurfaceSample> samples);
// The pixels of a set as generate_texture makes them: each texel converted as soon as it is
// sampled, only the heights kept for the normal map.
SurfacePixels generate_pixels(TextureKind kind);

}  // namespace textures
