// The ways into a match from the menu and back out of it.
#include <utility>

#include "campaign/campaign.hpp"
#include "campaign/mission.hpp"
#include "campaign/progress.hpp"
#include "editor/editor.hpp"
#include "engine/app/app.hpp"
#include "input/camera.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "menu_bg/menu_bg.hpp"
#include "net/menu_ops.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "ui/actions.hpp"

namespace ui {

namespace {

using engine::World;

// Feeds the seeds of new matches and menu battles; without a Time resource it gives 0.
double now_seconds(World& world) {
  const engine::Time* time = world.try_resource<engine::Time>();
  return time != nullptr ? time->elapsed_exact : 0.0;
}

// Selection and drag belong to the match being replaced, so they are dropped whenever another one
// takes its place.
void reset_input(World& world) {
  if (auto* input = world.try_resource<input::InputState>()) *input = input::InputState{};
}

input::CamState& camera(World& world) {
  return world.init_resource<input::CamState>();
}

// Leaves every network role, and with it the guests' places of the lobby.
void disconnect(World& world) {
  net::menu_net_disconnect(world);
  net::menu_stop_lan_search(world);
  UiState& state = world.resource<UiState>();
  state.net_page = 0;
  free_guest_slots(state.lobby_slots);
}

// Text and timer go together: the HUD shows the line only while the timer is above zero.
void clear_message_line(UiState& state) {
  state.message_line.clear();
  state.message_timer = 0.0f;
}

// The common last step of starting a match. It takes the match over, so whatever is needed from
// it, such as the start position, must be read before the call.
void enter_match(World& world, sim::MatchState match) {
  sim::replace_match(world.resource<sim::GameRes>(), std::move(match));
  world.resource<sim::Phase>() = sim::Phase::Playing;
  world.resource<sim::Paused>().paused = false;
  reset_input(world);
}

// Looks at the first start position, or at a fixed corner when the match lists none.
void start_pose(World& world, const sim::MatchState& match) {
  const util::Vec2 p = match.starts.empty() ? util::Vec2{-215.0f, -215.0f} : match.starts.front();
  input::start_camera_pose(camera(world), p.x, p.z);
}

// Moves out only the MatchState base; what GameRes adds to it stays behind in the argument.
sim::MatchState match_part(sim::GameRes&& game) {
  return std::move(static_cast<sim::MatchState&>(game));
}

sim::MatchState menu_battle_now(World& world) {
  return menu_bg::start_menu_battle(menu_bg::clock_seed(now_seconds(world), 1000.0) ^ 0x5A17ull);
}

}  // namespace

void free_guest_slots(std::vector<net::LobbySlot>& slots) {
  // Begins at 1 because slot 0 is the local player's own. Player and closed slots become open
  // again and lose name and connection; the other kinds stay as set up.
  for (std::size_t i = 1; i < slots.size(); ++i) {
    net::LobbySlot& slot = slots[i];
    if (slot.kind != net::SlotKind::Player && slot.kind != net::SlotKind::Closed) continue;
    slot.kind = net::SlotKind::Open;
    slot.name.clear();
    slot.conn.reset();
  }
}

void start_single_match(World& world, const NetView&) {
  UiState& state = world.resource<UiState>();
  if (state.menu_tab != 1) return;
  // Comes before the lobby check because it frees the guests' slots, so the check and the player
  // list see the lobby without them. The network is therefore left even if the check then refuses
  // the start.
  disconnect(world);
  const settings::Settings& settings = world.resource<settings::Settings>();
  // Slot 0 takes the faction and name chosen now, which may have changed since the lobby was
  // filled.
  if (!state.lobby_slots.empty()) {
    state.lobby_slots[0].faction = state.own_faction;
    state.lobby_slots[0].name = settings.name;
  }
  if (net::check_lobby_start(state.lobby_slots)) return;
  // One seed serves both the player list and the game, so the two come from the same draw.
  const std::uint64_t seed = menu_bg::clock_seed(now_seconds(world), 1'000'000.0) ^ 0xA5A51234ull;
  const std::vector<sim::PlayerSpec> players = net::match_players(state.lobby_slots, seed);
  const maps::MapDef map = selected_map(state, world.resource<MapList>());
  sim::MatchState m = match_part(sim::new_game(players, settings.ai, seed, map));
  start_pose(world, m);
  enter_match(world, std::move(m));
  clear_message_line(state);
}

void start_mission(World& world) {
  UiState& state = world.resource<UiState>();
  const std::vector<campaign::CampaignDef> table = campaign::campaign_table();
  // Both indexes and the lock are tested before disconnect, so a refused mission changes nothing,
  // not even the network role.
  if (state.campaign_index >= table.size()) return;
  const campaign::CampaignDef& c = table[state.campaign_index];
  if (state.mission_index >= c.missions.size() ||
      !campaign::mission_unlocked(c, state.mission_index, state.campaign_done)) {
    return;
  }
  disconnect(world);
  const std::uint64_t seed = menu_bg::clock_seed(now_seconds(world), 1'000'000.0) ^ 0xCA3Bull;
  sim::MatchState m = match_part(campaign::start_campaign_mission(
      c, state.mission_index, world.resource<settings::Settings>().name, seed));
  start_pose(world, m);
  enter_match(world, std::move(m));
  clear_message_line(state);
}

void enter_model_show(World& world) {
  disconnect(world);
  enter_match(world, match_part(sim::model_show_scenario()));
  input::CamState& cam = camera(world);
  cam.focus_x = -150.0f;
  cam.focus_y = 0.0f;
  cam.focus_z = -110.0f;
  cam.yaw = 0.0f;
  cam.pitch = 0.9f;
  cam.distance = 160.0f;
  // Distance and target are set alike, so no zoom from an earlier view carries on.
  cam.target_distance = 160.0f;
  clear_message_line(world.resource<UiState>());
}

void enter_map_editor(World& world) {
  disconnect(world);
  const UiState& state = world.resource<UiState>();
  const MapList& list = world.resource<MapList>();
  // Outside the list: an empty map of half-size 0, which every consumer reads as 300.
  maps::MapDef map =
      state.map_index < list.maps.size() ? list.maps[state.map_index] : maps::MapDef{};
  // The editor fills the game resource itself, so enter_match is not used and its remaining steps,
  // phase, pause and input, are repeated below.
  editor::open_in_editor(world.init_resource<editor::EditorState>(), world.resource<sim::GameRes>(),
                         std::move(map));
  world.resource<sim::Phase>() = sim::Phase::Playing;
  world.resource<sim::Paused>().paused = false;
  reset_input(world);
  input::CamState& cam = camera(world);
  cam.focus_x = 0.0f;
  cam.focus_y = 0.0f;
  cam.focus_z = 0.0f;
  cam.yaw = 0.0f;
  cam.pitch = 1.25f;
  cam.distance = 420.0f;
  cam.target_distance = 420.0f;
}

// Chooses between three ways: a running network match only asks for confirmation, a finished match
// or one not being played is left for good, and a running local match is set aside so that
// resume_match can bring it back.
void open_game_menu(World& world, const NetView& net) {
  const sim::Phase phase = world.resource<sim::Phase>();
  sim::GameRes& game = world.resource<sim::GameRes>();
  if (phase == sim::Phase::Playing &&
      (net.role == net::NetRole::HostMatch || net.role == net::NetRole::GuestMatch)) {
    world.resource<UiState>().leave_confirm_open = true;
    return;
  }
  if (phase != sim::Phase::Playing || game.result.has_value()) {
    leave_to_menu(world);
    return;
  }
  sim::MatchState battle = menu_battle_now(world);
  const input::CamState& cam = camera(world);
  sim::SetAside parked;
  // The match must be moved out before replace_match puts the menu battle in its place. Only the
  // current camera distance is kept, not the target.
  parked.match = std::move(static_cast<sim::MatchState&>(game));
  parked.cam_focus_x = cam.focus_x;
  parked.cam_focus_y = cam.focus_y;
  parked.cam_focus_z = cam.focus_z;
  parked.cam_yaw = cam.yaw;
  parked.cam_pitch = cam.pitch;
  parked.cam_distance = cam.distance;
  game.set_aside = std::move(parked);
  sim::replace_match(game, std::move(battle));
  world.resource<sim::Phase>() = sim::Phase::Menu;
  world.resource<sim::Paused>().paused = false;
  world.resource<UiState>().help_open = false;
  reset_input(world);
}

void resume_match(World& world) {
  sim::GameRes& game = world.resource<sim::GameRes>();
  if (!game.set_aside) return;
  // Taken out and cleared first, so the parked match is handed over once and a second call returns
  // at the test above.
  sim::SetAside parked = std::move(*game.set_aside);
  game.set_aside.reset();
  sim::replace_match(game, std::move(parked.match));
  input::CamState& cam = camera(world);
  cam.focus_x = parked.cam_focus_x;
  cam.focus_y = parked.cam_focus_y;
  cam.focus_z = parked.cam_focus_z;
  cam.yaw = parked.cam_yaw;
  cam.pitch = parked.cam_pitch;
  cam.distance = parked.cam_distance;
  // The target was not stored, so the camera comes to rest at the saved distance.
  cam.target_distance = parked.cam_distance;
  world.resource<sim::Phase>() = sim::Phase::Playing;
  world.resource<sim::Paused>().paused = false;
  reset_input(world);
}

void leave_to_menu(World& world) {
  UiState& state = world.resource<UiState>();
  state.leave_confirm_open = false;
  // Has to be asked before replace_match overwrites the game. After a mission the progress is
  // loaded again, the selection moves to what first_open_mission finds, and the menu opens on tab
  // 0.
  if (world.resource<sim::GameRes>().mission.has_value()) {
    state.campaign_done = campaign::load_campaign_progress();
    std::tie(state.campaign_index, state.mission_index) =
        first_open_mission(state.campaign_done, state.campaign_index);
    state.menu_tab = 0;
  }
  disconnect(world);
  sim::replace_match(world.resource<sim::GameRes>(), menu_battle_now(world));
  world.resource<sim::Phase>() = sim::Phase::Menu;
  world.resource<sim::Paused>().paused = false;
  reset_input(world);
}

}  // namespace ui
