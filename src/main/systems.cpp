#include "main/systems.hpp"

#include <vector>

#include "engine/app/app.hpp"
#include "engine/gizmo/gizmo.hpp"
#include "engine/window/window_resources.hpp"
#include "net/net.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "sim/step.hpp"

namespace shell {

namespace {

struct IconDone {
  bool done = false;
};

}  // namespace

void sim_system(engine::World& world) {
  sim::FrameInput frame;
  frame.phase = world.resource<sim::Phase>();
  frame.paused = world.resource<sim::Paused>().paused;
  frame.net_role = net::net_role(world);
  frame.tempo = world.resource<settings::Settings>().speed;
  frame.frame_seconds = world.resource<engine::Time>().delta;
  sim::sim_frame(world.resource<sim::GameRes>(), frame);
}

void set_window_icon(engine::World& world) {
  IconDone& state = world.local<IconDone>();
  if (state.done) return;
  // Without a window yet (or without one at all) there is nothing to decorate: try again.
  engine::PrimaryWindow* primary = world.try_resource<engine::PrimaryWindow>();
  const engine::WindowHandle* handle = world.try_resource<engine::WindowHandle>();
  if (primary == nullptr || handle == nullptr || handle->window == nullptr) return;
  primary->icon = engine::WindowIcon{
      kIconSize, kIconSize, std::vector<std::uint8_t>(kWindowIcon.begin(), kWindowIcon.end())};
  // Once is enough, whether or not the window takes it.
  state.done = true;
}

void setup_gizmos(engine::World& world) {
  world.resource<engine::gizmo::GizmoConfigStore>().default_group.depth_bias = -1.0f;
}

}  // namespace shell
