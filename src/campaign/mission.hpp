#pragma once
// Turning one mission of the campaign table into a ready match.
#include <cstdint>
#include <string_view>

#include "campaign/campaign.hpp"
#include "maps/map_def.hpp"
#include "sim/ai_settings.hpp"
#include "sim/game_res.hpp"

namespace campaign {

// The computer players' behaviour in a mission: the preset's values with the mission's attitude
// as aggression. The player's own settings play no part.
sim::AiSettings mission_ai_settings(const CampaignMission& mission);

// The complete match of mission `index` (0 … 4) of `campaign`: map, players, computer
// behaviour, the player's unlocks, money, start fleet and supply, the placed structures and
// the script of timed messages, attack waves and objective. The caller replaces its match with
// it. An index beyond the missions is a broken invariant and stops the program; callers check
// `mission_unlocked` first.
sim::GameRes start_campaign_mission(const CampaignDef& campaign, std::uint64_t index,
                                    std::string_view player_name, std::uint64_t seed);

// The built-in map a mission is played on (the first built-in map when none has its name),
// scaled to the mission's half-size when it sets one.
maps::MapDef mission_map(const CampaignMission& mission);

// `start_campaign_mission` on a map of the caller's, taken as it is.
sim::GameRes start_mission_on_map(const CampaignDef& campaign, std::uint64_t index,
                                  maps::MapDef map, std::string_view player_name,
                                  std::uint64_t seed);

}  // namespace campaign
