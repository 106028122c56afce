/*
 * Runs a window on SDL2: it opens the window, turns SDL's event queue into an Input, switches
 * modes and keeps the window inside its display. Opening takes the shared video subsystem first
 * and sets the context attributes before the window exists. Sizing works from the settings kept in
 * asked_: the first placement knows no frame, so poll() ends in fit_frame(), which corrects the
 * size once the frame can be measured. hold_min_size() runs again after a change of mode, display
 * or frame, since each can move the limit.
 */
#include "engine/window/window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/window/placement.hpp"

namespace engine {

// Both pointers stay null until open() fills them; the destructor reads from them how far opening
// got.
struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

namespace {

// SDL's video subsystem is shared by every window of the process; count its users.
int g_video_users = 0;

// The count rises only on success, so a failed call must not be paired with release_video().
bool acquire_video(std::string* error) {
  if (g_video_users == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  ++g_video_users;
  return true;
}

void release_video() {
  if (--g_video_users == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Maps the layout's keycode, folding left and right modifiers, and both Enter keys, into one Key.
Key logical_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_LEFT:
      return Key::ArrowLeft;
    case SDLK_RIGHT:
      return Key::ArrowRight;
    case SDLK_UP:
      return Key::ArrowUp;
    case SDLK_DOWN:
      return Key::ArrowDown;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT:
      return Key::Alt;
    case SDLK_LGUI:
    case SDLK_RGUI:
      return Key::Super;
    case SDLK_CAPSLOCK:
      return Key::CapsLock;
    default:
      break;
  }
  // Relies on F1 to F12 being consecutive in both enums: SDLK_F5 is 4 past SDLK_F1, which gives
  // Key::F5.
  if (k >= SDLK_F1 && k <= SDLK_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  }
  // Keycodes below the scancode mask are the Unicode code point the key types unshifted.
  if (k > 0 && (k & SDLK_SCANCODE_MASK) == 0) return Key::Character;
  // Numpad digits end here because their keycodes carry the scancode mask; poll() turns them into
  // characters if text follows.
  return Key::Unidentified;
}

// Encodes one code point: U+00EA (ê) takes the two-byte branch and gives C3 AA. Values from
// 0x110000 up give an empty string.
std::string utf8_of(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::optional<MouseButton> mouse_button(std::uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_X1:
      return MouseButton::Back;
    case SDL_BUTTON_X2:
      return MouseButton::Forward;
    default:
      return std::nullopt;
  }
}

// SDL's offscreen driver draws into memory for pictures alone: its display is a stand-in that no
// one looks at, so its windows keep the size asked for.
bool drawn_offscreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

// A negative index is how SDL reports that it could not find the window's display. Callers then
// fall back to the sizes asked for.
std::optional<DesktopRect> usable_area(int display) {
  SDL_Rect r;
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) {
    return std::nullopt;
  }
  return DesktopRect{r.x, r.y, r.w, r.h};
}

// The window's place on the display it is on, with `frame` around it.
std::optional<WindowPlacement> placement_on_display(SDL_Window* sw, const WindowSettings& asked,
                                                    const FrameSize& frame) {
  const std::optional<DesktopRect> usable = usable_area(SDL_GetWindowDisplayIndex(sw));
  if (!usable) return std::nullopt;
  return place_window(asked, *usable, frame);
}

}  // namespace

KeyCode key_code_from_scancode(int scancode) {
  // SDL numbers its scancodes by the USB HID keyboard usages, so a cast is enough. Its extra codes
  // from 256 up have no place in the key table and become Unknown.
  if (scancode <= 0 || scancode >= static_cast<int>(kKeyCodeCount)) return KeyCode::Unknown;
  return static_cast<KeyCode>(scancode);
}

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string* error) {
  if (!acquire_video(error)) return nullptr;
  std::unique_ptr<Window> w(new Window());
  w->sdl_ = std::make_unique<Sdl>();
  // SDL reads these attributes while creating the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own buffers
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  w->asked_ = settings;
  w->asked_.icon.reset();
  // Needs the video subsystem running, since SDL has no current driver name before that.
  w->on_screen_ = settings.visible && !drawn_offscreen();
  WindowPlacement place{
      {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width, settings.height}};
  // No window exists yet to ask for its display, so the first display is assumed, and the frame
  // counts as zero until fit_frame() can measure it.
  if (const std::optional<DesktopRect> usable = usable_area(0); usable && w->on_screen_) {
    place = place_window(settings, *usable, {});
  }
  SDL_Window* sw = SDL_CreateWindow(settings.title.c_str(), place.window.x, place.window.y,
                                    place.window.width, place.window.height, flags);
  if (!sw) {
    if (error) *error = SDL_GetError();
    // The window pointer is still null, so the destructor will not give back the video use; it has
    // to happen here.
    release_video();
    return nullptr;
  }
  w->sdl_->window = sw;
  // SDL also grows a window that opens smaller than this.
  w->hold_min_size();
  w->fit_frame();
  w->sdl_->context = SDL_GL_CreateContext(sw);
  if (!w->sdl_->context) {
    if (error) *error = SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_GL_MakeCurrent(sw, w->sdl_->context);
  if (settings.icon) w->set_icon(*settings.icon);
  w->vsync_ = !settings.vsync;  // force the first write
  w->set_vsync(settings.vsync);
  if (settings.mode != WindowMode::Windowed) w->set_mode(settings.mode);
  return w;
}

// The context goes before the window it was made for. The video use is tied to the window pointer,
// which matches the release by hand in open() when no window was created.
Window::~Window() {
  if (!sdl_) return;
  if (sdl_->context) SDL_GL_DeleteContext(sdl_->context);
  if (sdl_->window) {
    SDL_DestroyWindow(sdl_->window);
    release_video();
  }
}

// Handles the whole queue in one call. A key pressed and released within it ends up not held, yet
// both just_pressed and just_released report it.
void Window::poll(Input& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        input.exit_requested = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) input.exit_requested = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) input.cursor_inside = false;
        // Moved to another display: the smallest size must fit that one.
        if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) hold_min_size();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys released while another window has the focus never reach us.
          input.keys.release_all();
          input.mouse.release_all();
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        KeyEvent k;
        // The code is the key's position and the key its meaning: on a German layout the key at
        // KeyY carries the text "z".
        k.code = key_code_from_scancode(e.key.keysym.scancode);
        k.key = logical_key(e.key.keysym.sym);
        if (k.key == Key::Character) k.text = utf8_of(static_cast<std::uint32_t>(e.key.keysym.sym));
        k.pressed = e.type == SDL_KEYDOWN;
        // Auto-repeat adds further key events but no new just_pressed edge, because press() sees
        // the key already held.
        k.repeat = e.key.repeat != 0;
        if (k.pressed) {
          input.keys.press(k.code);
        } else {
          input.keys.release(k.code);
        }
        input.key_events.push_back(std::move(k));
        break;
      }
      case SDL_TEXTINPUT:
        // Each piece is kept here even when it cannot be matched to a key press below.
        input.text.emplace_back(e.text.text);
        // The system reports the text right after the key press that typed it.
        if (!input.key_events.empty()) {
          KeyEvent& last = input.key_events.back();
          // Only the first piece is attached to a press; a later one stays in input.text alone.
          // Named keys other than Space, such as Enter, take no text.
          if (last.pressed && last.typed.empty() &&
              (last.key == Key::Character || last.key == Key::Space)) {
            last.typed = e.text.text;
          } else if (last.pressed && last.typed.empty() && last.key == Key::Unidentified) {
            // Keys without a character of their own that type one, such as the numpad's
            // digits with Num Lock on: their logical key is that character.
            last.key = Key::Character;
            last.text = e.text.text;
            last.typed = e.text.text;
          }
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (auto b = mouse_button(e.button.button)) {
          if (e.type == SDL_MOUSEBUTTONDOWN) {
            input.mouse.press(*b);
          } else {
            input.mouse.release(*b);
          }
        }
        break;
      case SDL_MOUSEWHEEL: {
        // SDL marks the values as flipped when the system reverses scrolling; negating them
        // restores the wheel's own direction.
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        input.wheel.push_back({e.wheel.preciseX * flip, e.wheel.preciseY * flip});
        break;
      }
      case SDL_MOUSEMOTION: {
        // SDL reports the mouse in logical units. At a factor of 2, position 100,50 becomes pixel
        // 200,100, which can be compared with the physical size.
        const float s = scale_factor();
        input.motion.push_back(
            {static_cast<float>(e.motion.xrel) * s, static_cast<float>(e.motion.yrel) * s});
        input.cursor_x = static_cast<float>(e.motion.x) * s;
        input.cursor_y = static_cast<float>(e.motion.y) * s;
        // Positions can lie outside the window, for example while a button is held during a drag.
        // The right and bottom limits are exclusive.
        input.cursor_inside = input.cursor_x >= 0.0f && input.cursor_y >= 0.0f &&
                              input.cursor_x < static_cast<float>(physical_width()) &&
                              input.cursor_y < static_cast<float>(physical_height());
        break;
      }
      default:
        break;
    }
  }
  // Runs after the queue is drained, because the events just handled may have brought the frame.
  fit_frame();
}

