#include "campaign/progress.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "settings/data_dir.hpp"
#include "settings/test_env.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using campaign::Progress;

const std::string kHeader = "# Vantorquel \xE2\x80\x93 abgeschlossene Kampagnenmissionen\n";

TEST(CampaignProgress, ReadingRules) {
  struct Case {
    const char* name;
    std::string text;
    Progress expected;
  };
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"header only", kHeader, {}},
      {"blanks around an id, a commented id", "  menschen-1 \t\n#menschen-2\n", {"menschen-1"}},
      {"comment after blanks", "   # menschen-2\nguardians-1\n", {"guardians-1"}},
      {"CRLF and no final line feed",
       "menschen-1\r\nskarrniden-2\r\nguardians-3",
       {"menschen-1", "skarrniden-2", "guardians-3"}},
      {"blank and CR-only lines", "\n\r\n \r\nmenschen-4\n\n", {"menschen-4"}},
      {"a bad byte costs only its line",
       "menschen-1\nmensch\xFF"
       "en-2\nmenschen-3\n",
       {"menschen-1", "menschen-3"}},
      {"unicode blanks trimmed", "\xE3\x80\x80menschen-5\xC2\xA0\n", {"menschen-5"}},
      {"foreign lines stay", "irgendwas\nmenschen-1\n", {"irgendwas", "menschen-1"}},
      {"an inner CR stays", "a\rb\n", {"a\rb"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(campaign::progress_from_text(c.text), c.expected) << c.name;
  }
}

TEST(CampaignProgress, UnlockingFollowsThePredecessor) {
  const auto table = campaign::campaign_table();
  auto open_missions = [&](const Progress& progress) {
    std::vector<std::vector<bool>> open;
    for (const auto& c : table) {
      open.emplace_back();
      for (std::uint64_t i = 0; i < 6; ++i) {
        open.back().push_back(campaign::mission_unlocked(c, i, progress));
      }
    }
    return open;
  };
  using Open = std::vector<std::vector<bool>>;
  const std::vector<bool> first_only = {true, false, false, false, false, false};
  EXPECT_EQ(open_missions({}), (Open{first_only, first_only, first_only}));
  EXPECT_EQ(open_missions({"menschen-1"}),
            (Open{{true, true, false, false, false, false}, first_only, first_only}));
  // Only the mission right before counts; a sixth mission never opens.
  EXPECT_EQ(open_missions({"menschen-3", "guardians-5"}),
            (Open{{true, false, false, true, false, false}, first_only, first_only}));
}

TEST(CampaignProgress, MissionIds) {
  const auto table = campaign::campaign_table();
  EXPECT_EQ(campaign::mission_id(table[0], 0), "menschen-1");
  EXPECT_EQ(campaign::mission_id(table[1], 4), "skarrniden-5");
  EXPECT_EQ(campaign::mission_id(table[2], 2), "guardians-3");
}

TEST(CampaignProgress, RecordingWritesTheSortedFile) {
  const settings_test::TempAppData appdata;
  const fs::path file = appdata.data_dir() / "kampagne.txt";
  EXPECT_EQ(campaign::campaign_progress_path(), file);
  EXPECT_TRUE(campaign::load_campaign_progress().empty());
  ASSERT_FALSE(fs::exists(appdata.data_dir()));

  // The folder is made on the first win.
  campaign::record_won_mission("menschen-2");
  EXPECT_EQ(vq_test::read_text(file), kHeader + "menschen-2\n");
  campaign::record_won_mission("guardians-1");
  campaign::record_won_mission("menschen-10");
  EXPECT_EQ(vq_test::read_text(file), kHeader + "guardians-1\nmenschen-10\nmenschen-2\n");
  EXPECT_EQ(campaign::load_campaign_progress(),
            (Progress{"guardians-1", "menschen-10", "menschen-2"}));

  // A known id leaves a hand-edited file as it is, byte for byte.
  const std::string edited = "skarrniden-1\r\n# meine Notiz\n  menschen-1  \n";
  vq_test::write_text(file, edited);
  campaign::record_won_mission("menschen-1");
  EXPECT_EQ(vq_test::read_text(file), edited);

  // A new one writes the set back: comments go, foreign lines stay, all sorted.
  vq_test::write_text(file, edited + "Zettel\n");
  campaign::record_won_mission("guardians-2");
  EXPECT_EQ(vq_test::read_text(file), kHeader + "Zettel\nguardians-2\nmenschen-1\nskarrniden-1\n");

  // An id that would not read back as itself is not written.
  for (const char* bad : {"", " menschen-3", "#menschen-3", "menschen-3\nguardians-4"}) {
    campaign::record_won_mission(bad);
  }
  EXPECT_EQ(campaign::load_campaign_progress(),
            (Progress{"Zettel", "guardians-2", "menschen-1", "skarrniden-1"}));
}

