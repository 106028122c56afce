#pragma once
// Keyboard and mouse state of one frame, filled from the window's events. Physical key codes
// are USB HID usage numbers (the position of the key on a US layout), so they stay the same
// whatever layout the player uses; the logical key and the typed text follow the layout.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class KeyCode : std::uint16_t {
  Unknown = 0,
  KeyA = 4,
  KeyB,
  KeyC,
  KeyD,
  KeyE,
  KeyF,
  KeyG,
  KeyH,
  KeyI,
  KeyJ,
  KeyK,
  KeyL,
  KeyM,
  KeyN,
  KeyO,
  KeyP,
  KeyQ,
  KeyR,
  KeyS,
  KeyT,
  KeyU,
  KeyV,
  KeyW,
  KeyX,
  KeyY,
  KeyZ,
  Digit1 = 30,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  Digit0,
  Enter = 40,
  Escape,
  Backspace,
  Tab,
  Space,
  Minus,
  Equal,
  BracketLeft,
  BracketRight,
  Backslash,
  IntlHash,
  Semicolon,
  Quote,
  Backquote,
  Comma,
  Period,
  Slash,
  CapsLock,
  F1 = 58,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  PrintScreen = 70,
  ScrollLock,
  Pause,
  Insert,
  Home,
  PageUp,
  Delete,
  End,
  PageDown,
  ArrowRight = 79,
  ArrowLeft,
  ArrowDown,
  ArrowUp,
  NumLock = 83,
  NumpadDivide,
  NumpadMultiply,
  NumpadSubtract,
  NumpadAdd,
  NumpadEnter,
  Numpad1,
  Numpad2,
  Numpad3,
  Numpad4,
  Numpad5,
  Numpad6,
  Numpad7,
  Numpad8,
  Numpad9,
  Numpad0,
  NumpadDecimal,
  IntlBackslash = 100,
  ControlLeft = 224,
  ShiftLeft,
  AltLeft,
  SuperLeft,
  ControlRight,
  ShiftRight,
  AltRight,
  SuperRight,
};
inline constexpr std::size_t kKeyCodeCount = 256;

// Keys that produce no character, as the layout names them; every other key is `Character`
// with the character in `KeyEvent::text`.
enum class Key : std::uint8_t {
  Unidentified,
  Character,
  Enter,
  Escape,
  Backspace,
  Tab,
  Space,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Shift,
  Control,
  Alt,
  Super,
  CapsLock,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct KeyEvent {
  KeyCode code = KeyCode::Unknown;
  Key key = Key::Unidentified;
  std::string text;  // the logical character of a `Character` key, UTF-8
  bool pressed = false;
  bool repeat = false;
  // What the press typed, UTF-8, with Shift, AltGr and dead keys applied ("A" for Shift+A,
  // "ê" after "^"); empty when the system reported no text for it. A key with no character
  // of its own that types one (a numpad digit with Num Lock on) is a `Character` key.
  std::string typed;
};

enum class MouseButton : std::uint8_t { Left, Middle, Right, Back, Forward };
inline constexpr std::size_t kMouseButtonCount = 5;

struct WheelEvent {
  float x = 0.0f;  // horizontal steps, right positive
  float y = 0.0f;  // vertical steps, away from the user positive
};

struct MotionEvent {
  float dx = 0.0f;
  float dy = 0.0f;
};

// Held table with the edges of the current frame.
template <typename T, std::size_t N>
struct ButtonTable {
  std::array<bool, N> held{};
  std::array<bool, N> down{};  // went down this frame
  std::array<bool, N> up{};    // went up this frame

  bool pressed(T b) const { return at(held, b); }
  bool just_pressed(T b) const { return at(down, b); }
  bool just_released(T b) const { return at(up, b); }
  bool any_pressed() const {
    for (bool h : held)
      if (h) return true;
    return false;
  }
  void press(T b) {
    const auto i = static_cast<std::size_t>(b);
    if (i >= N) return;
    if (!held[i]) down[i] = true;
    held[i] = true;
  }
  void release(T b) {
    const auto i = static_cast<std::size_t>(b);
    if (i >= N) return;
    if (held[i]) up[i] = true;
    held[i] = false;
  }
  void release_all() {
    for (std::size_t i = 0; i < N; ++i)
      if (held[i]) up[i] = true;
    held.fill(false);
  }
  void clear_edges() {
    down.fill(false);
    up.fill(false);
  }

 private:
  static bool at(const std::array<bool, N>& a, T b) {
    const auto i = static_cast<std::size_t>(b);
    return i < N && a[i];
  }
};

using Keyboard = ButtonTable<KeyCode, kKeyCodeCount>;
using MouseButtons = ButtonTable<MouseButton, kMouseButtonCount>;

// Everything the player did since the previous frame.
struct Input {
  Keyboard keys;
  MouseButtons mouse;
  std::vector<KeyEvent> key_events;  // in arrival order
  std::vector<std::string> text;     // typed text pieces, UTF-8, in arrival order
  std::vector<WheelEvent> wheel;
  std::vector<MotionEvent> motion;
  // Cursor in physical window pixels from the top left; empty while outside the window.
  bool cursor_inside = false;
  float cursor_x = 0.0f;
  float cursor_y = 0.0f;
  bool exit_requested = false;  // the window's close button or the system asked to quit

  // Drops the frame's events and edges, keeps what is held and where the cursor is.
  void begin_frame();
};

}  // namespace engine
