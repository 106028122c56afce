/*
 * Moves a Net between its roles and prepares lobby slots for a match. Hosting and joining first
 * leave the old role, then start their worker threads, and write the new channels, flags and role
 * only once the needed thread runs, so a failure leaves the role Idle. Workers report through the
 * event channel, and net_send picks its receivers by whether a queue to a host exists.
 * net_disconnect undoes all of this, and handle_disconnect reacts when the other side goes away.
 */
#include "net/session.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "net/threads.hpp"
#include "relay/pump.hpp"
#include "util/unicode.hpp"

namespace net {

namespace pf = engine::platform;

namespace {

// Connecting a UDP socket sends nothing; it only makes the system pick the interface that
// would carry datagrams to `probe`, whose address the socket then reports.
std::string find_own_ip(const pf::SocketAddr& probe) {
  pf::Result<pf::UdpSocket> socket = pf::UdpSocket::bind(pf::SocketAddr::any(0));
  // A failure yields a placeholder for the status line instead of an error, so hosting goes on
  // without a known address.
  if (!socket) return "unbekannt";
  if (!socket->connect(probe)) return "unbekannt";
  pf::Result<pf::SocketAddr> local = socket->local_addr();
  if (!local || local->ip == 0) return "unbekannt";
  return local->ip_text();
}

// The passive setting gets the largest 32-bit value, which no other 32-bit number can exceed.
// Settings outside the three named ones share the default of 10.
std::uint32_t attack_threshold(std::uint8_t aggression) {
  switch (aggression) {
    case sim::kAggressionPassiv:
      return std::numeric_limits<std::uint32_t>::max();
    case sim::kAggressionDefensiv:
      return 22;
    case sim::kAggressionAggressiv:
      return 7;
    default:
      return 10;
  }
}

// Faction, team and the random flag stay as they were. Clearing the connection matters because
// slots are matched to peers by it.
void free_slot(LobbySlot& slot) {
  slot.kind = SlotKind::Open;
  slot.name.clear();
  slot.conn.reset();
}

}  // namespace

bool send_to(const OutgoingSender& sender, const net_proto::NetMessage& message) {
  if (!sender || !net_proto::within_wire_limits(message)) return false;
  return sender.send(net_proto::encode_net_message(message));
}

void net_send(Net& net, const net_proto::NetMessage& message) {
  if (!net_proto::within_wire_limits(message)) return;
  // Encoded once for all receivers; the loop below gives each active peer its own copy of the
  // bytes.
  Bytes bytes = net_proto::encode_net_message(message);
  if (net.to_host) {
    (void)net.to_host->send(std::move(bytes));
    return;
  }
  for (const NetPeer& peer : net.peers) {
    if (peer.active) (void)peer.sender.send(bytes);
  }
}

std::vector<LobbyPlayer> lobby_players_for_game(const std::vector<LobbySlot>& slots,
                                                std::uint64_t seed) {
  std::uint64_t state = seed;
  std::vector<LobbyPlayer> out;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const LobbySlot& s = slots[i];
    if (!occupied(s)) continue;
    std::uint8_t faction = s.faction;
    if (s.kind == SlotKind::Computer && s.random) {
      // Only random computers advance the state, so other slots do not shift the draws. The
      // product wraps at 64 bits, and the shift drops the low bits, which are the weakest of such
      // a generator. With seed 0 the first state is 1442695040888963407, shifted 167951807, and
      // modulo 3 that gives faction 2.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      faction = static_cast<std::uint8_t>((state >> 33) % 3);
    }
    // The slot index is kept because skipped places make it differ from the position in the list:
    // with slot 1 open, slot 2 becomes entry 1.
    out.push_back(LobbyPlayer{i, s.name, s.conn, s.random, faction, s.kind, s.team});
  }
  return out;
}

std::vector<sim::PlayerSpec> lobby_player_list(const std::vector<LobbyPlayer>& players) {
  std::vector<sim::PlayerSpec> out;
  out.reserve(players.size());
  for (const LobbyPlayer& p : players) {
    // Order is kept, so an entry has the same index here as in the input list.
    out.push_back(sim::PlayerSpec{p.name, static_cast<std::uint8_t>(p.kind == SlotKind::Computer),
                                  p.faction, p.team});
  }
  return out;
}

std::uint64_t start_seed(double seconds) {
  const double micro = seconds * 1'000'000.0;
  std::uint64_t v = 0;
  // Written as a negation so that NaN lands here too. Together with the upper bound this keeps the
  // cast below in range, since converting an unrepresentable double is undefined. For example, 1.5
  // seconds gives 1500000, and the XOR turns it into 1490317.
  if (!(micro > 0.0)) {
    v = 0;
  } else if (micro >= 18446744073709551615.0) {
    v = std::numeric_limits<std::uint64_t>::max();
  } else {
    v = static_cast<std::uint64_t>(micro);
  }
  return v ^ 0x5EEDull;
}

