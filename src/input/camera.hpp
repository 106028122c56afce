#pragma once
// The strategy camera: steered by keys, the screen edge, the wheel and the middle button while
// a match is shown, orbiting the map centre in the menu.
#include "engine/ecs/world.hpp"
#include "engine/render/components.hpp"
#include "engine/window/input.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"
#include "util/vec.hpp"

namespace input {

// What the camera reads of one frame besides its own state.
struct CameraFrame {
  sim::Phase phase = sim::Phase::Menu;
  bool settings_open = false;
  bool chat_open = false;
  bool keys_taken = false;  // a text field has this frame's keys: no key steers
  float half_size = 0.0f;   // the match's; 1 or less stands for 300
  float frame_seconds = 0.0f;
  bool edge_scroll = true;
  float tempo = 1.0f;                      // camera speed factor of the settings
  const engine::Input* devices = nullptr;  // none: nothing is pressed, no cursor
  // The window in physical pixels; without a window both are 0.
  int physical_width = 0;
  int physical_height = 0;
  float scale_factor = 1.0f;
};

// One frame of steering, easing and the menu orbit.
void step_camera(CamState& cam, const CameraFrame& frame);

// Where the camera stands for a state.
util::Vec3 camera_position(const CamState& cam);

// The main camera's pose: at the camera position, looking at the focus with +y up.
engine::Transform camera_transform(const CamState& cam);

// The pose at a match start: behind the start point (x, z) as seen from the map centre,
// looking inward; `bound` is left as it is.
void start_camera_pose(CamState& cam, float x, float z);

// Steers `CamState` and writes the transforms of the main camera and of the sky dome.
void camera_system(engine::World& world);

}  // namespace input
