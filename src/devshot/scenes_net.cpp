// The LAN pair: two instances of the game, one hosting ("lanhost") and one joining
// ("lanclient"), play a network game together: lobby, start, one order of the guest and its
// effect in the host's match, each side photographing the lobby and the match.
#include <cstdio>
#include <string>
#include <vector>

#include "devshot/ops.hpp"
#include "devshot/scenes.hpp"
#include "engine/platform/net.hpp"
#include "input/state.hpp"
#include "net/menu_ops.hpp"
#include "net/session.hpp"
#include "net/state.hpp"
#include "settings/settings.hpp"
#include "sim/command.hpp"
#include "sim/kinds.hpp"
#include "ui/net_view.hpp"
#include "ui/state.hpp"
#include "util/numfmt.hpp"

namespace devshot {

namespace {

using engine::World;
using engine::platform::SocketAddr;

constexpr float kSafetyQuit = 40.0f;  // seconds after the last reset of the timer

// Kept for the run beside the developer state.
struct LanScene {
  bool command_sent = false;
  bool list_shot = false;
};

bool hosting(const SceneCall& call) {
  return call.word == "lanhost";
}

bool joins_online() {
  const std::optional<std::string> how = dev_env_text("VANTORQUEL_DEVJOIN");
  return how && *how == "online";
}

// "{prefix}_{word}{suffix}".
void pair_shot(const SceneCall& call, std::string_view suffix) {
  shot(call, "_" + std::string(call.word) + std::string(suffix));
}

void print_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Both instances run on one machine and the guest joins by the loopback address, so the
// lobby's beacon goes to loopback too: nothing of a developer run leaves the machine.
net::Ports loopback_ports() {
  net::Ports ports;
  ports.tcp = net::LAN_TCP_PORT;
  ports.beacon_to = SocketAddr::loopback(net::LAN_BEACON_PORT);
  ports.ip_probe = SocketAddr::loopback(9);
  return ports;
}

void host_set_up(World& world) {
  ui::UiState& state = world.resource<ui::UiState>();
  if (state.lobby_slots.size() < ui::kLobbySlots) state.lobby_slots.resize(ui::kLobbySlots);
  state.lobby_slots[2].kind = net::SlotKind::Computer;
  state.lobby_slots[2].team = 2;
  if (const std::optional<std::string> map = dev_env_text("VANTORQUEL_DEVMAP")) {
    state.map_index = map_index_by_name(*map);
  }
  state.map_size = dev_env_float("VANTORQUEL_DEVSIZE");
  const ui::MapList& list = world.resource<ui::MapList>();
  const maps::MapDef map = ui::selected_map(state, list);
  net::host_lan_lobby(world.resource<net::Net>(), "Testhost · " + map.name, loopback_ports());
  state.net_page = 1;
  // In memory only: the settings file keeps the player's own choice.
  if (dev_env_set("VANTORQUEL_DEVONLINE"))
    world.resource<settings::Settings>().lobby_listing = true;
}

void guest_set_up(World& world) {
  ui::UiState& state = world.resource<ui::UiState>();
  state.own_faction = 2;
  if (!joins_online()) net::join_host(world.resource<net::Net>(), "127.0.0.1", ui::kLanPort);
  // The LAN browser: an online guest finds the internet games there.
  state.net_page = 2;
}

// A guest joining online takes the first internet game of the browser list.
void guest_find_online(const SceneCall& call, LanScene& local) {
  const ui::NetView view = ui::net_view(call.world);
  if (view.role != net::NetRole::Idle) return;
  for (const ui::FoundGameRow& row : ui::found_games_text(view)) {
    if (!row.label.starts_with("Internet")) continue;
    if (!local.list_shot) {
      pair_shot(call, "_liste.png");
      local.list_shot = true;
    }
    if (row.room) net::menu_join_via_webserver(call.world, *row.room);
    return;
  }
}

// A guest has taken a place in the host's lobby.
bool guest_seated(const std::vector<net::LobbySlot>& slots) {
  for (const net::LobbySlot& slot : slots) {
    if (slot.kind == net::SlotKind::Player && slot.conn && *slot.conn != 0) return true;
  }
  return false;
}

bool lobby_reached(const SceneCall& call) {
  if (hosting(call)) return guest_seated(call.world.resource<ui::UiState>().lobby_slots);
  return !call.world.resource<net::Net>().lobby_slots.empty();
}

// The local player's living miners, in object order.
std::vector<std::uint64_t> own_miners(const sim::MatchState& game) {
  std::vector<std::uint64_t> miners;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const sim::SimObject& o = game.objects[i];
    if (o.alive && o.owner == game.local_player && o.kind == sim::kKindMiner) miners.push_back(i);
  }
  return miners;
}

}  // namespace

void scene_lan(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  LanScene& local = world.init_resource<LanScene>();
  const bool host = hosting(call);

  if (dev.step == 0 && dev.timer > (host ? 1.0f : 3.0f)) {
    dev.step = 1;
    world.resource<ui::UiState>().menu_tab = 2;
    if (host) {
      host_set_up(world);
    } else {
      guest_set_up(world);
    }
  }
  if (!host && dev.step == 1 && joins_online()) guest_find_online(call, local);
  if (dev.step == 1 && lobby_reached(call)) {
    dev.step = 2;
    dev.timer = 0.0f;
  }
  if (dev.step == 2 && dev.timer > 2.0f) {
    pair_shot(call, "_lobby.png");
    dev.step = 3;
  }
  const sim::Phase phase = world.resource<sim::Phase>();
  if (host && dev.step == 3 && dev.timer > 5.0f && phase == sim::Phase::Menu) {
    world.resource<ui::UiState>().start_requested = true;
  }
  if (dev.step == 3 && phase == sim::Phase::Playing) {
    dev.step = 4;
    dev.timer = 0.0f;
  }

  const sim::GameRes& game = world.resource<sim::GameRes>();
  const std::vector<std::uint64_t> miners = own_miners(game);
  if (!host && dev.step == 4 && dev.timer > 1.0f && !local.command_sent && !miners.empty()) {
    local.command_sent = true;
    print_line("TEST Befehl gesendet, Bergbauschiffe bei " +
               vec2_text(mean_position(game, miners)));
    world.resource<input::InputState>().queue.push_back(
        sim::CommandRecord{miners, sim::cmd::Move{{0.0f, 0.0f}, 0}});
  }
  if (dev.step == 4 && dev.timer > 6.0f) {
    if (!host) {
      print_line("TEST nach 5 s: Bergbauschiffe bei " + vec2_text(mean_position(game, miners)) +
                 ", Spielzeit " + util::fixed(game.time, 1));
    }
    pair_shot(call, "_spiel.png");
    dev.step = 5;
  }
  if ((dev.step == 5 && dev.timer > 8.0f) || dev.timer > kSafetyQuit) quit(call);
}

}  // namespace devshot
