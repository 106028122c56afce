#pragma once
// Simple properties of a screenshot instead of golden images: the pictures of the developer
// scenes change with every model or layout tweak, but a menu always holds the accent orange in
// its side panel, a match always has its dark HUD strips, and a broken frame is nearly one
// colour. Coordinates are window pixels of the 1600 × 900 window, from the top left.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/render/png.hpp"

namespace vq_devscenes {

using Picture = engine::RgbaPixels;

struct Area {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1)
};

inline constexpr Area kWhole{0, 0, 1600, 900};
// The orange half of the title "VANTORQUEL" in the main menu's side panel.
inline constexpr Area kMenuTitle{200, 40, 340, 95};
// The match's top bar and the strip below the HUD panel's texts (the minimap left out).
inline constexpr Area kHudTop{0, 0, 1600, 40};
inline constexpr Area kHudBottom{230, 860, 1600, 900};
// The square that holds the minimap, turned or not.
inline constexpr Area kMinimap{10, 690, 215, 892};
// Where the chat's lines stand, and its input box with the accent border, above the HUD panel
// on the left.
inline constexpr Area kChatLines{0, 400, 700, 630};
inline constexpr Area kChatInput{0, 625, 700, 680};
// The 3D view between the top bar and the HUD panel.
inline constexpr Area kWorldView{0, 40, 1600, 680};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};
// The interface's accent (1.0, 0.54, 0.12) and the chat's notice colour (1.0, 0.85, 0.45) as
// the window shows them.
inline constexpr Rgb kAccent{255, 138, 31};
inline constexpr Rgb kNotice{255, 217, 115};

std::optional<Picture> load_picture(const std::filesystem::path& file);

// Distinct colours (all 24 bits) in the area, counted up to `cap`.
std::size_t distinct_colours(const Picture& p, Area a, std::size_t cap = 4096);
// Luminance (0 … 1) at the 95th percentile less the one at the 5th.
float luminance_spread(const Picture& p, Area a);
float mean_luminance(const Picture& p, Area a);
// The standard deviation of the luminance.
float luminance_deviation(const Picture& p, Area a);
// Pixels whose every channel lies within `tolerance` of the colour.
std::size_t pixels_near(const Picture& p, Area a, Rgb colour, int tolerance);
// Pixels of luminance above `threshold`.
std::size_t bright_pixels(const Picture& p, Area a, float threshold);
// The share (0 … 1) of pixels where some channel differs by more than `threshold` between two
// pictures of the same size; 1 when the sizes differ.
double changed_share(const Picture& a, const Picture& b, int threshold);

// --- The checks, each a verdict with the figures that failed it.

// 1600 × 900.
::testing::AssertionResult full_window(const Picture& p);
// More than a clear colour and a few shapes: many colours and some light and dark.
::testing::AssertionResult not_blank(const Picture& p);
// The menu's side panel shows the accent orange of its title at full strength.
::testing::AssertionResult menu_look(const Picture& p);
// The HUD's dark strips at the top and the bottom, and a minimap with something drawn in it.
::testing::AssertionResult hud_look(const Picture& p);
// Chat lines in the notice colour and the input box with its accent border.
::testing::AssertionResult chat_text(const Picture& p);
// Bright pixels of shots, beams and explosions in the 3D view.
::testing::AssertionResult bright_effects(const Picture& p);
// A dialog's panel: accent border pixels in the middle of the screen over a darkened menu.
::testing::AssertionResult dialog_look(const Picture& p);
// Clearly different pictures: a map's fields or a new camera pose change thousands of pixels,
// the same view a few.
::testing::AssertionResult differ(const Picture& a, const Picture& b);

}  // namespace vq_devscenes
