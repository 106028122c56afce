#pragma once
// The components and small resources of the 3D world that several systems share: markers that
// sort entities into groups, the per-pivot and per-part motion records, the build-site records
// and the world's own random generator.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/components.hpp"
#include "sim/rng.hpp"
#include "world/main_cam.hpp"

namespace world {

// Top-level entity of the mirrored match: swept away with its descendants when the match is
// replaced. Children never carry it; they go with their root.
struct MatchObj {};

// On the root of every structure model, finished or not.
struct BuildSite {
  std::vector<glm::vec3> builders;  // up to four, relative to the site; y is the display height
  float progress = 0.0f;
  float radius = 0.0f;
  bool finished = false;
  bool decorated = false;
  std::uint8_t faction = 0;
};

// On every part of a structure model that has an assembly order.
struct BuildPart {
  engine::Transform rest;  // the pose once in place
  engine::Entity site;     // the model's root
  float order = 0.0f;      // shown from order - 0.1 on, in place at order
  float seed = 0.0f;       // in [0, 1)
  bool has_fx = false;     // a light part: the light effect owns its scale
};

// Entities whose horizontal extent follows the map's half-size: grid, border, fog plane.
struct MapScaled {};

// The fog-of-war plane.
struct FogPlane {};

// A decoration rock; `base` is its position on a map of half-size 300.
struct DecorRock {
  glm::vec3 base{0.0f};
};

// Parent of the sky sphere and the sun; kept on the camera's position.
struct SkyDome {};

// A boulder or stone of a map wall.
struct WallVis {};

// The aiming pivot of a model; its rotation follows the object's aim yaw.
struct Aim {};

// A turret mount: turned toward the target, or sweeping sin(speed · E + phase) · amplitude.
struct TurretMount {
  float phase = 0.0f;
  float speed = 0.0f;
  float amplitude = 0.0f;
};

// A pivot turning at a constant rate about its own axis (the axis is used as built).
struct Spin {
  glm::vec3 axis{0.0f};
  float speed = 0.0f;  // rad/s; 0 never moves
};

// A pivot rocking about an axis around its rest orientation.
struct Sway {
  glm::quat rest{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 axis{0.0f};
  float amplitude = 0.0f;
  float frequency = 0.0f;
  float phase = 0.0f;
};

// Light modes of a part; every value other than these counts as Sparkle.
inline constexpr std::uint8_t kFlicker = 1;
inline constexpr std::uint8_t kBlink = 2;
inline constexpr std::uint8_t kSparkle = 3;
inline constexpr std::uint8_t kStrobe = 4;

// A light part whose size pulses.
struct PartFx {
  glm::vec3 base_scale{1.0f};
  float phase = 0.0f;  // [0, 10)
  std::uint8_t mode = 0;
};

// Resource: the fog image, rewritten in place, and the fog plane's material.
struct FogTex {
  engine::Handle<engine::Image> image;
  engine::Handle<engine::StandardMaterial> material;
};

// Resource: the generator of every random draw of the 3D world (rocks, spawning, flicker,
// effects). It is never reseeded by a match, so the scene is the same on every run and
// nothing in the simulation depends on what is on screen.
inline constexpr std::uint64_t kVisualSeed = 0x9E3779B97F4A7C15ull;
struct VisualRng {
  sim::Rng rng{kVisualSeed};
};

}  // namespace world
