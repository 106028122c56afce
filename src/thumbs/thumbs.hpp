#pragma once
// A small picture of every ship and structure model for the command card: once per run, the
// models are spawned far from the play field, an off-screen camera renders each into its own
// image for thirty frames, then models and cameras go and the pictures stay in icons::Icons.
#include <cstdint>
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "engine/ecs/world.hpp"

namespace thumbs {

inline constexpr std::uint32_t kThumbSize = 112;
inline constexpr std::uint32_t kWaitFrames = 20;
inline constexpr std::uint32_t kShownFrames = 30;

struct ThumbState {
  std::vector<engine::Entity> spawned;  // root, camera, root, camera, ...
  std::uint32_t wait_frames = 0;
  std::uint32_t shown_frames = 0;
  bool started = false;
};

// (faction, kind) of every thumbnail in order: per faction the structures, then the ships;
// no drone (kind 9).
std::vector<std::pair<std::uint8_t, std::uint8_t>> thumbnail_sequence();

// Where thumbnail i of a kind is taken: the model's root, the point looked at and the eye.
struct ThumbView {
  glm::vec3 root{0.0f};
  glm::vec3 target{0.0f};
  glm::vec3 eye{0.0f};
};
ThumbView thumbnail_view(std::uint32_t i, std::uint8_t kind);

// One frame of the thumbnails with the given state.
void update_thumbnails(engine::World& world, ThumbState& state);

// The system: update_thumbnails with its own state.
void thumbnail_system(engine::World& world);

}  // namespace thumbs
