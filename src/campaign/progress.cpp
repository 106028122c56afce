#include "campaign/progress.hpp"

#include <system_error>

#include "engine/platform/files.hpp"
#include "engine/platform/text.hpp"
#include "settings/data_dir.hpp"
#include "util/unicode.hpp"

namespace campaign {

bool mission_unlocked(const CampaignDef& campaign, std::uint64_t index, const Progress& progress) {
  if (index >= campaign.missions.size()) return false;
  if (index == 0) return true;
  // The id of the mission before: its number is `index`.
  return progress.contains(mission_id(campaign, index - 1));
}

std::filesystem::path campaign_progress_path() {
  return settings::data_dir() / "kampagne.txt";
}

Progress progress_from_text(std::string_view text) {
  Progress progress;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // One damaged line must not cost the others: the next win would write the set back.
    if (!engine::platform::is_valid_utf8(line)) continue;
    line = util::trim_white_space(line);
    if (line.empty() || line.front() == '#') continue;
    progress.emplace(line);
  }
  return progress;
}

std::string progress_text(const Progress& progress) {
  std::string text = "# Vantorquel – abgeschlossene Kampagnenmissionen\n";
  for (const std::string& id : progress) {
    text += id;
    text += '\n';
  }
  return text;
}

engine::platform::Result<Progress, std::string> read_campaign_progress() {
  const engine::platform::ReadResult file = settings::read_data_file(campaign_progress_path());
  if (file.bytes) return progress_from_text(*file.bytes);
  if (file.missing) return Progress{};
  if (file.too_large) return std::string("Datei zu groß");
  if (file.not_regular) return std::string("keine Datei");
  return file.error;
}

Progress load_campaign_progress() {
  auto progress = read_campaign_progress();
  return progress ? std::move(*progress) : Progress{};
}

std::optional<std::string> record_won_mission(std::string_view id) {
  // An id the file could not give back as the same single line is no mission of ours.
  if (progress_from_text(id) != Progress{std::string(id)}) return std::nullopt;
  auto read = read_campaign_progress();
  if (!read) return read.error();
  Progress& progress = *read;
  if (!progress.emplace(id).second) return std::nullopt;
  const std::filesystem::path path = campaign_progress_path();
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  // A failed write leaves the old file as it was; the mission stays unrecorded.
  (void)engine::platform::write_file_atomic(path, progress_text(progress));
  return std::nullopt;
}

}  // namespace campaign
