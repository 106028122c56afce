/*
 * Checks the selection panel and the command card at two levels. The first two tests call
 * ui::panel_record on a bare match and compare the returned record, with no interface involved.
 * The others use a HudWorld: they edit its game, call rebuild() and read back the interface nodes
 * and the HUD state, so an edit has to come before the rebuild whose result is compared. A change
 * in hover alone needs just a frame().
 */
#include <gtest/gtest.h>

#include <functional>

#include "hud/hud_world.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"

namespace {

using hud_test::two_player_match;
using ui::PanelMode;

// A finished shipyard of the local player, selected, beside its main base.
std::uint64_t selected_shipyard(sim::GameRes& g) {
  sim::spawn_structure(g, 0, 0, sim::kKindMainBase, -60, -60, true);
  const auto yard = sim::spawn_structure(g, 0, 0, sim::kKindShipyard, 50, 50, true);
  // Selection is held twice, as an index in g.selection and as a flag on the object, and this
  // helper sets both. The tests that fill only the list show that the panel itself works from the
  // list.
  g.selection = {yard};
  g.objects[yard].selected = true;
  return yard;
}

TEST(HudPanel, Modes) {
  // An empty title, subtitle or body_lacks means that the case makes no claim about it. body_has
  // is searched for in every case.
  struct Case {
    const char* name;
    // The second argument is the selected resource field. It starts out empty, and only the geyser
    // case sets it.
    std::function<void(sim::GameRes&, std::optional<std::uint64_t>&)> setup;
    PanelMode mode;
    std::string title;
    std::string subtitle;
    std::string body_has;
    std::string body_lacks;
  };
  const std::vector<Case> cases = {
      {"enemy site under construction",
       [](sim::GameRes& g, auto&) {
         // Owner 1 makes this an enemy site, since the local player is 0. The final false leaves
         // it unfinished, so the progress of 0.42 has to appear as "42 %" in the subtitle.
         const auto s = sim::spawn_structure(g, 1, 1, sim::kKindShipyard, 50, 50, false);
         g.objects[s].build_progress = 0.42f;
         // Queued so that the check after the loop body means something: the record of an enemy
         // object must come back with an empty queue although the object has an entry.
         g.objects[s].queue.push_back({sim::kKindInterceptor, 0});
         g.selection = {s};
       },
       PanelMode::Object, "Brutring", "Werft · Skarrniden · Feind · im Bau (42 %)", "Hülle ",
       "Wächst"},
      {"carrier of faction 1 with topics 9 and 11",
       [](sim::GameRes& g, auto&) {
         g.players[0].faction = 1;
         // Research is a bit mask with one bit per topic, here 512 + 2048 = 2560. The expected
         // "0/16" is the capacity with both topics, and no drones have been spawned.
         g.players[0].research = (1u << 9) | (1u << 11);
         const auto c = sim::spawn_ship(g, 0, 1, sim::kKindCarrier, 0, 0);
         g.selection = {c};
       },
       PanelMode::Object, "", "", "Drohnen 0/16", ""},
      {"forty selected",
       [](sim::GameRes& g, auto&) {
         // Indices 0 to 24 become interceptors and 25 to 39 miners, which gives the 25 and 15 of
         // the subtitle. The body reports 8 more, so 32 are accounted for before that line, while
         // the record's rows still hold all 40.
         for (int i = 0; i < 40; ++i) {
           g.selection.push_back(
               sim::spawn_ship(g, 0, 0, i < 25 ? sim::kKindInterceptor : sim::kKindMiner, 0, 0));
         }
       },
       PanelMode::Group, "40 AUSGEWÄHLT", "25× Mistral · 15× Kormoran", "+8 weitere", ""},
      {"all selected dead",
       [](sim::GameRes& g, auto&) {
         const auto a = sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0, 0);
         g.objects[a].alive = false;
         // One dead object and one index that the setup never spawned. Neither may count, or the
         // panel would show an object or a group instead of the overview.
         g.selection = {a, 999};
       },
       PanelMode::Overview, "Menschen", "Konkordat · Dominium · Liga", "Bergbauschiffe: 0", ""},
      {"geyser with one miner",
       [](sim::GameRes& g, std::optional<std::uint64_t>& field) {
         sim::ResourceField f;
         f.active = true;
         f.gas = true;
         f.amount = 800;
         f.start_amount = 1000;
         g.fields.push_back(f);
         // The index of the field just added, which relies on the match starting without fields.
         // The selection stays empty, so the field decides the panel's mode.
         field = 0;
         const auto m = sim::spawn_ship(g, 0, 0, sim::kKindMiner, 0, 0);
         // The first value is the field index again. It ties the miner to this geyser and yields
         // the count of one in the body.
         g.objects[m].order = sim::order::Mine{0, 1.0f, sim::order::kMineMining};
       },
       PanelMode::Field, "GASGEYSIR", "Vorkommen · Tritium",
       "Verbleibend: 800 von 1000 Tritium\n1 eigenes Bergbauschiff baut hier ab\n\nTipp", ""},
      {"own site without builders",
       [](sim::GameRes& g, auto&) {
         const auto s = sim::spawn_structure(g, 0, 0, sim::kKindSupply, 50, 50, false);
         // Progress 0.1 is shown as 10 %. The setup adds no miner to work on the site, so the text
         // must say that building is interrupted.
         g.objects[s].build_progress = 0.1f;
         g.selection = {s};
       },
       PanelMode::Object, "", "", "\nBau 10 % – unterbrochen: Bergbauschiff wählen", ""},
      {"queue blocked by supply",
       [](sim::GameRes& g, auto&) {
         const auto s = sim::spawn_structure(g, 0, 0, sim::kKindShipyard, 50, 50, true);
         g.objects[s].queue = {{sim::kKindInterceptor, 0}, {sim::kKindBomber, 0}};
         // Entries in the queue while nothing is being produced are what the panel reports as
         // waiting. Only the prefix is compared, so the reason after it may be reworded freely.
         g.objects[s].producing = false;
         g.selection = {s};
       },
       PanelMode::Object, "Orbitalwerft", "", "Wartet: ", ""},
  };
  for (const Case& c : cases) {
    // Every case gets its own match, because the setups change players, objects and fields.
    sim::GameRes g = two_player_match();
    std::optional<std::uint64_t> field;
    c.setup(g, field);
    const ui::PanelRecord p = ui::panel_record(g, field);
    EXPECT_EQ(p.mode, c.mode) << c.name;
    if (!c.title.empty()) {
      EXPECT_EQ(p.title, c.title) << c.name;
    }
    if (!c.subtitle.empty()) {
      EXPECT_EQ(p.subtitle, c.subtitle) << c.name;
    }
    EXPECT_NE(p.body.find(c.body_has), std::string::npos) << c.name << ": " << p.body;
    if (!c.body_lacks.empty()) {
      EXPECT_EQ(p.body.find(c.body_lacks), std::string::npos) << c.name << ": " << p.body;
    }
    if (c.mode == PanelMode::Group) {
      EXPECT_EQ(p.rows.size(), 40u);
    }
    // Matched by the text of the case's name, so a renamed case has to be renamed here too for
    // this check to keep running.
    if (std::string(c.name) == "enemy site under construction") {
      EXPECT_TRUE(p.queue.empty());
    }
  }
}

