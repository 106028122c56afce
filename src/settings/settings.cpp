/*
 * Supplies the preset blocks for computer opponents, the rules for player names and the default
 * record. A name from the environment and a typed one pass through the same sanitize_player_name,
 * and an empty result moves on to the next source, ending at a fixed name.
 */
#include "settings/settings.hpp"

#include "engine/platform/env.hpp"
#include "util/unicode.hpp"

namespace settings {

sim::AiSettings ai_preset(AiPreset preset) {
  switch (preset) {
    case AiPreset::Leicht:
      return {.reaction = 1,
              .first_attack_minutes = 15,
              .income_percent = 70,
              .army_max = 40,
              .aggression = sim::kAggressionPassiv,
              .expand = false,
              .defend = true};
    case AiPreset::Normal:
      return {.reaction = 2,
              .first_attack_minutes = 5,
              .income_percent = 100,
              .army_max = 200,
              .aggression = sim::kAggressionNormal,
              .expand = true,
              .defend = true};
    case AiPreset::Schwer:
      return {.reaction = 3,
              .first_attack_minutes = 3,
              .income_percent = 135,
              .army_max = 200,
              .aggression = sim::kAggressionAggressiv,
              .expand = true,
              .defend = true};
  }
  // Reached only by a value outside the three enumerators, which then counts as Normal.
  return ai_preset(AiPreset::Normal);
}

std::optional<AiPreset> matching_ai_preset(const sim::AiSettings& ai) {
  for (const AiPreset preset : {AiPreset::Leicht, AiPreset::Normal, AiPreset::Schwer}) {
    // The presets differ from each other, so at most one can match.
    if (ai == ai_preset(preset)) return preset;
  }
  return std::nullopt;
}

bool is_name_char(char32_t cp) {
  return util::is_alphanumeric(cp) || cp == U' ' || cp == U'-' || cp == U'.' || cp == U'_';
}

std::string sanitize_player_name(std::string_view text) {
  std::string kept;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < kPlayerNameMax;) {
    const char32_t cp = util::next_code_point(text, pos);
    // Dropped characters do not use up the limit, because count grows only for kept ones.
    if (!is_name_char(cp)) continue;
    util::append_utf8(kept, cp);
    ++count;
  }
  // Trimming follows the cut, so outer blanks do count: three leading blanks and 20 letters leave
  // 17 letters.
  return std::string(util::trim_white_space(kept));
}

std::string default_player_name() {
  // USERNAME is the Windows name; USER is what other systems set.
  for (const char* variable : {"USERNAME", "USER"}) {
    const auto value = engine::platform::env_var(variable);
    // A variable that is set but has no usable characters also falls through to the next one.
    if (!value) continue;
    std::string name = sanitize_player_name(*value);
    if (!name.empty()) return name;
  }
  return "Kommandant";
}

void settle_player_name(Settings& s) {
  s.name = sanitize_player_name(s.name);
  if (s.name.empty()) s.name = default_player_name();
}

Settings default_settings() {
  Settings s;
  s.name = default_player_name();
  return s;
}

}  // namespace settings
