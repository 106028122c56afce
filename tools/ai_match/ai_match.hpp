#pragma once
// Matches in which every player is a computer opponent with a preset of its own. A match holds
// one behaviour block for all its computers; here each player's think sees its own preset, and
// its income factor is set from it, so that presets can be played against each other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_def.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"

namespace ai_match {

struct Contender {
  sim::Faction faction = 0;
  std::uint8_t team = 0;
  settings::AiPreset preset = settings::AiPreset::Normal;
};

struct AiMatch {
  sim::GameRes game;
  std::vector<sim::AiSettings> presets;  // by player
};

AiMatch new_ai_match(const std::vector<Contender>& contenders, std::uint64_t seed,
                     const maps::MapDef& map);

// The computer think that gives each player of the running thread's match its own preset; the
// scope installs it and names the presets, by player, for the current thread.
void think_with_own_preset(sim::GameRes& game, std::uint64_t player, float dt);
class PresetScope {
 public:
  explicit PresetScope(const std::vector<sim::AiSettings>& presets);
  ~PresetScope();
  PresetScope(const PresetScope&) = delete;
  PresetScope& operator=(const PresetScope&) = delete;

 private:
  const std::vector<sim::AiSettings>* previous_;
};

// Steps of 0.05 s until a result (or on to the limit with `through`) or the time limit;
// `every_minute` (if set) runs after each simulated minute and may stop the match by returning
// false.
struct Outcome {
  std::optional<std::uint64_t> result;  // winning team
  float time = 0.0f;
  std::uint64_t digest = 0;
};
using MinuteHook = bool (*)(const sim::GameRes& game, std::uint32_t minute, void* user);
Outcome play(AiMatch& match, std::uint32_t minutes, MinuteHook every_minute = nullptr,
             void* user = nullptr, bool through = false);

// What is wrong with the match's records, or nothing: counts, list indices, non-finite
// numbers, negative funds, over-full queues.
std::optional<std::string> broken_invariant(const sim::GameRes& game);

const std::vector<maps::MapDef>& all_builtin_maps();
const maps::MapDef& builtin_map(std::size_t index);
const maps::MapDef* find_builtin_map(std::string_view name);
// The built-in map with the most start points, the larger of equal ones.
const maps::MapDef& largest_builtin_map();

// The preset of a command-line word: "leicht", "normal" or "schwer".
std::optional<settings::AiPreset> parse_preset_word(std::string_view word);

}  // namespace ai_match
