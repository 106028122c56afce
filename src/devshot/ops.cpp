/*
 * Gives the scenes direct access to what a player would otherwise do by hand: replace the match,
 * clear the input, place the camera, select an object, press a menu button. Beside these stand
 * lookups for ship kinds, fields, objects and maps, and small text readers and writers. Lookups of
 * kinds, fields and objects answer a miss with an empty result or zero instead of stopping, so the
 * calling scene has to handle that. Object and field results are indices into the match's lists
 * and hold only while those lists keep their order.
 */
#include "devshot/ops.hpp"

#include <limits>
#include <utility>

#include "devshot/devshot.hpp"
#include "engine/platform/files.hpp"
#include "engine/ui/ui.hpp"
#include "maps/map_files.hpp"
#include "util/numfmt.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"

namespace devshot {

void install_dev_match(engine::World& world, sim::MatchState match) {
  sim::replace_match(world.resource<sim::GameRes>(), std::move(match));
  world.resource<sim::Phase>() = sim::Phase::Playing;
  // A pause left over from the replaced match would otherwise carry on into the new one.
  world.resource<sim::Paused>().paused = false;
}

void reset_dev_input(engine::World& world) {
  // Replacing the whole state also resets fields that are added to it later.
  world.init_resource<input::InputState>() = input::InputState{};
}

// Each test asks whether a value is present, not whether it is nonzero, so x = 0 does move the
// focus to 0.
void set_dev_camera(input::CamState& cam, const DevPose& pose) {
  if (pose.x) cam.focus_x = *pose.x;
  if (pose.y) cam.focus_y = *pose.y;
  if (pose.z) cam.focus_z = *pose.z;
  if (pose.yaw) cam.yaw = *pose.yaw;
  if (pose.pitch) cam.pitch = *pose.pitch;
  if (pose.distance) {
    cam.distance = *pose.distance;
    cam.target_distance = *pose.distance;
  }
}

void set_dev_camera(engine::World& world, const DevPose& pose) {
  set_dev_camera(world.init_resource<input::CamState>(), pose);
}

namespace {

struct ShipNames {
  sim::ObjectKind kind;
  std::string_view identifier;
};

// Searched by kind rather than indexed, because the ship numbers jump from 9 to 17. It has to name
// the same kinds as kShipOrder, or a ship in that order would get an empty name.
constexpr std::array<ShipNames, 13> kShipNames = {{
    {0, "Worker"},
    {1, "Scout"},
    {2, "Fighter"},
    {3, "Frigate"},
    {4, "Heavy"},
    {5, "Bomber"},
    {6, "Support"},
    {7, "Carrier"},
    {8, "Capital"},
    {9, "Drone"},
    {17, "Torpedo"},
    {18, "Escort"},
    {19, "Cruiser"},
}};

// Indexed directly by the kind number, so the order of the values matters: kind 7 reads 7.7 here
// and 9.2 in the structure table. If the kind count grows without new values, the added places are
// filled with 0.
constexpr std::array<float, sim::kKindCount> kShipWidths = {
    4.1f,  4.0f, 4.4f,  5.1f,  5.9f, 5.3f, 4.9f, 7.7f, 9.7f, 3.4f,
    13.5f, 7.5f, 11.5f, 13.0f, 6.1f, 9.0f, 7.3f, 5.4f, 5.7f, 8.1f};
constexpr std::array<float, sim::kKindCount> kStructureWidths = {
    5.6f,  5.5f, 5.9f,  6.6f,  7.4f, 6.8f,  6.4f, 9.2f, 11.2f, 4.9f,
    15.0f, 9.0f, 13.0f, 14.5f, 7.6f, 10.5f, 8.8f, 6.9f, 7.2f,  9.6f};

// Touches only A to Z and does not depend on the locale, so the bytes of an umlaut in UTF-8 stay
// as they are and a capital umlaut does not match a small one.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal when ASCII letters are taken without their case; every other byte must match.
bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> ship_place(sim::ObjectKind kind) {
  for (std::size_t i = 0; i < kShipOrder.size(); ++i) {
    if (kShipOrder[i] == kind) return i;
  }
  return std::nullopt;
}

std::string_view ship_identifier(sim::ObjectKind kind) {
  for (const ShipNames& n : kShipNames) {
    if (n.kind == kind) return n.identifier;
  }
  return {};
}

// Accepts either the role word or the number, so "5" picks kind 5. The result follows the ship
// order, and a text that fits no kind gives an empty list, not the full one.
std::vector<sim::ObjectKind> dev_ship_kinds(const std::optional<std::string>& wanted) {
  std::vector<sim::ObjectKind> kinds;
  for (const sim::ObjectKind k : kShipOrder) {
    if (!wanted || equal_ascii_case(*wanted, sim::kind_role_word(k)) ||
        equal_ascii_case(*wanted, std::to_string(k))) {
      kinds.push_back(k);
    }
  }
  return kinds;
}

std::vector<sim::ObjectKind> dev_ship_kinds() {
  return dev_ship_kinds(dev_env_text("VANTORQUEL_DEVKIND"));
}

// A kind beyond the table has width 0.
float lineup_ship_width(sim::ObjectKind kind) {
  return kind < kShipWidths.size() ? kShipWidths[kind] : 0.0f;
}

float lineup_structure_width(sim::ObjectKind kind) {
  return kind < kStructureWidths.size() ? kStructureWidths[kind] : 0.0f;
}

std::optional<std::uint64_t> nearest_ore_field(const sim::MatchState& game, util::Vec2 p) {
  std::optional<std::uint64_t> best;
  float best_sq = 0.0f;
  for (std::uint64_t i = 0; i < game.fields.size(); ++i) {
    const sim::ResourceField& f = game.fields[i];
    if (f.gas) continue;
    // Squared distances rank the fields just as distances would and need no square root.
    const float d_sq = util::length_sq(f.pos - p);
    // The first ore field is taken whatever its distance, so best_sq needs no huge starting value;
    // after that only a strictly nearer one replaces it.
    if (!best || d_sq < best_sq) {
      best = i;
      best_sq = d_sq;
    }
  }
  return best;
}

std::optional<std::uint64_t> first_miner(const sim::MatchState& game) {
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    if (o.owner == 0 && o.kind == sim::kKindMiner) return i;
  }
  return std::nullopt;
}

// The selection is held twice, as a flag on each object and as a list of indices, and both must
// change together. An index past the end clears the selection and selects nothing.
void select_only(sim::MatchState& game, std::uint64_t object) {
  for (sim::SimObject& o : game.objects) o.selected = false;
  game.selection.clear();
  if (object >= game.objects.size()) return;
  game.objects[object].selected = true;
  game.selection.push_back(object);
}

// Works in two passes: the query sets the state and collects the matching entities, and the change
// list is fetched and filled only once the query has ended.
void press_ui_buttons(engine::World& world, const ui::UiButton& action) {
  std::vector<engine::Entity> pressed;
  for (auto [e, state, button] :
       world.query<engine::Entity, engine::ui::ButtonState, const ui::UiButton>()) {
    if (!(button == action)) continue;
    state.state = engine::ui::Interaction::Pressed;
    pressed.push_back(e);
  }
  if (pressed.empty()) return;
  auto& changes = world.init_resource<engine::ui::InteractionChanges>();
  for (const engine::Entity e : pressed) {
    // A button already reported as changed in this frame is not listed a second time.
    if (!changes.contains(e)) changes.entities.push_back(e);
  }
}

util::Vec2 mean_position(const sim::MatchState& game, const std::vector<std::uint64_t>& objects) {
  util::Vec2 sum;
  std::uint64_t n = 0;
  for (const std::uint64_t i : objects) {
    // Indices past the end are left out of both the sum and the count: objects at (0, 0) and (4,
    // 2) plus one such index still average to (2, 1).
    if (i >= game.objects.size()) continue;
    sum = sum + game.objects[i].pos;
    ++n;
  }
  if (n == 0) return {};
  return {sum.x / static_cast<float>(n), sum.z / static_cast<float>(n)};
}

namespace {

std::string point_digits(float value) {
  std::string text = util::shortest(value);
  // Digits and a sign alone mean a whole number, so "3" becomes "3.0". A text with a point, an
  // exponent or letters, such as "0.5" or "inf", stays as it is.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string vec2_text(util::Vec2 v) {
  return "Vec2(" + point_digits(v.x) + ", " + point_digits(v.z) + ")";
}

std::string_view phase_name(sim::Phase phase) {
  switch (phase) {
    case sim::Phase::Menu:
      return "Menu";
    case sim::Phase::Playing:
      return "Playing";
    case sim::Phase::Over:
      return "Over";
  }
  // Reached only by a value outside the named phases.
  return "Menu";
}

// A result of 0 can mean the first map or no match at all; a caller cannot tell the two apart.
std::size_t map_index_by_name(std::string_view name) {
  const std::vector<maps::MapDef> list = maps::load_map_list();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return i;
  }
  return 0;
}

void write_broken_stl(const std::filesystem::path& path) {
  // Neither kind of STL: a text file starts with "solid", and a binary one needs 84 bytes before
  // its first triangle.
  static constexpr std::string_view kBroken = "kaputt";
  (void)engine::platform::write_file_atomic(path, kBroken);
}

namespace {

std::uint64_t mission_number(std::string_view text) {
  std::string_view t = util::trim_white_space(text);
  // Takes off a single plus; a sign still left after it makes the number 0. So " +5 " reads as 5,
  // while "++5" and "-5" read as 0.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+' || t.front() == '-') return 0;
  return util::parse_int<std::uint64_t>(t).value_or(0);
}

}  // namespace

MissionPick read_mission_pick(std::string_view text) {
  MissionPick pick;
  const std::size_t comma = text.find(',');
  // Without a comma the position is npos and substr takes the whole text, so "2" gives campaign 2
  // and mission 0.
  pick.campaign = mission_number(text.substr(0, comma));
  if (comma != std::string_view::npos) {
    std::string_view rest = text.substr(comma + 1);
    // The same cut at the next comma: from "2,3,x" the rest is "3,x" and the mission 3.
    pick.mission = mission_number(rest.substr(0, rest.find(',')));
  }
  return pick;
}

}  // namespace devshot
