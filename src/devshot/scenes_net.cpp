// The LAN pair, host and guest. Not built yet: it ends the run after a second without a
// picture.
#include "devshot/scenes.hpp"

namespace devshot {

void scene_lan(const SceneCall& call) {
  if (call.dev.timer > 1.0f) quit(call);
}

}  // namespace devshot
