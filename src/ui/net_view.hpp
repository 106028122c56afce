#pragma once
// What the menus read of the network: the role, the lobby a guest sees, the status lines and
// the games found on the LAN and on the internet. Texts that came from other machines are
// cleaned where they are shown, not here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/world.hpp"
#include "net/lobby.hpp"

namespace ui {

struct NetView {
  net::NetRole role = net::NetRole::Idle;
  std::string status;
  std::vector<net::LobbySlot> lobby_slots;  // a guest's copy of the host's slots
  std::string lobby_map;                    // a guest's copy: map name, "|", half-size
  std::optional<std::uint64_t> my_slot;     // a guest's own place among them
  std::vector<net::FoundGame> found_lan;
  std::vector<net::OnlineGame> found_online;
  std::string online_status;
  std::optional<std::string> update_offer;  // a newer version the web server offers
};

// The network as the menus see it this frame. Until the game holds a network state this is
// the idle view: no role, no games found, empty status lines.
NetView net_view(engine::World& world);

// A guest that the host has seated in its lobby.
inline bool seated_guest(net::NetRole role, const std::optional<std::uint64_t>& my_slot) {
  return role == net::NetRole::GuestLobby && my_slot.has_value();
}
inline bool seated_guest(const NetView& net) {
  return seated_guest(net.role, net.my_slot);
}

}  // namespace ui
