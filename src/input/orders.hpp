#pragma once
// The local player's mouse and keys in a match: selection gestures, control groups, the pause
// and cancel keys, card hotkeys, the HUD and minimap zones, armed orders and the right-click
// order. Orders go into the queue of `InputState` with a target marker in the match.
#include <cstdint>
#include <optional>

#include "engine/ecs/world.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "input/hud_strip.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"

namespace input {

// What the input system reads of one frame besides the match and its own state.
// The main camera as the picture on screen shows it: its pose as propagated at the end of the
// last frame, over the window's logical size; nothing without exactly one main camera.
std::optional<View> main_view(engine::World& world, const engine::PrimaryWindow& window);

struct InputFrame {
  sim::Phase phase = sim::Phase::Menu;
  bool settings_open = false;
  bool chat_open = false;
  std::uint8_t net_role = 0;
  float now = 0.0f;                        // the frame clock's elapsed seconds
  const engine::Input* devices = nullptr;  // none: nothing pressed, no cursor
  std::optional<Point2> cursor;            // logical pixels, only while inside the window
  glm::vec2 window{0.0f};                  // logical size
  float ui_scale = 1.0f;
  std::optional<HudStrip> hud;  // the HUD's bars as drawn; none: at their usual heights
  bool over_ui = false;         // the cursor is over an interface node that blocks the pointer
  std::optional<View> view;     // the main camera as on screen
};

// The minimap's square in the HUD's foot at the interface scale; it keeps its place however
// tall the bottom panel stands.
struct Zones {
  float map_left = 10.0f;
  float map_right = 210.0f;
  float map_top = 690.0f;
  float map_bottom = 890.0f;
  float map_centre_x = 110.0f;
  float map_centre_y = 790.0f;
  float map_scale = 0.0f;  // pixels per world unit
};
Zones hud_zones(float window_height, float ui_scale, float half_size);

bool on_minimap(const Zones& zones, Point2 p);
// The world point under a minimap pixel for a camera yaw, not clamped.
util::Vec2 minimap_to_world(const Zones& zones, Point2 p, float yaw);

// The right-click order for the own selection at a pick result and a ground point.
void issue_right_click(sim::MatchState& game, InputState& state, const Pick& pick,
                       std::optional<util::Vec2> ground);

// One frame of the input system.
void input_frame(sim::MatchState& game, InputState& state, CamState& cam, sim::Paused& paused,
                 const InputFrame& frame);

void input_system(engine::World& world);

}  // namespace input
