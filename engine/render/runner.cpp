/*
 * Keeps one PrimaryWindow resource in step with a real window. Setup seeds the resource from the
 * settings and stores the loop as the app's runner. In the loop, size, scale and monitor flow from
 * the window into the resource before the update, while mode, vsync, title and icon flow back
 * after it, so a change made during an update takes effect before that frame is drawn.
 */
#include "engine/render/runner.hpp"

#include <chrono>
#include <cstdio>

#include "engine/render/render_world.hpp"
#include "engine/window/window_resources.hpp"

namespace engine {

namespace {

bool run_windowed(App& app, const WindowSettings& settings) {
  std::string error;
  std::unique_ptr<Window> window = Window::open(settings, &error);
  if (!window) {
    std::fprintf(stderr, "Fenster konnte nicht geöffnet werden: %s\n", error.c_str());
    return false;
  }
  std::unique_ptr<Renderer> renderer = Renderer::create(&error);
  if (!renderer) {
    std::fprintf(stderr, "Grafik konnte nicht gestartet werden: %s\n", error.c_str());
    return false;
  }
  World& world = app.world();
  world.insert_resource(WindowHandle{window.get()});
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  bool first = true;
  std::string title = settings.title;
  while (!app.exit_requested()) {
    Input& input = world.resource<Input>();
    input.begin_frame();
    window->poll(input);
    // The loop condition is tested at the top, so the pass that sees the request still updates,
    // draws and swaps.
    if (input.exit_requested) request_exit(world);
    PrimaryWindow& pw = world.resource<PrimaryWindow>();
    pw.physical_width = window->physical_width();
    pw.physical_height = window->physical_height();
    pw.scale_factor = window->scale_factor();
    pw.monitor = window->display_index();

    const Clock::time_point now = Clock::now();
    // The first update gets a step of 0, so start-up time does not count. Later steps span poll to
    // poll and include drawing and swapping.
    app.update(first ? 0.0f : std::chrono::duration<float>(now - last).count());
    first = false;
    last = now;

    PrimaryWindow& after = world.resource<PrimaryWindow>();
    if (after.mode != window->mode()) window->set_mode(after.mode);
    if (after.vsync != window->vsync()) window->set_vsync(after.vsync);
    if (after.title != title) {
      title = after.title;
      window->set_title(title);
    }
    if (after.icon) {
      window->set_icon(*after.icon);
      after.icon.reset();
    }
    // The size is read from the window again because set_mode above may have changed it since the
    // poll.
    render_frame(world, *renderer,
                 {static_cast<unsigned>(window->physical_width()),
                  static_cast<unsigned>(window->physical_height())});
    window->swap();
  }
  world.insert_resource(WindowHandle{});
  // The renderer's GL objects go before the context that owns them.
  renderer.reset();
  return true;
}

}  // namespace

void use_window_runner(App& app, WindowSettings settings) {
  World& world = app.world();
  PrimaryWindow pw;
  pw.title = settings.title;
  pw.mode = settings.mode;
  pw.vsync = settings.vsync;
  pw.physical_width = settings.width;
  pw.physical_height = settings.height;
  pw.min_width = settings.min_width;
  pw.min_height = settings.min_height;
  world.insert_resource(std::move(pw));
  world.init_resource<Input>();
  world.insert_resource(WindowHandle{});
  // The move comes last, as the lines above still read settings.
  app.set_runner([settings = std::move(settings)](App& a) { return run_windowed(a, settings); });
}

}  // namespace engine
