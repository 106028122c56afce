/*
 * Turns a row number of the settings window into a label, a change of value or a display text, and
 * restores the defaults of one tab. Rows 1 to 7 edit single fields of the computer-opponent block;
 * row 0 stores nothing itself but is worked out by comparing that block with the presets, so a
 * change in those rows can alter what row 0 shows. The row number is the only link between the
 * label table and the two switches, so a new or moved row must be changed in all three.
 */
#include "settings/screen.hpp"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "sim/fatal.hpp"

namespace settings {

namespace {

// Indexed by row number, in the same order as the cases of step_settings_row and
// settings_row_text.
constexpr std::array<std::string_view, kSettingsRowCount> kRowLabels = {
    "Voreinstellung",
    "Angriffsverhalten",
    "Frühester Angriff",
    "Einkommen der KI",
    "Reaktionstempo",
    "Maximale Armeegröße",
    "Baut weitere Basen",
    "Baut Verteidigung",
    "Spieltempo (Einzelspieler)",
    "Anzeige",
    "VSync",
    "Schatten",
    "Kantenglättung (4× MSAA)",
    "Leuchteffekte (Bloom)",
    "Größe der Oberfläche",
    "Kamera am Bildschirmrand",
    "Kameratempo",
    "Eigene Modelle verwenden",
    "Beim Start online nach Updates suchen",
    "Spieler online und Lobby-Chat",
};

// step_list deduces one type from both the field and its list, so the element type of each array
// must equal the type of its field exactly.
constexpr std::array<std::uint8_t, 4> kAggressions = {0, 1, 2, 3};
constexpr std::array<std::uint32_t, 9> kFirstAttacks = {0, 2, 3, 5, 8, 10, 15, 20, 30};
constexpr std::array<std::uint32_t, 9> kIncomes = {50, 70, 85, 100, 120, 135, 150, 175, 200};
constexpr std::array<std::uint64_t, 4> kReactions = {0, 1, 2, 3};
constexpr std::array<std::uint32_t, 7> kArmyMaxima = {10, 20, 40, 60, 100, 150, 200};

// Indexed by the setting's value, unlike the number lists above, which are searched for it.
constexpr std::array<std::string_view, 4> kAggressionTexts = {"Passiv (greift nie an)", "Defensiv",
                                                              "Normal", "Aggressiv"};
constexpr std::array<std::string_view, 4> kReactionTexts = {"Sehr langsam", "Langsam", "Normal",
                                                            "Schnell"};
constexpr std::array<std::string_view, 3> kPresetTexts = {"Leicht", "Normal", "Schwer"};

// (position + step) modulo n, never negative.
std::size_t wrap(std::size_t position, int step, std::size_t n) {
  // Signed arithmetic is needed for steps below zero. The remainder of step is greater than −size,
  // so adding size once keeps the sum from going negative: position 0, step −1, size 3 gives (0 −
  // 1 + 3) % 3 = 2.
  const auto size = static_cast<long long>(n);
  const long long next = (static_cast<long long>(position) + step % size + size) % size;
  return static_cast<std::size_t>(next);
}

// Exact equality decides the position; a value off the list counts as the first entry.
template <class T, std::size_t N>
void step_list(T& field, const std::array<T, N>& list, int step) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i] == field) {
      position = i;
      break;
    }
  }
  // An income of 110 is not in its list, so position stays 0 and a step of +1 gives 70, the second
  // entry.
  field = list[wrap(position, step, N)];
}

std::string percent(float value) {
  // Rounding to the nearest whole number hides float error in factors such as 1.1, which shows as
  // "110 %".
  return std::to_string(std::lround(value * 100.0f)) + " %";
}

std::string on_off(bool on) {
  return on ? "An" : "Aus";
}

}  // namespace

std::string_view settings_row_label(std::size_t row) {
  // Must come before the array read, which does no range check of its own.
  if (row >= kSettingsRowCount) sim::fatal("settings row out of range");
  return kRowLabels[row];
}

