/*
 * Checks the texts the menu builds for campaign missions, research stages and lobby maps. The two
 * mission tests share the five-mission campaign from probe_campaign and differ in the progress
 * they pass in. That progress holds ids such as "probe-1", numbered from 1, while the text
 * functions take a mission index from 0. Unit names in the expected strings are looked up through
 * sim::kind_name, but the German wording around them is written out and has to change together
 * with the menu.
 */
#include <gtest/gtest.h>

#include "campaign/campaign.hpp"
#include "maps/builtin.hpp"
#include "sim/kinds.hpp"
#include "ui/menu_text.hpp"
#include "ui/names.hpp"

namespace {

using namespace ui;

// Joins the names with ", " in the order given, so the list must be in the order the menu shows.
std::string names_of(std::initializer_list<std::uint8_t> kinds, std::uint8_t faction) {
  std::string out;
  for (std::uint8_t k : kinds) {
    if (!out.empty()) out += ", ";
    out += sim::kind_name(faction, k);
  }
  return out;
}

// A campaign of the second faction with one mission per objective kind.
campaign::CampaignDef probe_campaign() {
  campaign::CampaignDef c;
  c.key = "probe";
  c.title = "Probe";
  c.description = "Einleitung";
  c.faction = 1;
  // Fills in what the missions share; each one is then adjusted through back(), which must happen
  // before the next push_back. Which objective fields count depends on the variant: kind for
  // DestroyKind, value for Survive and Mine, kind and count for Build.
  auto mission = [](campaign::ObjectiveVariant v, std::uint8_t kind, float value,
                    std::uint64_t count) {
    campaign::CampaignMission m;
    m.title = "M";
    m.briefing = "Auftrag";
    m.map_name = "Zwillingsringe";
    m.objective = {v, kind, value, count};
    m.stage = 1;
    return m;
  };
  c.missions.push_back(mission(campaign::DestroyKind, 10, 0, 0));
  // The objective must name kind 10 as faction 2 calls it. That faction comes from this party, as
  // the campaign itself plays faction 1.
  c.missions.back().parties = {{"Feind", 1, 2}};
  c.missions.back().ai_preset = campaign::kPresetSchwer;
  // 630 seconds are 10.5 minutes, which the text shows as 11.
  c.missions.push_back(mission(campaign::Survive, 0, 630.0f, 0));
  // The mission's own half-size overrides that of the map: the same map reads Riesig here and
  // Mittel in the missions without one.
  c.missions.back().half_size = 560.0f;
  c.missions.push_back(mission(campaign::Mine, 0, 2500.0f, 0));
  // A map name missing from the built-in list is still shown, with Mittel as its size.
  c.missions.back().map_name = "Unbekannt";
  c.missions.back().stage = 3;
  c.missions.push_back(mission(campaign::Build, 11, 0, 3));
  c.missions.push_back(mission(campaign::DestroyAll, 0, 0, 0));
  c.missions.back().ai_preset = campaign::kPresetLeicht;
  return c;
}

TEST(MissionFacts, OneMissionOfEachObjectiveKind) {
  const campaign::CampaignDef c = probe_campaign();
  const std::vector<maps::MapDef> maps = maps::builtin_maps();
  // The first three are won, so the fourth is open and the fifth locked.
  const campaign::Progress done = {"probe-1", "probe-2", "probe-3"};
  const std::string stage1 = "Verfügbar: " + names_of({0, 1, 2, 10, 11, 12}, 1);
  // Only the fifth mission gets this line, because the fourth is not among the won ones.
  const std::string lock = "\nGesperrt – schließe zuerst die vorige Mission ab.";
  const std::string want[] = {
      "Ziel: alle feindlichen " + std::string(sim::kind_name(2, 10)) +
          " zerstören   ·   Karte: Zwillingsringe (Mittel)   ·   Stärke: Schwer\n" + stage1,
      "Ziel: 11 Minuten durchhalten   ·   Karte: Zwillingsringe (Riesig)   ·   Stärke: Normal\n" +
          stage1,
      "Ziel: 2500 Biomasse abbauen   ·   Karte: Unbekannt (Mittel)   ·   Stärke: Normal\n"
      "Verfügbar: " +
          names_of({4, 6, 15, 17}, 1) +
          "\nForschung: Waffen I, Chitinpanzer I, Verbesserter Antrieb",
      "Ziel: 3× " + std::string(sim::kind_name(1, 11)) +
          " errichten   ·   Karte: Zwillingsringe (Mittel)   ·   Stärke: Normal\n" + stage1,
      "Ziel: alle feindlichen Strukturen zerstören   ·   Karte: Zwillingsringe (Mittel)   ·   "
      "Stärke: Leicht\n" +
          stage1 + lock,
  };
  for (std::uint64_t m = 0; m < 5; ++m) EXPECT_EQ(mission_facts(c, m, done, maps), want[m]) << m;
  // An index one past the last mission gives an empty text.
  EXPECT_EQ(mission_facts(c, 5, done, maps), "");
}

TEST(MissionLabels, MarksBriefingsAndTitles) {
  const campaign::CampaignDef c = probe_campaign();
  // The third mission is won without the second: it keeps its mark.
  const campaign::Progress done = {"probe-1", "probe-3"};
  EXPECT_EQ(mission_label(c, 0, done), "1. M  ✓");
  EXPECT_EQ(mission_label(c, 1, done), "2. M");
  EXPECT_EQ(mission_label(c, 2, done), "3. M  ✓");
  EXPECT_EQ(mission_mark(c, 2, done), MissionMark::Done);
  // Mission 4 is open because mission 3 is won; that mission 2 is not makes no difference. Mission
  // 5 stays locked until 4 is won.
  EXPECT_EQ(mission_label(c, 3, done), "4. M");
  EXPECT_EQ(mission_label(c, 4, done), "5. M  · gesperrt");
  EXPECT_EQ(mission_mark(c, 4, done), MissionMark::Locked);
  EXPECT_EQ(mission_title(c, 1), "Probe · Mission 2: M");
  // The campaign's description comes before the first briefing only, separated by a blank line.
  EXPECT_EQ(mission_briefing(c, 0), "Einleitung\n\nAuftrag");
  EXPECT_EQ(mission_briefing(c, 1), "Auftrag");
}

TEST(StageNames, NewKindsWithoutTheDroneAndNewTopics) {
  // Kind 0 was known before and kind 9 is the drone, so only kind 4 is left to name.
  EXPECT_EQ(new_unit_names({0, 9, 4}, {0}, 0),
            (std::vector<std::string>{std::string(sim::kind_name(0, 4))}));
  EXPECT_TRUE(new_unit_names({9}, {}, 1).empty());
  EXPECT_EQ(new_research_names({0, 3, 9}, {0}, 2),
            (std::vector<std::string>{"Resonanzhülle I", "Resonanzschild"}));
  EXPECT_EQ(new_research_names({3}, {}, 1), (std::vector<std::string>{"Chitinpanzer I"}));
}

TEST(LobbyMapText, NameBeforeTheBarAndANumberAfterIt) {
  struct Case {
    std::string text, name;
    float half;
  } cases[] = {
      {"Zwillingsringe|450", "Zwillingsringe", 450.0f},
      {"Karte|300.3", "Karte", 300.3f},
      {"Karte|abc", "Karte", 0.0f},
      {"Ohne Strich", "Ohne Strich", 0.0f},
      {"A|B|3", "A", 0.0f},
      {"Karte|nan", "Karte", 0.0f},
      {"", "", 0.0f},
  };
  // A half-size of 0 means that no usable number followed the bar. In "A|B|3" the first bar ends
  // the name and the rest, "B|3", is not a number. "nan" has to become 0 too, since a NaN would
  // compare equal to nothing.
  for (const Case& c : cases) {
    const LobbyMapText got = parse_lobby_map(c.text);
    EXPECT_EQ(got.name, c.name);
    EXPECT_FLOAT_EQ(got.half_size, c.half) << c.text;
  }
}

}  // namespace
