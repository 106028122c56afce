/*
 * Checks the plain settings values: the preset blocks for computer players, the cleaning of player
 * names, the default name and the data folder. The name and folder tests set environment variables
 * through ScopedEnv, whose destructor puts the old value back, so one case cannot leak into the
 * next. Expected results are written out as literals or compared with a default-constructed
 * Settings.
 */
#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/data_dir.hpp"
#include "test_env.hpp"

namespace {

using settings::AiPreset;
using settings_test::ScopedEnv;

TEST(Settings, PresetsAndTheDefaultBlock) {
  const sim::AiSettings leicht = settings::ai_preset(AiPreset::Leicht);
  EXPECT_EQ(leicht, (sim::AiSettings{1, 15, 70, 40, sim::kAggressionPassiv, false, true}));
  EXPECT_EQ(settings::ai_preset(AiPreset::Schwer),
            (sim::AiSettings{3, 3, 135, 200, sim::kAggressionAggressiv, true, true}));
  EXPECT_EQ(settings::ai_preset(AiPreset::Normal), sim::AiSettings{});
  EXPECT_EQ(settings::Settings{}.ai, sim::AiSettings{});

  // The way back from block to preset works only while the three blocks differ from one another.
  for (const AiPreset p : {AiPreset::Leicht, AiPreset::Normal, AiPreset::Schwer}) {
    EXPECT_EQ(settings::matching_ai_preset(settings::ai_preset(p)), p);
  }
  sim::AiSettings custom = settings::ai_preset(AiPreset::Schwer);
  custom.defend = false;
  EXPECT_FALSE(settings::matching_ai_preset(custom));
  custom = settings::ai_preset(AiPreset::Normal);
  // One changed field is enough to lose the match, even in a block that is otherwise Normal.
  custom.income_percent = 120;
  EXPECT_FALSE(settings::matching_ai_preset(custom));
}

TEST(Settings, SanitizePlayerName) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Anna-Lena_2000 xxxxxxxxxx", "Anna-Lena_2000 xxxxx"},
      {"  Jörg Ünal  ", "Jörg Ünal"},
      {"a#b!c/d", "abcd"},
      {"Ελένη.日本語", "Ελένη.日本語"},
      {"x\ny\tz\r", "xyz"},
      {"!!!!!!!!!!!!!!!!!!!!!!!!!abc", "abc"},             // dropped characters do not count
      {"abcdefghijklmnopqrs tuv", "abcdefghijklmnopqrs"},  // cut at 20, then trimmed
      {"\xFF"
       "ab\xC3",
       "ab"},  // broken bytes are dropped
      {"!!!", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(settings::sanitize_player_name(c.in), c.out) << c.in;
}

TEST(Settings, DefaultNameFromUsernameElseUser) {
  struct Case {
    std::optional<std::string> username;
    std::optional<std::string> user;
    const char* name;
  };
  // USERNAME comes first, then USER, then the fixed name. A variable counts only if something is
  // left after cleaning: "!!!" cleans to nothing, so "bob" is used.
  const Case cases[] = {
      {" Jörg#1 ", "anna", "Jörg1"},
      {std::nullopt, "anna", "anna"},
      {"!!!", "bob", "bob"},
      {"\xFF\xFE", "bob", "bob"},
      {std::nullopt, std::nullopt, "Kommandant"},
      {"", "", "Kommandant"},
      {"\xFF", "###", "Kommandant"},
  };
  for (const Case& c : cases) {
    ScopedEnv username("USERNAME", c.username);
    ScopedEnv user("USER", c.user);
    EXPECT_EQ(settings::default_player_name(), c.name);
    const settings::Settings d = settings::default_settings();
    // Comparing whole structs shows that the name is the one field in which default_settings
    // differs from Settings{}.
    settings::Settings expected;
    expected.name = c.name;
    EXPECT_EQ(d, expected);
  }
}

TEST(Settings, SettlingATypedNameTrimsItOrFallsBackToTheDefault) {
  ScopedEnv username("USERNAME", "Mira");
  settings::Settings s;
  s.name = "Anna ";
  settings::settle_player_name(s);
  EXPECT_EQ(s.name, "Anna");
  s.name = "   ";
  settings::settle_player_name(s);
  EXPECT_EQ(s.name, "Mira");
}

TEST(Settings, DataFolderFollowsAppData) {
  {
    ScopedEnv appdata("APPDATA", "/home/x/AppData/Roaming");
    EXPECT_EQ(settings::data_dir(), std::filesystem::path("/home/x/AppData/Roaming/Vantorquel"));
    EXPECT_EQ(settings::settings_file_path(),
              std::filesystem::path("/home/x/AppData/Roaming/Vantorquel/einstellungen.txt"));
  }
  {
    // Unset and empty give different paths: path equality goes element by element, so
    // "./Vantorquel" is not equal to "Vantorquel".
    ScopedEnv appdata("APPDATA", std::nullopt);
    EXPECT_EQ(settings::data_dir(), std::filesystem::path("./Vantorquel"));
  }
  {
    ScopedEnv appdata("APPDATA", "");  // taken as it is: the working folder, too
    EXPECT_EQ(settings::data_dir(), std::filesystem::path("Vantorquel"));
  }
}

}  // namespace
