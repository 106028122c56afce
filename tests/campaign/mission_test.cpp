#include "campaign/mission.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "campaign/campaign.hpp"
#include "maps/map_text.hpp"
#include "sim/kinds.hpp"
#include "sim/step.hpp"

namespace {

using campaign::campaign_table;
using campaign::CampaignDef;
using campaign::CampaignMission;
using sim::Vec2;

std::size_t count_objects(const sim::GameRes& game, std::uint64_t owner, std::uint8_t kind) {
  return static_cast<std::size_t>(std::ranges::count_if(game.objects, [&](const sim::SimObject& o) {
    return o.alive && o.owner == owner && o.kind == kind;
  }));
}

std::vector<const sim::SimObject*> objects_of(const sim::GameRes& game, std::uint64_t owner,
                                              std::uint8_t kind) {
  std::vector<const sim::SimObject*> found;
  for (const sim::SimObject& o : game.objects) {
    if (o.alive && o.owner == owner && o.kind == kind) found.push_back(&o);
  }
  return found;
}

float nearest_wall_surface(const sim::GameRes& game, Vec2 p) {
  float best = INFINITY;
  for (const auto& w : game.walls) best = std::min(best, maps::wall_clearance(p, w));
  return best;
}

// A square battlefield without walls, two start points on the x axis.
maps::MapDef open_map() {
  maps::MapDef map;
  map.name = "Probe";
  map.starts = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
  return map;
}

TEST(MissionStart, EveryMissionBuildsItsMatch) {
  const std::vector<CampaignDef> table = campaign_table();
  const float first_attack[] = {15, 5, 3};
  for (const CampaignDef& c : table) {
    for (std::uint64_t i = 0; i < c.missions.size(); ++i) {
      const CampaignMission& m = c.missions[i];
      SCOPED_TRACE(c.key + " " + std::to_string(i + 1));
      const sim::GameRes game = campaign::start_campaign_mission(c, i, "Testpilot", 11);
      const std::size_t n = m.parties.size() + 1;

      ASSERT_EQ(game.players.size(), n);
      EXPECT_EQ(game.names[0], "Testpilot");
      EXPECT_FALSE(game.players[0].computer);
      EXPECT_EQ(game.players[0].faction, c.faction);
      EXPECT_EQ(game.players[0].team, 0);
      for (std::size_t k = 0; k < m.parties.size(); ++k) {
        EXPECT_EQ(game.names[k + 1], m.parties[k].name);
        EXPECT_TRUE(game.players[k + 1].computer);
        EXPECT_EQ(game.players[k + 1].team, m.parties[k].team);
        EXPECT_EQ(game.players[k + 1].faction, m.parties[k].faction);
      }
      EXPECT_EQ(game.map_name, m.map_name);
      if (m.half_size > 1.0f) {
        EXPECT_EQ(game.half_size, m.half_size);
      }
      EXPECT_EQ(game.players[0].money, m.money);
      EXPECT_EQ(game.players[0].gas, m.gas);
      EXPECT_EQ(game.ai_settings.aggression, m.attitude);
      EXPECT_EQ(game.ai_settings.first_attack_minutes, first_attack[m.ai_preset]);
      EXPECT_EQ(game.ai_settings.reaction, m.ai_preset + 1u);
      EXPECT_EQ(game.ai_settings.expand, m.ai_preset != campaign::kPresetLeicht);

      // Every player on its own start point, with its main base there.
      ASSERT_EQ(game.starts.size(), n);
      for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t l = 0; l < k; ++l) EXPECT_NE(game.starts[k], game.starts[l]);
        const auto bases = objects_of(game, k, sim::kKindMainBase);
        ASSERT_FALSE(bases.empty());
        EXPECT_EQ(bases.front()->pos, game.starts[k]);
      }

      // The start fleet beside the six miners, each ship clear of the rock walls.
      std::map<std::uint8_t, std::uint64_t> fleet;
      for (const auto& g : m.start_units) fleet[g.kind] += g.count;
      std::uint64_t used = 6;
      for (const auto& [kind, count] : fleet) {
        EXPECT_EQ(count_objects(game, 0, kind), count) << "kind " << int{kind};
        used += count * sim::kind_stats(kind).supply;
        for (const sim::SimObject* o : objects_of(game, 0, kind)) {
          EXPECT_GE(nearest_wall_surface(game, o->pos), 3.0f - 1e-3f);
        }
      }

      // Supply structures until there are six to spare, each clear of the rock walls.
      const auto depots = objects_of(game, 0, sim::kKindSupply);
      const std::uint64_t provided = 10 + 8 * depots.size();
      EXPECT_GE(provided, used + 6);
      EXPECT_LT(provided - 8, used + 6);
      for (const sim::SimObject* o : depots) {
        EXPECT_TRUE(o->finished);
        EXPECT_GE(nearest_wall_surface(game, o->pos), 9.0f - 1e-3f);
      }

      // The script: every message and wave still to come.
      ASSERT_TRUE(game.mission.has_value());
      EXPECT_EQ(game.mission->id, c.key + "-" + std::to_string(i + 1));
      ASSERT_EQ(game.mission->timed_messages.size(), m.messages.size());
      for (std::size_t k = 0; k < m.messages.size(); ++k) {
        EXPECT_EQ(game.mission->timed_messages[k].text, m.messages[k].text);
        EXPECT_EQ(game.mission->timed_messages[k].time, m.messages[k].time);
        EXPECT_FALSE(game.mission->timed_messages[k].shown);
      }
      ASSERT_EQ(game.mission->waves.size(), m.waves.size());
      for (std::size_t k = 0; k < m.waves.size(); ++k) {
        const sim::MissionWave& w = game.mission->waves[k];
        EXPECT_FALSE(w.sent);
        EXPECT_EQ(w.player, m.waves[k].player);
        EXPECT_EQ(w.time, m.waves[k].time);
        ASSERT_EQ(w.units.size(), m.waves[k].units.size());
        for (std::size_t u = 0; u < w.units.size(); ++u) {
          EXPECT_EQ(w.units[u].first, m.waves[k].units[u].kind);
          EXPECT_EQ(w.units[u].second, m.waves[k].units[u].count);
        }
      }
    }
  }
}

