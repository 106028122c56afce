#include "net/net_system.hpp"

#include "engine/app/app.hpp"
#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "net/net.hpp"
#include "net/stand_in.hpp"
#include "settings/settings.hpp"

namespace net {

std::vector<LobbySlot> LocalStandIn::default_slots() {
  std::vector<LobbySlot> slots(8);
  slots[0] = LobbySlot{"", 0u, false, 0, SlotKind::Player, 0};
  slots[1] = LobbySlot{"", std::nullopt, true, 0, SlotKind::Computer, 1};
  for (std::uint8_t i = 2; i < 8; ++i) slots[i].team = i;
  return slots;
}

maps::MapDef stand_in_selected_map(const LocalStandIn& local) {
  maps::MapDef map = local.map_index < local.maps.size() ? local.maps[local.map_index]
                                                         : maps::builtin_maps().front();
  if (local.map_size && std::fabs(*local.map_size - maps::effective_half_size(map)) > 0.5f) {
    return maps::scale_map(map, *local.map_size);
  }
  return map;
}

std::uint8_t net_role(engine::World& world) {
  const Net* net = world.try_resource<Net>();
  return net ? static_cast<std::uint8_t>(net->role) : 0;
}

void net_system(engine::World& world) {
  Net& net = world.resource<Net>();
  LocalStandIn& local = world.init_resource<LocalStandIn>();
  const settings::Settings& settings = world.resource<settings::Settings>();
  const engine::Time& time = world.resource<engine::Time>();
  if (local.maps_folder.empty()) local.maps_folder = maps::maps_folder();
  // The map list every menu offers; a guest compares the host's map with it.
  if (local.maps.empty()) local.maps = maps::load_map_list(local.maps_folder);

  FrameIo io;
  io.game = &world.resource<sim::GameRes>();
  io.phase = &world.resource<sim::Phase>();
  io.paused = &world.resource<sim::Paused>();
  io.slots = &local.lobby_slots;
  io.start_requested = &local.start_requested;
  io.own_faction = local.own_faction;
  io.player_name = settings.name;
  io.ai = settings.ai;
  io.commands = std::exchange(local.commands, {});
  io.selected_map = [&local] { return stand_in_selected_map(local); };
  io.map_list = &local.maps;
  io.maps_folder = local.maps_folder;
  io.chat = [&local](std::string text, Rgba colour) {
    // As long as the chat history; nobody reads older lines.
    constexpr std::size_t kKeep = 60;
    if (local.chat.size() >= kKeep) local.chat.erase(local.chat.begin());
    local.chat.emplace_back(std::move(text), colour);
  };
  io.match_started = [&local](util::Vec2 at) {
    local.camera_start = at;
    ++local.input_resets;
  };
  io.frame_seconds = time.delta;
  io.now = time.elapsed_exact;
  if (NetHooks* hooks = world.try_resource<NetHooks>()) {
    io.snapshot_sent = hooks->snapshot_sent;
    io.snapshot_applied = hooks->snapshot_applied;
  }
  net_frame(net, io);
}

}  // namespace net
