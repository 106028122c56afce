#pragma once
// The two resources of the player's hands on a match: the strategy camera and everything the
// mouse and keyboard have set up between frames.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/card_entry.hpp"
#include "sim/command.hpp"
#include "util/vec.hpp"

namespace input {

// The camera looks at a point of the ground plane from a distance, a yaw and a pitch.
struct CamState {
  float focus_x = 0.0f;
  float focus_y = 0.0f;  // every writer keeps it at 0
  float focus_z = 0.0f;
  float yaw = 0.0f;  // radians, unbounded
  float pitch = 0.98f;
  float distance = 330.0f;
  float target_distance = 330.0f;  // `distance` eases toward it
  float bound = 300.0f;            // the focus stays within ±bound on x and z
  friend bool operator==(const CamState&, const CamState&) = default;
};

// What pressing a card entry does.
enum CardAction : std::uint8_t {
  kCardArmAttack = 0,
  kCardStop = 1,
  kCardHold = 2,
  kCardMineNearest = 3,
  kCardArmPatrol = 4,
  kCardArmPlacement = 5,
  kCardProduce = 6,
  kCardCancelSite = 7,
  kCardCancelLast = 8,
  kCardResearch = 9,
};

inline constexpr std::uint8_t kNoBuild = 255;
inline constexpr std::size_t kGroupCount = 10;

// A point on the screen in logical pixels from the top left.
struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Point2&, const Point2&) = default;
};

struct InputState {
  std::optional<std::uint64_t> last_click;  // object of the last left click that selected
  float last_click_time = 0.0f;
  std::optional<std::uint64_t> selected_field;
  std::array<std::vector<std::uint64_t>, kGroupCount> groups;  // group 0 is never used
  std::uint32_t last_group = 0;
  float last_group_time = 0.0f;
  std::vector<sim::CommandRecord> queue;  // taken by the network system every frame
  CardEntry pending_card;                 // clicked in the HUD; blank means none
  std::optional<Point2> drag_start;       // logical pixels
  Point2 drag_current;
  std::optional<util::Vec2> cursor_ground;  // the ground under the cursor
  bool minimap_drag = false;
  bool attack_armed = false;
  bool patrol_armed = false;
  bool over_hud = false;
  std::uint8_t build_kind = kNoBuild;  // structure waiting for placement
  friend bool operator==(const InputState&, const InputState&) = default;
};

}  // namespace input