TEST(MissionStart, TitleGoalAndLocks) {
  struct Case {
    std::size_t campaign, index;
    const char* title;
    sim::MissionGoal goal;
    std::uint32_t locked_kinds, locked_research;
  };
  const std::vector<Case> cases = {
      {0, 0, "Menschen 1 · Erstkontakt", {sim::kGoalNone, 0, 0, 0}, 0xFE1F8, 0x1FFF},
      {0, 1, "Menschen 2 · Gas und Geschütze", {sim::kGoalHoldOut, 0, 480, 0}, 0xEA1F0, 0x1FFF},
      {0, 2, "Menschen 3 · Der Felsenpass", {sim::kGoalDestroyKind, 13, 0, 0}, 0xC21A0, 0x1FB6},
      {1, 0, "Skarrniden 1 · Der erste Puls", {sim::kGoalDeliver, 0, 1500, 0}, 0xFE1F8, 0x1FFF},
      {1, 3, "Skarrniden 4 · Wächter im Weg", {sim::kGoalNone, 0, 0, 0}, 0x100, 0x1D24},
      {2, 1, "Guardians 2 · Die Pylonen", {sim::kGoalOwnKind, 14, 0, 4}, 0xEA1F0, 0x1FFF},
      {2, 4, "Guardians 5 · Das letzte Siegel", {sim::kGoalNone, 0, 0, 0}, 0, 0},
  };
  const std::vector<CampaignDef> table = campaign_table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const sim::GameRes game =
        campaign::start_campaign_mission(table[c.campaign], c.index, "Testpilot", 1);
    ASSERT_TRUE(game.mission.has_value());
    EXPECT_EQ(game.mission->title, c.title);
    EXPECT_EQ(game.mission->goal, c.goal);
    EXPECT_EQ(game.players[0].locked_kinds, c.locked_kinds);
    EXPECT_EQ(game.players[0].locked_research, c.locked_research);
    // Only the human player is held back.
    EXPECT_EQ(game.players[1].locked_kinds, 0u);
    EXPECT_EQ(game.players[1].locked_research, 0u);
  }
}

TEST(MissionStart, StartOrderChoosesTheMapsStartPoints) {
  struct Case {
    std::size_t campaign, index;
    std::vector<std::size_t> points;  // by player: the map start point taken
  };
  const std::vector<CampaignDef> table = campaign_table();
  for (const Case& c : {Case{2, 2, {1, 0}}, Case{0, 3, {0, 2, 1, 3}}, Case{2, 3, {0, 2, 1, 3}},
                        Case{1, 4, {0, 1, 2, 3}}}) {
    const CampaignMission& m = table[c.campaign].missions[c.index];
    SCOPED_TRACE(m.title);
    const maps::MapDef map = campaign::mission_map(m);
    const sim::GameRes game = campaign::start_campaign_mission(table[c.campaign], c.index, "", 5);
    ASSERT_EQ(game.starts.size(), c.points.size());
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      EXPECT_EQ(game.starts[k], map.starts[c.points[k]]) << "player " << k;
    }
  }
  // The ally of "Zwei Fronten" sits on the third start point.
  const sim::GameRes fronts = campaign::start_campaign_mission(table[0], 3, "", 5);
  EXPECT_EQ(fronts.players[1].team, 0);
  EXPECT_EQ(fronts.starts[1], campaign::mission_map(table[0].missions[3]).starts[2]);
}