TEST(HudPanel, GroupsInFirstSeenOrderAndRowsSorted) {
  sim::GameRes g = two_player_match();
  const auto b1 = sim::spawn_ship(g, 0, 0, sim::kKindBomber, 0, 0);
  const auto f1 = sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0, 0);
  const auto b2 = sim::spawn_ship(g, 0, 0, sim::kKindBomber, 0, 0);
  const auto f2 = sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0, 0);
  const auto f3 = sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0, 0);
  // Mixed on purpose, with a bomber first, so that the order of first appearance differs from the
  // sorted order.
  g.selection = {b1, f1, b2, f2, f3};
  const ui::PanelRecord p = ui::panel_record(g, std::nullopt);
  const std::string bomber(sim::kind_name(0, sim::kKindBomber));
  const std::string fighter(sim::kind_name(0, sim::kKindInterceptor));
  EXPECT_EQ(p.subtitle, "2× " + bomber + " · 3× " + fighter);
  // Interceptors come before bombers here although a bomber was selected first, and each kind
  // keeps its order of selection. The subtitle above follows first appearance instead.
  EXPECT_EQ(p.rows, (std::vector<std::uint64_t>{f1, f2, f3, b1, b2}));
  EXPECT_EQ(p.body, "");
}

TEST(HudPanel, BlockedQueueShowsTheFirstCellRedInTheHud) {
  hud_test::HudWorld h;
  sim::GameRes& g = h.game();
  const auto s = sim::spawn_structure(g, 0, 0, sim::kKindShipyard, 50, 50, true);
  g.objects[s].queue = {{sim::kKindInterceptor, 0}, {sim::kKindBomber, 0}};
  g.selection = {s};
  h.rebuild();
  EXPECT_TRUE(h.shown(ui::NodeKind::QueueSlot, 0));
  EXPECT_TRUE(h.shown(ui::NodeKind::QueueSlot, 1));
  EXPECT_FALSE(h.shown(ui::NodeKind::QueueSlot, 2));
  EXPECT_FALSE(h.shown(ui::NodeKind::RowGrid));
  for (auto [n, marker, bg] :
       h.w.query<const engine::ui::Node, const ui::UiNode, const engine::ui::BackgroundColor>()) {
    if (marker.kind == ui::NodeKind::QueueFill && marker.index == 0) {
      EXPECT_TRUE(hud_test::same(bg.color, ui::kWarningRed));
    }
  }
  // A group of two shows the grid with two rows.
  g.selection = {sim::spawn_ship(g, 0, 0, 2, 0, 0), sim::spawn_ship(g, 0, 0, 2, 0, 0)};
  // The nodes still show the shipyard until this rebuild. Afterwards the grid replaces the single
  // view, with rows 0 and 1 in use and row 2 hidden.
  h.rebuild();
  EXPECT_TRUE(h.shown(ui::NodeKind::RowGrid));
  EXPECT_TRUE(h.shown(ui::NodeKind::SelectionRow, 1));
  EXPECT_FALSE(h.shown(ui::NodeKind::SelectionRow, 2));
  EXPECT_EQ(h.state().panel_rows.size(), 2u);
  EXPECT_EQ(h.text(ui::TextKind::PanelTitle), "2 AUSGEWÄHLT");
}

}  // namespace

