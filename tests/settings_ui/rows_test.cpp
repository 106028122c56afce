/*
 * Checks the rows of the settings window as plain functions, without an app or a window:
 * step_settings_row changes a Settings by one step, and settings_row_text and settings_row_label
 * turn a row into words. Rows are addressed by number, the same numbers the window's arrow buttons
 * carry. The first test drives a table in which each case prepares a Settings, steps one row and
 * checks the result. The second sets values by hand and compares the texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/screen.hpp"

namespace {

using settings::AiPreset;
using settings::Settings;

// Starts from default settings and replaces only the block for computer players.
Settings with_preset(AiPreset p) {
  Settings s;
  s.ai = settings::ai_preset(p);
  return s;
}

TEST(SettingsRows, StepsThroughListsPresetsAndToggles) {
  // Rows 0 to 7 write to the block for computer players, rows 8 and up to the other settings. A
  // step of +1 is the right arrow, -1 the left one.
  struct Case {
    const char* what;
    std::size_t row;
    int step;
    std::function<void(Settings&)> before;
    std::function<bool(const Settings&)> after;
  };
  // The returned lambda holds the preset by value, because it runs long after this call has ended.
  auto preset_is = [](AiPreset p) {
    return [p](const Settings& s) { return s.ai == settings::ai_preset(p); };
  };
  auto set_preset = [](AiPreset p) { return [p](Settings& s) { s.ai = settings::ai_preset(p); }; };
  // Lists wrap at both ends: income goes from 200 on to 50. A value that is not on its list counts
  // as the first entry, so 60 percent acts like 50: right gives 70, left wraps to 200. For on/off
  // rows both arrows do the same and flip the value. A block that matches no preset goes to Normal
  // in either direction.
  const Case cases[] = {
      {"Normal ▶ Schwer", 0, +1, set_preset(AiPreset::Normal), preset_is(AiPreset::Schwer)},
      {"Normal ◀ Leicht", 0, -1, set_preset(AiPreset::Normal), preset_is(AiPreset::Leicht)},
      {"Schwer ▶ Leicht", 0, +1, set_preset(AiPreset::Schwer), preset_is(AiPreset::Leicht)},
      {"Leicht ◀ Schwer", 0, -1, set_preset(AiPreset::Leicht), preset_is(AiPreset::Schwer)},
      {"defend off ▶ Normal", 0, +1,
       [](Settings& s) {
         // Schwer with one field changed is no longer Schwer, so the right arrow leads to Normal
         // and not on to Leicht.
         s.ai = settings::ai_preset(AiPreset::Schwer);
         s.ai.defend = false;
       },
       preset_is(AiPreset::Normal)},
      {"custom ◀ Normal", 0, -1, [](Settings& s) { s.ai.income_percent = 60; },
       preset_is(AiPreset::Normal)},
      {"income 60 ▶ 70", 3, +1, [](Settings& s) { s.ai.income_percent = 60; },
       [](const Settings& s) { return s.ai.income_percent == 70; }},
      {"income 60 ◀ 200", 3, -1, [](Settings& s) { s.ai.income_percent = 60; },
       [](const Settings& s) { return s.ai.income_percent == 200; }},
      {"income 200 ▶ 50", 3, +1, [](Settings& s) { s.ai.income_percent = 200; },
       [](const Settings& s) { return s.ai.income_percent == 50; }},
      {"first attack 0 ◀ 30", 2, -1, [](Settings& s) { s.ai.first_attack_minutes = 0; },
       [](const Settings& s) { return s.ai.first_attack_minutes == 30; }},
      {"aggression 3 ▶ 0", 1, +1, [](Settings& s) { s.ai.aggression = 3; },
       [](const Settings& s) { return s.ai.aggression == 0; }},
      {"reaction 9 ▶ 1", 4, +1, [](Settings& s) { s.ai.reaction = 9; },
       [](const Settings& s) { return s.ai.reaction == 1; }},
      {"army 200 ▶ 10", 5, +1, [](Settings& s) { s.ai.army_max = 200; },
       [](const Settings& s) { return s.ai.army_max == 10; }},
      {"tempo 1.5 ▶ 0.5", 8, +1, [](Settings& s) { s.speed = 1.5f; },
       [](const Settings& s) { return s.speed == 0.5f; }},
      {"tempo 0.5 ◀ 1.5", 8, -1, [](Settings& s) { s.speed = 0.5f; },
       [](const Settings& s) { return s.speed == 1.5f; }},
      {"ui scale 1.0 ▶ 1.1", 14, +1, [](Settings& s) { s.ui_scale = 1.0f; },
       [](const Settings& s) { return s.ui_scale == 1.1f; }},
      {"ui scale 1.05 ◀ 1.5 (off the list counts as 0.8)", 14, -1,
       [](Settings& s) { s.ui_scale = 1.05f; },
       [](const Settings& s) { return s.ui_scale == 1.5f; }},
      {"camera 2.0 ▶ 0.5", 16, +1, [](Settings& s) { s.camera_speed = 2.0f; },
       [](const Settings& s) { return s.camera_speed == 0.5f; }},
      {"expand ◀ flips", 6, -1, [](Settings& s) { s.ai.expand = true; },
       [](const Settings& s) { return !s.ai.expand; }},
      {"defend ▶ flips", 7, +1, [](Settings& s) { s.ai.defend = true; },
       [](const Settings& s) { return !s.ai.defend; }},
      {"fullscreen ▶ flips", 9, +1, [](Settings& s) { s.fullscreen = false; },
       [](const Settings& s) { return s.fullscreen; }},
      {"vsync ◀ flips", 10, -1, [](Settings& s) { s.vsync = true; },
       [](const Settings& s) { return !s.vsync; }},
      {"shadows ▶ flips", 11, +1, [](Settings& s) { s.shadows = false; },
       [](const Settings& s) { return s.shadows; }},
      {"msaa ▶ flips", 12, +1, [](Settings& s) { s.msaa = true; },
       [](const Settings& s) { return !s.msaa; }},
      {"bloom ◀ flips", 13, -1, [](Settings& s) { s.bloom = true; },
       [](const Settings& s) { return !s.bloom; }},
      {"edge scroll ▶ flips", 15, +1, [](Settings& s) { s.edge_scroll = true; },
       [](const Settings& s) { return !s.edge_scroll; }},
      {"imported models ▶ flips", 17, +1, [](Settings& s) { s.imported_models = true; },
       [](const Settings& s) { return !s.imported_models; }},
      {"update check ▶ flips", 18, +1, [](Settings& s) { s.update_check = true; },
       [](const Settings& s) { return !s.update_check; }},
      {"lobby chat ▶ flips", 19, +1, [](Settings& s) { s.lobby_chat = true; },
       [](const Settings& s) { return !s.lobby_chat; }},
  };
  for (const Case& c : cases) {
    Settings s;
    c.before(s);
    // Copied after the preparation and before the step, so that any difference found below comes
    // from the step itself.
    Settings expected_rest = s;
    settings::step_settings_row(c.row, s, c.step);
    EXPECT_TRUE(c.after(s)) << c.what;
    // Nothing but the row's own setting changes; the lobby listing has no row at all.
    EXPECT_EQ(s.name, expected_rest.name) << c.what;
    EXPECT_EQ(s.lobby_listing, expected_rest.lobby_listing) << c.what;
    // The lower rows are meant to change the block, so it can be compared as a whole only from row
    // 8 on.
    if (c.row >= 8) {
      EXPECT_EQ(s.ai, expected_rest.ai) << c.what;
    }
  }
}

TEST(SettingsRows, TextsOfEveryKindOfRow) {
  Settings s = with_preset(AiPreset::Schwer);
  // Row 0 stores no preset name. Its text comes from comparing the block with the presets, which
  // is why three changed fields below turn it into "Benutzerdefiniert".
  EXPECT_EQ(settings::settings_row_text(0, s), "Schwer");
  EXPECT_EQ(settings::settings_row_text(1, s), "Aggressiv");
  EXPECT_EQ(settings::settings_row_text(3, s), "135 %");
  EXPECT_EQ(settings::settings_row_text(4, s), "Schnell");
  EXPECT_EQ(settings::settings_row_text(5, s), "200 Versorgung");
  EXPECT_EQ(settings::settings_row_text(2, s), "nach 3 min");
  s.ai.first_attack_minutes = 0;
  // A reaction of 7 lies above the presets' highest value, 3, and still reads "Schnell" instead of
  // leaving the text empty.
  s.ai.reaction = 7;
  // Zero is a value with a text of its own, both here and for the first attack, where "Sofort"
  // replaces "nach 0 min".
  s.ai.aggression = 0;
  EXPECT_EQ(settings::settings_row_text(0, s), "Benutzerdefiniert");
  EXPECT_EQ(settings::settings_row_text(1, s), "Passiv (greift nie an)");
  EXPECT_EQ(settings::settings_row_text(2, s), "Sofort");
  EXPECT_EQ(settings::settings_row_text(4, s), "Schnell");
  s.speed = 0.75f;
  s.ui_scale = 1.1f;
  s.camera_speed = 1.5f;
  // Factors are shown as percentages: 0.75 becomes 75.
  EXPECT_EQ(settings::settings_row_text(8, s), "75 %");
  EXPECT_EQ(settings::settings_row_text(14, s), "110 %");
  EXPECT_EQ(settings::settings_row_text(16, s), "150 %");
  s.fullscreen = true;
  s.vsync = false;
  // Fullscreen names the two window modes, unlike vsync, which reads "An" or "Aus".
  EXPECT_EQ(settings::settings_row_text(9, s), "Vollbild");
  EXPECT_EQ(settings::settings_row_text(10, s), "Aus");
  s.fullscreen = false;
  s.vsync = true;
  EXPECT_EQ(settings::settings_row_text(9, s), "Fenster");
  EXPECT_EQ(settings::settings_row_text(10, s), "An");
  // Labels take only the row number, so they do not depend on the settings changed above.
  EXPECT_EQ(settings::settings_row_label(14), "Größe der Oberfläche");
  EXPECT_EQ(settings::settings_row_label(12), "Kantenglättung (4× MSAA)");
}

}  // namespace