TEST(MissionStart, MapChoiceAndScaling) {
  CampaignDef c = campaign_table()[1];
  // "Der erste Puls" scales its map to a half-size of 220.
  const maps::MapDef pulse = campaign::mission_map(c.missions[0]);
  EXPECT_EQ(pulse.name, "Nebelsee");
  EXPECT_EQ(pulse.half_size, 220.0f);
  // An unknown map name falls back to the first built-in map, unscaled.
  c.missions[1].map_name = "Gibt es nicht";
  const maps::MapDef fallback = campaign::mission_map(c.missions[1]);
  EXPECT_EQ(fallback.name, "Zwillingsringe");
  const sim::GameRes game = campaign::start_campaign_mission(c, 1, "Testpilot", 2);
  EXPECT_EQ(game.map_name, "Zwillingsringe");
  EXPECT_EQ(game.half_size, 300.0f);
}

TEST(MissionStart, MapWithoutStartPointsDerivesThemAll) {
  const CampaignDef c = campaign_table()[0];
  maps::MapDef map = open_map();
  map.starts.clear();
  // "Zwei Fronten": four players on the start points 0, 2, 1 and 3.
  const sim::GameRes game = campaign::start_mission_on_map(c, 3, map, "Testpilot", 4);
  const std::uint64_t order[] = {0, 2, 1, 3};
  ASSERT_EQ(game.starts.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(game.starts[k], maps::derived_start_point(-215.0f, -215.0f, order[k], 300.0f));
  }
}

TEST(MissionStart, StartForcesArePushedOutOfWalls) {
  // "Erstkontakt": four fighters around c = b + 28·d = (-172, 0) and, with ten supply used
  // and ten provided, one supply structure at b − 26·d − 16·(−d.z, d.x) = (-226, -16).
  const CampaignDef c = campaign_table()[0];
  maps::MapDef map = open_map();
  map.walls = {{{-172.0f, -50.0f}, {-172.0f, 50.0f}, 2.0f},    // through c, along z
               {{-226.0f, -16.0f}, {-226.0f, -16.0f}, 1.0f}};  // a round rock on the depot
  const sim::GameRes game = campaign::start_mission_on_map(c, 0, map, "Testpilot", 4);

  const auto fighters = objects_of(game, 0, sim::kKindInterceptor);
  ASSERT_EQ(fighters.size(), 4u);
  // The first ship stood on the wall's core line and went along +x by radius + clearance.
  EXPECT_EQ(fighters[0]->pos, (Vec2{-167.0f, 0.0f}));
  for (const sim::SimObject* o : fighters) {
    EXPECT_GE(nearest_wall_surface(game, o->pos), 3.0f - 1e-4f);
  }
  const auto depots = objects_of(game, 0, sim::kKindSupply);
  ASSERT_EQ(depots.size(), 1u);
  EXPECT_EQ(depots[0]->pos, (Vec2{-216.0f, -16.0f}));
}

TEST(MissionStart, SupplyStructuresOnlyAsNeededAndAtMostSix) {
  struct Case {
    std::vector<campaign::UnitGroup> fleet;
    std::size_t depots;
  };
  // Six miners use 6 and the base gives 10: one depot (18 ≥ 12) even without a fleet; six
  // fighters make 18 ≥ 12 + 6 just enough, a seventh needs a second depot.
  for (const Case& k :
       {Case{{}, 1}, Case{{{2, 4}}, 1}, Case{{{2, 6}}, 1}, Case{{{2, 7}}, 2}, Case{{{8, 20}}, 6}}) {
    CampaignDef c = campaign_table()[0];
    c.missions[0].start_units = k.fleet;
    const sim::GameRes game = campaign::start_mission_on_map(c, 0, open_map(), "Testpilot", 4);
    EXPECT_EQ(objects_of(game, 0, sim::kKindSupply).size(), k.depots);
  }
  // The depots stand in a row behind the base, 16 apart: b − 26·d + (k − 1)·16·(0, 1).
  CampaignDef c = campaign_table()[0];
  c.missions[0].start_units = {{8, 20}};
  const sim::GameRes game = campaign::start_mission_on_map(c, 0, open_map(), "Testpilot", 4);
  const auto depots = objects_of(game, 0, sim::kKindSupply);
  ASSERT_EQ(depots.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(depots[k]->pos, (Vec2{-226.0f, (static_cast<float>(k) - 1.0f) * 16.0f}));
  }
}

