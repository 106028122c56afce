/*
 * Turns one frame of keyboard and mouse readings into selection changes, camera moves and queued
 * commands. input_system gathers the readings into an InputFrame, and input_frame works through
 * them in a fixed order: pause and Escape, the other keys, a check of the armed modes, then
 * minimap, left button and right button. Commands are only appended to state.queue here, with the
 * ids they are meant for, while selection, camera, markers and messages change at once. Many steps
 * return early, so an earlier one can use up the click that a later one would have taken.
 */
#include "input/orders.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "input/card.hpp"
#include "input/keys.hpp"
#include "input/readings.hpp"
#include "net/net.hpp"
#include "settings/key_bindings.hpp"
#include "sim/combat.hpp"
#include "sim/fog.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "sim/step.hpp"
#include "util/mathf.hpp"
#include "world/markers.hpp"

namespace input {

namespace {

// Target-marker colours.
constexpr util::Vec3 kMoveMarker{0.3f, 1.0f, 0.55f};
constexpr util::Vec3 kAttackMarker{1.0f, 0.25f, 0.25f};
constexpr util::Vec3 kPatrolMarker{0.4f, 0.8f, 1.0f};
constexpr util::Vec3 kGoldMarker{1.0f, 0.82f, 0.38f};

constexpr float kDoubleClick = 0.35f;
constexpr float kDoubleTap = 0.4f;

// Prefers the bars as they were drawn; a frame without them, as when there is no window, falls
// back to the usual heights.
HudStrip hud_of(const InputFrame& frame) {
  return frame.hud.value_or(usual_hud_strip(frame.window.y, frame.ui_scale));
}

void marker(sim::MatchState& game, util::Vec2 at, util::Vec3 colour) {
  game.effects.push_back(sim::effect::Marker{{at.x, 0.0f, at.z}, colour});
}

// Takes the ids by value, so a caller can move in a list it is done with or pass one it still
// needs.
void queue(InputState& state, Ids ids, sim::CommandPayload payload) {
  state.queue.push_back(sim::CommandRecord{std::move(ids), std::move(payload)});
}

// A half size of 1 or less falls back to 300, which keeps the minimap scale from dividing by zero
// and the camera's range from shrinking to a point.
float map_half(float half_size) {
  return half_size > 1.0f ? half_size : 300.0f;
}

// The mean ground position of a non-empty list becomes the camera's focus.
void centre_camera(CamState& cam, const sim::MatchState& game, const Ids& ids) {
  const util::Vec2 sum = position_sum(game, ids);
  const float n = static_cast<float>(ids.size());
  cam.focus_x = sum.x / n;
  cam.focus_y = 0.0f;
  cam.focus_z = sum.z / n;
}

// Ctrl with a digit stores the own selection, the digit alone recalls it. Lost or foreign objects
// are filtered out at recall, while the stored list stays as it was. A group without survivors
// clears the selection.
void control_groups(sim::MatchState& game, InputState& state, CamState& cam,
                    const engine::Keyboard& keys, bool ctrl, float now) {
  for (std::uint32_t n = 1; n <= 9; ++n) {
    const auto key =
        static_cast<engine::KeyCode>(static_cast<std::uint16_t>(engine::KeyCode::Digit1) + (n - 1));
    // Relies on Digit1 to Digit9 having consecutive values: group 3 is Digit1 + 2.
    if (!keys.just_pressed(key)) continue;
    if (ctrl) {
      state.groups[n] = own_selected_ids(game);
      sim::push_player_message(game, game.local_player,
                               "Gruppe " + std::to_string(n) + " gespeichert");
      continue;
    }
    Ids survivors;
    for (std::uint64_t i : state.groups[n]) {
      if (names_object(game, i) && game.objects[i].alive &&
          game.objects[i].owner == game.local_player) {
        survivors.push_back(i);
      }
    }
    set_selection(game, survivors);
    // Compares with the previous recall before that is overwritten below. The same digit at 10.0
    // and 10.3 is 0.3 apart, under 0.4, so the second press also moves the camera to the group.
    if (!survivors.empty() && state.last_group == n && now - state.last_group_time < kDoubleTap) {
      centre_camera(cam, game, survivors);
    }
    state.last_group = n;
    state.last_group_time = now;
  }
}

// Without an own selection the main base nearest to the present focus is used; if there is none
// either, the camera stays where it is.
void centring_key(sim::MatchState& game, CamState& cam) {
  Ids ids = own_selected_ids(game);
  if (ids.empty()) {
    if (auto base =
            sim::nearest_main_base(game.objects, game.local_player, cam.focus_x, cam.focus_z)) {
      ids.push_back(*base);
    }
  }
  if (!ids.empty()) centre_camera(cam, game, ids);
}

bool any_letter_went_down(const engine::Keyboard& keys) {
  for (char32_t c = U'A'; c <= U'Z'; ++c) {
    if (letter_went_down(keys, c)) return true;
  }
  return false;
}

void card_hotkeys(sim::MatchState& game, InputState& state, const engine::Keyboard& keys) {
  // Building the card scans the selection; a frame without a letter going down cannot press.
  if (!any_letter_went_down(keys)) return;
  const std::vector<CardEntry> card = command_card(game, state);
  for (const CardEntry& entry : card) {
    // The first entry in grid order with a matching letter is pressed and ends the search, so one
    // frame presses at most one button by hotkey. Disabled entries match too, which lets
    // press_card_button give the reason.
    if (entry.blank || !letter_went_down(keys, entry.hotkey)) continue;
    press_card_button(game, state, entry);
    return;
  }
}

void money_refusal(sim::MatchState& game, std::string_view word) {
  sim::push_player_message(game, game.local_player, std::string("Nicht genug ").append(word));
}

// A left click with a structure armed; it stays armed after a refusal.
void place_structure(sim::MatchState& game, InputState& state, bool shift) {
  if (!state.cursor_ground) return;
  const util::Vec2 p = *state.cursor_ground;
  const std::uint8_t kind = state.build_kind;
  const sim::Player& player = game.players[game.local_player];
  const sim::FactionTraits& traits = sim::faction_traits(player.faction);
  const float money = sim::kind_money_cost(player.faction, kind);
  const float gas = sim::kind_gas_cost(player.faction, kind);
  if (!sim::can_build_here(game, kind, p.x, p.z, std::nullopt)) {
    sim::push_player_message(game, game.local_player, "Hier kann nicht gebaut werden");
    return;
  }
  if (sim::fog_at(game.fog, p.x, p.z) == sim::kFogUnexplored) {
    sim::push_player_message(game, game.local_player, "Unerforschtes Gebiet – erst erkunden");
    return;
  }
  if (player.money < money) return money_refusal(game, traits.money_word);
  if (player.gas < gas) return money_refusal(game, traits.gas_word);
  queue(state, keep_miners(game, own_selected_ships(game)), sim::cmd::Build{p, kind});
  marker(game, p, kMoveMarker);
  // The queued build is paid only when it is applied: keep going while two more are covered.
  const bool again = shift && game.players[game.local_player].money >= 2.0f * money;
  // With a price of 100, Shift keeps the structure armed at 200 money but not at 150, because the
  // build just queued has not been deducted yet.
  if (!again) state.build_kind = kNoBuild;
}

void attack_click(sim::MatchState& game, InputState& state, const InputFrame& frame, bool shift) {
  Ids ids = own_selected_ships(game);
  Pick pick;
  if (frame.view && frame.cursor) pick = pick_at_cursor(game, *frame.view, *frame.cursor, false);
  // The picked object is attacked only if some selected ship is not the target itself. With ships
  // 4 and 7 selected, a click on 7 sends only 4 against it; with 7 alone, the click becomes an
  // attack move to the ground below.
  const bool other_than_target =
      pick.what == Pick::What::Object &&
      std::any_of(ids.begin(), ids.end(), [&](std::uint64_t i) { return i != pick.index; });
  if (other_than_target) {
    std::erase(ids, pick.index);
    queue(state, std::move(ids), sim::cmd::Attack{pick.index});
    marker(game, game.objects[pick.index].pos, kAttackMarker);
  } else if (state.cursor_ground) {
    // The 1 marks the move as an attack move; plain moves in this code pass 0.
    queue(state, std::move(ids), sim::cmd::Move{*state.cursor_ground, 1});
    marker(game, *state.cursor_ground, kAttackMarker);
  }
  if (!shift) state.attack_armed = false;
}

void click_or_box(sim::MatchState& game, InputState& state, const InputFrame& frame, bool shift) {
  const Point2 start = *state.drag_start;
  state.drag_start.reset();
  const Point2 end = state.drag_current;
  const float x0 = std::min(start.x, end.x), x1 = std::max(start.x, end.x);
  const float y0 = std::min(start.y, end.y), y1 = std::max(start.y, end.y);
  // Happens before any other test, so even a Shift click that leaves the objects selected drops
  // the selected field.
  state.selected_field.reset();
  if (!frame.view) return;
  const View& view = *frame.view;

  // Width plus height decides between click and box: 3 by 3 pixels makes 6 and is a click, 4 by 3
  // makes 7 and is a box.
  if ((x1 - x0) + (y1 - y0) < 7.0f) {
    const Pick pick = frame.cursor ? pick_at_cursor(game, view, *frame.cursor, true) : Pick{};
    if (pick.what == Pick::What::Nothing) {
      if (!shift) set_selection(game, {});
      return;
    }
    if (pick.what == Pick::What::Field) {
      if (!shift) {
        set_selection(game, {});
        state.selected_field = pick.index;
      }
      return;
    }
    const std::uint64_t o = pick.index;
    const sim::SimObject& hit = game.objects[o];
    const bool own = hit.owner == game.local_player;
    // A second click on the same own ship within 0.35 selects its kind across the screen, down to
    // the top of the bottom panel. It is tested before the Shift case, so a quick second click
    // with Shift also selects the kind instead of toggling.
    if (state.last_click == o && frame.now - state.last_click_time < kDoubleClick && own &&
        sim::is_ship(hit.kind)) {
      set_selection(game, units_on_screen(game, view, hit.kind, hud_of(frame).bottom));
    } else if (shift && own &&
               std::all_of(game.selection.begin(), game.selection.end(), [&](std::uint64_t i) {
                 return names_object(game, i) && game.objects[i].owner == game.local_player;
               })) {
      // Toggling needs a selection that is wholly the player's own, which an empty one also
      // satisfies. If a foreign object is selected, the Shift click replaces the selection
      // instead.
      Ids toggled = game.selection;
      if (auto it = std::find(toggled.begin(), toggled.end(), o); it != toggled.end()) {
        toggled.erase(it);
      } else {
        toggled.push_back(o);
      }
      set_selection(game, std::move(toggled));
    } else {
      set_selection(game, {o});
    }
    state.last_click = o;
    state.last_click_time = frame.now;
    return;
  }

  Ids found = units_in_box(game, view, x0, x1, y0, y1);
  // One ship in the box is enough to leave the structures out; a box with structures alone keeps
  // them.
  if (Ids ships = prefer_ships(game, found); !ships.empty()) found = std::move(ships);
  if (!shift) {
    set_selection(game, std::move(found));
    return;
  }
  // Starts from the own objects only, so adding a box drops a selected foreign object. New finds
  // are compared with the list as it was before, and if both are empty the present selection
  // stays.
  Ids result = own_selected_ids(game);
  const Ids before = result;
  for (std::uint64_t i : found) {
    if (std::find(before.begin(), before.end(), i) == before.end()) result.push_back(i);
  }
  if (!result.empty()) set_selection(game, std::move(result));
}

// Stands in for missing devices so that the steps below need no null tests; being static, it
// outlives the returned reference.
const engine::Input& no_devices() {
  static const engine::Input none;
  return none;
}

}  // namespace

// At scale 1 and height 900 the minimap covers x 10 to 210 and y 690 to 890, with its centre at
// 110, 790. Its 200 pixels span 2.9 half sizes, just over the diagonal of a square map (about
// 2.83), so the map fits at any camera yaw. A half size of 300 gives about 0.23 pixels per unit of
// ground.
Zones hud_zones(float window_height, float ui_scale, float half_size) {
  const float u = ui_scale;
  const float h = window_height;
  Zones z;
  z.map_left = 10.0f * u;
  z.map_right = 210.0f * u;
  z.map_top = h - 210.0f * u;
  z.map_bottom = h - 10.0f * u;
  z.map_centre_x = 110.0f * u;
  z.map_centre_y = h - 110.0f * u;
  z.map_scale = 200.0f * u / (2.9f * map_half(half_size));
  return z;
}

bool on_minimap(const Zones& z, Point2 p) {
  return p.x >= z.map_left && p.x <= z.map_right && p.y >= z.map_top && p.y <= z.map_bottom;
}

// Measures the offset up (a) and right (b) of the centre in ground units, then turns it by the
// camera's yaw. At yaw 0 and 0.23 pixels per unit, 23 pixels to the right give x = 100, and a
// point above the centre gets a negative z. The corners can lie outside the map, which is why the
// camera drag clamps the result.
util::Vec2 minimap_to_world(const Zones& z, Point2 p, float yaw) {
  const float a = (z.map_centre_y - p.y) / z.map_scale;
  const float b = (p.x - z.map_centre_x) / z.map_scale;
  const float c = util::cos_f(yaw), s = util::sin_f(yaw);
  return {b * c - a * s, -a * c - b * s};
}

// Selected own ships take the order; structures react only when no ship is selected, and then get
// a rally point. With ships, the target decides: field, bare ground, foreign object, then own
// object. The picked index is checked again before it is used.
void issue_right_click(sim::MatchState& game, InputState& state, const Pick& pick,
                       std::optional<util::Vec2> ground) {
  Ids ships = own_selected_ships(game);
  const Ids structures = own_selected_structures(game);
  const bool object_picked = pick.what == Pick::What::Object && names_object(game, pick.index);
  const bool field_picked = pick.what == Pick::What::Field && names_field(game, pick.index);

  if (ships.empty()) {
    if (structures.empty()) return;
    // Stays empty unless a resource field was picked, so the rally command can tell a field from a
    // mere point at the same place.
    std::optional<std::uint64_t> field;
    util::Vec2 point;
    if (object_picked) {
      point = game.objects[pick.index].pos;
    } else if (field_picked) {
      field = pick.index;
      point = game.fields[pick.index].pos;
    } else if (ground) {
      point = *ground;
    } else {
      return;
    }
    queue(state, structures, sim::cmd::Rally{field, point});
    marker(game, point, kGoldMarker);
    return;
  }

  // Miners and other ships get different commands for the same click. Each half is tested for
  // being empty before it is queued, so no command goes out without ids.
  Ids miners, others;
  for (std::uint64_t i : ships) {
    (game.objects[i].kind == sim::kKindMiner ? miners : others).push_back(i);
  }

  if (field_picked) {
    const util::Vec2 at = game.fields[pick.index].pos;
    if (!miners.empty()) queue(state, miners, sim::cmd::Mine{pick.index});
    if (!others.empty()) queue(state, others, sim::cmd::Move{at, 0});
    marker(game, at, kGoldMarker);
    return;
  }
  if (!object_picked) {
    if (!ground) return;
    queue(state, std::move(ships), sim::cmd::Move{*ground, 0});
    marker(game, *ground, kMoveMarker);
    return;
  }

  const sim::SimObject& target = game.objects[pick.index];
  const util::Vec2 at = target.pos;
  // Ownership alone decides: an object that is not the local player's is attacked, so everything
  // below deals with the player's own objects.
  if (target.owner != game.local_player) {
    queue(state, std::move(ships), sim::cmd::Attack{pick.index});
    marker(game, at, kAttackMarker);
    return;
  }
  const bool structure = sim::is_structure(target.kind);
  const bool main_base = target.kind == sim::kKindMainBase;
  // On a finished main base the miners look for a field near it and the rest fly there; no marker
  // is set.
  if (structure && target.finished && main_base) {
    if (!miners.empty()) queue(state, miners, sim::cmd::MineNear{at});
    if (!others.empty()) queue(state, others, sim::cmd::Move{at, 0});
    return;
  }
  // Miners go to work on an unfinished structure while the other ships fly to it. Without miners,
  // a main base gets a plain move without a marker, and other structures fall through to the move
  // at the end.
  if (structure && !target.finished) {
    if (!miners.empty()) {
      queue(state, miners, sim::cmd::Construct{pick.index});
      if (!others.empty()) queue(state, others, sim::cmd::Move{at, 0});
      marker(game, at, kGoldMarker);
      return;
    }
    if (main_base) {
      // Without miners every selected ship is one of the others.
      queue(state, std::move(ships), sim::cmd::Move{at, 0});
      return;
    }
  }
  // Left for own ships, finished structures other than a main base, and unfinished ones when no
  // miner is selected.
  queue(state, std::move(ships), sim::cmd::Move{at, 0});
  marker(game, at, kMoveMarker);
}

void input_frame(sim::MatchState& game, InputState& state, CamState& cam, sim::Paused& paused,
                 const InputFrame& frame) {
  // An inactive frame also drops a box in progress, so it cannot be completed by a release after
  // the chat or the settings have closed.
  const bool active = frame.phase == sim::Phase::Playing && !frame.settings_open &&
                      !frame.chat_open && !game.editor_preview;
  if (!active) {
    state.drag_start.reset();
    return;
  }
  // The steps below index the player list with local_player without testing it again.
  if (game.local_player >= game.players.size()) return;
  const engine::Input& in = frame.devices ? *frame.devices : no_devices();
  const engine::Keyboard& keys = in.keys;
  const bool ctrl = ctrl_held(keys);
  const bool shift = shift_held(keys);

  if (action_went_down(keys, {settings::KeyTag::Pause})) {
    if (frame.net_role == sim::kNetHostMatch || frame.net_role == sim::kNetGuestMatch) {
      sim::push_player_text(game, game.local_player, "Im LAN-Spiel gibt es keine Pause.");
    } else {
      paused.paused = !paused.paused;
    }
  }
  // Comes before the pause return, so armed modes can be cancelled while the match is paused.
  if (keys.just_pressed(engine::KeyCode::Escape)) {
    state.build_kind = kNoBuild;
    state.attack_armed = false;
    state.patrol_armed = false;
  }
  if (paused.paused) return;

  // Groups come before the card, so a letter pressed in the same frame acts on the card of the
  // recalled selection. Ctrl holds back the card's letters.
  control_groups(game, state, cam, keys, ctrl, frame.now);
  if (keys.just_pressed(engine::KeyCode::Space)) centring_key(game, cam);
  if (!ctrl) card_hotkeys(game, state, keys);
  if (!state.pending_card.blank) {
    // The slot is emptied before the press, so the entry is carried out once and not again in the
    // next frame.
    const CardEntry entry = std::exchange(state.pending_card, CardEntry{});
    press_card_button(game, state, entry);
  }

  // Read after the keys, which may have changed the selection or armed something. Attack and
  // patrol lapse without own ships, and a structure lapses without a miner or the money for it.
  const Ids ships = own_selected_ships(game);
  if ((state.attack_armed || state.patrol_armed) && ships.empty()) {
    state.attack_armed = false;
    state.patrol_armed = false;
  }
  if (state.build_kind != kNoBuild) {
    const sim::Player& player = game.players[game.local_player];
    const bool keep = sim::is_structure(state.build_kind) && has_miner(game, ships) &&
                      player.money >= sim::kind_money_cost(player.faction, state.build_kind);
    if (!keep) state.build_kind = kNoBuild;
  }

  // Keys have been handled by now; the rest needs a position. Clearing the ground point also hides
  // the placement circle.
  if (!frame.cursor) {
    state.cursor_ground.reset();
    return;
  }
  const Point2 cursor = *frame.cursor;
  // Must be set before the buttons are handled, because placing, patrolling and attacking all read
  // it from the state.
  state.cursor_ground =
      frame.view ? cursor_ground_point(*frame.view, cursor) : std::optional<util::Vec2>();
  const Zones zones = hud_zones(frame.window.y, frame.ui_scale, game.half_size);
  const HudStrip strip = hud_of(frame);
  state.over_hud = cursor.y < strip.top || cursor.y > strip.bottom || frame.over_ui;
  cam.bound = map_half(game.half_size);

  const engine::MouseButtons& mouse = in.mouse;
  using engine::MouseButton;
  // The minimap lies within the bottom panel (at scale 1 it starts 210 pixels above the window's
  // bottom edge, the panel 220), so it is handled before the clicks that over_hud blocks.
  if (mouse.just_pressed(MouseButton::Left) && on_minimap(zones, cursor)) {
    state.minimap_drag = true;
  }
  if (!mouse.pressed(MouseButton::Left)) {
    state.minimap_drag = false;
  } else if (state.minimap_drag) {
    // A drag begun on the minimap goes on when the cursor leaves it, until the button is up. The
    // clamp keeps the focus on the map, and the return keeps the held button from starting a box.
    const float h = map_half(game.half_size);
    const util::Vec2 p = minimap_to_world(zones, cursor, cam.yaw);
    cam.focus_x = std::clamp(p.x, -h, h);
    cam.focus_y = 0.0f;
    cam.focus_z = std::clamp(p.z, -h, h);
    return;
  }
  if (mouse.just_pressed(MouseButton::Right) && on_minimap(zones, cursor)) {
    // An empty pick with a ground point makes this a plain move for ships or a rally point for
    // structures, even if an object stands there.
    issue_right_click(game, state, Pick{}, minimap_to_world(zones, cursor, cam.yaw));
    return;
  }

  if (mouse.just_pressed(MouseButton::Left) && !state.over_hud) {
    // An armed structure goes before patrol, and patrol before attack; a selection box starts only
    // when nothing is armed.
    if (state.build_kind != kNoBuild) {
      place_structure(game, state, shift);
      return;
    }
    if (state.patrol_armed) {
      if (state.cursor_ground) {
        queue(state, ships, sim::cmd::Patrol{*state.cursor_ground});
        marker(game, *state.cursor_ground, kPatrolMarker);
      }
      if (!shift) state.patrol_armed = false;
      return;
    }
    if (state.attack_armed) {
      attack_click(game, state, frame, shift);
      return;
    }
    state.drag_start = cursor;
    state.drag_current = cursor;
  }
  // Also updated in the frame of the release, so the box ends where the button came up. Only the
  // press is tested against the HUD: a box begun over the world may end over a bar.
  if (state.drag_start &&
      (mouse.pressed(MouseButton::Left) || mouse.just_released(MouseButton::Left))) {
    state.drag_current = cursor;
  }
  if (mouse.just_released(MouseButton::Left) && state.drag_start) {
    click_or_box(game, state, frame, shift);
  }

  if (mouse.just_pressed(MouseButton::Right) && !state.over_hud) {
    // The first right click only disarms; an order needs another one with nothing armed.
    if (state.build_kind != kNoBuild) {
      state.build_kind = kNoBuild;
    } else if (state.attack_armed || state.patrol_armed) {
      state.attack_armed = false;
      state.patrol_armed = false;
    } else {
      const Pick pick = frame.view ? pick_at_cursor(game, *frame.view, cursor, true) : Pick{};
      issue_right_click(game, state, pick, state.cursor_ground);
    }
  }
}

// Gives a view only if exactly one camera matches and the window has an area. With two main
// cameras it would be unclear which one the cursor refers to, so picking is then off as well.
std::optional<View> main_view(engine::World& world, const engine::PrimaryWindow& window) {
  std::optional<View> view;
  int mains = 0;
  for (auto [g, projection] :
       world.query<const engine::GlobalTransform, engine::Opt<engine::Projection>,
                   engine::With<world::MainCam>, engine::Without<world::SkyDome>>()) {
    ++mains;
    view = make_view(g.matrix, projection ? projection->perspective : engine::Perspective{},
                     glm::vec2(window.logical_width(), window.logical_height()));
  }
  if (mains != 1 || window.physical_width <= 0 || window.physical_height <= 0) return {};
  return view;
}

void input_system(engine::World& world) {
  InputFrame frame;
  frame.phase = world.resource<sim::Phase>();
  frame.settings_open = settings_window_open(world);
  frame.chat_open = chat_input_open(world);
  frame.net_role = net::net_role(world);
  frame.now = world.resource<engine::Time>().elapsed;
  frame.devices = world.try_resource<engine::Input>();
  if (const auto* scale = world.try_resource<engine::ui::UiScale>()) {
    frame.ui_scale = scale->value;
  }
  if (const auto* window = world.try_resource<engine::PrimaryWindow>()) {
    frame.window = glm::vec2(window->logical_width(), window->logical_height());
    const engine::Input* in = frame.devices;
    // The position is tested and read in physical pixels and then divided into logical ones, which
    // the view and the HUD zones use: at a factor of 1.5, 300 becomes 200. Outside the window the
    // frame has no cursor.
    if (in != nullptr && in->cursor_inside && in->cursor_x >= 0.0f && in->cursor_y >= 0.0f &&
        in->cursor_x < static_cast<float>(window->physical_width) &&
        in->cursor_y < static_cast<float>(window->physical_height)) {
      frame.cursor =
          Point2{in->cursor_x / window->scale_factor, in->cursor_y / window->scale_factor};
    }
    frame.view = main_view(world, *window);
    frame.hud = drawn_hud_strip(world, frame.window.y);
  }
  // The pointer test is made only when both interface resources exist; without them over_ui keeps
  // its default.
  if (world.has_resource<engine::ui::UiWindow>() && world.has_resource<engine::ui::UiContext>()) {
    frame.over_ui = engine::ui::pointer_over_ui(world);
  }
  input_frame(world.resource<sim::GameRes>(), world.resource<InputState>(),
              world.resource<CamState>(), world.resource<sim::Paused>(), frame);
}

}  // namespace input