void Window::swap() {
  SDL_GL_SwapWindow(sdl_->window);
}

int Window::physical_width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
  return w;
}

int Window::physical_height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
  return h;
}

float Window::scale_factor() const {
  int lw = 0, lh = 0;
  SDL_GetWindowSize(sdl_->window, &lw, &lh);
  // Avoids dividing by zero. The factor comes from the widths alone and serves both axes.
  if (lw <= 0) return 1.0f;
  return static_cast<float>(physical_width()) / static_cast<float>(lw);
}

void Window::set_mode(WindowMode mode) {
  const bool full = mode == WindowMode::Borderless;
  // Window managers hold a full-screen window to the smallest size too, even beyond the
  // display, so none is asked for while the window fills its display. SDL passes a smallest
  // size on only outside full screen.
  if (full) SDL_SetWindowMinimumSize(sdl_->window, 1, 1);
  // mode_ changes only on success. If entering full screen fails, it is still Windowed and the
  // hold_min_size() call below puts back the limit lowered above.
  if (SDL_SetWindowFullscreen(sdl_->window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    mode_ = mode;
  }
  // Until the frame is back, the one seen before full screen stands in for it.
  framed_ = false;
  hold_min_size();
}

// Called on each poll, but acts only when a frame first appears or differs from the last one
// fitted.
void Window::fit_frame() {
  if (!on_screen_ || mode_ != WindowMode::Windowed) return;
  FrameSize frame;
  // SDL's order is top, left, bottom, right, unlike the order of the FrameSize fields.
  if (SDL_GetWindowBordersSize(sdl_->window, &frame.top, &frame.left, &frame.bottom,
                               &frame.right) != 0 ||
      frame == FrameSize{} || (framed_ && frame == frame_)) {
    // A frame of all zeros is taken as not there yet, so the next poll tries again.
    return;
  }
  // Stored before hold_min_size(), which reads frame_ to work out the room left.
  frame_ = frame;
  framed_ = true;
  hold_min_size();
  const std::optional<WindowPlacement> p = placement_on_display(sdl_->window, asked_, frame_);
  if (!p) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl_->window, &width, &height);
  // Only shrinks. On a usable 1366 by 768 at 0,0, a request for 1600 by 900 opens at 1366 by 768;
  // a 30-pixel title bar then makes it 1366 by 738 at 0,30.
  if (width > p->window.width || height > p->window.height) {
    SDL_SetWindowSize(sdl_->window, p->window.width, p->window.height);
    SDL_SetWindowPosition(sdl_->window, p->window.x, p->window.y);
  }
}

