#pragma once
// Name lists that the menus and the HUD build from the match and the campaign.
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// The names of the kinds that a campaign stage newly opens (not among the previous stage's
// kinds, never the drone), for the faction, in the stage's order. Pass an empty previous list
// for stages below 2.
std::vector<std::string> new_unit_names(const std::vector<std::uint8_t>& stage_kinds,
                                        const std::vector<std::uint8_t>& previous_kinds,
                                        std::uint8_t faction);

// The names of the research topics that a campaign stage newly opens, for the faction.
std::vector<std::string> new_research_names(const std::vector<std::uint8_t>& stage_topics,
                                            const std::vector<std::uint8_t>& previous_topics,
                                            std::uint8_t faction);

}  // namespace ui
