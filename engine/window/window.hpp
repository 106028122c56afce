#pragma once
// The game's one window with its OpenGL 3.3 core context, on SDL2. The window owns the
// context; the renderer draws into the window's default framebuffer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/window/input.hpp"
#include "engine/window/placement.hpp"

namespace engine {

enum class WindowMode : std::uint8_t { Windowed, Borderless };

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows from the top
};

struct WindowSettings {
  std::string title = "Vantorquel";
  // Logical size. A window shown on a screen opens no larger than the usable part of its
  // display, centred there.
  int width = 1600;
  int height = 900;
  // The smallest logical size the player can shrink the window to; 0 leaves it to the system.
  // On a screen, never more than the usable part of the window's display; none in full screen.
  int min_width = 0;
  int min_height = 0;
  WindowMode mode = WindowMode::Windowed;
  bool vsync = true;
  bool visible = true;  // hidden windows serve offscreen rendering in tests and tools
  std::optional<WindowIcon> icon;
};

class Window {
 public:
  // Opens the window and its context and makes the context current. On failure returns
  // nothing and leaves SDL's error text in `error`.
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Drains the system's events into `input` (call `input.begin_frame()` first).
  void poll(Input& input);
  void swap();

  int physical_width() const;
  int physical_height() const;
  // Physical pixels per logical pixel (above 1 on high-density screens).
  float scale_factor() const;

  WindowMode mode() const { return mode_; }
  void set_mode(WindowMode mode);
  bool vsync() const { return vsync_; }
  void set_vsync(bool on);
  void set_title(const std::string& title);
  void set_icon(const WindowIcon& icon);
  // 0-based index of the display the window is on.
  int display_index() const;

  // Text on the system clipboard; nothing when it cannot be read or holds no text.
  std::optional<std::string> clipboard_text() const;
  // Whether the text reached the clipboard.
  bool set_clipboard_text(const std::string& text);

 private:
  Window() = default;
  // Asks the system for the smallest size that suits the mode and the display the window is on.
  void hold_min_size();
  // The system puts its frame around the window some time after showing it (on X11 after the
  // first events), and again after full screen: once it is known, the window with its frame is
  // made to fit the display.
  void fit_frame();
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  WindowSettings asked_;    // for the size and smallest size asked for
  bool on_screen_ = false;  // shown on a display, rather than drawn for pictures alone
  bool framed_ = false;     // the frame has been seen and fitted since the window was shown
  // The frame last seen; a window in full screen, or just back from it, has none for a while.
  FrameSize frame_;
  WindowMode mode_ = WindowMode::Windowed;
  bool vsync_ = true;
};

// Physical key of an SDL scancode, by USB HID usage number.
KeyCode key_code_from_scancode(int scancode);

}  // namespace engine