namespace {

// The card of a selected shipyard through the whole rebuild: as many buttons shown as the card
// has entries, their labels and costs written, the costs red when the money is short.
TEST(HudCard, ShownButtonsFollowTheCard) {
  hud_test::HudWorld h;
  sim::GameRes& g = h.game();
  selected_shipyard(g);
  // With no money at all, any cost above zero is out of reach, so the expected colour follows from
  // the cost alone.
  g.players[0].money = 0.0f;
  h.rebuild();
  const auto& slots = h.state().card_slots;
  // Stops the test here on a mismatch, because the loop below indexes all 20 slots.
  ASSERT_EQ(slots.size(), 20u);
  std::size_t entries = 0;
  for (const auto& e : slots) entries += !e.blank;
  ASSERT_GT(entries, 0u);
  std::size_t visible = 0;
  for (std::uint64_t k = 0; k < 20; ++k) {
    const bool shown = h.button_visible(ui::ButtonKind::CardSlot, k);
    visible += shown;
    EXPECT_EQ(shown, !slots[k].blank) << k;
    EXPECT_EQ(h.text(ui::TextKind::CardLabel, k), slots[k].blank ? "" : slots[k].label);
    EXPECT_EQ(h.text(ui::TextKind::CardCost, k), ui::card_cost_text(slots[k]));
    // Blank slots and entries that cost no money keep the gold colour even at a balance of zero.
    const bool short_of_money = !slots[k].blank && slots[k].money_cost > 0.0f;
    EXPECT_TRUE(hud_test::same(h.text_colour(ui::TextKind::CardCost, k),
                               short_of_money ? ui::kCostRed : ui::kCostGold))
        << k;
  }
  EXPECT_EQ(visible, entries);
}

}  // namespace