std::string port_taken_text(std::uint16_t port, std::string_view reason) {
  return "Port " + std::to_string(port) + " ist belegt (" + util::quoted_text(reason) +
         "). Läuft das Spiel schon als Host?";
}

void host_lan_lobby(Net& net, std::string_view info, Ports ports) {
  // Must come first: it ends the old role and clears the fields that are filled in below.
  net_disconnect(net);
  net.own_ip = find_own_ip(ports.ip_probe);
  pf::Result<pf::TcpListener> listener = pf::TcpListener::bind(pf::SocketAddr::any(ports.tcp), 128);
  if (!listener) {
    net.status = port_taken_text(ports.tcp, listener.error().text);
    return;
  }
  // A port of 0 picks a free one; the wake-up connection must find it.
  std::uint16_t port = ports.tcp;
  if (pf::Result<pf::SocketAddr> local = listener->local_addr()) port = local->port;
  auto [tx, rx] = pf::channel<NetEvent>();
  // The accept loop and the beacon share this flag, so setting it once tells both to end.
  StopFlag stop = make_stop_flag();
  if (!start_lan_accept(std::move(*listener), tx, stop)) {
    net.status = kThreadFailed;
    return;
  }
  // The lobby works without its beacon (guests can still type the address).
  (void)start_lan_beacon(beacon_datagram(info), stop, ports.beacon_to);
  net.event_sender = std::move(tx);
  net.events = std::make_shared<Inbox<NetEvent>>(std::move(rx));
  net.accept_stop = std::move(stop);
  net.listen_port = port;
  net.role = NetRole::HostLobby;
  net.status = "Lobby offen – Mitspieler können beitreten.  Deine IP: " + net.own_ip;
}

// Blanks go first, then brackets, so " [::1] " becomes "::1". Blanks inside the brackets stay, and
// text made of blanks alone gives an empty string.
std::string clean_address(std::string_view text) {
  std::size_t b = 0, e = text.size();
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  while (b < e && text[b] == '[') ++b;
  while (e > b && text[e - 1] == ']') --e;
  return std::string(text.substr(b, e - b));
}

void join_host(Net& net, std::string_view address, std::uint16_t port) {
  net_disconnect(net);
  const std::string cleaned = clean_address(address);
  // An IPv4 or IPv6 address as typed, else a name for the resolver.
  std::optional<pf::SocketAddr> target = pf::SocketAddr::parse(cleaned, port);
  // Empty text skips the resolver and ends as an invalid address.
  if (!target && !cleaned.empty()) {
    pf::Result<std::vector<pf::SocketAddr>> found = pf::resolve(cleaned, port);
    if (found && !found->empty()) target = found->front();
  }
  if (!target) {
    net.status = "Ungültige Adresse: " + util::quoted_text(address);
    return;
  }
  // The port argument wins over whatever the parser or the resolver filled in.
  target->port = port;
  auto [tx, rx] = pf::channel<NetEvent>();
  OutgoingQueue queue = make_outgoing_queue();
  if (!start_lan_connect(*target, std::move(tx), std::move(queue.receiver))) {
    net.status = kThreadFailed;
    return;
  }
  net.to_host = std::move(queue.sender);
  net.events = std::make_shared<Inbox<NetEvent>>(std::move(rx));
  // The role changes before the connection stands; success or failure arrives later as an event.
  net.role = NetRole::GuestLobby;
  net.status = "Verbinde mit " + target->to_string() + " …";
}

void join_via_webserver(Net& net, std::string_view room) {
  net_disconnect(net);
  auto [tx, rx] = pf::channel<NetEvent>();
  OutgoingQueue queue = make_outgoing_queue();
  StopFlag stop = make_stop_flag();
  if (!relay::spawn_relay_client(std::move(tx), std::move(queue.receiver), std::string(room),
                                 stop)) {
    net.status = kThreadFailed;
    return;
  }
  // Unlike a LAN connection, the relay client has a stop flag, which net_disconnect sets.
  net.relay_stop = std::move(stop);
  net.to_host = std::move(queue.sender);
  net.events = std::make_shared<Inbox<NetEvent>>(std::move(rx));
  net.role = NetRole::GuestLobby;
  net.status = "Verbinde über den Webserver …";
}

