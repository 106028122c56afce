#pragma once
// The window as the game's systems see it: resources in the world. The runner copies the real
// window's size into `PrimaryWindow` before each frame and carries the systems' changes of
// title, mode, vertical sync and icon to the window after it. `Input` (input.hpp) is a
// resource too, filled by the runner before each frame.
#include <optional>
#include <string>

#include "engine/ecs/world.hpp"
#include "engine/window/window.hpp"

namespace engine {

struct PrimaryWindow {
  std::string title = "Vantorquel";
  WindowMode mode = WindowMode::Windowed;
  bool vsync = true;
  int monitor = 0;                   // display the window is on
  std::optional<WindowIcon> icon{};  // set to change the icon; the runner takes it
  // Written by the runner. The smallest logical size the player can shrink the window to, as
  // asked for when it was opened (on a smaller display the window holds to no more than fits).
  int min_width = 0;
  int min_height = 0;
  int physical_width = 0;
  int physical_height = 0;
  float scale_factor = 1.0f;

  float logical_width() const { return static_cast<float>(physical_width) / scale_factor; }
  float logical_height() const { return static_cast<float>(physical_height) / scale_factor; }
};

// The open window, for the few calls that must reach it at once (the clipboard). Absent when
// the app runs without a window.
struct WindowHandle {
  Window* window = nullptr;
};

// The clipboard of a run without a window, inside the process. Tests set `failing` to meet a
// clipboard that can be neither read nor written, or leave `text` empty for one that holds
// something other than text.
struct LocalClipboard {
  std::optional<std::string> text;
  bool failing = false;
};

// The system clipboard; without a window, the LocalClipboard resource. Reading gives nothing
// when the clipboard cannot be read or holds no text; writing says whether it worked.
std::optional<std::string> clipboard_text(World& world);
bool set_clipboard_text(World& world, const std::string& text);

}  // namespace engine
