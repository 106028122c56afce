#pragma once
// Which missions were won: the progress file "kampagne.txt" in the data folder, one mission
// id per line, and the rule that a won mission opens the next one.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "campaign/campaign.hpp"

namespace campaign {

// Ids of won missions, and any other line of the file that is no comment; iterates in
// ascending byte order.
using Progress = std::set<std::string>;

// The first mission of a campaign is always open; mission n + 1 once mission n was won. An
// index beyond the campaign's missions is never open.
bool mission_unlocked(const CampaignDef& campaign, std::uint64_t index, const Progress& progress);

// data_dir() / "kampagne.txt".
std::filesystem::path campaign_progress_path();

// The set a progress file's text holds: lines split at "\n" (a "\r" before it dropped),
// trimmed; blank lines and lines starting with "#" skipped, and so is a line that is not valid
// UTF-8, without costing the others.
Progress progress_from_text(std::string_view text);

// The file's text for a set: the header line, then every entry in ascending byte order, each
// ending in "\n".
std::string progress_text(const Progress& progress);

// The progress file's set; empty when there is no file or it cannot be read.
Progress load_campaign_progress();

// Adds a won mission to the progress file: reads the file anew and rewrites it only when the
// id is new to it, creating the data folder if needed. The file is replaced in one step, so a
// failed or interrupted write leaves the old one whole. Failures are silent: the mission then
// simply stays unrecorded.
void record_won_mission(std::string_view id);

}  // namespace campaign
