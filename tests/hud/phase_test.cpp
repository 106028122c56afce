#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "campaign/progress.hpp"
#include "hud/hud_world.hpp"
#include "support/temp_dir.hpp"
#include "ui/hud.hpp"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct PhaseWorld {
  vq_test::TempDir temp;
  engine::World w;
  PhaseWorld() {
    ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
    w.insert_resource(hud_test::two_player_match());
    w.insert_resource(sim::Phase::Playing);
  }
  ~PhaseWorld() { ::unsetenv("APPDATA"); }
  sim::GameRes& game() { return w.resource<sim::GameRes>(); }
  sim::Phase phase() { return w.resource<sim::Phase>(); }
  void mission(std::string id) {
    game().mission = sim::MissionScript{};
    game().mission->id = std::move(id);
  }
};

TEST(PhaseSystem, RunningMatchStaysAndAResultEndsIt) {
  PhaseWorld p;
  ui::phase_system(p.w);
  EXPECT_EQ(p.phase(), sim::Phase::Playing);
  p.game().result = 1;
  ui::phase_system(p.w);
  EXPECT_EQ(p.phase(), sim::Phase::Over);
  p.w.insert_resource(sim::Phase::Menu);
  ui::phase_system(p.w);
  EXPECT_EQ(p.phase(), sim::Phase::Menu);
}

TEST(PhaseSystem, WonMissionIsRecordedSortedOnceAndOnlyWhenWon) {
  PhaseWorld p;
  const fs::path file = campaign::campaign_progress_path();
  EXPECT_FALSE(fs::exists(file.parent_path()));

  // No winner and a lost mission write nothing.
  p.mission("menschen-2");
  p.game().result = sim::kNoWinner;
  ui::phase_system(p.w);
  EXPECT_EQ(p.phase(), sim::Phase::Over);
  p.w.insert_resource(sim::Phase::Playing);
  p.game().result = 1;
  ui::phase_system(p.w);
  EXPECT_FALSE(fs::exists(file));

  // A win creates the folder and the file with the ids sorted as texts.
  p.w.insert_resource(sim::Phase::Playing);
  p.game().result = 0;
  ui::phase_system(p.w);
  ASSERT_TRUE(fs::exists(file));
  p.w.insert_resource(sim::Phase::Playing);
  p.mission("guardians-1");
  ui::phase_system(p.w);
  p.w.insert_resource(sim::Phase::Playing);
  p.mission("menschen-1");
  ui::phase_system(p.w);
  const std::string text = slurp(file);
  EXPECT_EQ(
      text,
      "# Vantorquel – abgeschlossene Kampagnenmissionen\nguardians-1\nmenschen-1\nmenschen-2\n");

  // A second win of a recorded mission does not rewrite the file.
  std::ofstream(file, std::ios::app) << "# eigene Zeile\n";
  p.w.insert_resource(sim::Phase::Playing);
  ui::phase_system(p.w);
  EXPECT_EQ(slurp(file), text + "# eigene Zeile\n");
}

TEST(PhaseSystem, AWinThatCannotBeRecordedIsToldWhereMatchMessagesAppear) {
  PhaseWorld p;
  // A folder in the file's place cannot be read by anyone; the file and its wins stay.
  const fs::path file = campaign::campaign_progress_path();
  fs::create_directories(file / "alt");
  p.mission("menschen-2");
  p.game().result = 0;
  ui::phase_system(p.w);
  EXPECT_EQ(p.phase(), sim::Phase::Over);
  EXPECT_TRUE(fs::is_directory(file / "alt"));
  const std::vector<sim::PlayerMessage> expected = {
      {ui::hud_player(p.game()),
       "Kampagnenfortschritt konnte nicht gespeichert werden: keine Datei"}};
  EXPECT_EQ(p.game().messages, expected);

  // A lost mission has nothing to record and nothing to tell.
  p.game().messages.clear();
  p.w.insert_resource(sim::Phase::Playing);
  p.game().result = 1;
  ui::phase_system(p.w);
  EXPECT_TRUE(p.game().messages.empty());
}

}  // namespace