namespace {

// A hovered card button shows the hover look over the colours of its entry.
TEST(HudCard, HoverLookOverTheEntryColours) {
  hud_test::HudWorld h;
  sim::GameRes& g = h.game();
  g.selection = {sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0, 0)};
  h.rebuild();
  engine::Entity first{};
  // The entity stays null if no button matches, which the assertion after the loop catches before
  // the entity is used.
  for (auto [e, b] : h.w.query<engine::Entity, const ui::UiButton>()) {
    if (b.kind == ui::ButtonKind::CardSlot && b.index == 0) first = e;
  }
  ASSERT_FALSE(first.is_null());
  // A copy, so it still holds the look from before the hover when the expected colours are worked
  // out from it.
  const ui::BaseLook base = *h.w.get<ui::BaseLook>(first);
  EXPECT_FLOAT_EQ(base.background.a, 0.05f);
  h.w.insert(first, engine::ui::ButtonState{engine::ui::Interaction::Hovered});
  h.frame();  // no rebuild: the hover comes every frame
  // The hover look is computed from the stored base look, not from the colours currently drawn, so
  // repeated frames cannot build up on one another.
  const ui::ButtonLook want =
      ui::interaction_look({base.background, base.border}, engine::ui::Interaction::Hovered);
  EXPECT_TRUE(hud_test::same(h.w.get<engine::ui::BackgroundColor>(first)->color, want.background));
  EXPECT_FLOAT_EQ(h.w.get<engine::ui::BorderColor>(first)->colors.left.a, 1.0f);
}

}  // namespace

namespace {

// With a model picture of the interceptor filed, its card button and the queue cells of it
// show the picture untinted (the queue's waiting cells dimmed); kinds without a picture keep
// their pictogram in the accent.
TEST(HudCard, ThumbnailsBeforePictogramsOnTheCardAndInTheQueue) {
  hud_test::HudWorld h;
  sim::GameRes& g = h.game();
  const auto yard = selected_shipyard(g);
  // Two entries of the same kind share one picture, so the cells can differ only in their tint.
  g.objects[yard].queue = {{sim::kKindInterceptor, 0}, {sim::kKindInterceptor, 0}};
  auto& images = h.w.resource<engine::Assets<engine::Image>>();
  icons::Icons& store = h.w.resource<icons::Icons>();
  const auto thumb =
      images.add(engine::solid_image(8, 8, engine::ImageFormat::Rgba8Srgb, 1, 2, 3, 4));
  // Filed under faction 0, that of the shipyard, and before the rebuild whose images are compared
  // below.
  store.images[icons::IconKey::Thumb(0, sim::kKindInterceptor)] = thumb;
  h.rebuild();

  // Returns a copy of the first match. If there is none, it records a failure and returns a
  // default node, so the remaining checks still run.
  const auto image = [&](ui::ImgKind kind, std::uint64_t index) {
    for (auto [img, marker] : h.w.query<const engine::ui::ImageNode, const ui::UiImg>()) {
      if (marker.kind == kind && marker.index == index) return img;
    }
    ADD_FAILURE() << "no image of kind " << int(kind);
    return engine::ui::ImageNode{};
  };
  const engine::ui::Color accent = h.text_colour(ui::TextKind::PanelTitle);
  const auto& slots = h.state().card_slots;
  std::size_t pictured = 0, drawn = 0;
  for (std::uint64_t k = 0; k < slots.size(); ++k) {
    // An icon value packs two bytes. For example, 0x0301 has low byte 1, which passes this filter,
    // and the next line takes kind 3 from the high byte.
    if (slots[k].blank || (slots[k].icon & 0xFF) > 2) continue;
    const std::uint8_t kind = slots[k].icon >> 8;
    const engine::ui::ImageNode shown = image(ui::ImgKind::CardIcon, k);
    if (kind == sim::kKindInterceptor) {
      ++pictured;
      EXPECT_EQ(shown.image, thumb);
      EXPECT_TRUE(hud_test::same(shown.tint, engine::ui::kWhite));
    } else {
      ++drawn;
      EXPECT_EQ(shown.image, icons::icon(store, icons::IconKey::Kind(kind))) << k;
      EXPECT_TRUE(hud_test::same(shown.tint,
                                 ui::palette::with_alpha(accent, slots[k].disabled ? 0.3f : 1.0f)))
          << k;
    }
  }
  // Together these two counts prove that both branches ran: exactly one entry with the picture and
  // at least one with a pictogram.
  EXPECT_EQ(pictured, 1u);
  EXPECT_GT(drawn, 0u);
  const engine::ui::ImageNode first = image(ui::ImgKind::QueueIcon, 0);
  const engine::ui::ImageNode second = image(ui::ImgKind::QueueIcon, 1);
  EXPECT_EQ(first.image, thumb);
  EXPECT_EQ(second.image, thumb);
  EXPECT_TRUE(hud_test::same(first.tint, engine::ui::kWhite));
  EXPECT_TRUE(hud_test::same(second.tint, ui::palette::with_alpha(engine::ui::kWhite, 0.55f)));
}

}  // namespace
