/*
 * Exercises the camera from single steps up to the system in a world. step_camera reads one
 * CameraFrame, with window size, phase, tempo and input devices, and changes a CamState;
 * camera_position and camera_transform turn that state into a pose, and camera_system puts the
 * pose on entities. Tests of stepping queue input on a CameraRig, step it and compare the state.
 * Key bindings are shared by the whole process, so building a rig resets them first.
 */
#include "input/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>

#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "engine/window/window_resources.hpp"
#include "input/keys.hpp"
#include "settings/key_bindings.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/setup.hpp"
#include "world/markers.hpp"

namespace {

using engine::KeyCode;
using input::CameraFrame;
using input::CamState;

// Bundles the state, the devices and the frame values of one test. frame.devices points at the
// hands member of the same object, so a copied rig would still read the original's input.
struct CameraRig {
  CamState cam;
  engine::Input hands;
  CameraFrame frame;

  explicit CameraRig(sim::Phase phase = sim::Phase::Playing) {
    settings::reset_key_bindings();
    frame.phase = phase;
    frame.half_size = 300.0f;
    frame.frame_seconds = 0.05f;
    frame.devices = &hands;
    frame.physical_width = 1600;
    frame.physical_height = 900;
  }
  void wheel(float x, float y) { hands.wheel.push_back({x, y}); }
  // The step has to run before begin_frame, which starts a new frame for the devices. Keys stay
  // held across it: a single press drives the twenty steps of the pan speed test.
  void step() {
    input::step_camera(cam, frame);
    hands.begin_frame();
  }
};

TEST(Camera, ZoomStaysBetween45AndTheMapsFarLimit) {
  // The far limit is 1.2 times the half size: 300 gives 360 and 560 gives 672. A half size of 0
  // gives the same 360 as 300 does.
  const struct {
    float half_size;
    float far;
  } cases[] = {{300.0f, 360.0f}, {0.0f, 360.0f}, {560.0f, 672.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.half_size);
    CameraRig rig;
    rig.frame.half_size = c.half_size;
    // Thirty events in a single frame count one by one, and 1.12^30 is about 30, enough to run
    // into the far limit.
    for (int i = 0; i < 30; ++i) rig.wheel(0.0f, -1.0f);
    rig.step();
    EXPECT_EQ(rig.cam.target_distance, c.far);
    // 0.89^60 is about 0.0009, so even 672 would shrink below 1 without the lower limit of 45.
    for (int i = 0; i < 60; ++i) rig.wheel(0.0f, 3.0f);
    rig.step();
    EXPECT_EQ(rig.cam.target_distance, 45.0f);
  }
}

TEST(Camera, OneStepPerWheelEventWhateverItsSizeAndAHorizontalOneZoomsIn) {
  // Of y just the sign matters: −1 and −40 both multiply by 1.12. With y = 0 the event takes the
  // zoom-in factor, whichever way x points.
  const struct {
    float x, y;
    float factor;
  } cases[] = {{0.0f, -1.0f, 1.12f},
               {0.0f, -40.0f, 1.12f},
               {0.0f, 5.0f, 0.89f},
               {2.0f, 0.0f, 0.89f},
               {-2.0f, 0.0f, 0.89f}};
  for (const auto& c : cases) {
    CameraRig rig;
    // 200 leaves room both ways: 224 and 178 lie between 45 and 360, so no limit hides a wrong
    // factor.
    rig.cam.target_distance = 200.0f;
    rig.wheel(c.x, c.y);
    rig.step();
    EXPECT_EQ(rig.cam.target_distance, 200.0f * c.factor) << c.x << ", " << c.y;
  }
}

TEST(Camera, SettingsWindowOrChatTakeKeysEdgeAndWheelWhileAPendingZoomEases) {
  for (int which = 0; which < 2; ++which) {
    CameraRig rig;
    rig.cam.target_distance = 200.0f;  // a zoom begun before the window opened
    (which == 0 ? rig.frame.settings_open : rig.frame.chat_open) = true;
    // Pan key, turn key, edge cursor, middle drag and wheel arrive in the same frame; if one got
    // through, a field compared below would change.
    rig.hands.keys.press(KeyCode::KeyD);
    rig.hands.keys.press(KeyCode::KeyQ);
    rig.hands.cursor_inside = true;
    rig.hands.cursor_x = 1.0f;  // on the left edge
    rig.hands.cursor_y = 450.0f;
    rig.hands.mouse.press(engine::MouseButton::Middle);
    rig.hands.motion.push_back({50.0f, 50.0f});
    rig.wheel(0.0f, -1.0f);
    const CamState before = rig.cam;
    rig.step();
    EXPECT_EQ(rig.cam.target_distance, 200.0f);
    EXPECT_EQ(rig.cam.focus_x, before.focus_x);
    EXPECT_EQ(rig.cam.focus_z, before.focus_z);
    EXPECT_EQ(rig.cam.yaw, before.yaw);
    EXPECT_EQ(rig.cam.pitch, before.pitch);
    // The distance moves on toward 200 but doesn't reach it in one step: the window blocks new
    // input, not a movement already under way.
    EXPECT_LT(rig.cam.distance, before.distance);
    EXPECT_GT(rig.cam.distance, 200.0f);
  }
}

TEST(Camera, SteerableInOverButOrbitingInTheMenu) {
  CameraRig over(sim::Phase::Over);
  over.hands.keys.press(KeyCode::ArrowRight);
  over.step();
  EXPECT_GT(over.cam.focus_x, 0.0f);

  // The menu overwrites the focus and both distances, leaves the pitch, and turns the yaw by 0.04
  // radians a second: 20 steps of 0.05 s give 0.04. The held key and the wheel event don't show in
  // the result.
  CameraRig menu(sim::Phase::Menu);
  menu.cam.focus_x = 50.0f;
  menu.cam.focus_z = -20.0f;
  menu.cam.distance = 100.0f;
  menu.cam.target_distance = 90.0f;
  menu.cam.pitch = 1.2f;
  menu.hands.keys.press(KeyCode::ArrowRight);
  menu.wheel(0.0f, 1.0f);
  for (int i = 0; i < 20; ++i) menu.step();  // one second
  EXPECT_EQ(menu.cam.focus_x, 0.0f);
  EXPECT_EQ(menu.cam.focus_z, 0.0f);
  EXPECT_EQ(menu.cam.distance, 330.0f);
  EXPECT_EQ(menu.cam.target_distance, 330.0f);
  EXPECT_EQ(menu.cam.pitch, 1.2f);
  EXPECT_NEAR(menu.cam.yaw, 0.04f, 1e-6f);
}

TEST(Camera, MiddleDragKeepsThePitchBetween055And14) {
  // ±5000 would throw the pitch far past a limit, ±30 is an ordinary drag; the same range has to
  // hold for both.
  for (float dy : {-5000.0f, -30.0f, 30.0f, 5000.0f}) {
    CameraRig rig;
    rig.hands.mouse.press(engine::MouseButton::Middle);
    // The drag is split into two events to show that motion within a frame adds up: 10 + 10 = 20
    // gives a yaw of −0.006 · 20 = −0.12.
    rig.hands.motion.push_back({10.0f, dy / 2.0f});
    rig.hands.motion.push_back({10.0f, dy / 2.0f});
    rig.step();
    EXPECT_GE(rig.cam.pitch, 0.55f) << dy;
    EXPECT_LE(rig.cam.pitch, 1.4f) << dy;
    EXPECT_NEAR(rig.cam.yaw, -0.006f * 20.0f, 1e-6f);
  }
}

TEST(Camera, OppositeDirectionsCancel) {
  // Letters and arrows feed the same axes, so A against the right arrow cancels as well. The last
  // row checks the same for turning.
  const std::vector<std::vector<KeyCode>> cases = {
      {KeyCode::ArrowLeft, KeyCode::ArrowRight},
      {KeyCode::KeyA, KeyCode::ArrowRight},
      {KeyCode::KeyW, KeyCode::KeyS},
      {KeyCode::ArrowUp, KeyCode::KeyS, KeyCode::KeyA, KeyCode::KeyD},
      {KeyCode::KeyQ, KeyCode::KeyE},
  };
  for (const auto& keys : cases) {
    CameraRig rig;
    // The focus starts away from zero, so a jump back to the centre would be noticed too.
    rig.cam.focus_x = 10.0f;
    rig.cam.focus_z = -10.0f;
    for (KeyCode k : keys) rig.hands.keys.press(k);
    rig.step();
    EXPECT_EQ(rig.cam.focus_x, 10.0f);
    EXPECT_EQ(rig.cam.focus_z, -10.0f);
    EXPECT_EQ(rig.cam.yaw, 0.0f);
  }
}

TEST(Camera, PanSpeedFollowsTheDistanceAndTheTempo) {
  // The speed is 1.25 · distance · tempo: 150 · 1.25 · 2 = 375, and 300 · 1.25 · 0.5 = 187.5.
  const struct {
    float distance, tempo, per_second;
  } cases[] = {{150.0f, 1.0f, 187.5f}, {150.0f, 2.0f, 375.0f}, {300.0f, 0.5f, 187.5f}};
  for (const auto& c : cases) {
    CameraRig rig;
    // Equal distances leave nothing to ease, so the speed holds still over the whole run.
    rig.cam.distance = rig.cam.target_distance = c.distance;
    rig.frame.tempo = c.tempo;
    // A wide map keeps the bound out of reach; the longest move here is 375.
    rig.frame.half_size = 5000.0f;
    rig.frame.frame_seconds = 0.1f;  // counts as 0.05
    rig.hands.keys.press(KeyCode::KeyD);
    // Twenty steps counted as 0.05 s make one second, so focus_x can be compared with the speed
    // directly.
    for (int i = 0; i < 20; ++i) rig.step();
    EXPECT_NEAR(rig.cam.focus_x, c.per_second, 1e-3f);
    EXPECT_EQ(rig.cam.focus_z, 0.0f);
  }
}

TEST(Camera, PanGoesAlongTheViewAndStopsAtTheBound) {
  CameraRig rig;
  rig.cam.yaw = 1.5707964f;  // looking toward -x: forward is -x, right is -z
  rig.hands.keys.press(KeyCode::KeyW);
  rig.step();
  EXPECT_LT(rig.cam.focus_x, -1.0f);
  EXPECT_NEAR(rig.cam.focus_z, 0.0f, 1e-4f);
  // Ten more seconds of panning, enough to reach the edge. The clamp lands exactly on the bound,
  // hence the exact comparison.
  for (int i = 0; i < 200; ++i) rig.step();
  EXPECT_EQ(rig.cam.focus_x, -300.0f);
  // A smaller map pulls the focus in on the next active frame, also with nothing pressed.
  rig.hands.keys.release(KeyCode::KeyW);
  rig.frame.half_size = 200.0f;
  rig.step();
  EXPECT_EQ(rig.cam.focus_x, -200.0f);
  // The state keeps the frame's half size as its own bound.
  EXPECT_EQ(rig.cam.bound, 200.0f);
}

TEST(Camera, RebindingMovesTheCameraKeysAndNonLettersTestNothing) {
  CameraRig rig;
  settings::set_key_binding({settings::KeyTag::CamLeft}, U'J');
  rig.hands.keys.press(KeyCode::KeyJ);
  rig.step();
  EXPECT_LT(rig.cam.focus_x, 0.0f);
  // Puts the shared table back, so the J binding doesn't reach later tests.
  settings::reset_key_bindings();
  // letter_key takes upper-case letters as the bindings store them; a space or a lower-case letter
  // gives no key at all.
  EXPECT_FALSE(input::letter_key(U' '));
  EXPECT_FALSE(input::letter_key(U'a'));
  EXPECT_EQ(input::letter_key(U'Z'), KeyCode::KeyZ);
}

TEST(Camera, EdgeScrollingInLogicalPixelsOnlyInsideAndWhenSwitchedOn) {
  // With a scale factor of 2 the 1600 by 900 window is 800 by 450 logical. The edge zone ends
  // between 5.5 and 6.5 logical pixels, so x = 11 scrolls and x = 13 doesn't. y = 900 is logical
  // 450, already outside.
  const struct {
    float x, y;  // physical
    bool inside, edge;
    float dx, dz;  // sign of the move
  } cases[] = {
      {11.0f, 400.0f, true, true, -1.0f, 0.0f},   // 5.5 logical from the left
      {13.0f, 400.0f, true, true, 0.0f, 0.0f},    // 6.5 logical
      {1590.0f, 400.0f, true, true, 1.0f, 0.0f},  // 5 logical from the right
      {800.0f, 5.0f, true, true, 0.0f, -1.0f},    // top: forward is -z
      {800.0f, 895.0f, true, true, 0.0f, 1.0f},  {800.0f, 895.0f, true, false, 0.0f, 0.0f},
      {800.0f, 900.0f, true, true, 0.0f, 0.0f},  // below the window
      {1.0f, 400.0f, false, true, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    CameraRig rig;
    rig.frame.scale_factor = 2.0f;
    rig.frame.edge_scroll = c.edge;
    rig.hands.cursor_inside = c.inside;
    rig.hands.cursor_x = c.x;
    rig.hands.cursor_y = c.y;
    rig.step();
    // Reduces the move to its direction, as the speed has a test of its own.
    auto sign = [](float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; };
    EXPECT_EQ(sign(rig.cam.focus_x), c.dx) << c.x << ", " << c.y;
    EXPECT_EQ(sign(rig.cam.focus_z), c.dz) << c.x << ", " << c.y;
  }
}

TEST(Camera, StartPoseLooksInwardFromBeyondTheStartPoint) {
  CamState cam;
  // Bound and yaw are set beforehand to show what the call touches: the yaw is replaced, the bound
  // survives.
  cam.bound = 450.0f;
  cam.yaw = 2.0f;
  input::start_camera_pose(cam, 0.0f, 0.0f);
  EXPECT_EQ(cam.yaw, 0.0f);
  EXPECT_EQ(cam.focus_x, 0.0f);
  EXPECT_EQ(cam.focus_z, 0.0f);
  EXPECT_EQ(cam.pitch, 0.98f);
  EXPECT_EQ(cam.distance, 150.0f);
  EXPECT_EQ(cam.target_distance, 150.0f);
  EXPECT_EQ(cam.bound, 450.0f);

  // A start point 200 from the centre puts the focus 175 from it on the same line. For (−120,
  // −160) that is a factor of 175 / 200 = 0.875, giving −105 and −140.
  input::start_camera_pose(cam, 200.0f, 0.0f);
  EXPECT_FLOAT_EQ(cam.yaw, 1.5707964f);
  EXPECT_FLOAT_EQ(cam.focus_x, 175.0f);
  EXPECT_EQ(cam.focus_z, 0.0f);
  // The camera stands beyond the start point, seen from the centre.
  const util::Vec3 eye = input::camera_position(cam);
  EXPECT_GT(eye.x, 200.0f);
  input::start_camera_pose(cam, -120.0f, -160.0f);  // 200 from the centre
  EXPECT_FLOAT_EQ(cam.focus_x, -105.0f);
  EXPECT_FLOAT_EQ(cam.focus_z, -140.0f);
}

TEST(Camera, TheMainCameraLooksAtTheFocusFromItsPosition) {
  CamState cam;
  cam.focus_x = 30.0f;
  cam.focus_z = -40.0f;
  cam.yaw = 0.7f;
  cam.pitch = 0.9f;
  cam.distance = 200.0f;
  const engine::Transform t = input::camera_transform(cam);
  const util::Vec3 eye = input::camera_position(cam);
  EXPECT_EQ(t.translation, glm::vec3(eye.x, eye.y, eye.z));
  // Both vectors have length 1, so a dot product of 1 means that the camera faces the focus
  // exactly. The focus lies at y = 0.
  const glm::vec3 to_focus = glm::normalize(glm::vec3(30.0f, 0.0f, -40.0f) - t.translation);
  EXPECT_NEAR(glm::dot(t.forward(), to_focus), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(t.translation - glm::vec3(30.0f, 0.0f, -40.0f)), 200.0f, 1e-3f);
  EXPECT_EQ(t.scale, glm::vec3(1.0f));
  // Up is as near +y as the view allows: the camera's right vector stays level.
  EXPECT_NEAR((t.rotation * glm::vec3(1, 0, 0)).y, 0.0f, 1e-6f);
}

// The system over a world: the one main camera and every sky dome follow the state.
TEST(Camera, SystemMovesTheOneMainCameraAndTheSkyDomes) {
  // The pose is written if there is exactly one main camera. With none or two, the cameras and the
  // sky dome keep the transforms they were spawned with.
  for (int mains : {0, 1, 2}) {
    SCOPED_TRACE(mains);
    engine::App app;
    engine::World& w = app.world();
    w.insert_resource(sim::new_game_state());
    w.insert_resource(sim::Phase::Playing);
    w.insert_resource(settings::default_settings());
    w.insert_resource(settings::SettingsOpen{});
    w.init_resource<CamState>();
    engine::PrimaryWindow window;
    window.physical_width = 1600;
    window.physical_height = 900;
    w.insert_resource(window);
    w.init_resource<engine::Input>();
    std::vector<engine::Entity> cams;
    for (int i = 0; i < mains; ++i) cams.push_back(w.spawn(engine::Transform{}, world::MainCam{}));
    // Spawned away from the origin, so an untouched dome can be told from one moved to zero.
    const engine::Entity sky = w.spawn(engine::Transform::from_xyz(1, 2, 3), world::SkyDome{});
    app.add_system("camera", input::camera_system);
    app.update(0.02f);

    const util::Vec3 eye = input::camera_position(w.resource<CamState>());
    if (mains == 1) {
      EXPECT_EQ(w.get<engine::Transform>(cams[0])->translation, glm::vec3(eye.x, eye.y, eye.z));
      EXPECT_EQ(w.get<engine::Transform>(sky)->translation, glm::vec3(eye.x, eye.y, eye.z));
    } else {
      for (engine::Entity e : cams) {
        EXPECT_EQ(w.get<engine::Transform>(e)->translation, glm::vec3(0.0f));
      }
      EXPECT_EQ(w.get<engine::Transform>(sky)->translation, glm::vec3(1, 2, 3));
    }
    // The settings window holds the wheel back in a match.
    w.resource<settings::SettingsOpen>().open = true;
    // Let through, this event would bring the target to 330 · 0.89 = 293.7.
    w.resource<engine::Input>().wheel.push_back({0.0f, 1.0f});
    app.update(0.02f);
    EXPECT_EQ(w.resource<CamState>().target_distance, 330.0f);
  }
}

}  // namespace
