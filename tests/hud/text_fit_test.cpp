// Texts inside their boxes, measured in the laid-out interface: the command card's labels (the
// long single-word topics and names of every faction) and cost lines at every interface scale
// the settings offer, and the menu's title at the scales 1 and 1.5 (the largest, which leaves
// the least room), in the 1600 × 900 window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui.hpp"
#include "hud/hud_world.hpp"
#include "settings/settings.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"

namespace {

using engine::Entity;
using engine::ui::Rect;

constexpr float kScales[] = {1.0f, 1.5f};

void set_scale(engine::World& w, float scale) {
  w.resource<engine::ui::UiWindow>() = engine::ui::UiWindow{1600.0f, 900.0f, 1.0f, {}};
  w.resource<engine::ui::UiScale>().value = scale;
}

Rect rect_of(engine::World& w, Entity e) {
  const auto* c = w.get<engine::ui::ComputedNode>(e);
  EXPECT_TRUE(c != nullptr && c->displayed);
  return c ? c->rect : Rect{};
}

bool inside(const Rect& inner, const Rect& outer) {
  constexpr float kSlack = 0.01f;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.w <= outer.x + outer.w + kSlack &&
         inner.y + inner.h <= outer.y + outer.h + kSlack;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The box of the text as drawn: from its node's corner as wide as its widest line when laid
// out at the node's width (a word that cannot wrap, or a text that does not, runs past it).
Rect drawn(engine::World& w, Entity e, float scale) {
  const Rect box = rect_of(w, e);
  const engine::ui::Text* text = w.get<engine::ui::Text>(e);
  if (text == nullptr) return box;
  engine::ui::FontLibrary& fonts = w.resource<engine::ui::UiContext>().fonts();
  const engine::ui::Size size =
      engine::ui::measure_text(engine::ui::shape_text(fonts, *text, scale), box.w);
  return {box.x, box.y, size.w, size.h};
}

std::string show(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) +
         " × " + std::to_string(r.h) + ")";
}

// The entity of the card text of that kind and slot.
Entity card_text(engine::World& w, ui::TextKind kind, std::uint64_t slot) {
  for (auto [e, marker] : w.query<Entity, const ui::UiText>()) {
    if (marker.kind == kind && marker.index == slot) return e;
  }
  ADD_FAILURE() << "no card text " << int(kind) << " " << slot;
  return {};
}

Entity card_button(engine::World& w, std::uint64_t slot) {
  for (auto [e, b] : w.query<Entity, const ui::UiButton>()) {
    if (b.kind == ui::ButtonKind::CardSlot && b.index == slot) return e;
  }
  ADD_FAILURE() << "no card button " << slot;
  return {};
}

// What the card shows the local player of `faction` with one structure (or a miner) selected,
// and with the first level of the research rows done so that their last names come up too.
struct CardCase {
  sim::Faction faction;
  sim::ObjectKind selected;
  std::uint32_t research;
};

// Every structure's card and the miner's of every faction, at every scale the settings offer:
// the label within its button and off the hotkey, and the cost on one line within the button.
TEST(TextFit, EveryCardLabelAndCostStaysInItsButtonAndOffItsHotkey) {
  std::vector<CardCase> cases;
  for (sim::Faction f = 0; f < 3; ++f) {
    cases.push_back({f, sim::kKindMiner, 0});
    for (sim::ObjectKind k = sim::kKindMainBase; k <= sim::kKindRefinery; ++k) {
      cases.push_back({f, k, 0});
    }
    cases.push_back({f, sim::kKindLab, 0b11011u | (1u << 7) | (1u << 9)});
  }
  std::size_t labels = 0, costs = 0;
  bool seen_long_word = false, seen_long_cost = false;
  for (const CardCase& c : cases) {
    hud_test::HudWorld h;
    sim::GameRes& g = h.game();
    g.players[0].faction = c.faction;
    g.players[0].research = c.research;
    sim::spawn_structure(g, 0, c.faction, sim::kKindMainBase, -60, -60, true);
    sim::spawn_structure(g, 0, c.faction, sim::kKindShipyard, -60, 60, true);
    const std::uint64_t chosen =
        c.selected == sim::kKindMiner
            ? sim::spawn_ship(g, 0, c.faction, c.selected, 0, 0)
            : sim::spawn_structure(g, 0, c.faction, c.selected, 60, 60, true);
    g.selection = {chosen};
    g.objects[chosen].selected = true;
    for (const float scale : settings::kUiScaleSteps) {
      SCOPED_TRACE(std::to_string(scale) + " faction " + std::to_string(c.faction) + " kind " +
                   std::to_string(c.selected));
      set_scale(h.w, scale);
      h.rebuild();
      h.layout();
      const auto& slots = h.state().card_slots;
      for (std::uint64_t k = 0; k < slots.size(); ++k) {
        if (slots[k].blank) continue;
        ++labels;
        seen_long_word = seen_long_word || slots[k].label == "Belagerungstechnik";
        const Rect button = rect_of(h.w, card_button(h.w, k));
        const Entity label_text = card_text(h.w, ui::TextKind::CardLabel, k);
        const Rect label = rect_of(h.w, label_text);
        const Rect ink = drawn(h.w, label_text, scale);
        const Entity cost_text = card_text(h.w, ui::TextKind::CardCost, k);
        const Rect cost = rect_of(h.w, cost_text);
        const Rect hotkey = rect_of(h.w, card_text(h.w, ui::TextKind::CardHotkey, k));
        const std::string what =
            slots[k].label + " " + show(label) + " in " + show(button) + ", hotkey " + show(hotkey);
        EXPECT_TRUE(inside(label, button)) << what;
        EXPECT_TRUE(inside(ink, label)) << what << ", drawn " << show(ink);
        EXPECT_TRUE(inside(cost, button)) << what;
        EXPECT_FALSE(overlap(label, hotkey)) << what;
        EXPECT_FALSE(overlap(label, cost)) << what;

        const engine::ui::Text& line = *h.w.get<engine::ui::Text>(cost_text);
        if (line.spans.empty() || line.spans[0].text.empty()) continue;
        ++costs;
        seen_long_cost = seen_long_cost || line.spans[0].text.find("Gas · ") != std::string::npos;
        const Rect cost_ink = drawn(h.w, cost_text, scale);
        const float one_line = engine::ui::kLineHeightFactor * line.spans[0].size * scale;
        const std::string cost_what = what + ", cost \"" + line.spans[0].text + "\" drawn " +
                                      show(cost_ink) + " in " + show(cost);
        EXPECT_LE(cost_ink.h, one_line + 0.01f) << cost_what;
        EXPECT_TRUE(inside(cost_ink, cost)) << cost_what;
        EXPECT_TRUE(inside(cost_ink, button)) << cost_what;
      }
    }
  }
  EXPECT_TRUE(seen_long_word);
  EXPECT_TRUE(seen_long_cost);
  EXPECT_GT(labels, 300u);
  EXPECT_GT(costs, 200u);
}

// A label that fits keeps the card's size; the long single words get smaller, and fit.
TEST(TextFit, CardLabelSizeShrinksOnlyWhatDoesNotFit) {
  menus_test::MenuWorld m;
  engine::ui::UiContext& ui = m.w.resource<engine::ui::UiContext>();
  const engine::ui::FontId bold = m.w.resource<ui::UiFonts>().bold;
  for (const float scale : kScales) {
    EXPECT_EQ(ui::card_label_size(ui.fonts(), bold, "Abfangjäger", scale), ui::kCardLabelSize);
    EXPECT_EQ(ui::card_label_size(ui.fonts(), bold, "Schilde & Panzerung III", scale),
              ui::kCardLabelSize);
    for (const char* word : {"Belagerungstechnik", "Flaggschiff-Baupläne", "Schildüberladung"}) {
      const float size = ui::card_label_size(ui.fonts(), bold, word, scale);
      EXPECT_LT(size, ui::kCardLabelSize) << word;
      EXPECT_GE(size, ui::kCardLabelSmallest) << word;
      // The largest that fits: a quarter pixel more does not.
      const auto width = [&](float at) {
        const engine::ui::TextBlock block{{engine::ui::TextSpan{word, bold, at}}};
        return engine::ui::measure_text(engine::ui::shape_text(ui.fonts(), block, scale), 0.0f).w;
      };
      EXPECT_LE(width(size), ui::kCardLabelWidth * scale) << word;
      EXPECT_GT(width(size + 0.25f), ui::kCardLabelWidth * scale) << word;
    }
  }
}

// The menu's title "VANTORQUEL" within the side panel's content box, off its border.
TEST(TextFit, TitleStaysInsideTheSidePanel) {
  for (const float scale : kScales) {
    menus_test::MenuWorld m;
    set_scale(m.w, scale);
    m.phase(sim::Phase::Menu);
    m.frame();
    m.layout();
    Entity title{};
    for (auto [e, t] : m.w.query<Entity, const engine::ui::Text>()) {
      if (!t.spans.empty() && t.spans[0].text == "VANTO") title = e;
    }
    ASSERT_FALSE(title.is_null());
    const Entity panel = m.w.parent(title);
    const auto* box = m.w.get<engine::ui::ComputedNode>(panel);
    ASSERT_NE(box, nullptr);
    const Rect text = drawn(m.w, title, scale);
    EXPECT_TRUE(inside(text, box->content))
        << scale << ": " << show(text) << " in " << show(box->content);
  }
}

}  // namespace
