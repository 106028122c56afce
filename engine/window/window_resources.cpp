#include "engine/window/window_resources.hpp"

namespace engine {

namespace {
struct LocalClipboard {
  std::string text;
};
}  // namespace

std::string clipboard_text(World& world) {
  if (const WindowHandle* h = world.try_resource<WindowHandle>(); h && h->window) {
    return h->window->clipboard_text();
  }
  const LocalClipboard* c = world.try_resource<LocalClipboard>();
  return c ? c->text : std::string();
}

void set_clipboard_text(World& world, const std::string& text) {
  if (const WindowHandle* h = world.try_resource<WindowHandle>(); h && h->window) {
    h->window->set_clipboard_text(text);
    return;
  }
  world.init_resource<LocalClipboard>().text = text;
}

}  // namespace engine
