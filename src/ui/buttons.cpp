// The actions of the menu and HUD buttons.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "campaign/progress.hpp"
#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "maps/map_files.hpp"
#include "net/menu_ops.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "sim/kinds.hpp"
#include "ui/actions.hpp"
#include "ui/lists.hpp"
#include "ui/ui.hpp"
#include "updater/dialog.hpp"

namespace ui {

namespace {

using engine::World;
using engine::ui::Interaction;
using net::NetRole;
using net::SlotKind;

constexpr std::array<float, 4> kMapSizes = {220.0f, 300.0f, 420.0f, 560.0f};
// Team numbers run from 0 to 7, one for each entry of team_colors.
constexpr std::uint8_t kTeams = 8;

bool guest_lobby(const NetView& net) {
  return net.role == NetRole::GuestLobby;
}

bool in_network_match(const NetView& net) {
  return net.role == NetRole::HostMatch || net.role == NetRole::GuestMatch;
}

// Factions are 0, 1 and 2; 2 wraps to 0.
std::uint8_t next_faction(std::uint8_t f) {
  return static_cast<std::uint8_t>((f + 1) % 3);
}

// The own slot's team as the host last told it.
std::uint8_t own_team(const NetView& net) {
  // Without a seat, or with a seat number past the end of the received list, the team counts as 0.
  if (net.my_slot && *net.my_slot < net.lobby_slots.size()) {
    return net.lobby_slots[*net.my_slot].team;
  }
  return 0;
}

// Asks the host for a faction and a team; only a seated guest of a lobby may.
void slot_choice(World& world, const NetView& net, std::uint8_t faction,
                 std::optional<std::uint8_t> team) {
  if (!seated_guest(net)) return;
  // The message carries both values, so a pure faction change sends the current team along to keep
  // it.
  net::menu_slot_choice(world, faction, team ? *team : own_team(net));
}

// Ends both the connection and a running LAN search, so a caller that wants to search must start
// the search after this call.
void disconnect(World& world) {
  net::menu_net_disconnect(world);
  net::menu_stop_lan_search(world);
}

// Leaves the network from the menu: the status line and the page go with it.
void leave_network(World& world, UiState& state) {
  disconnect(world);
  net::menu_set_status(world, "");
  state.net_page = 0;
  free_guest_slots(state.lobby_slots);
}

void save(settings::Settings& s) {
  settings::save_settings(s);
}

// Steps Leicht, Normal, Schwer and back to Leicht. Hand-tuned values that match no preset are
// replaced by Leicht. The result is saved at once.
void cycle_ai(World& world) {
  settings::Settings& s = world.resource<settings::Settings>();
  settings::AiPreset next = settings::AiPreset::Leicht;
  if (const auto now = settings::matching_ai_preset(s.ai)) {
    next = *now == settings::AiPreset::Leicht   ? settings::AiPreset::Normal
           : *now == settings::AiPreset::Normal ? settings::AiPreset::Schwer
                                                : settings::AiPreset::Leicht;
  }
  s.ai = settings::ai_preset(next);
  save(s);
}

// Either the left or the right key counts. Without an input resource no modifier is held, so a
// click acts as a plain one.
bool shift_or_ctrl(World& world, bool shift) {
  const engine::Input* input = world.try_resource<engine::Input>();
  if (input == nullptr) return false;
  return shift ? input->keys.pressed(engine::KeyCode::ShiftLeft) ||
                     input->keys.pressed(engine::KeyCode::ShiftRight)
               : input->keys.pressed(engine::KeyCode::ControlLeft) ||
                     input->keys.pressed(engine::KeyCode::ControlRight);
}

// Panel rows hold indices into the match's object list and are refreshed only at intervals, so a
// row may name an object that has died since. Row, index and life are therefore checked on each
// use, and null means the click or hover has no target. The pointer refers into game.objects and
// must not outlive a change to that list.
const sim::SimObject* row_object(const sim::MatchState& game, const UiState& state,
                                 std::uint64_t row) {
  if (row >= state.panel_rows.size()) return nullptr;
  const std::uint64_t index = state.panel_rows[row];
  if (index >= game.objects.size() || !game.objects[index].alive) return nullptr;
  return &game.objects[index];
}

// With live objects 4, 7 and 9 selected, a click on 7 leaves only 7, and with Shift it leaves 4
// and 9. With Ctrl the live selection is narrowed by keep_kind to the clicked object's kind. Shift
// wins when both are held. Dead entries of the old selection are dropped in each case.
void select_row(World& world, UiState& state, std::uint64_t row) {
  sim::GameRes& game = world.resource<sim::GameRes>();
  const sim::SimObject* clicked = row_object(game, state, row);
  if (clicked == nullptr) return;
  const std::uint64_t clicked_index = state.panel_rows[row];
  std::vector<std::uint64_t> live;
  for (const std::uint64_t i : game.selection) {
    if (i < game.objects.size() && game.objects[i].alive) live.push_back(i);
  }
  std::vector<std::uint64_t> next;
  if (shift_or_ctrl(world, true)) {
    for (const std::uint64_t i : live) {
      if (i != clicked_index) next.push_back(i);
    }
  } else if (shift_or_ctrl(world, false)) {
    next = keep_kind(live, game, clicked->kind);
  } else {
    next = {clicked_index};
  }
  input::set_selection(game, std::move(next));
  state.hud_refresh_timer = 0.0f;
}

// Tab 2 is the one tab that keeps a network session; moving to another ends it, which also resets
// the lobby seats. Campaign progress is read afresh on each change to tab 0, so missions won since
// then count.
void change_tab(World& world, UiState& state, const NetView& net, std::uint64_t tab) {
  if (tab > 3) return;
  if (tab == 0) state.campaign_done = campaign::load_campaign_progress();
  if (tab != 2 && net.role != NetRole::Idle) leave_network(world, state);
  state.menu_tab = static_cast<std::uint8_t>(tab);
}

// A host's lobby cycles open, computer, closed, open; without a hosted lobby the closed step is
// left out. Slot 0 is the own seat and stays as it is, as does a seat held by a player. Guests
// cannot change seats.
void slot_kind(UiState& state, const NetView& net, std::uint64_t slot) {
  if (slot == 0 || slot >= state.lobby_slots.size()) return;
  if (net.role == NetRole::GuestLobby || net.role == NetRole::GuestMatch) return;
  net::LobbySlot& s = state.lobby_slots[slot];
  switch (s.kind) {
    case SlotKind::Open:
      s.kind = SlotKind::Computer;
      break;
    case SlotKind::Computer:
      s.kind = net.role == NetRole::HostLobby ? SlotKind::Closed : SlotKind::Open;
      break;
    case SlotKind::Closed:
      s.kind = SlotKind::Open;
      break;
    case SlotKind::Player:
      break;
  }
}

// A guest may change only the own seat and does it by asking the host. Otherwise slot 0 follows
// own_faction, and the remaining slots respond only when a computer holds them.
void slot_faction(World& world, UiState& state, const NetView& net, std::uint64_t slot) {
  if (guest_lobby(net)) {
    if (!net.my_slot || *net.my_slot != slot) return;
    state.own_faction = next_faction(state.own_faction);
    slot_choice(world, net, state.own_faction, std::nullopt);
    return;
  }
  if (slot >= state.lobby_slots.size()) return;
  net::LobbySlot& s = state.lobby_slots[slot];
  if (slot == 0) {
    state.own_faction = next_faction(state.own_faction);
    s.faction = state.own_faction;
    return;
  }
  if (s.kind != SlotKind::Computer) return;
  // A computer goes through 0, 1, 2, random and back to 0. The number stays at 2 while random is
  // set, so the flag has to be tested first.
  if (s.random) {
    s.random = false;
    s.faction = 0;
  } else if (s.faction >= 2) {
    s.random = true;
  } else {
    s.faction = static_cast<std::uint8_t>(s.faction + 1);
  }
}

// A guest's click sends the next team but changes nothing in the lobby state here. The next value
// is counted from the team in the host's list, so a second click before that list changes asks for
// the same team again. In the other permitted roles the slot is changed directly, and 7 wraps to
// 0.
void slot_team(World& world, UiState& state, const NetView& net, std::uint64_t slot) {
  if (guest_lobby(net)) {
    if (!net.my_slot || *net.my_slot != slot) return;
    slot_choice(world, net, state.own_faction,
                static_cast<std::uint8_t>((own_team(net) + 1) % kTeams));
    return;
  }
  if (net.role == NetRole::GuestMatch || slot >= state.lobby_slots.size()) return;
  net::LobbySlot& s = state.lobby_slots[slot];
  s.team = static_cast<std::uint8_t>((s.team + 1) % kTeams);
}

// Opens a lobby named after the player and the chosen map. A map index past the end of the list
// leaves the map part empty. Seats left from an earlier lobby are freed, while computers remain.
void host_lan(World& world, UiState& state) {
  net::menu_stop_lan_search(world);
  const MapList& list = world.resource<MapList>();
  const std::string map =
      state.map_index < list.maps.size() ? list.maps[state.map_index].name : std::string();
  net::menu_host_lan_lobby(world, world.resource<settings::Settings>().name + " · " + map);
  state.net_page = 1;
  free_guest_slots(state.lobby_slots);
}

// The row counts into the list that found_games_text builds from this network view, so the display
// has to use the same order. A row past the end is ignored. A game with a room is joined through
// the web server; the others are joined by address with the port they were found under, and that
// address is also left in the host field.
void join_found(World& world, UiState& state, const NetView& net, std::uint64_t row) {
  const std::vector<FoundGameRow> rows = found_games_text(net);
  if (row >= rows.size()) return;
  const FoundGameRow& found = rows[row];
  if (found.room) {
    net::menu_join_via_webserver(world, *found.room);
    return;
  }
  state.host_address = found.address;
  net::menu_join_host(world, state.host_address, found.port);
}

// Pausing works only while a match is being played. In a network match the local player gets a
// message instead and the pause flag stays untouched.
void toggle_pause(World& world, const NetView& net) {
  if (world.resource<sim::Phase>() != sim::Phase::Playing) return;
  if (in_network_match(net)) {
    sim::GameRes& game = world.resource<sim::GameRes>();
    sim::push_player_text(game, game.local_player, kNoLanPause);
    return;
  }
  bool& paused = world.resource<sim::Paused>().paused;
  paused = !paused;
}

// Runs the action of one pressed button. What button.index means depends on the kind: a card
// position, a faction, a list row, a tab, a lobby slot or a campaign, with index2 naming the
// mission. Handlers check the range themselves, because the lists behind the buttons can change in
// size.
void press(World& world, const UiButton& button, const NetView& net) {
  UiState& state = world.resource<UiState>();
  const std::uint64_t i = button.index;
  switch (button.kind) {
    case ButtonKind::CardSlot:
      if (i < state.card_slots.size() && !state.card_slots[i].blank) {
        // The click only leaves the card entry in the input state as pending; it is not carried
        // out here.
        if (auto* input = world.try_resource<input::InputState>()) {
          input->pending_card = state.card_slots[i];
        }
      }
      break;
    case ButtonKind::PickFaction: {
      if (i > 2) break;
      state.own_faction = static_cast<std::uint8_t>(i);
      // Slot 0 is the own seat, so its faction has to follow own_faction.
      if (!state.lobby_slots.empty()) state.lobby_slots[0].faction = state.own_faction;
      if (guest_lobby(net)) slot_choice(world, net, state.own_faction, std::nullopt);
      break;
    }
    case ButtonKind::CycleAi:
      cycle_ai(world);
      break;
    case ButtonKind::StartGame:
      // The host of a lobby only raises a flag here; the start itself is not made in this handler.
      if (net.role == NetRole::HostLobby) {
        state.start_requested = true;
      } else {
        start_single_match(world, net);
      }
      break;
    case ButtonKind::EndContinue:
      leave_to_menu(world);
      break;
    case ButtonKind::ToggleHelp:
      state.help_open = !state.help_open;
      break;
    case ButtonKind::TogglePause:
      toggle_pause(world, net);
      break;
    case ButtonKind::HostLan:
      host_lan(world, state);
      break;
    case ButtonKind::SearchLan:
      // The old connection and search must end first, since disconnect after the start would stop
      // the new search as well.
      disconnect(world);
      net::menu_start_lan_search(world);
      net::menu_set_status(world, "Suche Spiele im LAN … oder IP eingeben.");
      state.net_page = 2;
      break;
    case ButtonKind::JoinFound:
      join_found(world, state, net, i);
      break;
    case ButtonKind::Connect:
      net::menu_join_host(world, state.host_address, kLanPort);
      break;
    case ButtonKind::InternetToggle: {
      settings::Settings& s = world.resource<settings::Settings>();
      s.lobby_listing = !s.lobby_listing;
      save(s);
      break;
    }
    case ButtonKind::ResumeMatch:
      resume_match(world);
      break;
    case ButtonKind::LeaveCancel:
      state.leave_confirm_open = false;
      break;
    case ButtonKind::LeaveMatch:
      leave_to_menu(world);
      break;
    case ButtonKind::LeaveNetwork:
      leave_network(world, state);
      break;
    case ButtonKind::OpenSettings:
      world.init_resource<settings::SettingsOpen>().open = true;
      break;
    case ButtonKind::SelectRow:
      select_row(world, state, i);
      break;
    case ButtonKind::ModelShow:
      enter_model_show(world);
      break;
    case ButtonKind::CycleMap: {
      if (guest_lobby(net)) break;
      MapList& list = world.resource<MapList>();
      // The list is read anew on each click, so maps saved in the meantime appear. Taking the
      // index modulo the new size keeps it valid even if the list has shrunk: index 4 of 5 maps
      // goes to 0. An empty list leaves the index alone.
      list.maps = maps::load_map_list();
      if (!list.maps.empty()) state.map_index = (state.map_index + 1) % list.maps.size();
      break;
    }
    case ButtonKind::MapEditor:
      enter_map_editor(world);
      break;
    case ButtonKind::Updates:
      updater::open_update_dialog(world);
      break;
    case ButtonKind::GameMenu:
      open_game_menu(world, net);
      break;
    case ButtonKind::Tab:
      change_tab(world, state, net, i);
      break;
    case ButtonKind::Quit:
      net::menu_net_disconnect(world);
      engine::request_exit(world);
      break;
    case ButtonKind::CycleSize:
      if (!guest_lobby(net)) state.map_size = next_map_size(state.map_size);
      break;
    case ButtonKind::PickMission:
      // This only marks the mission; StartMission is the button that launches one.
      state.campaign_index = i;
      state.mission_index = button.index2;
      break;
    case ButtonKind::StartMission:
      start_mission(world);
      break;
    case ButtonKind::SlotKindButton:
      slot_kind(state, net, i);
      break;
    case ButtonKind::SlotFactionButton:
      slot_faction(world, state, net, i);
      break;
    case ButtonKind::SlotTeamButton:
      slot_team(world, state, net, i);
      break;
  }
}

// Sets the tooltip for card slots and panel rows; other buttons leave it as it is. An empty card
// position clears it, so that the text of the neighbouring card does not linger.
void hover(World& world, const UiButton& button) {
  UiState& state = world.resource<UiState>();
  if (button.kind == ButtonKind::CardSlot) {
    if (button.index < state.card_slots.size() && !state.card_slots[button.index].blank) {
      state.tooltip = state.card_slots[button.index].tooltip;
    } else {
      state.tooltip.clear();
    }
  } else if (button.kind == ButtonKind::SelectRow) {
    const sim::SimObject* o = row_object(world.resource<sim::GameRes>(), state, button.index);
    if (o == nullptr) return;
    const std::string_view name = sim::kind_name(o->faction, o->kind);
    state.tooltip = std::string(name) +
                    " – Klick: nur diese Einheit · Umschalt+Klick: abwählen · Strg+Klick: alle " +
                    std::string(name);
  }
}

// An absent resource counts as a closed dialog.
bool dialog_open(World& world) {
  const settings::SettingsOpen* settings_open = world.try_resource<settings::SettingsOpen>();
  const updater::UpdateUi* update = world.try_resource<updater::UpdateUi>();
  return (settings_open != nullptr && settings_open->open) ||
         (update != nullptr && update->visible);
}

}  // namespace

// Sizes are matched within 0.5, so 300.3 counts as 300 and leads to 420. A size of 350 matches no
// entry and gives none, as does 560 at the end of the table.
std::optional<float> next_map_size(std::optional<float> size) {
  if (!size) return kMapSizes.front();
  for (std::size_t i = 0; i < kMapSizes.size(); ++i) {
    if (std::abs(*size - kMapSizes[i]) <= 0.5f) {
      if (i + 1 < kMapSizes.size()) return kMapSizes[i + 1];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void ui_buttons(World& world) {
  ui_buttons_with(world, net_view(world));
}

// An open dialog holds back everything here, including a join request, whose flag stays set until
// a later call finds the dialog closed. The join comes before the buttons and does not depend on
// any interaction change.
void ui_buttons_with(World& world, const NetView& net) {
  if (dialog_open(world)) return;
  UiState& state = world.resource<UiState>();
  if (state.join_requested) {
    // Cleared before joining, so one request leads to one attempt.
    state.join_requested = false;
    const std::string address = state.host_address;
    net::menu_join_host(world, address, kLanPort);
  }
  const auto* changes = world.try_resource<engine::ui::InteractionChanges>();
  if (changes == nullptr || changes->entities.empty()) return;
  // The actions replace resources and may touch the tree: read the changes first.
  std::vector<std::pair<UiButton, Interaction>> changed;
  // Buttons are copied by value, because a pointer to a component could dangle once an action
  // changes the tree. Entities lacking either component are skipped.
  for (const engine::Entity e : changes->entities) {
    const UiButton* button = world.get<UiButton>(e);
    const engine::ui::ButtonState* look = world.get<engine::ui::ButtonState>(e);
    if (button != nullptr && look != nullptr) changed.emplace_back(*button, look->state);
  }
  for (const auto& [button, interaction] : changed) {
    switch (interaction) {
      case Interaction::Pressed:
        press(world, button, net);
        break;
      case Interaction::Hovered:
        hover(world, button);
        break;
      case Interaction::None:
        if (button.kind == ButtonKind::CardSlot || button.kind == ButtonKind::SelectRow) {
          // UiState is looked up again here, since an earlier press in this loop may have replaced
          // the resource.
          world.resource<UiState>().tooltip.clear();
        }
        break;
    }
  }
}

}  // namespace ui
