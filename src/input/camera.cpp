/*
 * Advances the strategy camera by one frame and writes the result to the scene. `camera_system`
 * collects the world's resources into a `CameraFrame`, `step_camera` applies it to the persistent
 * `CamState`, and `camera_transform` derives the pose from that state alone. The wheel changes
 * only the target distance, which the actual distance then follows over several frames.
 */
#include "input/camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "engine/app/app.hpp"
#include "engine/window/window_resources.hpp"
#include "input/keyboard.hpp"
#include "input/keys.hpp"
#include "input/readings.hpp"
#include "settings/settings.hpp"
#include "util/mathf.hpp"
#include "world/markers.hpp"

namespace input {

namespace {

using settings::KeyTag;

float map_bound(float half_size) {
  // The comparison is also false for NaN, which therefore falls back to 300 as well.
  return half_size > 1.0f ? half_size : 300.0f;
}

// Keys and the edge of the window as pan directions: h to the right, v forward.
struct Pan {
  float h = 0.0f;
  float v = 0.0f;
};

// Needs `frame.devices` to be set. Opposite directions cancel: left assigns -1 and right then adds
// 1, so the assignment has to come first in each pair. A key and the window edge on the same side
// still count once.
Pan pan_direction(const CameraFrame& frame) {
  // An empty keyboard replaces the real one while a text field has the keys, so edge scrolling
  // goes on working.
  static const engine::Keyboard kNoKeys;
  const engine::Keyboard& keys = frame.keys_taken ? kNoKeys : frame.devices->keys;
  const engine::Input& in = *frame.devices;
  // The cursor is taken only when it lies inside the window's physical area.
  const bool inside = in.cursor_inside && in.cursor_x >= 0.0f && in.cursor_y >= 0.0f &&
                      in.cursor_x < static_cast<float>(frame.physical_width) &&
                      in.cursor_y < static_cast<float>(frame.physical_height);
  const bool edge = frame.edge_scroll && inside;
  const float scale = frame.scale_factor;
  // The 6-unit edge strip is measured in logical pixels: at a scale factor of 2 it covers 12
  // physical ones.
  const float x = in.cursor_x / scale;
  const float y = in.cursor_y / scale;
  const float width = static_cast<float>(frame.physical_width) / scale;
  const float height = static_cast<float>(frame.physical_height) / scale;

  Pan pan;
  if (keys.pressed(engine::KeyCode::ArrowLeft) || action_held(keys, {KeyTag::CamLeft}) ||
      (edge && x < 6.0f)) {
    pan.h = -1.0f;
  }
  if (keys.pressed(engine::KeyCode::ArrowRight) || action_held(keys, {KeyTag::CamRight}) ||
      (edge && x > width - 6.0f)) {
    pan.h += 1.0f;
  }
  if (keys.pressed(engine::KeyCode::ArrowUp) || action_held(keys, {KeyTag::CamUp}) ||
      (edge && y < 6.0f)) {
    pan.v = 1.0f;
  }
  if (keys.pressed(engine::KeyCode::ArrowDown) || action_held(keys, {KeyTag::CamDown}) ||
      (edge && y > height - 6.0f)) {
    pan.v -= 1.0f;
  }
  return pan;
}

}  // namespace

// Has three cases: steering in a match, the orbit in the menu, and a match with settings or chat
// open, where only the bound and the distance easing are updated.
void step_camera(CamState& cam, const CameraFrame& frame) {
  cam.bound = map_bound(frame.half_size);
  const bool active = frame.phase != sim::Phase::Menu && !frame.settings_open && !frame.chat_open;
  const engine::Input* in = frame.devices;

  // Wheel and motion events are spent every frame, whether they act or not.
  if (active && in != nullptr) {
    // The zoom-out limit grows with the map: a bound of 400 allows 480, while small maps still get
    // 360.
    const float far = std::max(1.2f * cam.bound, 360.0f);
    for (const engine::WheelEvent& wheel : in->wheel) {
      // Each event is one zoom step whatever its size: from 150, scrolling down gives 168 and
      // scrolling up 133.5.
      const float factor = wheel.y < 0.0f ? 1.12f : 0.89f;
      cam.target_distance = std::min(far, std::max(45.0f, cam.target_distance * factor));
    }
  }
  float mx = 0.0f, my = 0.0f;
  if (in != nullptr) {
    for (const engine::MotionEvent& motion : in->motion) {
      mx += motion.dx;
      my += motion.dy;
    }
  }
  // Caps the step after a stall: a frame of one second moves the camera as far as one of 0.05
  // seconds.
  const float dt = std::min(frame.frame_seconds, 0.05f);

  if (active) {
    if (in != nullptr) {
      if (in->mouse.pressed(engine::MouseButton::Middle)) {
        // Mouse motion is already a distance per frame, so unlike the keys it is not multiplied by
        // dt.
        cam.yaw += -0.006f * mx;
        // The upper limit stays below a right angle (about 1.571), where the view would be
        // parallel to the up vector used by `camera_transform`.
        cam.pitch = std::clamp(cam.pitch + 0.004f * my, 0.55f, 1.4f);
      }
      const Pan pan = pan_direction(frame);
      const float turn = 1.6f * dt * frame.tempo;
      if (!frame.keys_taken && action_held(in->keys, {KeyTag::RotLeft})) cam.yaw += turn;
      if (!frame.keys_taken && action_held(in->keys, {KeyTag::RotRight})) cam.yaw -= turn;
      // Panning speeds up with distance, which keeps the apparent speed similar at each zoom: 150
      // away and at tempo 1 it is 187.5 units per second.
      const float s = cam.distance * 1.25f * frame.tempo * dt;
      const float c = util::cos_f(cam.yaw), sn = util::sin_f(cam.yaw);
      // Turns the pan into map axes. At yaw 0 the camera stands on the +z side, so right is +x and
      // forward is -z.
      cam.focus_x += (pan.h * c - pan.v * sn) * s;
      cam.focus_z += (-pan.v * c - pan.h * sn) * s;
    }
    // Clamped every active frame: a new map may be smaller than the last.
    cam.focus_x = std::clamp(cam.focus_x, -cam.bound, cam.bound);
    cam.focus_z = std::clamp(cam.focus_z, -cam.bound, cam.bound);
  } else if (frame.phase == sim::Phase::Menu) {
    cam.yaw += 0.04f * dt;
    cam.focus_x = 0.0f;
    cam.focus_y = 0.0f;
    cam.focus_z = 0.0f;
    cam.distance = 330.0f;
    // Setting both distances leaves the easing below nothing to do in the menu.
    cam.target_distance = 330.0f;
  }

  // Closes a fraction of the gap per frame, about 0.13 at 60 frames per second. A fraction of at
  // most 1 cannot overshoot the target.
  cam.distance += std::min(8.0f * dt, 1.0f) * (cam.target_distance - cam.distance);
}

util::Vec3 camera_position(const CamState& cam) {
  const float cp = util::cos_f(cam.pitch);
  return {cam.focus_x + cam.distance * util::sin_f(cam.yaw) * cp,
          cam.distance * util::sin_f(cam.pitch),
          cam.focus_z + cam.distance * util::cos_f(cam.yaw) * cp};
}

engine::Transform camera_transform(const CamState& cam) {
  const util::Vec3 p = camera_position(cam);
  engine::Transform t = engine::Transform::from_xyz(p.x, p.y, p.z);
  t = t.looking_at(glm::vec3(cam.focus_x, cam.focus_y, cam.focus_z), glm::vec3(0.0f, 1.0f, 0.0f));
  t.scale = glm::vec3(1.0f);
  return t;
}

void start_camera_pose(CamState& cam, float x, float z) {
  // The camera sits at (sin yaw, cos yaw) from its focus, so this angle puts it on the outer side
  // of the start point. For (100, 0) the focus becomes (75, 0) and the camera stands at x of about
  // 159.
  cam.yaw = util::atan2_f(x, z);
  const float n = 1.0f / std::sqrt(x * x + z * z);
  // A start at the map centre has no outward direction and makes n infinite; the focus is then the
  // start point itself.
  if (std::isfinite(n) && n > 0.0f) {
    cam.focus_x = x - 25.0f * x * n;
    cam.focus_z = z - 25.0f * z * n;
  } else {
    cam.focus_x = x;
    cam.focus_z = z;
  }
  cam.focus_y = 0.0f;
  cam.pitch = 0.98f;
  cam.distance = 150.0f;
  // Equal to `distance`, so a match does not open with a leftover zoom movement.
  cam.target_distance = 150.0f;
}

void camera_system(engine::World& world) {
  CameraFrame frame;
  frame.phase = world.resource<sim::Phase>();
  frame.settings_open = settings_window_open(world);
  frame.chat_open = chat_input_open(world);
  frame.keys_taken = keyboard_owner(world) != KeyOwner::Game;
  frame.half_size = world.resource<sim::GameRes>().half_size;
  frame.frame_seconds = world.resource<engine::Time>().delta;
  // Without settings the defaults of `CameraFrame` hold: edge scrolling on, tempo 1.
  if (const auto* s = world.try_resource<settings::Settings>()) {
    frame.edge_scroll = s->edge_scroll;
    frame.tempo = s->camera_speed;
  }
  frame.devices = world.try_resource<engine::Input>();
  const engine::PrimaryWindow* window = world.try_resource<engine::PrimaryWindow>();
  if (window != nullptr) {
    frame.physical_width = window->physical_width;
    frame.physical_height = window->physical_height;
    frame.scale_factor = window->scale_factor;
  }
  CamState& cam = world.resource<CamState>();
  // Runs before the window and camera checks, so the state advances even in frames where no
  // transform is written.
  step_camera(cam, frame);

  // The pose goes only to the one main camera of a window; anything else is not ours to move.
  if (window == nullptr) return;
  engine::Transform* main = nullptr;
  int mains = 0;
  for (engine::Transform& t : world.query<engine::Transform, engine::With<world::MainCam>,
                                          engine::Without<world::SkyDome>>()) {
    main = &t;
    ++mains;
  }
  if (mains != 1) return;
  *main = camera_transform(cam);
  const util::Vec3 p = camera_position(cam);
  for (engine::Transform& t : world.query<engine::Transform, engine::With<world::SkyDome>>()) {
    // Only the position is copied: the dome stays centred on the camera and keeps its own rotation
    // and scale.
    t.translation = glm::vec3(p.x, p.y, p.z);
  }
}

}  // namespace input
