#pragma once
// What the renderer draws in one frame, as plain records: cameras, lights and draw items.
// The ECS layer (render_systems.hpp) extracts it from the world; tests and tools may fill it
// by hand.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"

namespace engine {

// Exposure of every camera: light values are physical (lux for directional lights, lumen for
// point lights, cd/m^2 for the ambient brightness and the environment intensity) and are
// multiplied by this factor before shading. It is the exposure of a camera at EV100 9.7
// (1 / (1.2 * 2^9.7)): an overcast day. With it, a key light of 11000 lux shades a white
// surface facing it at about 3.5, which AgX maps to a bright but unclipped white, an ambient
// brightness of 70 adds 0.07 and an environment intensity of 2600 scales the sky's radiance
// by 2.6.
inline constexpr float kExposure = 1.0f / (1.2f * 831.7464f);

struct Perspective {
  float fov_y = 0.7853982f;  // vertical field of view, radians
  float near = 0.1f;
  float far = 1000.0f;
};

// Bloom spreads bright light into its surroundings. Values of the energy-conserving form:
// each mip level is blended over the next larger one by a factor that starts at `intensity`
// and is raised toward 1 for the low frequencies by `low_frequency_boost`.
struct Bloom {
  float intensity = 0.15f;
  float low_frequency_boost = 0.7f;
  float low_frequency_boost_curvature = 0.95f;
  float high_pass_frequency = 1.0f;
  float threshold = 0.0f;
  float threshold_softness = 0.0f;
  std::uint32_t max_mip_dimension = 512;
};

enum class Tonemapping : std::uint8_t { None, AgX };

struct EnvironmentLight {
  AssetId diffuse_map;   // RGBA16F cube map, irradiance
  AssetId specular_map;  // RGBA16F cube map, radiance with its mips by roughness
  float intensity = 1.0f;
};

struct DistanceFog {
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};  // linear
  float start = 0.0f;
  float end = 1000.0f;
};

enum class ClearMode : std::uint8_t { Default, Color, None };

struct CameraView {
  glm::mat4 world_from_view{1.0f};  // the camera's global transform; it looks along -Z
  Perspective projection;
  int order = 0;
  AssetId target;  // an image with `render_target`; invalid: the window
  ClearMode clear = ClearMode::Default;
  glm::vec4 clear_color{0.0f, 0.0f, 0.0f, 1.0f};  // linear; used with ClearMode::Color
  bool hdr = false;
  Tonemapping tonemapping = Tonemapping::AgX;
  std::optional<Bloom> bloom;      // needs hdr
  std::uint32_t msaa_samples = 1;  // 1 or 4
  std::optional<EnvironmentLight> environment;
  std::optional<DistanceFog> fog;
  bool draw_lines = true;  // the immediate lines of the frame
};

struct CascadeConfig {
  std::uint32_t count = 4;
  float minimum_distance = 0.1f;
  float maximum_distance = 1000.0f;
  float first_cascade_far_bound = 5.0f;
  float overlap_proportion = 0.2f;
};

struct DirectionalLightView {
  glm::vec3 color{1.0f};                   // linear
  float illuminance = 10000.0f;            // lux
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels
  bool shadows = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 1.8f;
  CascadeConfig cascades;
};

struct PointLightView {
  glm::vec3 color{1.0f};        // linear
  float intensity = 100000.0f;  // lumen
  float range = 20.0f;
  glm::vec3 position{0.0f};
};

struct AmbientLightView {
  glm::vec3 color{1.0f};  // linear
  float brightness = 80.0f;
};

struct DrawItem {
  AssetId mesh;
  AssetId material;
  glm::mat4 world_from_local{1.0f};
  glm::vec4 color{1.0f};                      // linear RGBA, multiplies the material's colour
  glm::vec4 uv_rect{0.0f, 0.0f, 1.0f, 1.0f};  // u0, v0, u1, v1 of the material's textures
};

// An immediate line in world space, drawn in every camera that draws lines.
struct LineVertex {
  glm::vec3 position{0.0f};
  glm::vec4 color{1.0f};  // linear RGBA
};

struct SceneFrame {
  std::vector<CameraView> cameras;
  std::vector<DirectionalLightView> directional_lights;
  std::vector<PointLightView> point_lights;
  AmbientLightView ambient;
  glm::vec4 clear_color{0.0f, 0.0f, 0.0f, 1.0f};  // linear; for ClearMode::Default
  std::uint32_t shadow_map_size = 2048;
  std::vector<DrawItem> items;
  std::vector<LineVertex> lines;  // pairs
  // -1 draws the lines in front of everything, 0 depth-tests them normally.
  float line_depth_bias = 0.0f;
};

}  // namespace engine
