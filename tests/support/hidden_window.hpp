#pragma once
// A test app drawn into a hidden window of its own, without waiting for the display's refresh:
// what every offscreen picture of the tests is taken from.
#include "engine/app/app.hpp"
#include "engine/render/runner.hpp"
#include "engine/window/window.hpp"

namespace vq_test {

inline void use_hidden_window(engine::App& app, int width = 1600, int height = 900) {
  engine::WindowSettings ws;
  ws.width = width;
  ws.height = height;
  ws.visible = false;
  ws.vsync = false;
  engine::use_window_runner(app, ws);
}

}  // namespace vq_test