void net_disconnect(Net& net) {
  const NetRole role = net.role;
  // The Bye has to go out before the queue and the peers are released below, as net_send finds its
  // receivers through them.
  if (role != NetRole::Idle) net_send(net, net_proto::msg::Bye{});
  StopFlag accept = std::exchange(net.accept_stop, nullptr);
  if (accept) {
    if (is_host(role)) {
      // A host's accept loop needs more than the flag: a wake-up connection to the listening port
      // ends its wait.
      stop_accept_loop(accept, net.listen_port);
    } else {
      accept->store(true);
    }
  }
  close_relay_room(net);
  if (StopFlag relay = std::exchange(net.relay_stop, nullptr)) relay->store(true);
  net.event_sender.reset();
  net.to_host.reset();
  net.events.reset();
  net.held.clear();
  net.peers.clear();
  net.last_lobby.reset();
  net.my_slot.reset();
  net.lobby_slots.clear();
  // The status line and a running LAN search are left alone, so callers set their own status after
  // this call.
  net.role = NetRole::Idle;
  net.fx_buffer.clear();
}

void close_relay_room(Net& net) {
  // Without a room the online status stays untouched.
  if (!net.relay_host) return;
  if (net.relay_host->stop) net.relay_host->stop->store(true);
  net.relay_host.reset();
  // The line spoke of the room and its listing ("Im Internet gelistet – …"); it must not
  // outlive them into the next lobby.
  net.online_status.clear();
}

void start_lan_search(Net& net, std::uint16_t port) {
  // Stops an earlier listener and empties the found games, so a restart begins with a clean list.
  // If the new thread fails to start, no search is running.
  stop_lan_search(net);
  auto [tx, rx] = pf::channel<FoundHost>();
  StopFlag stop = make_stop_flag();
  if (!start_lan_discovery(std::move(tx), stop, port)) return;
  net.discovery = std::make_shared<Inbox<FoundHost>>(std::move(rx));
  net.discovery_stop = std::move(stop);
}

void stop_lan_search(Net& net) {
  // The exchange leaves no flag behind, so stopping twice does no harm.
  if (StopFlag stop = std::exchange(net.discovery_stop, nullptr)) stop->store(true);
  net.discovery.reset();
  net.found_lan.clear();
}

void handle_disconnect(Net& net, sim::GameRes& game, std::vector<LobbySlot>& slots,
                       const ChatSink& chat, sim::Phase phase, std::uint32_t conn, bool bye) {
  const NetRole role = net.role;
  if (is_host(role)) {
    auto it = std::find_if(net.peers.begin(), net.peers.end(),
                           [&](const NetPeer& p) { return p.conn == conn; });
    // An unknown connection is ignored, so a second report of the same end changes nothing.
    if (it == net.peers.end()) return;
    NetPeer peer = std::move(*it);
    // Removed before the broadcast below, so the farewell goes only to the remaining peers.
    net.peers.erase(it);
    if (role == NetRole::HostLobby) {
      for (LobbySlot& s : slots) {
        if (s.conn == conn) free_slot(s);
      }
      // A connection that was never seated leaves without a chat line.
      if (peer.active && chat) chat(peer.name + " hat die Lobby verlassen.", kNoticeColour);
    } else if (peer.player) {
      const std::uint64_t p = *peer.player;
      // A defeated player is not handed to the computer, but still leaves the list of remote
      // humans.
      if (p < game.players.size() && !game.players[p].defeated) {
        game.players[p].computer = true;
        game.computers_active = true;
        // The list may be shorter than the players; it must grow before index p is used.
        if (game.ai.size() < game.players.size()) game.ai.resize(game.players.size());
        game.ai[p].attack_threshold = attack_threshold(game.ai_settings.aggression);
      }
      std::erase(game.remote_humans, p);
      const std::string text = peer.name + " hat das Spiel verlassen – der Computer übernimmt.";
      for (std::uint64_t i = 0; i < game.players.size(); ++i) push_player_message(game, i, text);
      net_send(net, net_proto::msg::Chat{"Host", text});
    }
    return;  // the peer's queue is released here
  }
  if (is_guest(role)) {
    // Resets net.role to Idle, which is why the role saved at the top is tested below. The status
    // is set afterwards so that it tells the reason.
    net_disconnect(net);
    net.status = bye ? "Der Host hat die Verbindung beendet." : "Verbindung getrennt.";
    if (role == NetRole::GuestMatch && phase == sim::Phase::Playing) {
      sim::push_player_text(game, game.local_player, "Die Verbindung zum Host ist abgerissen.");
      // A lost host is no victory: nobody won.
      game.result = sim::kNoWinner;
    }
  }
}

}  // namespace net
