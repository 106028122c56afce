#pragma once
// The campaign: three campaigns of five missions each, one per faction, as constant records.
// The campaign menu shows them, the mission start turns one into a match (mission.hpp) and
// the progress file remembers which were won (progress.hpp).
#include <cstdint>
#include <string>
#include <vector>

namespace campaign {

// A computer player of a mission; the human player is always player 0, the parties follow as
// players 1, 2, … in list order.
struct MissionParty {
  std::string name;
  std::uint8_t team = 0;  // 0 plays with the human player, 1 is the enemy, 2 is hostile to both
  std::uint8_t faction = 0;
};

struct UnitGroup {
  std::uint8_t kind = 0;
  std::uint64_t count = 0;
};

// A finished structure placed at the start, in the base frame of its player: x points from the
// start point toward the map centre, z is x turned a quarter turn toward +z.
struct MissionPlacement {
  std::uint64_t player = 0;
  float x = 0.0f;
  float z = 0.0f;
  std::uint8_t kind = 0;
};

struct MissionWave {
  std::uint64_t player = 0;  // the attacking party's player index
  float time = 0.0f;         // seconds of match time
  std::vector<UnitGroup> units;
};

struct TimedMessage {
  float time = 0.0f;  // seconds of match time
  std::string text;
};

// Values of `MissionObjective::variant`.
enum ObjectiveVariant : std::uint8_t {
  DestroyAll = 0,   // the ordinary victory rule decides
  DestroyKind = 1,  // no object of `kind` left to another team
  Survive = 2,      // the match time reaches `value` seconds
  Mine = 3,         // the human player's miners delivered `value` in all
  Build = 4,        // the human player owns `count` finished objects of `kind`
};

// Fields a variant does not use stay 0.
struct MissionObjective {
  ObjectiveVariant variant = DestroyAll;
  std::uint8_t kind = 0;
  float value = 0.0f;
  std::uint64_t count = 0;
};

// Values of `CampaignMission::ai_preset`; the numbers of settings::AiPreset.
inline constexpr std::uint8_t kPresetLeicht = 0;
inline constexpr std::uint8_t kPresetNormal = 1;
inline constexpr std::uint8_t kPresetSchwer = 2;

struct CampaignMission {
  std::string title;
  std::string briefing;
  std::string map_name;                    // a built-in map
  float half_size = 0.0f;                  // 0 keeps the map's size; above 1 scales it
  std::vector<MissionParty> parties;       // players 1, 2, …
  std::vector<std::uint64_t> start_order;  // start point of player i; beyond the list: i
  std::vector<UnitGroup> start_units;      // extra ships of the human player
  float money = 0.0f;                      // the human player's money at the start
  float gas = 0.0f;                        // the human player's gas at the start
  std::vector<MissionPlacement> placements;
  std::vector<MissionWave> waves;
  std::vector<TimedMessage> messages;
  MissionObjective objective;
  std::uint8_t ai_preset = kPresetNormal;
  std::uint8_t attitude = 0;  // the aggression of the computer players, 0 passiv … 3 aggressiv
  std::uint8_t stage = 1;     // 1 … 5: the unit kinds and research topics the player may use
};

struct CampaignDef {
  std::vector<CampaignMission> missions;  // five, in play order
  std::string key;                        // "menschen", "skarrniden" or "guardians"
  std::string title;
  std::string description;
  std::uint8_t faction = 0;  // the faction the player commands in every mission
};

// The three campaigns in the order menschen, skarrniden, guardians (index = faction). Built
// anew on every call; the caller owns the list.
std::vector<CampaignDef> campaign_table();

// "{key}-{number}" of mission `index`, e.g. "menschen-1" for the first mission of the first
// campaign: how the progress file and the match's script name a mission.
std::string mission_id(const CampaignDef& campaign, std::uint64_t index);

// The unit kinds the player may build at an unlock stage, in the order the stages add them.
std::vector<std::uint8_t> campaign_unit_unlocks(std::uint8_t stage);
// The research topics the player may start at an unlock stage, in the order the stages add
// them.
std::vector<std::uint8_t> campaign_research_unlocks(std::uint8_t stage);

}  // namespace campaign
