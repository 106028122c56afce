/*
 * Checks the helpers that turn match state into the lists and colours of the HUD: selection rows,
 * technology names, opponents, queue rows and player colours. They are called directly on small
 * hand-made matches, without a world or a frame. The colour test also compares relation_color with
 * a plain count over all earlier owners.
 */
#include "ui/lists.hpp"

#include <gtest/gtest.h>

#include "hud/hud_world.hpp"
#include "sim/combat.hpp"
#include "sim/setup.hpp"

namespace {

// Puts each kind at exactly the index given. The list is made as long as the highest index needs,
// so index 9 gives ten objects, and the gaps hold default ones.
sim::GameRes with_kinds(const std::vector<std::pair<std::uint64_t, std::uint8_t>>& objects) {
  sim::GameRes g = hud_test::two_player_match();
  std::uint64_t n = 0;
  for (const auto& [index, kind] : objects) n = std::max(n, index + 1);
  g.objects.resize(n);
  for (const auto& [index, kind] : objects) g.objects[index].kind = kind;
  return g;
}

TEST(HudLists, SelectionRowOrder) {
  const sim::GameRes g = with_kinds({{3, 10}, {7, 5}, {9, 2}, {1, 5}, {4, 18}, {5, 9}});
  std::vector<std::uint64_t> rows = {3, 7, 9, 1};
  ui::sort_selection_rows(rows, g);
  // Kinds decide first and the index breaks ties: 9 is kind 2, then 1 and 7 are both kind 5, then
  // 3 is kind 10.
  EXPECT_EQ(rows, (std::vector<std::uint64_t>{9, 1, 7, 3}));
  rows = {3, 4, 5};
  ui::sort_selection_rows(rows, g);
  // The order of kinds is not numeric: kind 18 comes between 9 and 10.
  EXPECT_EQ(rows, (std::vector<std::uint64_t>{5, 4, 3}));
}

TEST(HudLists, ResearchNamesByFaction) {
  // Bits 0, 3 and 9 are set; the same bit can carry a different name for each faction.
  const std::uint32_t set = (1u << 0) | (1u << 3) | (1u << 9);
  EXPECT_EQ(ui::researched_tech_names(set, 0),
            (std::vector<std::string>{"Waffen I", "Schilde & Panzerung I", "Schildüberladung"}));
  EXPECT_EQ(ui::researched_tech_names(set, 1),
            (std::vector<std::string>{"Waffen I", "Chitinpanzer I", "Schwarmbrut"}));
  EXPECT_TRUE(ui::researched_tech_names(0, 2).empty());
}

TEST(HudLists, OpponentNamesWithShortNameListAndDefeatedMark) {
  sim::GameRes g = hud_test::two_player_match();
  g.players.resize(4);
  g.players[1].team = 0;
  g.players[2].team = 1;
  g.players[3].team = 1;
  g.names = {"A", "B", "C"};
  // Player 1 is on the local team and is left out. Player 3 has no entry in the names, so a number
  // counted from 1 stands in: Spieler 4.
  EXPECT_EQ(ui::opponent_names(g), (std::vector<std::string>{"C", "Spieler 4"}));
  g.players[2].defeated = true;
  EXPECT_EQ(ui::opponent_names(g), (std::vector<std::string>{"C ✝", "Spieler 4"}));
}

TEST(HudLists, KeepKindAndQueueRows) {
  const sim::GameRes g = with_kinds({{0, 2}, {1, 5}, {2, 2}});
  // The result keeps the order of the input, 2 before 0, and does not sort by index.
  EXPECT_EQ(ui::keep_kind({2, 1, 0}, g, 2), (std::vector<std::uint64_t>{2, 0}));
  EXPECT_TRUE(ui::keep_kind({}, g, 2).empty());
  EXPECT_TRUE(ui::keep_kind({0, 1}, g, 7).empty());

  sim::SimObject s;
  EXPECT_TRUE(ui::production_queue_rows(s).empty());
  s.queue = {{2, 0}, {5, 0}, {2, 0}};
  s.work_progress = 0.4f;
  s.producing = true;
  // Only the head of the queue carries the progress and the active flag. The two entries of kind 2
  // stay separate rows.
  EXPECT_EQ(ui::production_queue_rows(s),
            (std::vector<ui::QueueRow>{{0.4f, 2, true}, {0.0f, 5, false}, {0.0f, 2, false}}));
}

TEST(HudColours, FourPlayerExampleAndOwnersBeyondTheList) {
  sim::GameRes g = hud_test::two_player_match();
  g.players.resize(4);
  g.players[1].team = 0;
  g.players[2].team = 1;
  g.players[3].team = 1;
  const ui::PlayerColours c(g);
  EXPECT_EQ(c.of(0), ui::kOwnColor);
  EXPECT_EQ(c.of(1), ui::kAllyColor);
  // 0.25 × 255 is 63.75, which is cut to 63 and not rounded.
  EXPECT_EQ(ui::rgba8(c.of(2)), (ui::Rgba8{255, 63, 63, 255}));
  EXPECT_EQ(ui::rgba8(c.of(3)), (ui::Rgba8{255, 153, 30, 255}));
  // Beyond the list an index is its own team: the loop and the arithmetic agree, and an owner
  // near the top of the range is answered at once.
  for (std::uint64_t owner : {4ull, 5ull, 255ull, 256ull, 257ull, 700ull}) {
    std::uint64_t e = 0;
    for (std::uint64_t j = 0; j < owner; ++j) {
      // Counts the owners before this one that are not on team 0, which gives its place in the
      // palette. For owner 4 those are players 2 and 3, so e is 2 and the third colour is
      // expected.
      if (j != 0 && sim::team_of(g, j) != 0) ++e;
    }
    const util::Vec3 got = sim::relation_color(g, owner);
    if (sim::team_of(g, owner) == 0) {
      EXPECT_EQ((ui::Rgb{got.x, got.y, got.z}), ui::kAllyColor) << owner;
      continue;
    }
    const ui::Rgba8 want[] = {{255, 63, 63},   {255, 153, 30},  {242, 89, 242}, {255, 234, 63},
                              {158, 107, 255}, {255, 173, 183}, {198, 147, 96}};
    // The seven colours repeat, so the eighth opponent looks like the first.
    EXPECT_EQ(ui::rgba8({got.x, got.y, got.z}), want[e % 7]) << owner;
  }
  (void)sim::relation_color(g, ~0ull);
}

}  // namespace
