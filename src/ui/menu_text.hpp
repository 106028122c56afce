#pragma once
// The texts of the menu pages, as plain functions of the state they show.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/progress.hpp"
#include "maps/map_def.hpp"
#include "net/lobby.hpp"
#include "sim/ai_settings.hpp"

namespace ui {

// "Klein", "Mittel", "Groß" or "Riesig": the nearest of 220, 300, 420 and 560, the smaller
// on a tie.
std::string_view size_name(float half_size);

// "Leicht", "Normal", "Schwer" or "Benutzerdefiniert".
std::string_view ai_level_name(const sim::AiSettings& ai);

// The controls page's line with the letters bound now.
std::string controls_line();

// A host's lobby map text "name|half-size": the name before the first "|" (the whole text
// without one) and the rest read as a number (0 when it is missing or does not read).
struct LobbyMapText {
  std::string name;
  float half_size = 0.0f;
};
LobbyMapText parse_lobby_map(std::string_view text);

// The map that the map lines speak of: its name, the half-size shown and the half-size of the
// listed map of that name (the shown one when the list has none).
struct MapLine {
  std::string name;
  float shown = 300.0f;
  float listed = 300.0f;
};
std::string size_label(const MapLine& line);
// "{description}  ·  {n} Startpunkte" with the rock walls when there are any; empty without
// a listed map.
std::string map_info(const maps::MapDef* listed);

// A campaign mission's button label, and its state for the colour.
enum class MissionMark : std::uint8_t { Open, Done, Locked };
MissionMark mission_mark(const campaign::CampaignDef& campaign, std::uint64_t mission,
                         const campaign::Progress& done);
std::string mission_label(const campaign::CampaignDef& campaign, std::uint64_t mission,
                          const campaign::Progress& done);
std::string mission_title(const campaign::CampaignDef& campaign, std::uint64_t mission);
std::string mission_briefing(const campaign::CampaignDef& campaign, std::uint64_t mission);
// Objective, lock, map, strength and availability lines of the selected mission; `maps` gives
// the sizes of maps the mission does not size itself.
std::string mission_facts(const campaign::CampaignDef& campaign, std::uint64_t mission,
                          const campaign::Progress& done, const std::vector<maps::MapDef>& maps);

// The refusal of the lobby's start, joined with the warning that the map lacks start points.
// `map` is the listed map that `map_index` names, if any.
std::string lobby_status_line(const std::vector<net::LobbySlot>& slots, const maps::MapDef* map);

// The texts of one slot row as the local user sees it.
struct SlotView {
  const std::vector<net::LobbySlot>* slots = nullptr;  // the shown slots
  std::optional<std::uint64_t> own;                    // the own slot among them
  bool guest = false;                                  // a seated guest
  bool lan_tab = false;                                // the LAN tab is open
  std::uint8_t own_faction = 0;
  std::string_view player_name;  // the settings' name
};
std::string slot_name_text(const SlotView& view, std::uint64_t s);
std::string slot_kind_text(const SlotView& view, std::uint64_t s);
// The faction shown for a slot, none for "Zufall" and beyond the slots.
std::optional<std::uint8_t> slot_shown_faction(const SlotView& view, std::uint64_t s);
std::string slot_faction_text(const SlotView& view, std::uint64_t s);
std::string slot_team_text(const SlotView& view, std::uint64_t s);

std::string_view faction_display_name(std::uint8_t faction);

}  // namespace ui
