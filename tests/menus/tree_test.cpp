/*
 * Examines the node tree that MenuWorld has built before any frame has run, so what is found here
 * comes from the set-up alone. The first test counts markers by kind and compares them with the
 * campaign table and the fixed numbers of rows. The second goes through the nodes for their
 * display at the start, the order of the roots and the still unpainted images. The updates that
 * run later look nodes up by the same kinds and indices.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "campaign/campaign.hpp"
#include "menu_world.hpp"
#include "ui/texts.hpp"

namespace {

using menus_test::MenuWorld;
using namespace ui;

TEST(MenuTree, HoldsOneCardPerCampaignAndFixedRowsWhateverTheData) {
  MenuWorld m;
  // Mission buttons: one per mission, each with its own pair, and its label beside it.
  std::set<std::pair<std::uint64_t, std::uint64_t>> missions;
  // Reading an absent kind from these maps gives 0, so a kind that was never spawned fails its
  // count below.
  std::map<ButtonKind, int> buttons;
  for (const UiButton& b : m.w.query<const UiButton>()) {
    ++buttons[b.kind];
    if (b.kind == ButtonKind::PickMission) {
      // The insertion fails on a pair seen before, which catches two buttons for the same mission.
      // The comparison of the sets then catches missing and surplus ones.
      EXPECT_TRUE(missions.insert(std::make_pair(b.index, b.index2)).second);
    }
  }
  const auto table = campaign::campaign_table();
  std::set<std::pair<std::uint64_t, std::uint64_t>> expected;
  for (std::uint64_t c = 0; c < table.size(); ++c) {
    for (std::uint64_t i = 0; i < table[c].missions.size(); ++i) expected.insert({c, i});
  }
  EXPECT_EQ(missions, expected);

  std::map<NodeKind, int> nodes;
  for (const UiNode& n : m.w.query<const UiNode>()) ++nodes[n.kind];
  EXPECT_EQ(nodes[NodeKind::SlotRow], 8);
  EXPECT_EQ(nodes[NodeKind::SlotStrip], 8);
  EXPECT_EQ(buttons[ButtonKind::JoinFound], 8);
  EXPECT_EQ(buttons[ButtonKind::SlotKindButton], 8);
  EXPECT_EQ(buttons[ButtonKind::SlotFactionButton], 8);
  EXPECT_EQ(buttons[ButtonKind::SlotTeamButton], 8);
  EXPECT_EQ(buttons[ButtonKind::PickFaction], 3);
  EXPECT_EQ(buttons[ButtonKind::Tab], 4);
  // Four tabs but three pages: the pages carry the indices 0, 2 and 3, and tab 1 has none of its
  // own.
  EXPECT_EQ(nodes[NodeKind::TabPage], 3);

  // Campaign cards: one emblem per campaign and three on the faction buttons.
  int emblems = 0;
  // Emblems with a faction of 3 or more are left out of the count.
  for (const CardEmblem& e : m.w.query<const CardEmblem>()) emblems += e.faction < 3 ? 1 : 0;
  EXPECT_EQ(emblems, static_cast<int>(table.size()) + 3);

  // The controls page carries the help text whole.
  bool help = false;
  for (const engine::ui::Text& t : m.w.query<const engine::ui::Text>()) {
    if (t.spans.size() == 1 && t.spans[0].text == kHelpText) help = true;
  }
  EXPECT_TRUE(help);
  // The size is in bytes, so each umlaut counts as two. Any edit of the help text must bring this
  // number along.
  EXPECT_EQ(kHelpText.size(), 814u);
  EXPECT_TRUE(kHelpText.starts_with("Ziel: Zerstöre alle Strukturen des Gegners."));

  // The found-game rows are spawned invisible, not undisplayed.
  for (std::uint64_t j = 0; j < 8; ++j) EXPECT_FALSE(m.button_visible(ButtonKind::JoinFound, j));
}

TEST(MenuTree, AtStartOnlyTheMenuLayerIsDisplayedAndTheImagesAreBlank) {
  MenuWorld m;
  // The five roots in spawn order; only the leave confirmation carries a z-index.
  std::vector<NodeKind> roots;
  for (auto [e, n, node] : m.w.query<engine::Entity, const UiNode, const engine::ui::Node>()) {
    // A node without a parent is a root.
    if (m.w.parent(e).is_null()) roots.push_back(n.kind);
    const auto* z = m.w.get<engine::ui::GlobalZIndex>(e);
    EXPECT_EQ(z != nullptr, n.kind == NodeKind::LeaveConfirm);
    if (z) {
      EXPECT_EQ(z->z, 40);
    }
    // This is the node's own setting. It says nothing of its parents, which is why nodes inside
    // the hidden HUD can count as displayed.
    const bool displayed = node.display == engine::ui::Display::Flex;
    const bool starts_shown = n.kind == NodeKind::MenuRoot || n.kind == NodeKind::FactionCard ||
                              n.kind == NodeKind::SlotRow || n.kind == NodeKind::SlotStrip ||
                              n.kind == NodeKind::NoNetwork || n.kind == NodeKind::HostOnly ||
                              n.kind == NodeKind::LanBrowser ||
                              // HUD nodes shown inside their hidden root
                              n.kind == NodeKind::ObjectiveBox || n.kind == NodeKind::PanelBars ||
                              n.kind == NodeKind::HullFill || n.kind == NodeKind::ShieldFill ||
                              n.kind == NodeKind::QueueFill || n.kind == NodeKind::RowHullFill;
    // Each node is compared, so a new kind that starts displayed has to be added to the list
    // above.
    EXPECT_EQ(displayed, starts_shown) << int(n.kind);
  }
  EXPECT_EQ(roots, (std::vector<NodeKind>{NodeKind::BarLayer, NodeKind::HudRoot, NodeKind::EndPanel,
                                          NodeKind::LeaveConfirm, NodeKind::MenuRoot}));

  const auto& images = m.w.resource<engine::Assets<engine::Image>>();
  const engine::Image* minimap = images.get(m.w.resource<MinimapImg>().image);
  const engine::Image* preview = images.get(m.w.resource<MapPreviewImg>().image);
  // get gives a pointer, and the lines below follow it, so the test must stop here if either is
  // null.
  ASSERT_TRUE(minimap && preview);
  EXPECT_EQ(minimap->width, 200u);
  EXPECT_EQ(minimap->format, engine::ImageFormat::Rgba8Srgb);
  EXPECT_EQ(preview->width, 176u);
  // The minimap starts fully transparent, the preview opaque black: there every fourth byte, the
  // alpha, is 255.
  for (std::uint8_t b : minimap->data) ASSERT_EQ(b, 0);
  for (std::size_t i = 0; i < preview->data.size(); ++i) {
    ASSERT_EQ(preview->data[i], i % 4 == 3 ? 255 : 0);
  }
  EXPECT_EQ(m.w.resource<MapPreviewImg>().preview_key, "");
  const UiFonts& fonts = m.w.resource<UiFonts>();
  EXPECT_NE(fonts.regular, fonts.bold);
}

}  // namespace
