/*
 * Checks the German strings and colours of the match interface in two ways. Some tests call text
 * functions such as ui::match_line or ui::end_title directly on a hand-built sim::GameRes or card
 * entry. The others change the game inside a HudWorld and read the result back from the
 * interface's text and box nodes. Such a change reaches the nodes only once rebuild() or frame()
 * has run, so each of these tests goes through change, refresh and check in that order.
 */
#include <gtest/gtest.h>

#include "hud/hud_world.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"

namespace {

using hud_test::HudWorld;
using hud_test::two_player_match;
using ui::TextKind;

TEST(HudMessages, NewestForTheLocalPlayerShownAllOfItsRemovedOthersKept) {
  HudWorld h;
  // The number in front is the player the message is for. Of the three for player 0 only the last,
  // "drei", is shown, yet all three leave the queue; player 1's two stay in their order.
  h.game().messages = {{0, "eins"}, {1, "für Bert"}, {0, "zwei"}, {0, "drei"}, {1, "noch Bert"}};
  h.rebuild();
  EXPECT_EQ(h.text(TextKind::MessageLine), "drei");
  ASSERT_EQ(h.game().messages.size(), 2u);
  EXPECT_EQ(h.game().messages[0].text, "für Bert");
  EXPECT_EQ(h.game().messages[1].text, "noch Bert");
  // Four seconds later the line is hidden at the next rebuild, its text kept in the state.
  h.w.resource<engine::Time>().delta = 4.01f;
  h.rebuild();
  EXPECT_EQ(h.text(TextKind::MessageLine), "");
  EXPECT_EQ(h.state().message_line, "drei");
}

TEST(HudTopBar, ClockSupplyAndNames) {
  // Minutes run on past the hour (3725 s = 62 × 60 + 5), fractions of a second are cut off rather
  // than rounded, and negative times read as zero.
  EXPECT_EQ(ui::clock_text(3725.9f), "62:05");
  EXPECT_EQ(ui::clock_text(-3.0f), "00:00");
  EXPECT_EQ(ui::clock_text(59.99f), "00:59");

  HudWorld h;
  // Taken for faction 0, so the comparisons must come before the player's faction is changed
  // further down.
  const engine::ui::Color accent = ui::ui_color(ui::faction_color(0));
  struct Case {
    std::uint32_t used, cap;
    const char* text;
    bool red;
  };
  // The shown cap stops at 200, but the warning colour goes by the real one: 210 of 230 reads
  // "210/200" and keeps the accent colour. Reaching the cap exactly, as 12 of 12 does, already
  // turns the text red.
  for (const Case c : {Case{12, 12, "12/12", true}, Case{210, 230, "210/200", false},
                       Case{0, 10, "0/10", false}, Case{5, 0, "5/0", true}}) {
    h.game().players[0].supply_used = c.used;
    h.game().players[0].supply_cap = c.cap;
    h.rebuild();
    EXPECT_EQ(h.text(TextKind::SupplyValue), c.text);
    EXPECT_TRUE(
        hud_test::same(h.text_colour(TextKind::SupplyValue), c.red ? ui::kWarningRed : accent))
        << c.text;
  }
  h.game().players[0].money = 99.99f;
  h.game().players[0].faction = 2;
  h.game().time = 61.0f;
  h.rebuild();
  EXPECT_EQ(h.text(TextKind::MoneyValue), "99");
  EXPECT_EQ(h.text(TextKind::MoneyName), "Energie");
  EXPECT_EQ(h.text(TextKind::GasName), "Plasma");
  EXPECT_EQ(h.text(TextKind::SupplyName), "Konstrukt-Limit");
  EXPECT_EQ(h.text(TextKind::Clock), "01:01");
}

TEST(HudTopBar, MatchLineWithOpponentsAlliesAndModelShow) {
  sim::GameRes g = two_player_match();
  EXPECT_EQ(ui::match_line(g, "X"), "Anna (Menschen) vs Bert");
  // The two added players have no name. Player 2 is a beaten opponent, which leaves 1 of 2; player
  // 3 shares team 0 and is listed as an ally under its index plus one, "Spieler 4".
  g.players.resize(4);
  g.players[2].team = 1;
  g.players[3].team = 0;
  g.players[2].defeated = true;
  EXPECT_EQ(ui::match_line(g, "X"), "Anna (Menschen) vs 1 von 2 Gegnern · mit Spieler 4");
  // Without names the second argument stands in for the local player, and without opponents a dash
  // fills their place.
  g.names.clear();
  g.players.resize(1);
  EXPECT_EQ(ui::match_line(g, "Testerin"), "Testerin (Menschen) vs –");
  g.model_show = true;
  EXPECT_EQ(ui::match_line(g, "Testerin"), "MODELLSCHAU – ALLE FRAKTIONEN");
}

TEST(HudObjective, TheFiveKinds) {
  sim::GameRes g = two_player_match();
  EXPECT_EQ(ui::objective_text(g), "");
  g.mission = sim::MissionScript{};
  g.mission->title = "Titel";
  const auto base = sim::spawn_structure(g, 1, 1, sim::kKindMainBase, 100, 100, true);
  sim::spawn_structure(g, 0, 0, sim::kKindShipyard, -100, -100, true);
  // Spawned with false as its last argument, this shipyard is not counted: the goal of two below
  // reads "1 / 2".
  sim::spawn_structure(g, 0, 0, sim::kKindShipyard, -150, -100, false);
  (void)base;
  // Which fields matter depends on the goal: object_kind for destroying and owning, value as
  // seconds to hold out or credits to deliver, count for owning.
  struct Case {
    std::uint8_t kind, object_kind;
    float value;
    std::uint64_t count;
    const char* line;
  };
  g.time = 100.0f;
  g.stats[0].money_delivered = 700.0f;
  // With the clock at 100 s, holding out until 225.5 leaves 125.5 s, shown as 02:05, while a
  // target of 90 has passed and stops at 00:00. The 700 delivered credits are likewise capped at
  // the goal's 500.
  const Case cases[] = {
      {sim::kGoalDestroyKind, sim::kKindMainBase, 0, 0, "Zerstöre: Nexus (1 übrig)"},
      {sim::kGoalHoldOut, 0, 90.0f, 0, "Halte durch: noch 00:00"},
      {sim::kGoalHoldOut, 0, 225.5f, 0, "Halte durch: noch 02:05"},
      {sim::kGoalDeliver, 0, 500.0f, 0, "Baue 500 Credits ab (500 / 500)"},
      {sim::kGoalOwnKind, sim::kKindShipyard, 0, 2, "Errichte 2× Orbitalwerft (1 / 2)"},
      {sim::kGoalNone, 0, 0, 0, "Zerstöre alle feindlichen Strukturen (1 übrig)"},
  };
  for (const Case& c : cases) {
    g.mission->goal = {c.kind, c.object_kind, c.value, c.count};
    EXPECT_EQ(ui::objective_text(g), std::string("Titel\n") + c.line);
  }
}

TEST(HudCard, CostTextsColoursAndSlotCount) {
  input::CardEntry e;
  e.blank = false;
  struct Case {
    float money, gas;
    std::uint32_t supply;
    const char* text;
    bool affordable;
  };
  sim::Player p;
  p.money = 120.0f;
  p.gas = 50.0f;
  // Checked against 120 money and 50 gas: a cost equal to the stock is affordable, and one
  // resource falling short is enough to refuse. A money cost of zero gives an empty text even when
  // gas is set.
  for (const Case c :
       {Case{150, 50, 2, "150 · 50 Gas · 2▲", false}, Case{0, 50, 0, "", true},
        Case{100, 0, 1, "100 · 1▲", true}, Case{100, 60, 0, "100 · 60 Gas", false}}) {
    e.money_cost = c.money;
    e.gas_cost = c.gas;
    e.supply_cost = c.supply;
    EXPECT_EQ(ui::card_cost_text(e), c.text);
    EXPECT_EQ(ui::card_affordable(e, p), c.affordable) << c.text;
  }
  // The card has 20 slots whatever the input: 23 entries are cut down, and 5 are filled up with
  // blanks from index 5 on.
  std::vector<input::CardEntry> card(23, e);
  card[22].label = "letzte";
  EXPECT_EQ(ui::card_slots_of(card).size(), 20u);
  const auto five = ui::card_slots_of(std::vector<input::CardEntry>(5, e));
  ASSERT_EQ(five.size(), 20u);
  EXPECT_FALSE(five[4].blank);
  EXPECT_TRUE(five[5].blank);
}

TEST(HudEnd, TitleAndStatistics) {
  sim::GameRes g = two_player_match();
  g.time = 125.0f;
  // In order: structures built, losses, enemies destroyed, credits delivered. The text names the
  // destroyed before the losses, so 5 comes ahead of 4.
  g.stats[0] = {3, 4, 5, 600.4f};
  const std::string stats =
      "Spielzeit: 02:05\nAbgebaut: 600 Credits\nStrukturen gebaut: 3\nFeinde zerstört: 5   "
      "Verluste: 4";
  EXPECT_EQ(ui::end_title(g), "NIEDERLAGE");  // still running
  EXPECT_EQ(ui::end_stats(g), stats);
  g.result = sim::kNoWinner;
  EXPECT_EQ(ui::end_title(g), "NIEDERLAGE");
  g.players[0].team = 255;  // a team byte of 255 never wins a match without a winner
  EXPECT_EQ(ui::end_title(g), "NIEDERLAGE");
  // The result is compared with the player's team: 1 is a defeat for team 0, 0 a victory.
  g.players[0].team = 0;
  g.result = 1;
  EXPECT_EQ(ui::end_title(g), "NIEDERLAGE");
  g.result = 0;
  EXPECT_EQ(ui::end_title(g), "SIEG");
  // A mission puts its title and an outcome line before the same statistics; the outcome follows
  // the result, still 0 here.
  g.mission = sim::MissionScript{};
  g.mission->title = "Erster Kontakt";
  EXPECT_EQ(ui::end_stats(g),
            "Erster Kontakt\n\nMission abgeschlossen – die nächste Mission ist "
            "freigeschaltet.\n\n" +
                stats);
  g.result = 1;
  EXPECT_EQ(ui::end_stats(g),
            "Erster Kontakt\n\nMission gescheitert – versuche es erneut.\n\n" + stats);
}

TEST(HudEnd, RunningMatchReadsDefeatWhileThePanelIsHidden) {
  HudWorld h;
  h.rebuild();
  EXPECT_EQ(h.text(TextKind::EndTitle), "NIEDERLAGE");
  EXPECT_FALSE(h.shown(ui::NodeKind::EndPanel));
  EXPECT_TRUE(h.shown(ui::NodeKind::HudRoot));
  h.game().result = 0;
  h.phase(sim::Phase::Over);
  // Paused is set as well, to show that the end panel keeps the pause overlay away once the match
  // is over.
  h.w.insert_resource(sim::Paused{true});
  h.rebuild();
  EXPECT_TRUE(h.shown(ui::NodeKind::EndPanel));
  EXPECT_FALSE(h.shown(ui::NodeKind::PauseOverlay));
  EXPECT_EQ(h.text(TextKind::EndTitle), "SIEG");
}

TEST(HudRefresh, CloseFramesUpdateMessagesAndDragBoxOnly) {
  HudWorld h;
  h.rebuild();
  // Short enough that the next frame does not trigger a rebuild, so the clock stays at its old
  // value although the game time is now 500 s.
  h.w.resource<engine::Time>().delta = 0.05f;
  h.game().time = 500.0f;
  h.game().messages.push_back({0, "neu"});
  auto& input = h.w.resource<input::InputState>();
  input.drag_start = input::Point2{100, 200};
  input.drag_current = {50, 260};
  h.frame();
  EXPECT_EQ(h.text(TextKind::Clock), "00:00");  // no rebuild yet
  EXPECT_EQ(h.state().message_line, "neu");
  EXPECT_TRUE(h.game().messages.empty());
  // The drag went left and down, from (100, 200) to (50, 260), so the box starts at the smaller
  // coordinate of each axis and takes the absolute differences as its size.
  const engine::ui::Node& box = h.node(ui::NodeKind::DragBox);
  EXPECT_EQ(box.display, engine::ui::Display::Flex);
  EXPECT_EQ(box.inset.left, engine::ui::px(50));
  EXPECT_EQ(box.inset.top, engine::ui::px(200));
  EXPECT_EQ(box.width, engine::ui::px(50));
  EXPECT_EQ(box.height, engine::ui::px(60));
  // Within six pixels the box hides; at UI scale 1.25 its numbers are divided by it.
  input.drag_current = {104, 204};
  h.frame();
  EXPECT_EQ(h.node(ui::NodeKind::DragBox).display, engine::ui::Display::None);
  h.w.resource<engine::ui::UiScale>().value = 1.25f;
  // 50 pixels across from the start at x = 100, divided by 1.25, give the width of 40.
  input.drag_current = {150, 300};
  h.frame();
  EXPECT_EQ(h.node(ui::NodeKind::DragBox).width, engine::ui::px(40));
  h.frame();
  h.frame();
  EXPECT_EQ(h.text(TextKind::Clock), "08:20");  // 0.15 s later the rebuild came
}

}  // namespace