void Window::hold_min_size() {
  // In full screen the 1 by 1 limit from set_mode() has to stay.
  if (mode_ != WindowMode::Windowed) return;
  int min_w = asked_.min_width, min_h = asked_.min_height;
  if (on_screen_) {
    if (const auto p = placement_on_display(sdl_->window, asked_, frame_)) {
      min_w = p->min_width;
      min_h = p->min_height;
    }
  }
  // SDL refuses a limit of zero, so 800 by 0 is sent as 800 by 1. With both at zero nothing is
  // sent.
  if (min_w > 0 || min_h > 0) {
    SDL_SetWindowMinimumSize(sdl_->window, std::max(min_w, 1), std::max(min_h, 1));
  }
}

void Window::set_vsync(bool on) {
  if (on == vsync_) return;
  // Adaptive sync first where the driver has it, then plain sync.
  if (on && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!on) SDL_GL_SetSwapInterval(0);
  // Records what was asked for, even if the driver refused the interval.
  vsync_ = on;
}

void Window::set_title(const std::string& title) {
  SDL_SetWindowTitle(sdl_->window, title.c_str());
}

void Window::set_icon(const WindowIcon& icon) {
  // A 32 by 32 icon needs exactly 4096 bytes; an icon that does not match is ignored and the
  // current one stays.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  // The surface borrows the icon's pixels instead of copying them. SDL_SetWindowIcon makes its own
  // copy, so the surface can be freed at once.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return;
  SDL_SetWindowIcon(sdl_->window, s);
  SDL_FreeSurface(s);
}

int Window::display_index() const {
  return SDL_GetWindowDisplayIndex(sdl_->window);
}

std::optional<std::string> Window::clipboard_text() const {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  // Copied first, because the buffer belongs to SDL and must go back through SDL_free.
  std::string s = t;
  SDL_free(t);
  // SDL reports a failed read as an empty text.
  if (s.empty()) return std::nullopt;
  return s;
}

bool Window::set_clipboard_text(const std::string& text) {
  // Passed as a C string, so the text ends at its first zero byte.
  return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace engine
