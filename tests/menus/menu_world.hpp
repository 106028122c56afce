#pragma once
// A headless world with the menu tree as the game starts with it: the fonts from the source
// tree, the image store, the menu state with an empty campaign progress and the built-in maps.
#include <optional>
#include <string>
#include <vector>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/ui.hpp"
#include "icons/icons.hpp"
#include "maps/builtin.hpp"
#include "menu_resources.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/ui.hpp"

namespace menus_test {

struct MenuWorld {
  engine::World w;

  explicit MenuWorld(bool with_icons = true) {
    settings::Settings s = settings::default_settings();
    s.name = "Testerin";
    insert_menu_resources(w, std::move(s));
    if (with_icons) {
      w.insert_resource(icons::draw_icons(w.resource<engine::Assets<engine::Image>>()));
    }
    ui::setup_ui(w);
    if (!with_icons) {
      // The set-up draws the icons when no world module did; this world wants none.
      w.apply_commands();
      w.remove_resource<icons::Icons>();
    }
    w.apply_commands();
  }

  ui::UiState& state() { return w.resource<ui::UiState>(); }
  void phase(sim::Phase p) { w.insert_resource(p); }
  void frame(const ui::NetView& net = {}) { ui::ui_update_with(w, net); }
  void layout() { engine::ui::ui_layout_system(w); }

  // The spans of the one node of that kind and index; fails the test if there is none.
  std::vector<engine::ui::TextSpan> spans(ui::TextKind kind, std::uint64_t index = 0,
                                          std::uint64_t index2 = 0) {
    for (auto [t, marker] : w.query<const engine::ui::Text, const ui::UiText>()) {
      if (marker == ui::UiText{kind, index, index2}) return t.spans;
    }
    ADD_FAILURE() << "no text of kind " << int(kind);
    return {};
  }
  // The words of that node, all its spans joined.
  std::string text(ui::TextKind kind, std::uint64_t index = 0, std::uint64_t index2 = 0) {
    std::string out;
    for (const engine::ui::TextSpan& span : spans(kind, index, index2)) out += span.text;
    return out;
  }
  engine::ui::Color text_colour(ui::TextKind kind, std::uint64_t index = 0) {
    for (auto [t, marker] : w.query<const engine::ui::Text, const ui::UiText>()) {
      if (marker.kind == kind && marker.index == index) return t.spans.at(0).color;
    }
    ADD_FAILURE() << "no text of kind " << int(kind);
    return {};
  }
  // Whether every node of that kind (and index, when given) is displayed.
  bool shown(ui::NodeKind kind, std::optional<std::uint64_t> index = std::nullopt) {
    std::optional<bool> all;
    for (auto [node, marker] : w.query<const engine::ui::Node, const ui::UiNode>()) {
      if (marker.kind != kind || (index && marker.index != *index)) continue;
      const bool on = node.display == engine::ui::Display::Flex;
      if (all && *all != on) ADD_FAILURE() << "nodes of kind " << int(kind) << " disagree";
      all = on;
    }
    if (!all) ADD_FAILURE() << "no node of kind " << int(kind);
    return all.value_or(false);
  }
  // Visibility of the button of that kind and index.
  bool button_visible(ui::ButtonKind kind, std::uint64_t index) {
    for (auto [b, vis] : w.query<const ui::UiButton, const engine::ui::Visibility>()) {
      if (b.kind == kind && b.index == index) return vis != engine::ui::Visibility::Hidden;
    }
    ADD_FAILURE() << "no button of kind " << int(kind);
    return false;
  }
};

}  // namespace menus_test
