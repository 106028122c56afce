#pragma once
// Tests that drive the game as the shell builds it look through the main camera of the world's
// scene; a second camera with the marker would leave the camera and input systems without one.
#include "engine/ecs/world.hpp"
#include "engine/render/components.hpp"
#include "world/markers.hpp"

namespace vq_test {

// The main camera the world's scene set up, or a new one where no scene runs.
inline engine::Entity main_camera(engine::World& w) {
  for (const engine::Entity e :
       w.query<engine::Entity, engine::With<world::MainCam>, engine::Without<world::SkyDome>>()) {
    return e;
  }
  return w.spawn(engine::Transform{}, engine::Camera{}, world::MainCam{});
}

}  // namespace vq_test
