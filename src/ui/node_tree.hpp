#pragma once
// What the menu and the HUD trees are built with: spawning nodes under a parent with the two
// fonts at hand, and the styles both trees share.
#include <string>
#include <utility>

#include "engine/ui/ui.hpp"
#include "ui/colors.hpp"
#include "ui/ui.hpp"

namespace ui {

struct NodeTree {
  engine::World& w;
  engine::ui::FontId bold;
  engine::ui::FontId regular;

  template <class... Cs>
  engine::Entity add(engine::Entity parent, Cs&&... components) {
    const engine::Entity e = w.spawn(std::forward<Cs>(components)...);
    if (!parent.is_null()) w.set_parent(e, parent);
    return e;
  }

  engine::Entity text(engine::Entity parent, std::string content, engine::ui::FontId font,
                      float size, engine::ui::Color colour, engine::ui::Style style = {},
                      engine::ui::TextJustify justify = engine::ui::TextJustify::Left) {
    using namespace engine::ui;
    return add(parent, Node(style),
               Text(TextBlock{{TextSpan{std::move(content), font, size, colour}}, justify, true}));
  }

  // A text the per-frame systems find by its marker and rewrite.
  engine::Entity marked_text(engine::Entity parent, UiText marker, std::string content,
                             engine::ui::FontId font, float size, engine::ui::Color colour,
                             engine::ui::Style style = {}) {
    const engine::Entity e = text(parent, std::move(content), font, size, colour, style);
    w.insert(e, marker);
    return e;
  }

  engine::Entity button(engine::Entity parent, UiButton marker, const engine::ui::Style& style,
                        engine::ui::Color background, engine::ui::BorderColors border) {
    using namespace engine::ui;
    return add(parent, Node(style), Button{}, BackgroundColor{background}, BorderColor{border},
               marker, BaseLook{background, border});
  }
};

// `s` laid over the whole window.
inline engine::ui::Style full_window(engine::ui::Style s = {}) {
  using namespace engine::ui;
  s.position = PositionType::Absolute;
  s.inset.left = px(0);
  s.inset.top = px(0);
  s.width = pct(100);
  s.height = pct(100);
  return s;
}

inline engine::ui::Style hidden(engine::ui::Style s) {
  s.display = engine::ui::Display::None;
  return s;
}

inline engine::ui::Color white_a(float a) {
  return palette::with_alpha(palette::kWhite, a);
}

}  // namespace ui
