#pragma once
// What the network system reads and writes of the menus, the input, the chat and the camera,
// held here until those modules keep it in their own resources: the host's lobby slots and
// start request, the selected map, the local command queue, the chat lines the network adds
// and where the camera goes when a match starts. The network system's adapter is the one
// place that reads it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maps/map_def.hpp"
#include "net/lobby.hpp"
#include "net/session.hpp"
#include "sim/command.hpp"

namespace net {

struct LocalStandIn {
  std::vector<LobbySlot> lobby_slots = default_slots();
  std::uint8_t own_faction = 0;
  bool start_requested = false;
  std::uint64_t map_index = 0;
  std::optional<float> map_size;  // none: the map's own size
  std::vector<maps::MapDef> maps;
  std::filesystem::path maps_folder;
  std::vector<sim::CommandRecord> commands;
  std::vector<std::pair<std::string, Rgba>> chat;
  std::optional<util::Vec2> camera_start;
  std::uint32_t input_resets = 0;

  // Slot 0 the local player on team 0, slot 1 a random computer on team 1, the rest open.
  static std::vector<LobbySlot> default_slots();
};

maps::MapDef stand_in_selected_map(const LocalStandIn& local);

}  // namespace net
