/*
 * Checks the built-in campaign data against fixed expectations: which unit kinds and research
 * topics a stage unlocks, and what the missions of the three campaigns contain. The tests fetch
 * the data from the campaign functions themselves, so they share no state and can run in any
 * order. Campaigns and missions are addressed by zero-based index, while a wave names its owner by
 * player number, where 1 is the first entry of the mission's parties. Where a list's size is
 * asserted rather than expected, its elements are read right after, and a shorter list would be
 * indexed past its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "maps/builtin.hpp"

namespace {

using campaign::campaign_table;
using campaign::CampaignDef;
using campaign::CampaignMission;

// Unlocks are cumulative lists: a stage returns all it allows, not just what it adds. Stage 3, for
// instance, gives 14 kinds, the 10 of stage 2 followed by 4 new ones.
TEST(CampaignUnlocks, StagesAddKindsAndTopics) {
  struct Case {
    std::uint8_t stage;
    std::size_t kinds;
    std::size_t topics;
  };
  // Stages 0 and 1 give the same counts, and nothing is added after stage 5. The cases 6 and 255,
  // the largest value the type holds, check that a stage beyond the last defined step still gets
  // the full lists.
  for (const Case c : {Case{0, 7, 0}, Case{1, 7, 0}, Case{2, 10, 0}, Case{3, 14, 3}, Case{4, 19, 7},
                       Case{5, 20, 13}, Case{6, 20, 13}, Case{255, 20, 13}}) {
    // Widened to int because a stream prints a std::uint8_t as a character, which would make the
    // trace unreadable.
    SCOPED_TRACE(int{c.stage});
    const auto kinds = campaign::campaign_unit_unlocks(c.stage);
    const auto topics = campaign::campaign_research_unlocks(c.stage);
    EXPECT_EQ(kinds.size(), c.kinds);
    EXPECT_EQ(topics.size(), c.topics);
    // Distinct and inside the tables, so the counts are counts of different kinds.
    EXPECT_EQ(std::set<std::uint8_t>(kinds.begin(), kinds.end()).size(), kinds.size());
    EXPECT_EQ(std::set<std::uint8_t>(topics.begin(), topics.end()).size(), topics.size());
    // Together with the distinctness check this proves completeness: 20 different values below 20
    // can only be 0 to 19, so stage 5 leaves out no kind. The 13 topics work the same way.
    EXPECT_TRUE(std::ranges::all_of(kinds, [](std::uint8_t k) { return k < 20; }));
    EXPECT_TRUE(std::ranges::all_of(topics, [](std::uint8_t t) { return t < 13; }));
    // Each stage keeps what the one before allowed, in the same order.
    if (c.stage > 0) {
      // Only the first before.size() entries are compared, so a stage may append kinds but not
      // insert or reorder them.
      const auto before = campaign::campaign_unit_unlocks(c.stage - 1);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), kinds.begin()));
    }
  }
  EXPECT_EQ(campaign::campaign_unit_unlocks(1),
            (std::vector<std::uint8_t>{0, 1, 2, 9, 10, 11, 12}));
  // With the counts above, this list splits into its stages: the first 7 entries are stage 1, then
  // 3, 14, 16 come with stage 2, then 4, 6, 15, 17 with stage 3, then 13, 7, 5, 18, 19 with stage
  // 4, and 8 with stage 5.
  EXPECT_EQ(campaign::campaign_unit_unlocks(5),
            (std::vector<std::uint8_t>{0, 1, 2,  9,  10, 11, 12, 3,  14, 16,
                                       4, 6, 15, 17, 13, 7,  5,  18, 19, 8}));
  // For topics this is the only check of the order; the loop looks at their number, range and
  // distinctness.
  EXPECT_EQ(campaign::campaign_research_unlocks(5),
            (std::vector<std::uint8_t>{0, 3, 6, 1, 4, 7, 9, 2, 5, 8, 10, 11, 12}));
}

// The order of the campaigns is part of the contract: a campaign's position equals its faction
// number, and the other tests address campaigns by position. The keys are also the prefixes of the
// mission ids under which wins are stored, such as "menschen-1", so a changed key would no longer
// match saved progress.
TEST(CampaignTable, ThreeCampaignsOfFiveMissionsByFaction) {
  const std::vector<CampaignDef> table = campaign_table();
  ASSERT_EQ(table.size(), 3u);
  const char* keys[] = {"menschen", "skarrniden", "guardians"};
  const char* titles[] = {"Die Grenzkolonie", "Das Erwachen des Schwarms",
                          "Die Rückkehr der Wächter"};
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(table[c].key, keys[c]);
    EXPECT_EQ(table[c].title, titles[c]);
    EXPECT_EQ(table[c].faction, c);
    EXPECT_FALSE(table[c].description.empty());
    EXPECT_EQ(table[c].missions.size(), 5u);
  }
  EXPECT_TRUE(table[1].description.ends_with("und sich holen, was ihm gehört."));
}

// Covers twelve of the fifteen missions. Left out are the fifth of the first campaign, the third
// of the second and the first of the third, which other tests touch in part.
TEST(CampaignTable, MissionsSpotChecked) {
  using campaign::MissionObjective;
  // One expected mission. The parties leave out player 0, so start_order has one entry more than
  // parties and is a permutation of all player numbers: three parties go with {0, 2, 1, 3}.
  struct Case {
    std::size_t campaign, index;
    const char* title;
    const char* map;
    float half_size;
    std::vector<std::string> parties;
    std::vector<std::uint64_t> start_order;
    float money, gas;
    // Variants use different fields and leave the others at 0: Survive and Mine set the value
    // (480, 1500), DestroyKind the kind, and Build both kind and count (14, 4). Empty braces mean
    // the default objective.
    MissionObjective objective;
    // In these cases the stage is the mission's index plus one, so the fifth mission has stage 5,
    // where the unlock lists are complete.
    std::uint8_t preset, attitude, stage;
  };
  const std::vector<Case> cases = {
      {0,
       0,
       "Erstkontakt",
       "Trümmerkreuz",
       0,
       {"Außenposten Nebel-7"},
       {0, 1},
       300,
       0,
       {},
       0,
       0,
       1},
      {0,
       1,
       "Gas und Geschütze",
       "Zwillingsringe",
       0,
       {"Schwarm Kappa"},
       {0, 1},
       450,
       0,
       {campaign::Survive, 0, 480, 0},
       1,
       0,
       2},
      {0,
       2,
       "Der Felsenpass",
       "Felsenlabyrinth",
       0,
       {"Brutnest Sigma"},
       {0, 1},
       500,
       100,
       {campaign::DestroyKind, 13, 0, 0},
       1,
       1,
       3},
      {0,
       3,
       "Zwei Fronten",
       "Mauerring",
       0,
       {"Kepler-Tor", "Schwarm Ost", "Schwarm Süd"},
       {0, 2, 1, 3},
       600,
       150,
       {},
       1,
       2,
       4},
      {1,
       0,
       "Der erste Puls",
       "Nebelsee",
       220,
       {"Bergbauposten Ceres"},
       {0, 1},
       200,
       0,
       {campaign::Mine, 0, 1500, 0},
       0,
       0,
       1},
      {1,
       1,
       "Die Ernte",
       "Inselreich",
       0,
       {"Kolonie Inselreich"},
       {0, 1},
       400,
       0,
       {campaign::DestroyKind, 16, 0, 0},
       1,
       1,
       2},
      {1,
       3,
       "Wächter im Weg",
       "Engpass",
       420,
       {"Wächter des Engpasses", "Expedition Helios"},
       {0, 1, 2},
       600,
       150,
       {},
       1,
       2,
       4},
      {1,
       4,
       "Die Flut",
       "Weite Leere",
       560,
       {"Föderationsflotte", "Imperiale Flotte", "Wächter-Kern"},
       {0, 1, 2, 3},
       800,
       300,
       {},
       2,
       3,
       5},
      {2,
       1,
       "Die Pylonen",
       "Kreuzweg",
       0,
       {"Schwarm am Kreuzweg"},
       {0, 1},
       450,
       0,
       {campaign::Build, 14, 0, 4},
       1,
       0,
       2},
      {2,
       2,
       "Das Labyrinth",
       "Felsenlabyrinth",
       0,
       {"Plündererbund"},
       {1, 0},
       500,
       100,
       {campaign::DestroyKind, 10, 0, 0},
       1,
       1,
       3},
      {2,
       3,
       "Bündnis auf Zeit",
       "Schlachtfeld",
       300,
       {"Kolonie Vega", "Schwarm Nord", "Schwarm West"},
       {0, 2, 1, 3},
       600,
       150,
       {},
       1,
       2,
       4},
      {2,
       4,
       "Das letzte Siegel",
       "Mauerring",
       560,
       {"Großschwarm", "Föderation", "Schwarm Omega"},
       {0, 1, 2, 3},
       800,
       300,
       {},
       2,
       3,
       5},
  };
  const std::vector<CampaignDef> table = campaign_table();
  for (const Case& c : cases) {
    const CampaignMission& m = table[c.campaign].missions[c.index];
    // The label counts missions from 1, as their ids do: campaign 1, index 3 is traced as
    // "skarrniden 4".
    SCOPED_TRACE(table[c.campaign].key + " " + std::to_string(c.index + 1));
    EXPECT_EQ(m.title, c.title);
    EXPECT_EQ(m.map_name, c.map);
    // Exact comparison of floats is fine here, since the expected values are whole numbers that a
    // float holds without rounding.
    EXPECT_EQ(m.half_size, c.half_size);
    std::vector<std::string> names;
    for (const auto& p : m.parties) names.push_back(p.name);
    EXPECT_EQ(names, c.parties);
    EXPECT_EQ(m.start_order, c.start_order);
    EXPECT_EQ(m.money, c.money);
    EXPECT_EQ(m.gas, c.gas);
    EXPECT_EQ(m.objective.variant, c.objective.variant);
    EXPECT_EQ(m.objective.kind, c.objective.kind);
    EXPECT_EQ(m.objective.value, c.objective.value);
    EXPECT_EQ(m.objective.count, c.objective.count);
    EXPECT_EQ(m.ai_preset, c.preset);
    EXPECT_EQ(m.attitude, c.attitude);
    EXPECT_EQ(m.stage, c.stage);
  }
  // Teams: an ally in the fourth missions of the first and third campaign, a third side in the
  // fourth and fifth of the second.
  EXPECT_EQ(table[0].missions[3].parties[0].team, 0);
  EXPECT_EQ(table[2].missions[3].parties[0].team, 0);
  EXPECT_EQ(table[1].missions[3].parties[1].team, 2);
  EXPECT_EQ(table[1].missions[4].parties[2].team, 2);
  // The fifth mission of the first campaign is not among the cases above.
  EXPECT_EQ(table[0].missions[4].parties[1].faction, 2);
}

// Checks rules that hold for all missions inside the loop, then totals over the whole table, then
// details of single missions. The totals notice a wave or message added or removed anywhere, so
// they have to change along with the data.
TEST(CampaignTable, WavesMessagesAndBriefings) {
  const std::vector<CampaignDef> table = campaign_table();
  std::size_t waves = 0, messages = 0;
  std::set<std::string> briefings;
  for (const CampaignDef& c : table) {
    for (std::size_t i = 0; i < c.missions.size(); ++i) {
      const CampaignMission& m = c.missions[i];
      SCOPED_TRACE(c.key + " " + std::to_string(i + 1));
      waves += m.waves.size();
      messages += m.messages.size();
      briefings.insert(m.briefing);
      EXPECT_TRUE(std::ranges::any_of(m.messages, [](const auto& t) { return t.time == 2.0f; }));
      // Sorted by time through the projection; two entries with the same time are allowed.
      EXPECT_TRUE(std::ranges::is_sorted(m.messages, {}, &campaign::TimedMessage::time));
      EXPECT_TRUE(std::ranges::is_sorted(m.waves, {}, &campaign::MissionWave::time));
      for (const auto& w : m.waves) {
        // Every wave comes from an enemy party of the mission.
        ASSERT_GE(w.player, 1u);
        // Both bounds must hold before the next line subtracts 1: player 0 would wrap around in
        // unsigned arithmetic, and a number above the party count would index past the end.
        ASSERT_LE(w.player, m.parties.size());
        // Enemy means team 1 here. In the last mission of the second campaign the third party is
        // on team 2, so a wave with player 3 would fail this.
        EXPECT_EQ(m.parties[w.player - 1].team, 1);
        EXPECT_FALSE(w.units.empty());
      }
    }
  }
  EXPECT_EQ(waves, 20u);
  EXPECT_EQ(messages, 31u);
  // The set drops duplicates, so 15 entries for 15 missions mean that no two share a briefing.
  EXPECT_EQ(briefings.size(), 15u);
  EXPECT_FALSE(briefings.contains(""));

  const CampaignMission& hold = table[0].missions[1];
  EXPECT_EQ(hold.messages.size(), 4u);
  EXPECT_EQ(hold.waves.size(), 5u);
  EXPECT_EQ(hold.waves[0].time, 90.0f);
  ASSERT_EQ(hold.waves[4].units.size(), 3u);
  EXPECT_EQ(hold.waves[4].units[2].kind, 7);
  EXPECT_EQ(hold.waves[4].units[2].count, 1u);
  EXPECT_EQ(hold.waves[4].units[0].kind, 2);
  EXPECT_EQ(hold.waves[4].units[0].count, 10u);
  EXPECT_EQ(table[0].missions[0].messages[0].text,
            "Nova Thule meldet: Skarrniden-Signale jenseits des Felskreuzes.");
  EXPECT_EQ(table[0].missions[0].messages[2].text,
            "Tipp: F + Klick schickt deine Schiffe im Angriffsmodus los – sie greifen alles auf "
            "dem Weg an.");

  // The two parties of this mission take turns, so the order of the waves matters as well as their
  // number.
  std::vector<std::uint64_t> players;
  for (const auto& w : table[1].missions[2].waves) players.push_back(w.player);
  EXPECT_EQ(players, (std::vector<std::uint64_t>{1, 2, 1, 2, 1, 2}));
}

// The three missions examined below are all that have placements, since each list is asserted to
// be non-empty and the count is 3. The kinds placed (13, 16 and 10) are those the DestroyKind
// objectives of the same missions name, so a change to one side needs the other.
TEST(CampaignTable, PlacementsOfThreeMissions) {
  const std::vector<CampaignDef> table = campaign_table();
  std::size_t with_placements = 0;
  for (const CampaignDef& c : table) {
    for (const CampaignMission& m : c.missions) with_placements += m.placements.empty() ? 0 : 1;
  }
  EXPECT_EQ(with_placements, 3u);
  const auto& docks = table[0].missions[2].placements;
  ASSERT_EQ(docks.size(), 2u);
  EXPECT_EQ(docks[1].player, 1u);
  EXPECT_EQ(docks[1].kind, 13);
  EXPECT_EQ(docks[1].x, 45.0f);
  EXPECT_EQ(docks[1].z, -32.0f);
  const auto& refineries = table[1].missions[1].placements;
  ASSERT_EQ(refineries.size(), 3u);
  EXPECT_EQ(refineries[2].x, -20.0f);
  EXPECT_EQ(refineries[2].z, 55.0f);
  EXPECT_EQ(refineries[2].kind, 16);
  const auto& base = table[2].missions[2].placements;
  ASSERT_EQ(base.size(), 1u);
  EXPECT_EQ(base[0].kind, 10);
  EXPECT_EQ(base[0].x, 140.0f);
  EXPECT_EQ(base[0].z, 70.0f);
}

TEST(CampaignTable, EveryMapIsBuiltIn) {
  // A misspelt name would silently give the first built-in map.
  std::set<std::string> names;
  // Names are compared byte for byte, so case and umlauts have to agree with the map's own
  // spelling.
  for (const auto& m : maps::builtin_maps()) names.insert(m.name);
  for (const CampaignDef& c : campaign_table()) {
    for (const CampaignMission& m : c.missions)
      EXPECT_TRUE(names.contains(m.map_name)) << m.map_name;
  }
}

}  // namespace
