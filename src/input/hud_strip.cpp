/*
 * Finds the part of the window left free by the HUD. drawn_hud_strip starts from the usual heights
 * and overwrites an edge only when it meets a displayed bar for it, so both edges hold a value
 * even before the first layout.
 */
#include "input/hud_strip.hpp"

#include "engine/ui/document.hpp"
#include "engine/ui/ui.hpp"

namespace input {

HudStrip usual_hud_strip(float window_height, float ui_scale) {
  return {40.0f * ui_scale, window_height - 220.0f * ui_scale};
}

HudStrip drawn_hud_strip(engine::World& world, float window_height) {
  const auto* scale = world.try_resource<engine::ui::UiScale>();
  const float ui_scale = engine::ui::clamp_used_ui_scale(scale ? scale->value : 1.0f);
  HudStrip strip = usual_hud_strip(window_height, ui_scale);
  // The layout works in physical pixels; the world beneath is measured in logical ones.
  const auto* window = world.try_resource<engine::ui::UiWindow>();
  // With a factor of 2, a bar drawn down to physical pixel 96 ends at logical 48; a missing or
  // zero factor counts as 1.
  const float factor = window && window->scale_factor > 0.0f ? window->scale_factor : 1.0f;
  for (auto [bar, drawn] : world.query<const HudBar, const engine::ui::ComputedNode>()) {
    if (!drawn.displayed) continue;
    if (bar.edge == HudBar::Edge::Top) {
      strip.top = (drawn.rect.y + drawn.rect.h) / factor;
    } else {
      strip.bottom = drawn.rect.y / factor;
    }
  }
  return strip;
}

}  // namespace input
