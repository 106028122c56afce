/*
 * Looks up faction and team colours, converts them for painted images and the interface, and
 * derives hover and pressed looks from a button's base look. The functions keep no state.
 */
#include "ui/colors.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

Rgb faction_color(std::uint64_t faction) {
  return faction < faction_colors.size() ? faction_colors[faction] : faction_colors[0];
}

Rgb team_color(std::uint64_t team) {
  return team_colors[team % team_colors.size()];
}

std::uint8_t channel_byte(float c) {
  const float v = std::min(std::max(255.0f * c, 0.0f), 255.0f);
  // NaN passes through the max and min above, and converting it to an integer would be undefined.
  if (!(v >= 0.0f)) return 0;  // NaN
  return static_cast<std::uint8_t>(v);
}

Rgba8 rgba8(Rgb c, std::uint8_t alpha) {
  return {channel_byte(c.r), channel_byte(c.g), channel_byte(c.b), alpha};
}

engine::ui::Color ui_color(Rgb c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}

ButtonLook interaction_look(const ButtonLook& base, engine::ui::Interaction state) {
  using engine::ui::Interaction;
  if (state == Interaction::None) return base;
  const float rise = state == Interaction::Pressed ? 0.16f : 0.08f;
  ButtonLook look = base;
  // An alpha of 0.5 becomes 0.58 hovered and 0.66 pressed.
  look.background.a = std::min(1.0f, base.background.a + rise);
  look.border.left.a = look.border.right.a = look.border.top.a = look.border.bottom.a = 1.0f;
  return look;
}

}  // namespace ui
