/*
 * Forwards the menus' network actions to the Net resource of a world. Each menu wrapper looks the
 * resource up afresh and does nothing without one, so a menu can run in a world that has no
 * network state. The session functions behind them change the role, the channels and the status
 * line. match_players needs no world: it turns lobby slots straight into match players.
 */
#include "net/menu_ops.hpp"

#include "net/session.hpp"
#include "net/state.hpp"

namespace net {

namespace {

// The menus run before the network state exists only in tests; there is nothing to do then.
Net* net_of(engine::World& world) {
  return world.try_resource<Net>();
}

}  // namespace

void menu_net_disconnect(engine::World& world) {
  if (Net* net = net_of(world)) net_disconnect(*net);
}

void menu_stop_lan_search(engine::World& world) {
  if (Net* net = net_of(world)) stop_lan_search(*net);
}

void menu_host_lan_lobby(engine::World& world, std::string_view info) {
  if (Net* net = net_of(world)) host_lan_lobby(*net, info);
}

void menu_start_lan_search(engine::World& world) {
  if (Net* net = net_of(world)) start_lan_search(*net);
}

void menu_join_host(engine::World& world, std::string_view address, std::uint16_t port) {
  if (Net* net = net_of(world)) join_host(*net, address, port);
}

void menu_join_via_webserver(engine::World& world, std::string_view room) {
  if (Net* net = net_of(world)) join_via_webserver(*net, room);
}

void menu_slot_choice(engine::World& world, std::uint8_t faction,
                      std::optional<std::uint8_t> team) {
  Net* net = net_of(world);
  // The role check also keeps a host out: without a queue to a host, net_send would send the
  // choice to every active peer.
  if (!net || net->role != NetRole::GuestLobby) return;
  net_send(*net, net_proto::msg::SlotChoice{team.value_or(0), faction});
}

void menu_set_status(engine::World& world, std::string_view status) {
  if (Net* net = net_of(world)) net->status = std::string(status);
}

std::vector<sim::PlayerSpec> match_players(const std::vector<LobbySlot>& slots,
                                           std::uint64_t seed) {
  return lobby_player_list(lobby_players_for_game(slots, seed));
}

}  // namespace net
