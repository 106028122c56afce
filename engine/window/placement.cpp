/*
 * Fits a requested window into a display's usable area by clamping its inner size first, then
 * centring whatever size results.
 */
#include "engine/window/placement.hpp"

#include <algorithm>

#include "engine/window/window.hpp"

namespace engine {

WindowPlacement place_window(const WindowSettings& settings, const DesktopRect& usable,
                             const FrameSize& frame) {
  const int room_w = std::max(1, usable.width - frame.left - frame.right);
  const int room_h = std::max(1, usable.height - frame.top - frame.bottom);
  WindowPlacement p;
  p.window.width = std::clamp(settings.width, 1, room_w);
  p.window.height = std::clamp(settings.height, 1, room_h);
  const int outer_w = p.window.width + frame.left + frame.right;
  const int outer_h = p.window.height + frame.top + frame.bottom;
  // A usable 1280 by 720 at 0,0 with a 30-pixel title bar turns 1600 by 900 into 1280 by 690 at
  // 0,30.
  p.window.x = usable.x + std::max(0, (usable.width - outer_w) / 2) + frame.left;
  p.window.y = usable.y + std::max(0, (usable.height - outer_h) / 2) + frame.top;
  p.min_width = std::clamp(settings.min_width, 0, room_w);
  p.min_height = std::clamp(settings.min_height, 0, room_h);
  return p;
}

}  // namespace engine
