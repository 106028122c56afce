/*
 * Checks the interface as a whole: what exists and is visible right after start-up, what a refresh
 * does without players, and a match played to its end. The start-up test uses a bare MenuWorld,
 * the others a HudWorld already in the playing phase. In the match the data runs from sim_step
 * through phase_system, which turns the decided match into Phase::Over, to the frame that updates
 * the interface.
 */
#include <gtest/gtest.h>

#include "hud/hud_world.hpp"
#include "maps/builtin.hpp"
#include "sim/combat.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "ui/hud.hpp"

namespace {

using engine::ui::Display;
using engine::ui::Node;

TEST(HudLayers, CountsAndStartUpVisibility) {
  menus_test::MenuWorld m;
  std::size_t slots = 0, tracks = 0, fills = 0, cards = 0, rows = 0, cells = 0;
  for (auto [node, slot] : m.w.query<const Node, const ui::BarSlot>()) {
    ++slots;
    // Slots are spawned once and start out of the layout; bars_system switches them on when there
    // is something to show.
    EXPECT_EQ(node.display, Display::None);
  }
  for ([[maybe_unused]] auto [node, track] : m.w.query<const Node, const ui::BarTrack>()) ++tracks;
  for ([[maybe_unused]] auto [node, fill] : m.w.query<const Node, const ui::BarFill>()) ++fills;
  for (auto [b, vis] : m.w.query<const ui::UiButton, const engine::ui::Visibility>()) {
    // Other buttons carry a Visibility as well, so only the card slots are counted and checked.
    if (b.kind != ui::ButtonKind::CardSlot) continue;
    ++cards;
    EXPECT_EQ(vis, engine::ui::Visibility::Hidden);
  }
  for (auto [node, marker] : m.w.query<const Node, const ui::UiNode>()) {
    if (marker.kind == ui::NodeKind::SelectionRow) ++rows;
    if (marker.kind == ui::NodeKind::QueueSlot) ++cells;
    if (marker.kind == ui::NodeKind::QueueFill) {
      EXPECT_EQ(node.width, engine::ui::pct(0));
    }
    if (marker.kind == ui::NodeKind::HullFill) {
      EXPECT_EQ(node.width, engine::ui::pct(100));
    }
  }
  EXPECT_EQ(slots, 160u);
  // Every one of the 160 bar slots has three tracks and three fills: 160 × 3 = 480. The 160 is
  // also the most records that bar_records returns.
  EXPECT_EQ(tracks, 480u);
  EXPECT_EQ(fills, 480u);
  EXPECT_EQ(cards, 20u);
  EXPECT_EQ(rows, 32u);
  EXPECT_EQ(cells, 5u);
  for (auto kind : {ui::NodeKind::BarLayer, ui::NodeKind::HudRoot, ui::NodeKind::EndPanel,
                    ui::NodeKind::LeaveConfirm, ui::NodeKind::HelpPanel, ui::NodeKind::PauseOverlay,
                    ui::NodeKind::DragBox, ui::NodeKind::RowGrid}) {
    EXPECT_FALSE(m.shown(kind)) << int(kind);
  }
  EXPECT_TRUE(m.shown(ui::NodeKind::MenuRoot));
  EXPECT_TRUE(m.shown(ui::NodeKind::ObjectiveBox));  // its root hides it
  EXPECT_EQ(m.text(ui::TextKind::EndTitle), "SIEG");
  EXPECT_EQ(m.text(ui::TextKind::Clock), "00:00");
  // The leave confirmation is the only layer above the others.
  int z40 = 0;
  for (auto [z, marker] : m.w.query<const engine::ui::GlobalZIndex, const ui::UiNode>()) {
    EXPECT_EQ(marker.kind, ui::NodeKind::LeaveConfirm);
    EXPECT_EQ(z.z, 40);
    ++z40;
  }
  EXPECT_EQ(z40, 1);
}

// Without players the refresh must stop before it handles messages or money: the queued message is
// still there and the text is still "0". The root starts hidden, so showing it does not depend on
// there being players.
TEST(HudLayers, NoPlayersLeavesTheHudAsItWas) {
  hud_test::HudWorld h;
  h.game().players.clear();
  h.game().messages.push_back({0, "x"});
  h.rebuild();
  EXPECT_EQ(h.game().messages.size(), 1u);
  EXPECT_EQ(h.text(ui::TextKind::MoneyValue), "0");
  EXPECT_TRUE(h.shown(ui::NodeKind::HudRoot));
}

// A small match played out with the simulation: the opponent's structures fall, the match is
// decided, the phase system ends it and the HUD shows the filled end panel.
TEST(HudMatch, PlayedUntilDecidedEndsOnTheEndPanel) {
  hud_test::HudWorld h;
  const auto maps = maps::builtin_maps();
  ASSERT_FALSE(maps.empty());
  sim::GameRes match =
      sim::new_game({{"Anna", 0, 0, 0}, {"", 1, 1, 1}}, sim::AiSettings{}, 7, maps.front());
  h.game() = std::move(match);
  // The same step as sim_step gets below, so that the interface and the simulation advance
  // together.
  h.w.resource<engine::Time>().delta = 0.05f;
  h.rebuild();
  EXPECT_EQ(h.text(ui::TextKind::MatchLine), "Anna (Menschen) vs Computer 1");
  EXPECT_EQ(h.text(ui::TextKind::MoneyName), "Credits");
  EXPECT_FALSE(h.shown(ui::NodeKind::EndPanel));

  bool decided = false;
  // The limit of 4000 steps of 0.05 s is 200 s of play; it ends the test with a failure if the
  // match is never decided.
  for (int step = 0; step < 4000 && !decided; ++step) {
    sim::GameRes& g = h.game();
    // Twenty steps, one second of play, have run by now, so the match is well under way before it
    // is decided.
    if (step == 20) {
      // The opponent's structures are wrecked at once; the rules decide the match.
      for (std::uint64_t i = 0; i < g.objects.size(); ++i) {
        // The opponent's ships are left alone: losing the structures has to be enough.
        if (g.objects[i].alive && g.objects[i].owner == 1 && sim::is_structure(g.objects[i].kind)) {
          sim::destroy_object(g, i, true);
        }
      }
    }
    // The order matters: the step decides the match, the phase system then reacts to it, and the
    // frame sees the new phase.
    sim::sim_step(g, 0.05f);
    ui::phase_system(h.w);
    h.frame();
    decided = h.w.resource<sim::Phase>() == sim::Phase::Over;
  }
  ASSERT_TRUE(decided);
  EXPECT_EQ(h.game().result, std::optional<std::uint64_t>(0));
  // A plain frame may wait for the refresh timer; rebuild sets it to zero, so the texts read below
  // are current.
  h.rebuild();
  EXPECT_TRUE(h.shown(ui::NodeKind::EndPanel));
  // The title reads the same at start-up, so the statistics below are what shows that the panel
  // was filled in.
  EXPECT_EQ(h.text(ui::TextKind::EndTitle), "SIEG");
  const std::string stats = h.text(ui::TextKind::EndStats);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // that leaves the seconds open.
  EXPECT_EQ(stats.rfind("Spielzeit: 00:", 0), 0u) << stats;
  EXPECT_NE(stats.find("Abgebaut: "), std::string::npos);
  EXPECT_NE(stats.find("Feinde zerstört: "), std::string::npos);
  EXPECT_FALSE(h.shown(ui::NodeKind::ObjectiveBox));
}

}  // namespace
