#pragma once
// The mirroring of the match into the 3D world: which entities stand for which objects, fields
// and shots, and the per-frame system that creates, places, shows, hides and removes them.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ecs/world.hpp"

namespace world {

struct ObjectSlot {
  std::vector<std::pair<engine::Entity, glm::vec3>> turrets;  // mount and pivot position
  engine::Entity root;
  std::optional<engine::Entity> aim;
  std::optional<engine::Entity> tether;
  std::optional<engine::Entity> tether_tip;
  std::optional<engine::Entity> shield;
  float spark_timer = 0.0f;
};

struct FieldSlot {
  std::vector<engine::Entity> chunks;  // crystal shards; empty for a gas geyser
  engine::Entity root;
  engine::Entity body;
  glm::quat tilt{1.0f, 0.0f, 0.0f, 0.0f};  // the body's fixed rotation
  float spin_angle = 0.0f;
  float puff_timer = 0.0f;
};

// Resource: the bookkeeping of the mirrored match.
struct Visuals {
  std::vector<std::optional<ObjectSlot>> objects;
  std::vector<std::optional<FieldSlot>> fields;
  engine::Entity ghost;
  std::uint8_t ghost_kind = 255;
  std::unordered_map<std::uint64_t, engine::Entity> shots;
  std::uint32_t match_counter = 0;
  // Kept between frames so that the per-frame sets cost no allocation once grown.
  std::vector<std::uint64_t> seen_shots;
  std::vector<std::uint64_t> gone_shots;
};

// At most this many effect records are turned into entities per frame; the rest are dropped.
inline constexpr std::size_t kMaxRecordsPerFrame = 2000;

// Makes the 3D world show the match in sim::GameRes; the placement preview follows
// input::InputState's armed build kind and ground point when that resource exists.
void sync_world(engine::World& world);

}  // namespace world
