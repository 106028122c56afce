/*
 * Makes the menu's starting state and answers what follows from it: which map is chosen at which
 * size, which mission is next, and how found games read on their buttons. default_ui_state builds
 * the lobby and the first mission choice from the campaign progress. The map, mission and
 * game-list functions only read what they are given and return fresh values.
 */
#include "ui/state.hpp"

#include <cmath>

#include "campaign/campaign.hpp"
#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "util/unicode.hpp"

namespace ui {

std::vector<net::LobbySlot> default_lobby_slots() {
  std::vector<net::LobbySlot> slots(kLobbySlots);
  // Each slot begins with its own number as team, so nobody is allied. Slots 0 and 1 are then
  // changed to a player and a computer, so kLobbySlots must be at least 2.
  for (std::size_t s = 0; s < slots.size(); ++s) {
    slots[s].random = true;
    slots[s].faction = 1;
    slots[s].kind = net::SlotKind::Open;
    slots[s].team = static_cast<std::uint8_t>(s);
  }
  slots[0].conn = 0;
  slots[0].random = false;
  slots[0].kind = net::SlotKind::Player;
  slots[1].kind = net::SlotKind::Computer;
  return slots;
}

UiState default_ui_state(campaign::Progress done) {
  UiState state;
  state.lobby_slots = default_lobby_slots();
  // Has to come before done is moved into the state.
  const auto [c, m] = first_open_mission(done, 0);
  state.campaign_index = c;
  state.mission_index = m;
  state.campaign_done = std::move(done);
  return state;
}

UiState default_ui_state() {
  return default_ui_state(campaign::load_campaign_progress());
}

maps::MapDef selected_map(const UiState& state, const MapList& list) {
  // An index past the list falls back to the first built-in map. A chosen size counts only if it
  // differs by more than 0.5: a map of 500 stays as it is for 500.4.
  maps::MapDef map = state.map_index < list.maps.size() ? list.maps[state.map_index]
                                                        : maps::builtin_maps().front();
  if (state.map_size) {
    const float s = *state.map_size;
    if (std::fabs(s - maps::effective_half_size(map)) > 0.5f) return maps::scale_map(map, s);
  }
  return map;
}

std::pair<std::uint64_t, std::uint64_t> first_open_mission(const campaign::Progress& done,
                                                           std::uint64_t campaign_index) {
  const std::vector<campaign::CampaignDef> table = campaign::campaign_table();
  // Limits the index to the last campaign; the table must not be empty, or size() - 1 would wrap
  // around. With mission 0 done and mission 1 unlocked the result is {c, 1}; with nothing open it
  // is the last mission.
  const std::uint64_t c = std::min<std::uint64_t>(campaign_index, table.size() - 1);
  const campaign::CampaignDef& camp = table[c];
  for (std::uint64_t m = 0; m < camp.missions.size(); ++m) {
    if (campaign::mission_unlocked(camp, m, done) &&
        !done.contains(campaign::mission_id(camp, m))) {
      return {c, m};
    }
  }
  return {c, camp.missions.empty() ? 0 : camp.missions.size() - 1};
}

std::vector<FoundGameRow> found_games_text(const NetView& net) {
  std::vector<FoundGameRow> rows;
  for (const net::FoundGame& game : net.found_lan) {
    // The limit covers both lists and LAN games come first, so online games get only the rows left
    // over.
    if (rows.size() == kFoundGameRows) return rows;
    FoundGameRow row;
    row.address = screen_text(game.addr);
    row.port = kLanPort;
    // What another machine announces is quoted: on the button it gives way to the room the
    // page has, so that a host's name cannot push the page's buttons out of the window.
    row.label = game.info.empty() ? "LAN: Spiel bei " + row.address + " beitreten"
                                  : "LAN: Spiel von " + util::quoted_text(game.info) + " (" +
                                        row.address + ") beitreten";
    rows.push_back(std::move(row));
  }
  for (const net::OnlineGame& game : net.found_online) {
    if (rows.size() == kFoundGameRows) return rows;
    FoundGameRow row;
    row.room = game.room;
    row.port = 0;
    row.label = "Internet: " + util::quoted_text(game.host) + " · " +
                (game.map.empty() ? "?" : util::quoted_text(game.map)) + " · " +
                std::to_string(game.players) + "/" + std::to_string(game.max_players) + " Spieler";
    // A game of another version stays in the list, with a note.
    if (game.version != kVersion) {
      row.label += " · Version " + util::quoted_text(game.version) + " (passt nicht)";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool set_text_if_changed(std::string& text, std::string_view content) {
  if (text == content) return false;
  text.assign(content);
  return true;
}

std::string screen_text(std::string_view text, std::size_t cap) {
  return util::blanked_text(text, cap);
}

}  // namespace ui
