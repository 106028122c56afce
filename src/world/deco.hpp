#pragma once
// The decorations of structures under construction: the organic shell of faction 1 and the
// storm cloud of faction 2, with their one-shot bursts, motes and the hand-over on finishing.
#include <cstdint>

#include "engine/ecs/world.hpp"

namespace world {

inline constexpr std::uint8_t kDecoShell = 1;
inline constexpr std::uint8_t kDecoCore = 5;
inline constexpr std::uint8_t kDecoPuff = 7;

// On every decoration entity, a child of its site's model root.
struct BuildDeco {
  engine::Entity site;
  std::uint8_t kind = 0;
};

// A puff of a faction-2 storm cloud.
struct CloudPuff {
  float angle = 0.0f;  // about the site's vertical axis at time 0
  float orbit = 0.0f;
  float lift = 0.0f;  // relative to the cloud height
  float size = 0.0f;
  float speed = 0.0f;  // rad/s
  float phase = 0.0f;  // [0, 10)
  bool bright = false;
};

// h(i, K) of a site at (x, z): the cloud's layout depends on the site's position only.
float site_hash(int i, float k, float x, float z);

// Sets up, animates and hands over the decorations of every site.
void build_deco_system(engine::World& world);

}  // namespace world
