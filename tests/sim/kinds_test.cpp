/*
 * Pins the balance numbers of every object kind and the rules that turn them into prices, build
 * times and live values. The early tests read the static tables directly. The later ones add a
 * research bit mask, first through stat_multipliers alone and then through live_stats, which
 * combines base value, faction factor and research. Most floats are compared exactly, so a change
 * in the order of multiplication or rounding can fail a test even when the formula is
 * mathematically the same.
 */
#include "sim/kinds.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace sim;

// The position inside each array is the faction number, and the position of the row in kCosts is
// the number of the kind. Reordering the kinds therefore means reordering the rows.
struct CostRow {
  std::array<float, 3> money;
  std::array<float, 3> gas;
};

// Money and gas of every kind for factions 0, 1 and 2.
constexpr std::array<CostRow, kKindCount> kCosts = {{
    {{50, 40, 65}, {0, 0, 0}},           {{50, 40, 65}, {0, 0, 0}},
    {{75, 60, 100}, {0, 0, 0}},          {{125, 100, 165}, {25, 20, 30}},
    {{200, 160, 260}, {75, 65, 90}},     {{175, 140, 225}, {75, 65, 90}},
    {{150, 120, 195}, {50, 45, 60}},     {{450, 360, 585}, {150, 130, 180}},
    {{900, 720, 1170}, {300, 255, 360}}, {{5, 5, 5}, {0, 0, 0}},
    {{400, 320, 440}, {0, 0, 0}},        {{100, 80, 110}, {0, 0, 0}},
    {{150, 120, 165}, {0, 0, 0}},        {{250, 200, 275}, {100, 85, 120}},
    {{125, 100, 140}, {0, 0, 0}},        {{150, 120, 165}, {75, 65, 90}},
    {{75, 60, 85}, {0, 0, 0}},           {{160, 130, 210}, {50, 45, 60}},
    {{190, 150, 245}, {75, 65, 90}},     {{560, 450, 730}, {175, 150, 210}},
}};

// The array size is tied to kKindCount: a surplus row does not compile, while a forgotten last row
// is filled with zeros and fails here as soon as that kind costs anything.
TEST(KindCosts, WholeTableForEveryFactionAndKind) {
  for (int k = 0; k < kKindCount; ++k) {
    for (int f = 0; f < kFactionCount; ++f) {
      // EXPECT_EQ carries on after a failure, so this label is what tells one failing pair from
      // the next.
      SCOPED_TRACE(testing::Message() << "kind " << k << " faction " << f);
      const auto kind = static_cast<ObjectKind>(k);
      const auto faction = static_cast<Faction>(f);
      EXPECT_EQ(kind_money_cost(faction, kind), kCosts[k].money[f]);
      EXPECT_EQ(kind_gas_cost(faction, kind), kCosts[k].gas[f]);
    }
  }
}

// Prices end on multiples of 5, so a product halfway between two of them depends on its last float
// bit. 97.5 goes to 100, but 227.49998 goes to 225 where an exact 227.5 would give 230.
TEST(KindCosts, FloatProductDecidesHalves) {
  // 75 × 1.3 is 97.5 in float and rounds up; 175 × 1.3 is 227.49998 and rounds down.
  EXPECT_EQ(kind_money_cost(2, kKindInterceptor), 100.0f);
  EXPECT_EQ(kind_money_cost(2, kKindBomber), 225.0f);
  EXPECT_EQ(kind_gas_cost(1, kKindFlakFrigate), 20.0f);
  EXPECT_EQ(kind_money_cost(1, kKindMainBase), 320.0f);
  EXPECT_EQ(kind_gas_cost(1, kKindMainBase), 0.0f);
}

