#pragma once
// The colours and texts the settings window shares between its tree and its systems.
#include <string_view>

#include "engine/ui/text.hpp"

namespace settings::look {

using engine::ui::Color;
using engine::ui::color;

inline constexpr Color kOrange = color(1.0f, 0.54f, 0.12f);
inline constexpr Color kPanel = color(0.03f, 0.03f, 0.035f, 0.96f);
inline constexpr Color kLabel = color(0.91f, 0.89f, 0.84f);
inline constexpr Color kGrey = color(0.62f, 0.6f, 0.56f);
inline constexpr Color kRed = color(1.0f, 0.35f, 0.3f);
inline constexpr Color kWhite = color(1.0f, 1.0f, 1.0f);
inline constexpr Color kDarkText = color(0.08f, 0.03f, 0.0f);

constexpr Color orange(float alpha) {
  return color(kOrange.r, kOrange.g, kOrange.b, alpha);
}

// Above the menus, the HUD and the leave confirmation; below the update dialog.
inline constexpr int kLayerZ = 50;

inline constexpr std::string_view kRegularFont = "fonts/DejaVuSans.ttf";
inline constexpr std::string_view kBoldFont = "fonts/DejaVuSans-Bold.ttf";

}  // namespace settings::look
