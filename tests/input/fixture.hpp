#pragma once
// A small match seen through a fixed camera, and hands that press keys and buttons between
// frames of the input system.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/window/input.hpp"
#include "input/camera.hpp"
#include "input/keys.hpp"
#include "input/orders.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "settings/key_bindings.hpp"
#include "sim/game_res.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "support/hand_match.hpp"

namespace input_test {

inline constexpr std::uint64_t kMe = 0;
inline constexpr std::uint64_t kEnemy = 1;

struct Scene {
  sim::GameRes game = sim::new_game_state();
  input::InputState state;
  input::CamState cam;
  sim::Paused paused;
  engine::Input hands;
  sim::Phase phase = sim::Phase::Playing;
  std::uint8_t net_role = sim::kNetNone;
  bool settings_open = false;
  bool chat_open = false;
  bool over_ui = false;
  float ui_scale = 1.0f;
  float now = 10.0f;
  glm::vec2 window{1600.0f, 900.0f};
  input::View view;

  // An empty 300 map, the local player (faction 0, team 0) and an enemy (faction 1, team 1),
  // every cell explored and the camera over the centre at distance 150.
  Scene() {
    vq_test::open_map(game, "Testfeld");
    add_player(0, 0, 1000.0f, 500.0f);
    add_player(1, 1);
    game.local_player = kMe;
    settings::reset_key_bindings();
    look_from(0.0f, 0.0f);
  }

  std::uint64_t add_player(sim::Faction faction, std::uint8_t team, float money = 100.0f,
                           float gas = 0.0f) {
    return vq_test::add_player(game, faction, team, money, gas);
  }

  // A ship or structure, visible, level and without bob so that it sits where a test expects.
  std::uint64_t add(std::uint64_t owner, sim::ObjectKind kind, float x, float z,
                    bool finished = true) {
    const std::uint64_t i = vq_test::add_level_object(game, owner, kind, x, z, finished);
    game.objects[i].visible = true;
    return i;
  }

  std::uint64_t add_field(float x, float z, float radius = 4.0f, bool gas = false) {
    sim::ResourceField f;
    f.pos = {x, z};
    f.radius = radius;
    f.amount = f.start_amount = 1000.0f;
    f.active = true;
    f.gas = gas;
    game.fields.push_back(f);
    return game.fields.size() - 1;
  }

  void look_from(float x, float z) {
    cam = input::CamState{};
    cam.focus_x = x;
    cam.focus_z = z;
    cam.distance = cam.target_distance = 150.0f;
    refresh_view();
  }
  void refresh_view() {
    view = input::make_view(input::camera_transform(cam).matrix(), engine::Perspective{}, window);
  }

  // Where an object or a ground point is on screen.
  input::Point2 screen_of(std::uint64_t object) const {
    const glm::vec2 p =
        *input::project(view, input::object_centre(game.objects.at(object), game.time));
    return {p.x, p.y};
  }
  input::Point2 screen_of_ground(float x, float z) const {
    const glm::vec2 p = *input::project(view, glm::vec3(x, 0.0f, z));
    return {p.x, p.y};
  }

  // --- Hands: each call changes what is held; `frame()` runs the system and ends the frame.
  void point(input::Point2 p) {
    hands.cursor_inside = true;
    hands.cursor_x = p.x;
    hands.cursor_y = p.y;
  }
  void key_down(engine::KeyCode k) { hands.keys.press(k); }
  void key_up(engine::KeyCode k) { hands.keys.release(k); }
  void letter(char32_t c) { hands.keys.press(*input::letter_key(c)); }
  void button_down(engine::MouseButton b) { hands.mouse.press(b); }
  void button_up(engine::MouseButton b) { hands.mouse.release(b); }

  void frame(float seconds = 0.02f) {
    input::InputFrame f;
    f.phase = phase;
    f.settings_open = settings_open;
    f.chat_open = chat_open;
    f.net_role = net_role;
    f.now = now;
    f.devices = &hands;
    if (hands.cursor_inside) f.cursor = input::Point2{hands.cursor_x, hands.cursor_y};
    f.window = window;
    f.ui_scale = ui_scale;
    f.over_ui = over_ui;
    f.view = view;
    input::input_frame(game, state, cam, paused, f);
    hands.begin_frame();
    // Letters and digits are tapped: released after the frame they went down in.
    for (std::size_t k = 0; k < engine::kKeyCodeCount; ++k) {
      const auto code = static_cast<engine::KeyCode>(k);
      if (code >= engine::KeyCode::ControlLeft) continue;
      hands.keys.release(code);
    }
    hands.begin_frame();
    now += seconds;
  }

  // A whole left click at a point (press frame, release frame).
  void left_click(input::Point2 p) {
    point(p);
    button_down(engine::MouseButton::Left);
    frame();
    button_up(engine::MouseButton::Left);
    frame();
  }
  void right_click(input::Point2 p) {
    point(p);
    button_down(engine::MouseButton::Right);
    frame();
    button_up(engine::MouseButton::Right);
    frame();
  }
  void drag(input::Point2 from, input::Point2 to) {
    point(from);
    button_down(engine::MouseButton::Left);
    frame();
    point(to);
    frame();
    button_up(engine::MouseButton::Left);
    frame();
  }
  void tap(engine::KeyCode k) {
    key_down(k);
    frame();
  }
  void tap_letter(char32_t c) {
    letter(c);
    frame();
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const sim::PlayerMessage& m : game.messages) {
      if (m.player == kMe) out.push_back(m.text);
    }
    return out;
  }
  std::vector<sim::effect::Marker> markers() const {
    std::vector<sim::effect::Marker> out;
    for (const sim::SimEffect& e : game.effects) {
      if (const auto* m = std::get_if<sim::effect::Marker>(&e)) out.push_back(*m);
    }
    return out;
  }
};

}  // namespace input_test
