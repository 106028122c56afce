#pragma once
// Where the HUD's top bar and bottom panel stand on screen. The bottom panel grows upward for a
// selection that says more than its usual height holds, so whatever picks, culls or outlines the
// world beneath the HUD takes the bars where the last layout drew them, as the pointer does.
#include <cstdint>

#include "engine/ecs/world.hpp"

namespace input {

// Marks the HUD's top bar and its bottom panel; the interface puts it on their nodes.
struct HudBar {
  enum class Edge : std::uint8_t { Top, Bottom };
  Edge edge = Edge::Top;
};

// The part of the window between the two bars, in logical pixels from the window's top.
struct HudStrip {
  float top = 40.0f;
  float bottom = 680.0f;
};

// The bars at their usual heights, 40 and 220 interface pixels, at an interface scale.
HudStrip usual_hud_strip(float window_height, float ui_scale);

// The bars as the last layout drew them in a window `window_height` logical pixels high; a bar
// that was not laid out or is not shown counts at its usual height.
HudStrip drawn_hud_strip(engine::World& world, float window_height);

}  // namespace input
