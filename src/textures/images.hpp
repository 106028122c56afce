#pragma once
// The two builders that wrap computed pixels into image assets.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/image.hpp"

namespace textures {

// An n × n RGBA8 image (rows from the top) with its full 2 × 2 box-filtered mip chain appended
// (odd sizes drop their last row and column), sRGB or linear, repeating with anisotropy 8 or
// clamped without anisotropy.
engine::Image make_texture_image(std::uint32_t n, std::vector<std::uint8_t> pixels, bool srgb,
                                 bool repeat);

// One face of a cube map: its mip levels, each a list of linear RGB texels.
using CubeFace = std::vector<std::vector<glm::vec3>>;

// A half-float cube map of n × n faces, face after face with all their levels; components
// are clamped to [0, 65000] and truncated to half floats, alpha is 1.
engine::Image make_cube_map(std::uint32_t n, std::array<CubeFace, 6> faces,
                            std::uint32_t mip_levels);

// The half-float bits of a clamped component as the cube maps store them.
std::uint16_t half_bits(float value);

}  // namespace textures
