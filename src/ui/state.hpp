#pragma once
// The menu, lobby and HUD state kept from one frame to the next, the maps offered in every
// list, and the small operations that several screens use on them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/progress.hpp"
#include "input/card_entry.hpp"
#include "maps/map_def.hpp"
#include "net/lobby.hpp"
#include "ui/net_view.hpp"

namespace ui {

// Resource: the maps every menu offers, the built-in maps first, then the maps folder's.
struct MapList {
  std::vector<maps::MapDef> maps;
};

// Resource; lives for the whole run and is only ever changed field by field.
struct UiState {
  std::vector<input::CardEntry> card_slots;  // the HUD's command card
  std::string tooltip;
  std::string message_line;
  std::string host_address = "192.168.";  // digits and "." only, at most 21 characters
  std::vector<std::uint64_t> panel_rows;  // object indices of the selection panel's rows
  std::vector<net::LobbySlot> lobby_slots;
  std::optional<float> map_size;  // none: the map's own size
  campaign::Progress campaign_done;
  std::uint64_t map_index = 0;
  std::uint64_t campaign_index = 0;
  std::uint64_t mission_index = 0;
  float message_timer = 0.0f;
  float hud_refresh_timer = 0.0f;
  float minimap_timer = 0.0f;
  bool leave_confirm_open = false;
  bool help_open = false;
  bool join_requested = false;
  bool start_requested = false;
  std::uint8_t own_faction = 0;
  std::uint8_t net_page = 0;  // 0 none, 1 hosting a lobby, 2 LAN browser
  std::uint8_t menu_tab = 1;  // 0 campaign, 1 single player, 2 LAN, 3 controls
};

inline constexpr std::uint8_t kLanTab = 2;  // `menu_tab` of the LAN page

// Whether the LAN browser, and with it the address field, is on the LAN page: "SPIEL SUCHEN"
// chose it and this machine neither hosts a lobby nor sits in one as a guest.
inline bool lan_browser_shown(const UiState& state, net::NetRole role, bool seated_guest) {
  return state.net_page == 2 && role != net::NetRole::HostLobby && !seated_guest;
}

inline constexpr std::size_t kLobbySlots = 8;
inline constexpr std::uint16_t kLanPort = 47810;
inline constexpr std::size_t kFoundGameRows = 8;
// The version this build is, and the word of the platform it was built for.
inline constexpr std::string_view kVersion = "0.14.2";
#ifdef _WIN32
inline constexpr std::string_view kPlatformWord = "windows";
#else
inline constexpr std::string_view kPlatformWord = "linux";
#endif

// Slot 0 the local player on team 0, slot 1 a computer with a random faction on team 1, the
// other six open with their own slot number as team.
std::vector<net::LobbySlot> default_lobby_slots();

// The defaults with the campaign progress of `done` and its first open mission.
UiState default_ui_state(campaign::Progress done);
// The defaults with the progress file's campaign progress.
UiState default_ui_state();

// The selected map at the size chosen for the next match; the first built-in map when the
// index lies beyond the list.
maps::MapDef selected_map(const UiState& state, const MapList& list);

// The first mission of the campaign (clamped to the table) that is open and not yet won; the
// last mission when every one is won.
std::pair<std::uint64_t, std::uint64_t> first_open_mission(const campaign::Progress& done,
                                                           std::uint64_t campaign_index);

struct FoundGameRow {
  std::string address;              // a LAN game's host address; empty for an internet game
  std::string label;                // shown on the row's button; quotes marked as quoted_text does
  std::optional<std::string> room;  // an internet game's relay room
  std::uint16_t port = 0;           // 47810 for a LAN game, 0 for an internet game
  friend bool operator==(const FoundGameRow&, const FoundGameRow&) = default;
};

// The LAN games, then the internet games, at most eight rows. What came from other machines
// is cleaned for the screen (see `screen_text`).
std::vector<FoundGameRow> found_games_text(const NetView& net);

// Assigns only when the content differs, so that an unchanged text costs no new layout.
// True when it assigned.
bool set_text_if_changed(std::string& text, std::string_view content);

// A text from another machine as the screen shows it: control characters (`util::is_control`)
// become blanks and it is cut to `cap` characters.
std::string screen_text(std::string_view text, std::size_t cap = 64);

}  // namespace ui
