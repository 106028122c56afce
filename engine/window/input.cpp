/*
 * Ends one frame's input: edges and event lists empty, held state stays.
 */
#include "engine/window/input.hpp"

namespace engine {

void Input::begin_frame() {
  keys.clear_edges();
  mouse.clear_edges();
  key_events.clear();
  text.clear();
  wheel.clear();
  motion.clear();
  exit_requested = false;
}

}  // namespace engine