void step_settings_row(std::size_t row, Settings& s, int step) {
  // A reference, so the steps below write straight into s.
  sim::AiSettings& ai = s.ai;
  switch (row) {
    case 0: {
      // With Schwer in effect a step of +1 wraps to Leicht. Without a match the direction is
      // ignored and Normal is chosen.
      const auto preset = matching_ai_preset(ai);
      const std::size_t next = preset ? wrap(static_cast<std::size_t>(*preset), step, 3)
                                      : static_cast<std::size_t>(AiPreset::Normal);
      // Replaces the whole block, so custom values in rows 1 to 7 are lost.
      ai = ai_preset(static_cast<AiPreset>(next));
      return;
    }
    case 1:
      return step_list(ai.aggression, kAggressions, step);
    case 2:
      return step_list(ai.first_attack_minutes, kFirstAttacks, step);
    case 3:
      return step_list(ai.income_percent, kIncomes, step);
    case 4:
      return step_list(ai.reaction, kReactions, step);
    case 5:
      return step_list(ai.army_max, kArmyMaxima, step);
    case 6:
      // Toggles ignore step: both directions flip the value.
      ai.expand = !ai.expand;
      return;
    case 7:
      ai.defend = !ai.defend;
      return;
    case 8:
      return step_list(s.speed, kSpeedSteps, step);
    case 9:
      s.fullscreen = !s.fullscreen;
      return;
    case 10:
      s.vsync = !s.vsync;
      return;
    case 11:
      s.shadows = !s.shadows;
      return;
    case 12:
      s.msaa = !s.msaa;
      return;
    case 13:
      s.bloom = !s.bloom;
      return;
    case 14:
      return step_list(s.ui_scale, kUiScaleSteps, step);
    case 15:
      s.edge_scroll = !s.edge_scroll;
      return;
    case 16:
      return step_list(s.camera_speed, kCameraSpeedSteps, step);
    case 17:
      s.imported_models = !s.imported_models;
      return;
    case 18:
      s.update_check = !s.update_check;
      return;
    case 19:
      s.lobby_chat = !s.lobby_chat;
      return;
    default:
      sim::fatal("settings row out of range");
  }
}

std::string settings_row_text(std::size_t row, const Settings& s) {
  const sim::AiSettings& ai = s.ai;
  switch (row) {
    case 0: {
      const auto preset = matching_ai_preset(ai);
      return std::string(preset ? kPresetTexts[static_cast<std::size_t>(*preset)]
                                : "Benutzerdefiniert");
    }
    case 1:
      // The clamp keeps a value above 3 inside the table; it then shows the last text.
      return std::string(kAggressionTexts[std::min<std::size_t>(ai.aggression, 3)]);
    case 2:
      // Zero minutes is a valid list entry and gets its own word instead of "nach 0 min".
      return ai.first_attack_minutes == 0
                 ? "Sofort"
                 : "nach " + std::to_string(ai.first_attack_minutes) + " min";
    case 3:
      return std::to_string(ai.income_percent) + " %";
    case 4:
      return std::string(kReactionTexts[std::min<std::uint64_t>(ai.reaction, 3)]);
    case 5:
      return std::to_string(ai.army_max) + " Versorgung";
    case 6:
      return on_off(ai.expand);
    case 7:
      return on_off(ai.defend);
    case 8:
      return percent(s.speed);
    case 9:
      return s.fullscreen ? "Vollbild" : "Fenster";
    case 10:
      return on_off(s.vsync);
    case 11:
      return on_off(s.shadows);
    case 12:
      return on_off(s.msaa);
    case 13:
      return on_off(s.bloom);
    case 14:
      return percent(s.ui_scale);
    case 15:
      return on_off(s.edge_scroll);
    case 16:
      return percent(s.camera_speed);
    case 17:
      return on_off(s.imported_models);
    case 18:
      return on_off(s.update_check);
    case 19:
      return on_off(s.lobby_chat);
    default:
      sim::fatal("settings row out of range");
  }
}

void reset_settings_tab(Settings& s, std::uint32_t tab) {
  // Fields are copied one by one because assigning the whole record would also overwrite the name,
  // online_id, lobby_listing and the old-file marks, which no tab resets.
  const Settings d = default_settings();
  switch (tab) {
    case 0:
      s.speed = d.speed;
      s.edge_scroll = d.edge_scroll;
      s.camera_speed = d.camera_speed;
      s.update_check = d.update_check;
      s.lobby_chat = d.lobby_chat;
      return;
    case 1:
      s.ai = d.ai;
      return;
    case 2:
      s.fullscreen = d.fullscreen;
      s.vsync = d.vsync;
      s.shadows = d.shadows;
      s.msaa = d.msaa;
      s.bloom = d.bloom;
      s.ui_scale = d.ui_scale;
      return;
    case 3:
      // The keys live in the process-wide table, not in s, so s stays as it is on this tab.
      reset_key_bindings();
      return;
    case 4:
      s.imported_models = d.imported_models;
      return;
    // An unknown tab number changes nothing, whereas an unknown row number is fatal.
    default:
      return;
  }
}

}  // namespace settings