TEST(CampaignProgress, AFailedWriteLeavesTheOldFileWhole) {
  const settings_test::TempAppData appdata;
  const fs::path file = appdata.data_dir() / "kampagne.txt";
  campaign::record_won_mission("menschen-1");
  campaign::record_won_mission("menschen-2");
  const std::string before = vq_test::read_text(file);
  {
    const vq_test::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    campaign::record_won_mission("menschen-3");
  }
  EXPECT_EQ(vq_test::read_text(file), before);
  // Nothing half-written is left beside it.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(appdata.data_dir())) left.push_back(entry);
  EXPECT_EQ(left, std::vector<fs::path>{file});

  // The next win that can be written carries the whole set.
  campaign::record_won_mission("menschen-3");
  EXPECT_EQ(vq_test::read_text(file), kHeader + "menschen-1\nmenschen-2\nmenschen-3\n");
}

// What lies at a path, to tell that a win left it alone: its type, and its bytes when it is a
// regular file.
std::pair<fs::file_type, std::string> snapshot(const fs::path& path) {
  const fs::file_type type = fs::symlink_status(path).type();
  return {type, type == fs::file_type::regular ? vq_test::read_text(path) : std::string()};
}

// A win is recorded only over a file that was read or that is not there; one that is there but
// cannot be read keeps every earlier win, and the player is told why the new one is missing.
TEST(CampaignProgress, AWinNeverReplacesAFileThatCouldNotBeRead) {
  const std::string padding(settings::kMaxDataFileBytes - kHeader.size() - 12, '#');
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::optional<std::string> reason;  // none: the win is written
    Progress before;                    // what the menu reads from it
    std::string after;                  // the file after the win, when written
  };
  const std::vector<Case> cases = {
      {"normal",
       [](const fs::path& f) { vq_test::write_text(f, kHeader + "menschen-1\n"); },
       std::nullopt,
       {"menschen-1"},
       kHeader + "menschen-1\nmenschen-2\n"},
      {"missing", [](const fs::path&) {}, std::nullopt, {}, kHeader + "menschen-2\n"},
      {"damaged line",
       [](const fs::path& f) { vq_test::write_text(f, "menschen-1\nguard\xFFians-1\n"); },
       std::nullopt,
       {"menschen-1"},
       kHeader + "menschen-1\nmenschen-2\n"},
      {"at the size limit",
       [&](const fs::path& f) { vq_test::write_text(f, kHeader + padding + "\nmenschen-1\n"); },
       std::nullopt,
       {"menschen-1"},
       kHeader + "menschen-1\nmenschen-2\n"},
      {"over the size limit",
       [&](const fs::path& f) { vq_test::write_text(f, kHeader + padding + "#\nmenschen-1\n"); },
       "Datei zu groß",
       {},
       {}},
      // Unreadable for every user, root included.
      {"unreadable (a folder)",
       [](const fs::path& f) { vq_test::write_text(f / "menschen-1", "x"); },
       "keine Datei",
       {},
       {}},
      {"pipe",
       [](const fs::path& f) {
         fs::create_directories(f.parent_path());
         ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0);
       },
       "keine Datei",
       {},
       {}},
  };
  for (const Case& c : cases) {
    const settings_test::TempAppData appdata;
    const fs::path file = campaign::campaign_progress_path();
    c.make(file);
    const auto before = snapshot(file);
    EXPECT_EQ(campaign::load_campaign_progress(), c.before) << c.name;
    EXPECT_EQ(campaign::read_campaign_progress().ok(), !c.reason) << c.name;

    EXPECT_EQ(campaign::record_won_mission("menschen-2"), c.reason) << c.name;
    if (c.reason) {
      EXPECT_EQ(snapshot(file), before) << c.name;
    } else {
      EXPECT_EQ(vq_test::read_text(file), c.after) << c.name;
    }
  }
}

TEST(CampaignProgress, AnUnwritablePlaceIsSilent) {
  // A file where the data folder should be: there is no progress file to lose, and the win
  // cannot be written.
  const settings_test::TempAppData appdata;
  vq_test::write_text(appdata.data_dir(), "kein Ordner");
  EXPECT_EQ(campaign::record_won_mission("menschen-1"), std::nullopt);
  EXPECT_EQ(vq_test::read_text(appdata.data_dir()), "kein Ordner");
  EXPECT_TRUE(campaign::load_campaign_progress().empty());
}

}  // namespace
