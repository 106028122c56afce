#pragma once
// Which missions were won: the progress file "kampagne.txt" in the data folder, one mission
// id per line, and the rule that a won mission opens the next one.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "campaign/campaign.hpp"
#include "engine/platform/result.hpp"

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

// The progress file's set (empty when there is no file), or, in German, why the file that is
// there cannot be read: a system error, "Datei zu groß" beyond kMaxDataFileBytes, or "keine
// Datei" for a folder, pipe or device. Damaged lines cost only themselves.
engine::platform::Result<Progress, std::string> read_campaign_progress();

// The progress file's set; empty when there is no file or it cannot be read.
Progress load_campaign_progress();

// Adds a won mission to the progress file: reads the file anew and rewrites it only when the
// id is new to it, creating the data folder if needed. The file is replaced in one step, so a
// failed or interrupted write leaves the old one whole; such a failure is silent, the mission
// then stays unrecorded. A file that is there but cannot be read is left as it is, since
// rewriting it would lose every win it holds: the result is then the reason, for the player.
std::optional<std::string> record_won_mission(std::string_view id);

}  // namespace campaign
