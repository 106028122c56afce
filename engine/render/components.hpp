#pragma once
// Components and resources through which the game's systems describe the 3D scene. The render
// plugin propagates transforms and visibility down the hierarchy; `render_frame`
// (render_world.hpp) extracts the scene from them and draws it.
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/scene.hpp"

namespace engine {

// Position, rotation and scale relative to the parent (or the world for roots). The matrix
// is translation * rotation * scale.
struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm's order: w, x, y, z
  glm::vec3 scale{1.0f};

  static Transform from_xyz(float x, float y, float z) { return {{x, y, z}}; }
  // Turned so that its -Z axis points at `target`, with `up` as near its +Y as can be.
  Transform looking_at(glm::vec3 target, glm::vec3 up) const;
  glm::mat4 matrix() const;
  glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
};

// The world matrix, written by the propagation.
struct GlobalTransform {
  glm::mat4 matrix{1.0f};
  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
};

// Hidden hides the entity and, through Inherited, its descendants; Visible shows the entity
// whatever its parent is.
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

// Whether the entity is drawn this frame, written by the propagation.
struct ComputedVisibility {
  bool visible = true;
};

struct Mesh3d {
  Handle<Mesh> mesh;
};

struct MeshMaterial3d {
  Handle<StandardMaterial> material;
};

// Colour of one entity (linear RGBA), multiplying its material's base colour. It travels with
// the instance, so items of one (mesh, material) in different colours still share a draw.
struct InstanceColor {
  glm::vec4 color{1.0f};
};

// The part of the material's textures that one entity shows (u0, v0, u1, v1): one image can
// hold several pictures that items of one material pick from.
struct InstanceUvRect {
  glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};
};

struct Camera {
  int order = 0;
  bool active = true;
  Handle<Image> target;  // an image with `render_target`; none: the window
  ClearMode clear = ClearMode::Default;
  glm::vec4 clear_color{0.0f, 0.0f, 0.0f, 1.0f};  // linear, with ClearMode::Color
  bool hdr = false;
};

// Multisampling of a camera; a camera without it uses 4 samples.
struct Msaa {
  std::uint32_t samples = 4;  // 1 (off) or 4
};

// A camera without a projection uses the default perspective.
struct Projection {
  Perspective perspective;
};

struct EnvironmentMapLight {
  Handle<Image> diffuse_map;
  Handle<Image> specular_map;
  float intensity = 1.0f;
};

struct DirectionalLight {
  glm::vec3 color{1.0f};         // linear
  float illuminance = 10000.0f;  // lux
  bool shadows_enabled = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 1.8f;
};

// Optional beside a DirectionalLight; the defaults otherwise.
struct CascadeShadowConfig {
  CascadeConfig config;
};

struct PointLight {
  glm::vec3 color{1.0f};        // linear
  float intensity = 100000.0f;  // lumen
  float range = 20.0f;
};

// --- Resources

struct ClearColor {
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};  // linear
};

struct AmbientLight {
  glm::vec3 color{1.0f};  // linear
  float brightness = 80.0f;
};

struct DirectionalLightShadowMap {
  std::uint32_t size = 2048;
};

// Immediate lines of this frame, in world space; emptied after every frame's rendering.
struct ImmediateLines {
  std::vector<LineVertex> vertices;  // pairs
  float depth_bias = 0.0f;           // -1 in front of everything, 0 depth-tested
};

// Quads drawn over the window after the 3D passes, in list order; emptied after every frame.
struct Overlay {
  std::vector<OverlayQuad> quads;
};

struct ScreenshotRequest {
  std::filesystem::path path;
  Handle<Image> image;  // none: the window
};
struct ScreenshotResult {
  std::filesystem::path path;
  std::optional<std::string> error;  // the reason when nothing was saved
};
// Requests are served after the frame is drawn; their results stay until someone clears them.
struct Screenshots {
  std::vector<ScreenshotRequest> pending;
  std::vector<ScreenshotResult> done;
};

// Numbers of the last frame.
struct RenderInfo {
  RenderStats stats;
};

}  // namespace engine
