#pragma once
// The procedural backdrop: the two environment cube maps that light every material, the sky
// panorama with its nebula and stars, the banded planet below the map and its ring. Pure
// builders of pixels and images; `setup_world` adds them and spawns the entities.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/image.hpp"
#include "textures/images.hpp"

namespace world {

// Unit vector toward the sun.
inline constexpr glm::vec3 kSunDir{-0.6202481f, 0.48019207f, -0.6202481f};
inline constexpr glm::vec3 kPlanetCentre{-120.0f, -860.0f, 220.0f};
inline constexpr float kPlanetRadius = 560.0f;
// Unit vector from the origin toward the planet's centre.
inline constexpr glm::vec3 kPlanetDir{-0.13396327f, -0.96007013f, 0.24559934f};

inline constexpr std::uint32_t kPanoramaWidth = 1024;
inline constexpr std::uint32_t kPanoramaHeight = 512;
inline constexpr std::uint32_t kPlanetWidth = 512;
inline constexpr std::uint32_t kPlanetHeight = 256;
inline constexpr std::uint32_t kRingSize = 512;
inline constexpr std::uint32_t kSpecularSize = 128;
inline constexpr std::uint32_t kSpecularLevels = 8;
inline constexpr std::uint32_t kDiffuseSize = 16;
inline constexpr std::uint32_t kSkySamples = 96;

// The noise of the builders: `Plain` hashes every lattice point it touches, `Cached` looks
// the lattice values up in a table filled on first use. Both give the same bits.
enum class Lattice : std::uint8_t { Plain, Cached };

// Direction of texel (column c, row r) of cube face 0..5 (+X, -X, +Y, -Y, +Z, -Z) of side n.
glm::vec3 cube_direction(int face, std::uint32_t n, std::uint32_t c, std::uint32_t r);

// The 96 sample directions of the irradiance and their sky colours.
struct SkySample {
  glm::vec3 direction{0.0f};
  glm::vec3 radiance{0.0f};
};
std::vector<SkySample> sky_samples();

// Irradiance of a direction from the samples above its horizon; black when none is.
glm::vec3 irradiance(glm::vec3 normal, const std::vector<SkySample>& samples);

// The faces of the two environment maps (linear RGB, every level).
std::array<textures::CubeFace, 6> specular_faces();
std::array<textures::CubeFace, 6> diffuse_faces(const std::vector<SkySample>& samples);

struct EnvironmentImages {
  engine::Image diffuse;   // 16 × 16, one level
  engine::Image specular;  // 128 × 128, eight levels
};
EnvironmentImages make_environment_images();

// RGBA8 pixels, rows from the top. `rows` limits the panorama to rows [first, last).
struct RowRange {
  std::uint32_t first = 0;
  std::uint32_t last = kPanoramaHeight;
};
std::vector<std::uint8_t> panorama_pixels(Lattice lattice = Lattice::Cached, RowRange rows = {});
std::vector<std::uint8_t> planet_pixels(Lattice lattice = Lattice::Cached);
std::vector<std::uint8_t> ring_pixels(Lattice lattice = Lattice::Cached);

// The light a panorama texel adds for its two star hashes: none unless the first is above
// 0.9975.
glm::vec3 star_light(float s, float c);

// The alpha of the ring at distance r from the planet's centre.
float ring_alpha(float r);

// The three sRGB images, one level each.
engine::Image panorama_image();
engine::Image planet_image();
engine::Image ring_image();

// A channel in [0, 1] (clamped) as the byte of its 1/2.2 power, truncated.
std::uint8_t gamma_byte(float linear);

}  // namespace world