TEST(MissionStart, PlacementsInTheBaseFrameAndOnlyForExistingPlayers) {
  CampaignDef c = campaign_table()[0];
  c.missions[0].placements = {{1, 45.0f, 32.0f, 13}, {2, 45.0f, 32.0f, 14}, {7, 0.0f, 0.0f, 15}};
  const sim::GameRes game = campaign::start_mission_on_map(c, 0, open_map(), "Testpilot", 4);
  // Player 1 starts at (200, 0) and faces −x: its z axis points to −z.
  const auto docks = objects_of(game, 1, sim::kKindLargeShipyard);
  ASSERT_EQ(docks.size(), 1u);
  EXPECT_EQ(docks[0]->pos, (Vec2{155.0f, -32.0f}));
  EXPECT_TRUE(docks[0]->finished);
  EXPECT_EQ(docks[0]->faction, game.players[1].faction);
  for (const sim::SimObject& o : game.objects) {
    EXPECT_NE(o.kind, sim::kKindDefence);
    EXPECT_NE(o.kind, sim::kKindLab);
  }

  // The real placements: two large yards of "Der Felsenpass", three refineries of "Die
  // Ernte", the second main base of "Das Labyrinth".
  const std::vector<CampaignDef> table = campaign_table();
  EXPECT_EQ(count_objects(campaign::start_campaign_mission(table[0], 2, "", 1), 1, 13), 2u);
  EXPECT_EQ(count_objects(campaign::start_campaign_mission(table[1], 1, "", 1), 1, 16), 3u);
  EXPECT_EQ(count_objects(campaign::start_campaign_mission(table[2], 2, "", 1), 1, 10), 2u);
}

TEST(MissionStart, SameSeedSameMatch) {
  // "Nova Thule hält": the most ships and players of the first campaign.
  const CampaignDef c = campaign_table()[0];
  const sim::GameRes a = campaign::start_campaign_mission(c, 4, "Testpilot", 21);
  EXPECT_TRUE(a == campaign::start_campaign_mission(c, 4, "Testpilot", 21));
  EXPECT_FALSE(a == campaign::start_campaign_mission(c, 4, "Testpilot", 22));
}

TEST(MissionStartDeathTest, IndexBeyondTheMissions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const CampaignDef c = campaign_table()[2];
  EXPECT_DEATH(campaign::start_campaign_mission(c, 5, "Testpilot", 1), "gibt es nicht");
}

TEST(MissionRun, TimedMessagesAndTheFirstWave) {
  // "Gas und Geschütze", no computer think installed: only the script acts.
  const CampaignDef c = campaign_table()[0];
  sim::GameRes game = campaign::start_campaign_mission(c, 1, "Testpilot", 3);
  const std::string alarm =
      "Der Schwarm greift an! Halte acht Minuten durch, bis die Heimatflotte eintrifft.";
  float alarm_time = -1.0f;
  const std::size_t fighters_before = count_objects(game, 1, sim::kKindInterceptor);
  while (game.time < 89.9f) {
    sim::sim_step(game, sim::kMaxStep);
    for (const sim::PlayerMessage& m : game.messages) {
      if (m.player == 0 && m.text == alarm && alarm_time < 0.0f) alarm_time = game.time;
    }
    game.messages.clear();
  }
  // The script runs once a second: a message at 2 s shows within the second after it.
  EXPECT_GE(alarm_time, 2.0f);
  EXPECT_LT(alarm_time, 3.0f);
  EXPECT_FALSE(game.mission->waves[0].sent);
  EXPECT_EQ(count_objects(game, 1, sim::kKindInterceptor), fighters_before);

  while (game.time < 91.0f) sim::sim_step(game, sim::kMaxStep);
  EXPECT_TRUE(game.mission->waves[0].sent);
  EXPECT_FALSE(game.mission->waves[1].sent);
  const auto wave = objects_of(game, 1, sim::kKindInterceptor);
  EXPECT_EQ(wave.size(), fighters_before + 5);
  for (const sim::SimObject* o : wave) {
    EXPECT_FALSE(std::holds_alternative<sim::order::Idle>(o->order));
  }
  EXPECT_FALSE(game.result.has_value());
}

}  // namespace
