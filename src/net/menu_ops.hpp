#pragma once
// The network operations the menus call, at the level of the whole world. Until the game holds
// a network state they leave this machine in the Idle role and only the menu's own state moves;
// the bodies then call hosting, joining, searching and leaving of the network state.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/ecs/world.hpp"
#include "net/lobby.hpp"
#include "sim/setup.hpp"

namespace net {

// Ends any connection (the peers get a Bye) and falls back to Idle.
void menu_net_disconnect(engine::World& world);
// Stops listening for LAN games.
void menu_stop_lan_search(engine::World& world);
// Opens a lobby on this machine with the beacon's info text.
void menu_host_lan_lobby(engine::World& world, std::string_view info);
// Starts listening for LAN games; the status line asks to search or type an address.
void menu_start_lan_search(engine::World& world);
void menu_join_host(engine::World& world, std::string_view address, std::uint16_t port);
void menu_join_via_webserver(engine::World& world, std::string_view room);
// A seated guest asks the host for a faction and a team (its current one when none is given).
void menu_slot_choice(engine::World& world, std::uint8_t faction, std::optional<std::uint8_t> team);
void menu_set_status(engine::World& world, std::string_view status);

// The players of a match started from these slots: the occupied ones in slot order, random
// computers drawing their faction from a 64-bit generator seeded with `seed`, one step each.
std::vector<sim::PlayerSpec> match_players(const std::vector<LobbySlot>& slots, std::uint64_t seed);

}  // namespace net
