/*
 * Sends clipboard reads and writes to the open window when the world has one, otherwise to
 * LocalClipboard. A handle with a null window counts as none.
 */
#include "engine/window/window_resources.hpp"

namespace engine {

std::optional<std::string> clipboard_text(World& world) {
  if (const WindowHandle* h = world.try_resource<WindowHandle>(); h && h->window) {
    return h->window->clipboard_text();
  }
  const LocalClipboard* c = world.try_resource<LocalClipboard>();
  // Reading does not create the resource; a missing one gives no text.
  if (!c || c->failing) return std::nullopt;
  return c->text;
}

bool set_clipboard_text(World& world, const std::string& text) {
  if (const WindowHandle* h = world.try_resource<WindowHandle>(); h && h->window) {
    return h->window->set_clipboard_text(text);
  }
  LocalClipboard& c = world.init_resource<LocalClipboard>();
  if (c.failing) return false;
  c.text = text;
  return true;
}

}  // namespace engine
