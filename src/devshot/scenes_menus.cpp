// The scenes of the menu pages, the map editor, the model files, the update dialog and the
// menu battle. Not built yet: each ends the run after a second without a picture.
#include "devshot/scenes.hpp"

namespace devshot {

namespace {

void end_soon(const SceneCall& call) {
  if (call.dev.timer > 1.0f) quit(call);
}

}  // namespace

void scene_menue(const SceneCall& call) {
  end_soon(call);
}
void scene_gas(const SceneCall& call) {
  end_soon(call);
}
void scene_karten(const SceneCall& call) {
  end_soon(call);
}
void scene_stl(const SceneCall& call) {
  end_soon(call);
}
void scene_updates(const SceneCall& call) {
  end_soon(call);
}
void scene_hintergrund(const SceneCall& call) {
  end_soon(call);
}

}  // namespace devshot
