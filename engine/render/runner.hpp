#pragma once
// The windowed loop: opens the window and the renderer, and per frame reads the input, runs
// the app's frame, carries window changes over, draws and swaps. Closing the window requests
// the app's exit.
#include <string>

#include "engine/app/app.hpp"
#include "engine/window/window.hpp"

namespace engine {

// Installs the windowed runner on the app (which must have the render plugin) and inserts the
// window resources (PrimaryWindow, Input, WindowHandle). The window opens when the app runs;
// if it or the renderer cannot start, run() prints the reason and returns 1 without running
// a frame.
void use_window_runner(App& app, WindowSettings settings);

}  // namespace engine
