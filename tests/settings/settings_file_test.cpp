/*
 * Pins down the text form of the settings and how loading and saving treat the file on disk. The
 * first tests pass strings to settings_from_text and compare the returned record; the same call
 * also sets the key letters, which are not in the record but in bindings shared by the whole
 * process, so those are checked separately. The later tests put files into a temporary data folder
 * and run load_settings and save_settings on them. There, loading marks a file it could not use
 * with keep_old_file, and the next save moves that file to the backup path before it writes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "engine/platform/files.hpp"
#include "settings/data_dir.hpp"
#include "settings/key_bindings.hpp"
#include "settings/settings.hpp"
#include "support/temp_dir.hpp"
#include "test_env.hpp"
#include "util/numfmt.hpp"

namespace settings {
// Failures show the record as the file would hold it.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "\n" << settings_text(s);
}
}  // namespace settings

namespace {

namespace fs = std::filesystem;
using settings::KeyAction;
using settings::KeyTag;
using settings::Settings;
using settings_test::ScopedEnv;
using settings_test::TempAppData;

// The exact text of a default file: one name=value line per setting, then one "taste." line per
// action in slot order. It serves as expected output and as input, so a new setting or a changed
// default needs an edit here. The name is the one the fixture puts into USERNAME.
constexpr const char* kDefaultsFile =
    "# Vantorquel-Einstellungen\n"
    "name=Kommandant\n"
    "ki.aggression=normal\n"
    "ki.erster_angriff=5\n"
    "ki.einkommen=100\n"
    "ki.reaktion=2\n"
    "ki.armee_max=200\n"
    "ki.expandieren=1\n"
    "ki.verteidigung=1\n"
    "tempo=1\n"
    "vollbild=0\n"
    "vsync=1\n"
    "schatten=0\n"
    "kantenglaettung=1\n"
    "leuchten=1\n"
    "ui_skalierung=1\n"
    "kamera.rand=1\n"
    "kamera.tempo=1\n"
    "modelle.import=1\n"
    "online.updates=1\n"
    "online.lobby=0\n"
    "online.treff=1\n"
    "online.id=\n"
    "taste.CamUp=W\n"
    "taste.CamDown=S\n"
    "taste.CamLeft=A\n"
    "taste.CamRight=D\n"
    "taste.RotLeft=Q\n"
    "taste.RotRight=E\n"
    "taste.Pause=I\n"
    "taste.Attack=F\n"
    "taste.Stop=X\n"
    "taste.Hold=H\n"
    "taste.Mine=M\n"
    "taste.Patrol=P\n"
    "taste.Build(10)=C\n"
    "taste.Build(11)=V\n"
    "taste.Build(12)=B\n"
    "taste.Build(13)=N\n"
    "taste.Build(14)=T\n"
    "taste.Build(15)=L\n"
    "taste.Build(16)=R\n"
    "taste.Train(0)=R\n"
    "taste.Train(1)=G\n"
    "taste.Train(2)=J\n"
    "taste.Train(3)=K\n"
    "taste.Train(17)=Z\n"
    "taste.Train(4)=L\n"
    "taste.Train(5)=B\n"
    "taste.Train(6)=U\n"
    "taste.Train(18)=Y\n"
    "taste.Train(19)=C\n"
    "taste.Train(7)=T\n"
    "taste.Train(8)=O\n";

std::string all_keys() {
  std::string keys;
  for (const KeyAction a : settings::KEY_ACTIONS) keys += static_cast<char>(settings::bound_key(a));
  return keys;
}

// In slot order, like the string all_keys() builds; position 10 is Mine.
constexpr std::string_view kDefaultKeys = "WSADQEIFXHMPCVBNTLRRGJKZLBUYCTO";

// Every test runs with a known default name and without a real data folder.
class SettingsFile : public testing::Test {
 protected:
  // The default name depends on the environment. Fixing it keeps the account that runs the tests
  // out of the expected texts.
  ScopedEnv username_{"USERNAME", "Kommandant"};
  ScopedEnv user_{"USER", std::nullopt};
  // Reading a text changes the shared key bindings, so they are put back for the next test.
  void TearDown() override { settings::reset_key_bindings(); }
};

TEST_F(SettingsFile, ValueRules) {
  struct Case {
    std::string text;
    std::function<void(Settings&)> change;  // applied to the defaults
  };
  // Six digits more than the 64 that an identity may hold.
  const std::string hex70(70, 'a');
  // An empty change means that the text has no effect. Repeated lines differ by type: a later
  // unreadable step resets to 1 (1.5, then x, gives 1), while a later unreadable integer keeps the
  // earlier value (150, then x, stays 150). Negative integers count as unreadable, so -5 keeps the
  // default 100 instead of being clamped to 25. For ki.reaktion, 18446744073709551615 is the
  // largest 64-bit number and is clamped to 3; one more overflows and is ignored.
  // ki.erster_angriff already ignores 4294967296, one above the 32-bit range.
  const Case cases[] = {
      // Only the header, unknown keys, lines without "=" and keys in other letter case.
      {"# Vantorquel-Einstellungen\n", [](Settings&) {}},
      {"farbe=rot\nTempo=1.5\nnur text\n\n=\n", [](Settings&) {}},
      // Steps: the first step within 0.001, else 1, also for unreadable numbers.
      {"tempo=2\n", [](Settings& s) { s.speed = 1.0f; }},
      {"tempo=0.5\ntempo=abc\n", [](Settings& s) { s.speed = 1.0f; }},
      {"tempo=schnell\n", [](Settings& s) { s.speed = 1.0f; }},
      {"tempo=0.7501\n", [](Settings& s) { s.speed = 0.75f; }},
      {"tempo=0.7505\n", [](Settings& s) { s.speed = 0.75f; }},
      {"tempo=+1.5\n", [](Settings& s) { s.speed = 1.5f; }},
      {"tempo=125e-2\n", [](Settings& s) { s.speed = 1.25f; }},
      {"tempo=.5\n", [](Settings& s) { s.speed = 0.5f; }},
      {"tempo=+1.5e+0\n", [](Settings& s) { s.speed = 1.5f; }},
      {"tempo=-0.5\n", [](Settings& s) { s.speed = 1.0f; }},
      {"tempo=1.5\ntempo=x\n", [](Settings& s) { s.speed = 1.0f; }},
      {"tempo=inf\n", [](Settings& s) { s.speed = 1.0f; }},
      {"ui_skalierung= 1.1 \n", [](Settings& s) { s.ui_scale = 1.1f; }},
      {"ui_skalierung=0.8\n", [](Settings& s) { s.ui_scale = 0.8f; }},
      {"kamera.tempo=2\n", [](Settings& s) { s.camera_speed = 2.0f; }},
      {"kamera.tempo=1.25\n", [](Settings& s) { s.camera_speed = 1.0f; }},
      // Integers: a bad one keeps the value, then the value is clamped.
      {"ki.einkommen=10\n", [](Settings& s) { s.ai.income_percent = 25; }},
      {"ki.einkommen=1000\n", [](Settings& s) { s.ai.income_percent = 300; }},
      {"ki.einkommen=-5\n", [](Settings&) {}},
      {"ki.einkommen=\n", [](Settings&) {}},
      {"ki.einkommen=abc\n", [](Settings&) {}},
      {"ki.einkommen = 150\n", [](Settings& s) { s.ai.income_percent = 150; }},
      {"ki.einkommen=150\nki.einkommen=x\n", [](Settings& s) { s.ai.income_percent = 150; }},
      {"ki.einkommen=1 50\n", [](Settings&) {}},
      {"ki.armee_max=2\n", [](Settings& s) { s.ai.army_max = 4; }},
      {"ki.armee_max=500\n", [](Settings& s) { s.ai.army_max = 200; }},
      {"ki.armee_max=-5\n", [](Settings&) {}},
      {"ki.reaktion=7\n", [](Settings& s) { s.ai.reaction = 3; }},
      {"ki.reaktion=0\n", [](Settings& s) { s.ai.reaction = 0; }},
      {"ki.reaktion=18446744073709551615\n", [](Settings& s) { s.ai.reaction = 3; }},
      {"ki.reaktion=18446744073709551616\n", [](Settings&) {}},
      {"ki.erster_angriff=+8\n", [](Settings& s) { s.ai.first_attack_minutes = 8; }},
      {"ki.erster_angriff=0007\n", [](Settings& s) { s.ai.first_attack_minutes = 7; }},
      {"ki.erster_angriff=61\n", [](Settings& s) { s.ai.first_attack_minutes = 60; }},
      {"ki.erster_angriff=+\n", [](Settings&) {}},
      {"ki.erster_angriff=++8\n", [](Settings&) {}},
      {"ki.erster_angriff=4294967296\n", [](Settings&) {}},
      // The attitude word, exactly.
      {"ki.aggression=passiv\n", [](Settings& s) { s.ai.aggression = 0; }},
      {"ki.aggression=aggressiv\n", [](Settings& s) { s.ai.aggression = 3; }},
      {"ki.aggression=Passiv\n", [](Settings&) {}},
      {"ki.aggression=3\n", [](Settings&) {}},
      // Flags are on only for "1".
      {"vsync=true\n", [](Settings& s) { s.vsync = false; }},
      {"vsync=\n", [](Settings& s) { s.vsync = false; }},
      {"vsync=0\nvsync=1\n", [](Settings&) {}},
      {"vollbild=true\nvollbild=01\n", [](Settings&) {}},
      {"vollbild=1\nschatten=1\nkantenglaettung=0\nleuchten=0\nkamera.rand=0\n"
       "modelle.import=0\nonline.updates=0\nonline.lobby=1\nonline.treff=0\n"
       "ki.expandieren=0\nki.verteidigung=0\n",
       [](Settings& s) {
         // Each line of this text turns a flag away from its default, so an ignored line would
         // show up as a difference. Note the pairing: online.lobby sets lobby_listing,
         // online.treff sets lobby_chat.
         s.fullscreen = s.shadows = s.lobby_listing = true;
         s.msaa = s.bloom = s.edge_scroll = s.imported_models = s.update_check = false;
         s.lobby_chat = s.ai.expand = s.ai.defend = false;
       }},
      // The name: cleaned; an empty result keeps the name.
      {"name=\n", [](Settings&) {}},
      {"name=!!!\n", [](Settings&) {}},
      {"name=Anna-Lena_2000 xxxxxxxxxx\n", [](Settings& s) { s.name = "Anna-Lena_2000 xxxxx"; }},
      {"name=a=b\n", [](Settings& s) { s.name = "ab"; }},
      {"name=  Jörg \n", [](Settings& s) { s.name = "Jörg"; }},
      // The identity: hexadecimal digits only, at most 64, an empty result empties it.
      {"online.id=12ab-CD\n", [](Settings& s) { s.online_id = "12abCD"; }},
      {"online.id=abc\nonline.id=xyz\n", [](Settings& s) { s.online_id = ""; }},
      {"online.id=" + hex70 + "\n", [&](Settings& s) { s.online_id = hex70.substr(0, 64); }},
      // Line ends: "\r\n" and a last line without "\n".
      {"tempo=1.5\r\nvsync=0\r\nname=Ida\r\n",
       [](Settings& s) { s.speed = 1.5f, s.vsync = false, s.name = "Ida"; }},
      {"vsync=0\ntempo=0.5", [](Settings& s) { s.vsync = false, s.speed = 0.5f; }},
      // Text that is not UTF-8 is no settings file at all.
      {"tempo=1.5\nname=Ida\xFF\n", [](Settings&) {}},
  };
  for (const Case& c : cases) {
    // Starting from the defaults also proves that a line changes nothing but its own setting and
    // that no value survives from the previous case.
    Settings expected = settings::default_settings();
    c.change(expected);
    EXPECT_EQ(settings::settings_from_text(c.text), expected) << c.text;
  }
}

TEST_F(SettingsFile, KeyLines) {
  struct Case {
    std::string text;
    KeyAction action;
    char32_t key;
  };
  // Only the first character counts, so "Zebra" gives Z. A digit, an umlaut or an empty value
  // leaves the default W. Action names and the "taste." prefix must match in letter case, an
  // action without a slot is ignored, and the last of two lines for one action wins.
  const Case cases[] = {
      {"taste.CamUp=q\n", {KeyTag::CamUp}, U'Q'},
      {"taste.CamUp=1\n", {KeyTag::CamUp}, U'W'},
      {"taste.CamUp=ä\n", {KeyTag::CamUp}, U'W'},
      {"taste.CamUp=\n", {KeyTag::CamUp}, U'W'},
      {"taste.Train(17)=Zebra\n", KeyAction::train(17), U'Z'},
      {"taste.Build(10) = k \n", KeyAction::build(10), U'K'},
      {"taste.Pause=p\n", {KeyTag::Pause}, U'P'},
      {"taste.pause=P\n", {KeyTag::Pause}, U'I'},
      {"Taste.Pause=P\n", {KeyTag::Pause}, U'I'},
      {"taste.Build(9)=K\n", KeyAction::build(9), settings::kNoKey},
      {"taste.Hold=G\ntaste.Hold=J\n", {KeyTag::Hold}, U'J'},
  };
  for (const Case& c : cases) {
    // The returned record is not needed; the call is made for its effect on the shared bindings.
    settings::settings_from_text(c.text);
    EXPECT_EQ(settings::bound_key(c.action), c.key) << c.text;
  }
  // Nothing but the named action moves, and nothing stays from an earlier file.
  settings::settings_from_text("taste.Mine=Q\n");
  std::string expected(kDefaultKeys);
  // Slot 10 is Mine, so M becomes Q. RotLeft has Q as well: reading accepts a letter that is
  // already in use.
  expected[10] = 'Q';
  EXPECT_EQ(all_keys(), expected);
  // The lone byte 0xC3 starts a UTF-8 sequence that never ends, so the whole text is refused,
  // including its valid first line. The bindings fall back to the defaults rather than keeping the
  // Q set just before.
  settings::settings_from_text("taste.Mine=Q\n\xC3");
  EXPECT_EQ(all_keys(), kDefaultKeys);
}

TEST_F(SettingsFile, OldPauseAndPatrolLettersAreSwappedBack) {
  struct Case {
    const char* text;
    char32_t pause;
    char32_t patrol;
  };
  // The swap needs both lines, Pause on P and Patrol on I, in either order, so it can only be
  // decided once the whole text is read. One of them alone is taken as it stands, even where both
  // actions then share a letter, as in the third and fourth rows.
  const Case cases[] = {
      {"taste.Patrol=I\ntaste.Pause=P\n", U'I', U'P'},
      {"taste.Pause=P\ntaste.Patrol=I\n", U'I', U'P'},
      {"taste.Patrol=I\n", U'I', U'I'},
      {"taste.Pause=P\n", U'P', U'P'},
      {"taste.Patrol=I\ntaste.Pause=K\n", U'K', U'I'},
  };
  for (const Case& c : cases) {
    settings::settings_from_text(c.text);
    EXPECT_EQ(settings::bound_key({KeyTag::Pause}), c.pause) << c.text;
    EXPECT_EQ(settings::bound_key({KeyTag::Patrol}), c.patrol) << c.text;
  }
}

TEST_F(SettingsFile, DefaultsWriteExactlyTheseLines) {
  // settings_text takes the letters from the shared bindings and not from the record, so these
  // must be at their defaults for the exact comparison.
  settings::reset_key_bindings();
  EXPECT_EQ(settings::settings_text(settings::default_settings()), kDefaultsFile);
  EXPECT_EQ(settings::settings_from_text(kDefaultsFile), settings::default_settings());
}

TEST_F(SettingsFile, EveryStepValueReadsBackExactly) {
  Settings s = settings::default_settings();
  for (const float v : settings::kSpeedSteps) {
    s.speed = v;
    // The comparison is exact, without a tolerance: the written number must lead back to the very
    // same float, which works because reading snaps to a step.
    EXPECT_EQ(settings::settings_from_text(settings::settings_text(s)).speed, v);
  }
  for (const float v : settings::kUiScaleSteps) {
    s.ui_scale = v;
    EXPECT_EQ(settings::settings_from_text(settings::settings_text(s)).ui_scale, v);
  }
  for (const float v : settings::kCameraSpeedSteps) {
    s.camera_speed = v;
    EXPECT_EQ(settings::settings_from_text(settings::settings_text(s)).camera_speed, v);
  }
  s.ui_scale = 1.1f;
  s.camera_speed = 0.75f;
  const std::string text = settings::settings_text(s);
  // 1.1f is not exactly 1.1 in binary, so printing all its digits would give a longer number. The
  // line breaks around the search text make sure that the whole line matches and not just its
  // beginning.
  EXPECT_NE(text.find("\nui_skalierung=1.1\n"), std::string::npos);
  EXPECT_NE(text.find("\nkamera.tempo=0.75\n"), std::string::npos);
}

TEST_F(SettingsFile, AggressionIsWrittenAsItsWordAndAnythingAboveAsAggressiv) {
  // The values 4 and 255 lie above the last word. They are written as "aggressiv", which reads
  // back as 3, so such a record does not survive a round trip unchanged.
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0, "passiv"},    {1, "defensiv"},  {2, "normal"},
      {3, "aggressiv"}, {4, "aggressiv"}, {255, "aggressiv"},
  };
  for (const auto& [value, word] : cases) {
    Settings s = settings::default_settings();
    s.ai.aggression = value;
    EXPECT_NE(settings::settings_text(s).find(std::string("\nki.aggression=") + word + "\n"),
              std::string::npos)
        << int{value};
  }
}

TEST_F(SettingsFile, WrittenTextNeverBreaksALine) {
  Settings s = settings::default_settings();
  // If the line break were written as it is, the rest would become a line of its own and bind
  // CamUp to K. The identity below tries the same with vsync.
  s.name = "Eve\ntaste.CamUp=K ";
  s.online_id = "ab\nvsync=0";
  const Settings back = settings::settings_from_text(settings::settings_text(s));
  // The line break, the "=" and the space at the end are dropped; the dot is allowed in a name.
  EXPECT_EQ(back.name, "Evetaste.CamUpK");
  // Only hexadecimal digits remain: a and b, then the c of "vsync" and the final 0.
  EXPECT_EQ(back.online_id, "abc0");
  EXPECT_TRUE(back.vsync);
  EXPECT_EQ(settings::bound_key({KeyTag::CamUp}), U'W');
}

TEST_F(SettingsFile, NoFileGivesTheDefaultsSilently) {
  TempAppData appdata;
  // Loading without a file must also bring the letters back to their defaults, so one is changed
  // first.
  settings::set_key_binding({KeyTag::Stop}, U'Y');
  // A missing file is the normal first start, so nothing may be logged.
  testing::internal::CaptureStderr();
  EXPECT_EQ(settings::load_settings(), settings::default_settings());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(all_keys(), kDefaultKeys);
  // Loading only reads; the data folder is not created until something is saved.
  EXPECT_FALSE(fs::exists(appdata.data_dir()));
}

TEST_F(SettingsFile, SaveAndLoadRoundTripByteForByte) {
  TempAppData appdata;
  Settings s = settings::default_settings();
  s.name = "Jörg Ünal-2.0";
  s.online_id = "00ffAB9c";
  s.ai = {0, 30, 175, 60, sim::kAggressionDefensiv, false, true};
  s.speed = 0.75f;
  s.ui_scale = 1.1f;
  s.camera_speed = 2.0f;
  s.fullscreen = s.shadows = s.lobby_listing = true;
  s.vsync = s.bloom = s.lobby_chat = false;
  // Given in lower case but stored as O, so the file holds the capital. CamUp thereby gives up W,
  // which Train(19) takes on the next line.
  settings::set_key_binding({KeyTag::CamUp}, U'o');
  settings::set_key_binding(KeyAction::train(19), U'W');

  settings::save_settings(s);  // creates the data folder
  // Kept to compare with the second save, which must produce the same bytes.
  const auto first = engine::platform::read_file(appdata.file()).bytes;
  ASSERT_TRUE(first);
  const std::string keys = all_keys();

  // Without this the letters would still be in memory, and the check after loading would pass even
  // if the file held none.
  settings::reset_key_bindings();
  const Settings loaded = settings::load_settings();
  EXPECT_EQ(loaded, s);
  EXPECT_EQ(all_keys(), keys);

  Settings again = loaded;
  settings::save_settings(again);
  // Saving takes the record by reference and may change it, but here there is no old file to keep,
  // so it stays as loaded.
  EXPECT_EQ(again, loaded);
  EXPECT_EQ(engine::platform::read_file(appdata.file()).bytes, first);
  // Replaced in one step: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(appdata.data_dir()), fs::directory_iterator{}), 1);
}

TEST_F(SettingsFile, MigratedKeysAreSavedTheNewWay) {
  TempAppData appdata;
  fs::create_directories(appdata.data_dir());
  // The returned value is an error, so false means that the file was written.
  ASSERT_FALSE(engine::platform::write_file_atomic(
      appdata.file(), "# Vantorquel-Einstellungen\ntaste.Patrol=I\ntaste.Pause=P\n"));
  Settings loaded = settings::load_settings();
  settings::save_settings(loaded);
  EXPECT_EQ(engine::platform::read_file(appdata.file()).bytes, kDefaultsFile);
}

TEST_F(SettingsFile, AFailedSaveLogsOneLineAndKeepsGoing) {
  TempAppData appdata;
  // A plain file where the data folder should be: neither the folder nor the file can be made.
  ASSERT_FALSE(engine::platform::write_file_atomic(appdata.data_dir(), "kein Ordner"));
  Settings s = settings::default_settings();
  testing::internal::CaptureStderr();
  settings::save_settings(s);
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string prefix =
      "Einstellungen konnten nicht gespeichert werden (" + appdata.file().string() + "): ";
  // Fatal, because the checks below measure the log against this prefix.
  ASSERT_TRUE(log.starts_with(prefix)) << log;
  EXPECT_TRUE(log.ends_with("\n"));
  EXPECT_GT(log.size(), prefix.size() + 1);  // the system's error text
  // The first line break is also the last character, so the message is exactly one line.
  EXPECT_EQ(log.find('\n'), log.size() - 1);
  // The file that stood in the way is neither replaced nor changed.
  EXPECT_EQ(engine::platform::read_file(appdata.data_dir()).bytes, "kein Ordner");
}

// What lies at a path: its type, and its bytes when it is a regular file.
std::pair<fs::file_type, std::string> snapshot(const fs::path& path) {
  // symlink_status does not follow a link and does not open the path. Only a regular file is read
  // afterwards, since opening a pipe without a writer would block. For a folder only the type is
  // compared, not what it contains.
  const fs::file_type type = fs::symlink_status(path).type();
  return {type, type == fs::file_type::regular ? vq_test::read_text(path) : std::string()};
}

// A file that is there but gives only the defaults is the player's all the same: the first save
// keeps it as "einstellungen.txt.bak", and only then writes the defaults in its place.
TEST_F(SettingsFile, AFileReadAsTheDefaultsSurvivesTheFirstSaveAsBackup) {
  const std::string named = "# Vantorquel-Einstellungen\nname=Anna\n";
  // One byte short of the limit together with the named line. Adding "\n" gives exactly
  // kMaxDataFileBytes, which is still read; adding "#\n" gives one byte more, which is refused.
  const std::string padding(settings::kMaxDataFileBytes - named.size() - 1, '#');
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool kept;                // read as the defaults, so kept aside by the first save
    std::string loaded_name;  // the name the file gives
  };
  const std::vector<Case> cases = {
      {"normal", [&](const fs::path& f) { vq_test::write_text(f, named); }, false, "Anna"},
      {"missing", [](const fs::path&) {}, false, "Kommandant"},
      {"not UTF-8", [&](const fs::path& f) { vq_test::write_text(f, named + "vsync=\xFF\n"); },
       true, "Kommandant"},
      {"at the size limit",
       [&](const fs::path& f) { vq_test::write_text(f, named + padding + "\n"); }, false, "Anna"},
      {"over the size limit",
       [&](const fs::path& f) { vq_test::write_text(f, named + padding + "#\n"); }, true,
       "Kommandant"},
      // Unreadable for every user, root included.
      {"unreadable (a folder)", [](const fs::path& f) { vq_test::write_text(f / "alt.txt", "x"); },
       true, "Kommandant"},
      {"pipe",
       [](const fs::path& f) {
         // mkfifo does not create missing folders, so the data folder has to exist first.
         fs::create_directories(f.parent_path());
         // A failed assertion leaves only this lambda, not the test. Loading has to recognise the
         // pipe without waiting on it, or the test would hang here.
         ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0);
       },
       true, "Kommandant"},
  };
  for (const Case& c : cases) {
    TempAppData appdata;
    c.make(appdata.file());
    // Taken before loading, so that it shows the player's file as it was.
    const auto before = snapshot(appdata.file());
    Settings s = settings::load_settings();
    // Only a file that exists but could not be used is marked; a missing one has nothing to keep.
    EXPECT_EQ(s.keep_old_file, c.kept) << c.name;
    EXPECT_EQ(s.name, c.loaded_name) << c.name;

    // Makes the saved text differ from the plain defaults.
    s.vsync = false;
    settings::save_settings(s);
    // Cleared by the save, so that the file just written is not itself moved to the backup next
    // time.
    EXPECT_FALSE(s.keep_old_file) << c.name;
    EXPECT_EQ(vq_test::read_text(appdata.file()), settings::settings_text(s)) << c.name;
    const fs::path backup = settings::settings_backup_path();
    EXPECT_EQ(backup, appdata.data_dir() / "einstellungen.txt.bak");
    if (c.kept) {
      // Type and bytes both match, so a folder or pipe has itself been moved there, not replaced
      // by a regular file.
      EXPECT_EQ(snapshot(backup), before) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(backup)) << c.name;
    }

    // Later saves write as always and leave the backup alone.
    s.vsync = true;
    settings::save_settings(s);
    EXPECT_EQ(vq_test::read_text(appdata.file()), settings::settings_text(s)) << c.name;
    if (c.kept) EXPECT_EQ(snapshot(backup), before) << c.name;
  }
}

// Two runs of the game that both read the player's file as the defaults: the first save keeps
// it aside, the second finds the first one's file in its place and only writes its own.
TEST_F(SettingsFile, TwoRunsKeepThePlayersFileAsTheBackup) {
  // As long as the limit on its own, so with the name line in front the file is 10 bytes too
  // large.
  const std::string padding(settings::kMaxDataFileBytes, '#');
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"not UTF-8", [](const fs::path& f) { vq_test::write_text(f, "name=Anna\xFF\n"); }},
      {"over the size limit",
       [&](const fs::path& f) { vq_test::write_text(f, "name=Anna\n" + padding); }},
      {"a folder", [](const fs::path& f) { vq_test::write_text(f / "alt.txt", "x"); }},
  };
  for (const auto& [name, make] : cases) {
    TempAppData appdata;
    make(appdata.file());
    const auto before = snapshot(appdata.file());
    // Both records are loaded before either is saved, so both carry the mark for the same file.
    Settings first = settings::load_settings();
    Settings second = settings::load_settings();
    ASSERT_TRUE(first.keep_old_file && second.keep_old_file) << name;

    first.vsync = false;
    settings::save_settings(first);
    // Each run changes a different flag, so the text on disk tells which of them wrote last.
    second.shadows = true;
    settings::save_settings(second);

    // Had the second save moved the file as well, the backup would now hold the first run's
    // settings and the player's file would be gone.
    EXPECT_EQ(snapshot(settings::settings_backup_path()), before) << name;
    EXPECT_EQ(vq_test::read_text(appdata.file()), settings::settings_text(second)) << name;
    // The mark is cleared although this save had nothing to move.
    EXPECT_FALSE(second.keep_old_file) << name;
    // Each goes on saving as usual.
    settings::save_settings(first);
    // The last save wins with its whole record; the flag changed by the other run is not merged
    // in.
    EXPECT_EQ(vq_test::read_text(appdata.file()), settings::settings_text(first)) << name;
    EXPECT_EQ(snapshot(settings::settings_backup_path()), before) << name;
  }
}

TEST_F(SettingsFile, TheBackupReplacesAnOlderOneOrNothingIsWritten) {
  TempAppData appdata;
  const fs::path backup = settings::settings_backup_path();
  vq_test::write_text(backup, "ältere Sicherung\n");
  vq_test::write_text(appdata.file(), "name=Anna\xFF\n");
  Settings s = settings::load_settings();
  settings::save_settings(s);
  // The older backup is overwritten: there is one backup, holding the latest file that could not
  // be used.
  EXPECT_EQ(vq_test::read_text(backup), "name=Anna\xFF\n");
  EXPECT_EQ(vq_test::read_text(appdata.file()), settings::settings_text(s));

  // A backup that cannot be replaced (a folder with something in it): the damaged file stays,
  // nothing is written, the warning names the settings file, and the next save tries again.
  fs::remove(backup);
  // Writing a file below the backup path turns that path into a folder with content, which a
  // rename cannot replace.
  vq_test::write_text(backup / "belegt", "x");
  vq_test::write_text(appdata.file(), "name=Anna\xFF\n");
  // The earlier save cleared the mark; loading the newly damaged file sets it again.
  s = settings::load_settings();
  testing::internal::CaptureStderr();
  settings::save_settings(s);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(log.starts_with("Einstellungen konnten nicht gespeichert werden (" +
                              appdata.file().string() + "): "))
      << log;
  // Moving comes before writing, so when the move fails the player's only copy is still in place.
  EXPECT_EQ(vq_test::read_text(appdata.file()), "name=Anna\xFF\n");
  EXPECT_TRUE(s.keep_old_file);
}

}  // namespace
