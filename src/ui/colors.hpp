#pragma once
// Colours by faction and by team, their 8-bit form for painted images, and the hover and
// pressed looks of every button.
#include <array>
#include <cstdint>

#include "engine/ui/document.hpp"

namespace ui {

struct Rgb {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

inline constexpr std::array<Rgb, 3> faction_colors = {{
    {1.0f, 0.54f, 0.12f},
    {0.3f, 1.0f, 0.6f},
    {0.3f, 0.76f, 1.0f},
}};

inline constexpr std::array<Rgb, 8> team_colors = {{
    {0.35f, 0.75f, 1.0f},
    {1.0f, 0.32f, 0.30f},
    {1.0f, 0.80f, 0.20f},
    {0.75f, 0.42f, 1.0f},
    {0.35f, 1.0f, 0.55f},
    {1.0f, 0.55f, 0.10f},
    {1.0f, 0.55f, 0.80f},
    {0.85f, 0.85f, 0.85f},
}};

// The faction's colour; factions beyond the table count as faction 0.
Rgb faction_color(std::uint64_t faction);
// The colour of a team number, taken modulo 8.
Rgb team_color(std::uint64_t team);

// One channel as a painted image stores it: floor(min(max(255 · c, 0), 255)) in 32-bit
// floats, truncated (0.54 gives 137).
std::uint8_t channel_byte(float c);
Rgba8 rgba8(Rgb c, std::uint8_t alpha = 255);

engine::ui::Color ui_color(Rgb c, float alpha = 1.0f);

// The look of a button under the pointer: hovered, its border turns opaque and its
// background's alpha rises by 0.08; pressed, by 0.16; both capped at 1. The menu and the
// HUD lay it over each button's own colours.
struct ButtonLook {
  engine::ui::Color background;
  engine::ui::BorderColors border;
  friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};
ButtonLook interaction_look(const ButtonLook& base, engine::ui::Interaction state);

}  // namespace ui