TEST(KindTable, StructureTestAndTableValues) {
  for (int k = 0; k < kKindCount; ++k) {
    // Structures form one closed block of seven numbers. Kinds from 17 upwards are ships again, so
    // a test for the lower bound alone would be wrong.
    EXPECT_EQ(is_structure(static_cast<ObjectKind>(k)), k >= 10 && k <= 16) << k;
  }
  // A number beyond the table must still get an answer, so the check has to work without a table
  // lookup.
  EXPECT_FALSE(is_structure(255));
  const KindStats battleship = kind_stats(kKindBattleship);
  EXPECT_EQ(battleship.hull, 2700.0f);
  EXPECT_EQ(battleship.speed, 3.2f);
  EXPECT_EQ(battleship.supply, 10u);
  EXPECT_EQ(battleship.radius, 7.2f);
  EXPECT_EQ(kind_stats(kKindMainBase).capacity, 10u);
  EXPECT_EQ(kind_stats(kKindSupply).capacity, 8u);
  EXPECT_EQ(kind_role_word(kKindCarrier), "Träger");
  EXPECT_EQ(kind_name(2, kKindBattleship), "Äon");
  EXPECT_EQ(kind_name(1, kKindShipyard), "Brutring");
  EXPECT_EQ(faction_name(1), "Skarrniden");
  EXPECT_EQ(faction_traits(2).money_word, "Energie");
  EXPECT_EQ(faction_traits(1).gas_word, "Sporengas");
}

// Each expected time is the faction 0 time multiplied by 0.7, for example 70 × 0.7 = 49 for the
// main base. Entry i belongs to kind 10 + i, the first structure being number 10.
TEST(KindTable, SkarrnidStructuresBuildAtSevenTenths) {
  const std::array<float, 7> expected = {49, 15.4f, 28, 35, 19.6f, 28, 17.5f};
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(kind_build_time(1, static_cast<ObjectKind>(10 + i)), expected[i]) << i;
  }
  // Faction 1 has a second factor for ships, 0.85, so the time depends on is_structure as well as
  // on the faction. Faction 0 keeps the table value.
  EXPECT_EQ(kind_build_time(1, kKindGunship), 26.0f * 0.85f);
  EXPECT_EQ(kind_build_time(2, kKindMainBase), 70.0f * 1.15f);
  EXPECT_EQ(kind_build_time(0, kKindBattleship), 80.0f);
}

TEST(Research, NamesCostsAndPrerequisites) {
  EXPECT_EQ(research_name(0, 3), "Schilde & Panzerung I");
  EXPECT_EQ(research_name(1, 5), "Chitinpanzer III");
  EXPECT_EQ(research_name(2, 10), "Fokuslinsen");
  EXPECT_EQ(research_costs[8].money, 300.0f);
  EXPECT_EQ(research_costs[8].gas, 150.0f);
  EXPECT_EQ(research_costs[11].gas, 125.0f);
  // Levels chain to the number just below, and an empty optional marks the start of a chain, as
  // for 6.
  EXPECT_EQ(research_prerequisite(8), std::optional<ResearchType>(7));
  EXPECT_EQ(research_prerequisite(10), std::optional<ResearchType>(9));
  EXPECT_EQ(research_prerequisite(6), std::nullopt);
  EXPECT_EQ(research_building(10), kKindLab);
  EXPECT_EQ(research_building(11), kKindLargeShipyard);
}

// Bit n of the mask stands for research number n. Levels add up and do not compound: two weapon
// levels give 1 + 2 × 0.15 = 1.3, not 1.15 × 1.15 = 1.3225.
TEST(LiveStats, ResearchLevels) {
  constexpr std::uint32_t weapons12 = 0b11;
  EXPECT_FLOAT_EQ(stat_multipliers(0, kKindGunship, weapons12).damage, 1.3f);
  constexpr std::uint32_t armour_all = 0b111000;
  EXPECT_FLOAT_EQ(stat_multipliers(0, kKindGunship, armour_all).hull, 1.45f);
  const StatMultipliers guardian =
      stat_multipliers(2, kKindGunship, armour_all | (1u << kResearchFactionA));
  // Armour raises the shield too, and the faction research multiplies on top: 1.35 × 1.45 =
  // 1.9575.
  EXPECT_EQ(guardian.shield, 1.35f * guardian.hull);
  EXPECT_EQ(stat_multipliers(0, kKindGunship, 1u << kResearchDrive).speed, 1.15f);
  EXPECT_EQ(stat_multipliers(0, kKindMainBase, 1u << kResearchDrive).speed, 1.0f);
  // Focus lenses only help the three heavy guns of faction 2.
  const std::uint32_t lenses = 1u << kResearchFactionB;
  EXPECT_EQ(stat_multipliers(2, kKindGunship, lenses).damage, 1.25f);
  EXPECT_EQ(stat_multipliers(2, kKindBattlecruiser, lenses).damage, 1.25f);
  EXPECT_EQ(stat_multipliers(2, kKindBomber, lenses).damage, 1.0f);
  EXPECT_EQ(stat_multipliers(1, kKindGunship, lenses).damage, 1.0f);
}

