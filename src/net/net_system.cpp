/*
 * Runs one frame of the network by gathering what it needs from the world's resources into a
 * FrameIo and passing that to net_frame. Pointers in it let the frame change the match, phase,
 * pause and lobby in place, while the settings and times go in as copies. Chat lines and the start
 * of a match come back through callbacks.
 */
#include "net/net_system.hpp"

#include "chat/chat.hpp"
#include "engine/app/app.hpp"
#include "input/camera.hpp"
#include "input/state.hpp"
#include "maps/map_files.hpp"
#include "net/net.hpp"
#include "settings/settings.hpp"
#include "ui/state.hpp"

namespace net {

std::uint8_t net_role(engine::World& world) {
  const Net* net = world.try_resource<Net>();
  return net ? static_cast<std::uint8_t>(net->role) : 0;
}

void net_system(engine::World& world) {
  Net& net = world.resource<Net>();
  ui::UiState& state = world.resource<ui::UiState>();
  ui::MapList& maps = world.resource<ui::MapList>();
  input::InputState& input = world.resource<input::InputState>();
  input::CamState& cam = world.resource<input::CamState>();
  const settings::Settings& settings = world.resource<settings::Settings>();
  const engine::Time& time = world.resource<engine::Time>();

  FrameIo io;
  io.game = &world.resource<sim::GameRes>();
  io.phase = &world.resource<sim::Phase>();
  io.paused = &world.resource<sim::Paused>();
  io.slots = &state.lobby_slots;
  io.start_requested = &state.start_requested;
  io.own_faction = state.own_faction;
  io.player_name = settings.name;
  io.ai = settings.ai;
  // Taking the queue leaves it empty, so a command is handed to one frame only.
  io.commands = std::exchange(input.queue, {});
  // This callback and those below capture references to resources, so they must not outlive this
  // call.
  io.selected_map = [&state, &maps] { return ui::selected_map(state, maps); };
  io.map_list = &maps.maps;
  io.maps_folder = maps::maps_folder();
  chat::ChatState& chat = world.resource<chat::ChatState>();
  io.chat = [&chat](std::string text, Rgba colour) {
    chat::push_chat_line(chat, std::move(text),
                         chat::ChatColour{colour.r, colour.g, colour.b, colour.a});
  };
  io.match_started = [&input, &cam](util::Vec2 at) {
    input = input::InputState{};
    input::start_camera_pose(cam, at.x, at.z);
  };
  io.frame_seconds = time.delta;
  io.now = time.elapsed_exact;
  // Without hooks the observers in io stay empty functions.
  if (NetHooks* hooks = world.try_resource<NetHooks>()) {
    io.snapshot_sent = hooks->snapshot_sent;
    io.snapshot_applied = hooks->snapshot_applied;
    io.command_applied = hooks->command_applied;
  }
  net_frame(net, io);
}

}  // namespace net
