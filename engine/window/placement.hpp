#pragma once
// How large a window may be on its display. Window managers hold a window to the smallest size
// it asks for even where the display is smaller, full screen too, and a window larger than the
// display opens partly off it; so a window opens no larger than the part of its display that
// windows may use (without panels and docks), centred there, and asks for no smallest size
// beyond that part either.

namespace engine {

struct WindowSettings;

// A rectangle of the desktop, in logical pixels.
struct DesktopRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

// What the system's frame (title bar and borders) adds on each side of a window, in logical
// pixels.
struct FrameSize {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct WindowPlacement {
  DesktopRect window;  // the window's own area, inside its frame
  int min_width = 0;   // 0: no smallest size
  int min_height = 0;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The window `settings` asks for (its size and smallest size) on a display whose usable part is
// `usable`, with `frame` around it: as asked where that fits, else as large as fits, centred
// with its frame in the usable part.
WindowPlacement place_window(const WindowSettings& settings, const DesktopRect& usable,
                             const FrameSize& frame);

}  // namespace engine