TEST(LiveStats, ShipsAndStructures) {
  const LiveStats gunship = live_stats(0, kKindGunship, 0);
  EXPECT_EQ(gunship.max_hull, 340.0f);
  EXPECT_EQ(gunship.max_shield, 153.0f);  // 0.45 × 340
  EXPECT_EQ(gunship.speed, 8.0f);
  EXPECT_EQ(gunship.damage, 26.0f);
  EXPECT_EQ(gunship.range, 24.0f);
  EXPECT_EQ(gunship.interval, 1.5f);

  // The shield comes from the kind's base hull, not from the faction-scaled one.
  const LiveStats guardian = live_stats(2, kKindGunship, 0);
  EXPECT_EQ(guardian.max_hull, 357.0f);    // round(340 × 1.05)
  EXPECT_EQ(guardian.max_shield, 204.0f);  // round(0.6 × 340)
  EXPECT_FLOAT_EQ(guardian.speed, 7.2f);
  EXPECT_FLOAT_EQ(guardian.damage, 32.5f);

  // The same shield rule holds for structures: 2310 is 2200 × 1.05, while 660 is 0.3 × 2200.
  // Taking the scaled hull would give 693.
  const LiveStats base = live_stats(2, kKindMainBase, 0);
  EXPECT_EQ(base.max_hull, 2310.0f);
  EXPECT_EQ(base.max_shield, 660.0f);
  EXPECT_EQ(base.speed, 0.0f);
}

TEST(LiveStats, SkarrnidShipsHaveNoShield) {
  // Sets the lowest kResearchCount bits, as (1 << 3) - 1 = 7 sets three. No research may turn a
  // zero shield into a positive one.
  const std::uint32_t all_research = (1u << kResearchCount) - 1;
  for (int k = 0; k < kKindCount; ++k) {
    const auto kind = static_cast<ObjectKind>(k);
    if (is_structure(kind)) continue;
    EXPECT_EQ(live_stats(1, kind, 0).max_shield, 0.0f) << k;
    EXPECT_EQ(live_stats(1, kind, all_research).max_shield, 0.0f) << k;
  }
}

TEST(LiveStats, DroneHasNoShieldInAnyFaction) {
  for (Faction f = 0; f < kFactionCount; ++f) {
    EXPECT_EQ(live_stats(f, kKindDrone, 0b111000).max_shield, 0.0f);
  }
}

TEST(LiveStats, DefenceStructureGainsRangeAndDamageButNotHull) {
  // All weapon and armour levels plus the second faction research. The armour bits are included to
  // show that they leave the hull alone.
  const std::uint32_t research = 0b111111u | (1u << kResearchFactionB);
  const LiveStats plain = live_stats(0, kKindDefence, 0);
  const LiveStats researched = live_stats(0, kKindDefence, research);
  EXPECT_EQ(researched.max_hull, plain.max_hull);
  EXPECT_EQ(researched.range, 28.0f * 1.2f);
  // Three weapon levels give 16 × 1.45 = 23.2. Spelling out the product keeps the float rounding
  // equal to the computed one.
  EXPECT_EQ(researched.damage, 16.0f * (1.0f + 0.15f * 3.0f));
}

// Production and construction are separate relations: can_produce asks which structure makes a
// ship, build_prerequisite which structure must exist before another is placed. An empty optional
// means that nothing is required.
TEST(Roles, ProductionAndBuildPrerequisites) {
  EXPECT_TRUE(can_produce(kKindMainBase, kKindMiner));
  EXPECT_FALSE(can_produce(kKindMainBase, kKindScout));
  EXPECT_EQ(produced_kinds(kKindShipyard).size(), 6u);
  EXPECT_TRUE(can_produce(kKindShipyard, kKindTorpedoBoat));
  EXPECT_TRUE(can_produce(kKindLargeShipyard, kKindBattleship));
  EXPECT_FALSE(can_produce(kKindLargeShipyard, kKindDrone));
  EXPECT_FALSE(can_produce(kKindLab, kKindMiner));
  EXPECT_EQ(build_prerequisite(kKindMainBase), std::nullopt);
  EXPECT_EQ(build_prerequisite(kKindRefinery), std::optional<ObjectKind>(kKindMainBase));
  EXPECT_EQ(build_prerequisite(kKindLab), std::optional<ObjectKind>(kKindShipyard));
}

}  // namespace
