#pragma once
// What the 3D world's benchmarks share: an app with the scene set up (models, materials, effect
// sprites) and no window, and the mirroring systems of one frame in the schedule's order.
#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "settings/settings.hpp"
#include "world/world.hpp"

namespace vq_bench {

inline void scene_app(engine::App& app) {
  app.add_plugin(engine::render_plugin);
  settings::Settings s;
  s.imported_models = false;
  app.insert_resource(std::move(s));
  app.add_startup_system("world::setup_world", world::setup_world);
  app.startup();
}

// The match mirrored, build sites, part animation and effects; fog, terrain and the transform
// propagation are the caller's.
inline void mirror_systems(engine::World& w) {
  world::sync_world(w);
  w.apply_commands();
  world::build_site_system(w);
  world::assemble_system(w);
  world::build_deco_system(w);
  w.apply_commands();
  world::spin_system(w);
  world::sway_system(w);
  world::partfx_system(w);
  world::fx_system(w);
  w.apply_commands();
}

}  // namespace vq_bench
