// The network system's frame: local commands, the hosts heard, the events of the connection
// threads in arrival order, and then the duties of the role (the host's lobby, start and
// snapshots; the guest's motion between snapshots).
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "net/session.hpp"
#include "sim/fog.hpp"
#include "sim/kinds.hpp"
#include "sim/player_commands.hpp"
#include "sim/step.hpp"
#include "ui/state.hpp"
#include "util/hash.hpp"
#include "util/unicode.hpp"

namespace net {

namespace {

namespace msg = net_proto::msg;

constexpr std::size_t kGuestTextCap = 500;
constexpr std::size_t kHostTextCap = 4000;
constexpr std::size_t kSenderCap = 40;
constexpr util::Vec2 kNoStart{-215.0f, -215.0f};

NetPeer* find_peer(Net& net, std::uint32_t conn) {
  for (NetPeer& p : net.peers) {
    if (p.conn == conn) return &p;
  }
  return nullptr;
}

void remove_peers(Net& net, std::uint32_t conn) {
  std::erase_if(net.peers, [&](const NetPeer& p) { return p.conn == conn; });
}

// Chat, then Bye, on one queue; the queue is released by the caller.
void refuse(const OutgoingSender& sender, std::string text) {
  (void)send_to(sender, msg::Chat{"Host", std::move(text)});
  (void)send_to(sender, msg::Bye{});
}

Rgba sender_colour(std::string_view sender) {
  return sender == "Host" || sender == "Admin" ? kNoticeColour : kPeerColour;
}

void chat_line(FrameIo& io, std::string text, Rgba colour) {
  if (io.chat) io.chat(std::move(text), colour);
}

// A seat name: the player-name rules, a fallback for nothing, and never one of the two
// names that guests show as the host's notices.
std::string seat_name(std::string_view hello_name, std::uint32_t conn) {
  std::string name = settings::sanitize_player_name(hello_name);
  if (name.empty()) return "Mitspieler " + std::to_string(conn);
  if (name == "Host" || name == "Admin") name += " (" + std::to_string(conn) + ")";
  return name;
}

std::string others_text(const std::vector<std::string>& names, std::size_t self) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i == self) continue;
    if (!out.empty()) out += ", ";
    out += names[i];
  }
  return out;
}

// --- Host lobby

void refresh_host_slot(FrameIo& io) {
  if (!io.slots || io.slots->empty()) return;
  LobbySlot& s = io.slots->front();
  s.kind = SlotKind::Player;
  s.conn = 0;
  s.name = io.player_name;
  s.faction = io.own_faction;
}

void on_hello(Net& net, FrameIo& io, std::uint32_t conn, const msg::Hello& hello) {
  NetPeer* peer = find_peer(net, conn);
  if (!peer || peer->active) return;
  if (hello.version != kProtocolVersion) {
    refuse(peer->sender, "Andere Spielversion – bitte aktualisieren.");
    remove_peers(net, conn);
    net.status = "Ein Mitspieler hat eine andere Spielversion.";
    return;
  }
  LobbySlot* open = nullptr;
  if (io.slots) {
    for (LobbySlot& s : *io.slots) {
      if (s.kind == SlotKind::Open) {
        open = &s;
        break;
      }
    }
  }
  if (!open) {
    refuse(peer->sender, "Die Lobby ist voll.");
    remove_peers(net, conn);
    return;
  }
  const std::string name = seat_name(hello.name, conn);
  open->name = name;
  open->conn = conn;
  open->random = false;
  open->faction = std::min<std::uint8_t>(hello.faction, 2);
  open->kind = SlotKind::Player;
  peer->active = true;
  peer->name = name;
  if (peer->inbound) peer->inbound->seat();
  net.last_lobby.reset();
  chat_line(io, name + " ist der Lobby beigetreten.", kNoticeColour);
}

void on_slot_choice(FrameIo& io, std::uint32_t conn, const msg::SlotChoice& choice) {
  if (!io.slots) return;
  for (LobbySlot& s : *io.slots) {
    if (s.conn == conn) {
      s.faction = std::min<std::uint8_t>(choice.faction, 2);
      s.team = std::min<std::uint8_t>(choice.team, 7);
      return;
    }
  }
}

void lobby_broadcast(Net& net, FrameIo& io) {
  if (!io.slots || !io.selected_map) return;
  const std::string key = map_key_text(io.selected_map());
  if (net.last_lobby && net.last_lobby->first == *io.slots && net.last_lobby->second == key) return;
  msg::LobbyState state;
  state.map_key = key;
  for (const LobbySlot& s : *io.slots) {
    state.slots.push_back(
        msg::LobbyEntry{static_cast<std::uint8_t>(s.kind), s.faction, s.team, s.name, s.random});
  }
  for (const NetPeer& peer : net.peers) {
    if (!peer.active) continue;
    state.you = 0;
    for (std::size_t i = 0; i < io.slots->size(); ++i) {
      if ((*io.slots)[i].conn == peer.conn) {
        state.you = static_cast<std::uint8_t>(i);
        break;
      }
    }
    (void)send_to(peer.sender, state);
  }
  net.last_lobby = std::make_pair(*io.slots, key);
}

void host_start(Net& net, FrameIo& io) {
  if (!io.start_requested || !*io.start_requested) return;
  *io.start_requested = false;
  const std::uint64_t seed = start_seed(io.now);
  if (!io.slots) return;
  if (std::optional<std::string> refusal = check_lobby_start(*io.slots)) {
    net.status = *refusal;
    return;
  }
  const std::vector<LobbyPlayer> players = lobby_players_for_game(*io.slots, seed);
  const maps::MapDef map = io.selected_map ? io.selected_map() : maps::MapDef{};
  sim::GameRes fresh = sim::new_game(lobby_player_list(players), io.ai, seed, map);
  fresh.local_player = 0;
  fresh.remote_humans.clear();
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (!players[i].conn || *players[i].conn == 0) continue;
    if (NetPeer* peer = find_peer(net, *players[i].conn)) {
      peer->player = i;
      fresh.remote_humans.push_back(i);
    }
  }
  fresh.messages.clear();
  for (std::size_t i = 0; i < fresh.players.size(); ++i) {
    if (fresh.players[i].computer) continue;
    sim::push_player_message(
        fresh, i, "LAN-Spiel mit " + others_text(fresh.names, i) + " gestartet – viel Erfolg!");
  }
  msg::Start start;
  for (std::size_t i = 0; i < fresh.players.size(); ++i) {
    const sim::Player& p = fresh.players[i];
    start.players.push_back(msg::StartEntry{p.faction, p.team, p.computer,
                                            i < fresh.names.size() ? fresh.names[i] : ""});
  }
  start.map_text = maps::write_map_file(map);
  for (const NetPeer& peer : net.peers) {
    if (!peer.player) continue;
    start.you = static_cast<std::uint8_t>(*peer.player);
    (void)send_to(peer.sender, start);
  }
  for (const NetPeer& peer : net.peers) {
    if (!peer.player) (void)send_to(peer.sender, msg::Bye{});
  }
  std::erase_if(net.peers, [](const NetPeer& p) { return !p.player; });
  const util::Vec2 start_point = fresh.starts.empty() ? kNoStart : fresh.starts.front();
  sim::replace_match(*io.game, static_cast<sim::MatchState&&>(std::move(fresh)));
  net.role = NetRole::HostMatch;
  if (StopFlag stop = std::exchange(net.accept_stop, nullptr))
    stop_accept_loop(stop, net.listen_port);
  net.status = "LAN-Spiel läuft (Host)";
  *io.phase = sim::Phase::Playing;
  io.paused->paused = false;
  if (io.match_started) io.match_started(start_point);
}

// Peers that never sent an accepted Hello, and peers whose queue stays over the cap, go.
void host_guards(Net& net, FrameIo& io) {
  std::vector<std::uint32_t> lost;
  for (NetPeer& peer : net.peers) {
    if (!peer.active && io.now - peer.connected_at >= kHelloTimeout) {
      lost.push_back(peer.conn);
      continue;
    }
    if (peer.sender.backlog_bytes() > kQueueCap) {
      if (!peer.over_cap_since) peer.over_cap_since = io.now;
      if (io.now - *peer.over_cap_since >= kOverCapTimeout) lost.push_back(peer.conn);
    } else {
      peer.over_cap_since.reset();
    }
  }
  for (std::uint32_t conn : lost) {
    NetPeer* peer = find_peer(net, conn);
    if (!peer) continue;
    if (!peer->active) {
      remove_peers(net, conn);
    } else {
      handle_disconnect(net, *io.game, *io.slots, io.chat, *io.phase, conn, false);
    }
  }
}

// --- Host match

void host_snapshots(Net& net, FrameIo& io, float dt) {
  sim::GameRes& game = *io.game;
  for (const sim::SimEffect& e : game.effects) {
    // Target markers come only from the local input; they stay on this screen.
    if (!std::holds_alternative<sim::effect::Marker>(e)) net.fx_buffer.push_back(e);
  }
  net.snapshot_timer -= dt;
  if (net.snapshot_timer > 0.0f) return;
  net.snapshot_timer = kSnapshotInterval;
  std::vector<sim::SimEffect> effects = std::exchange(net.fx_buffer, {});
  if (effects.size() > net_proto::kMaxEffects) {
    effects.erase(effects.begin(),
                  effects.end() - static_cast<std::ptrdiff_t>(net_proto::kMaxEffects));
  }
  net_proto::SnapshotView view = net_proto::view_of(game);
  view.effects = effects;
  if (view.players.size() > net_proto::kMaxPlayers ||
      view.objects.size() > net_proto::kMaxObjects || view.fields.size() > net_proto::kMaxFields ||
      view.shots.size() > net_proto::kMaxShots) {
    return;  // a match no peer could decode; nothing is sent
  }
  Bytes shared;
  bool sent_any = false;
  for (NetPeer& peer : net.peers) {
    if (!peer.player) continue;
    // A peer that does not read keeps its notices in the match for a later pass.
    if (peer.sender.backlog_bytes() > kQueueCap) continue;
    if (shared.empty()) shared = net_proto::encode_snapshot_shared(view);
    const std::uint64_t p = *peer.player;
    std::vector<std::string> notices;
    std::erase_if(game.messages, [&](sim::PlayerMessage& m) {
      if (m.player != p) return false;
      notices.push_back(std::move(m.text));
      return true;
    });
    (void)peer.sender.send(
        net_proto::encode_snapshot_for_peer(shared, notices, net_proto::stats_of(game, p)));
    sent_any = true;
  }
  if (sent_any && io.snapshot_sent) io.snapshot_sent(shared);
}

// --- Guest

void on_lobby_state(Net& net, msg::LobbyState state) {
  net.my_slot.reset();
  if (state.you < state.slots.size()) net.my_slot = state.you;
  net.lobby_slots.clear();
  for (msg::LobbyEntry& e : state.slots) {
    LobbySlot s;
    s.name = settings::sanitize_player_name(e.name);
    s.random = e.random_faction;
    s.faction = std::min<std::uint8_t>(e.faction, 2);
    s.kind = e.kind <= 3 ? static_cast<SlotKind>(e.kind) : SlotKind::Open;
    s.team = e.team;
    net.lobby_slots.push_back(std::move(s));
  }
  net.lobby_map = std::move(state.map_key);
  net.status = "In der Lobby – der Host startet das Spiel.";
}

// The map of a Start, or nothing when it cannot serve as one.
std::optional<maps::MapDef> start_map(std::string_view text) {
  maps::ParseResult parsed = maps::parse_map_file(text);
  if (!parsed.map) return std::nullopt;
  if (maps::validate_map(*parsed.map)) return std::nullopt;
  const float half = maps::effective_half_size(*parsed.map);
  if (!std::isfinite(half) || half < 150.0f || half > 700.0f) return std::nullopt;
  return parsed.map;
}

void adopt_map(FrameIo& io, const maps::MapDef& map) {
  if (!io.map_list) return;
  const std::uint64_t fp = map_fingerprint(map);
  const float half = maps::effective_half_size(map);
  bool same_name = false;
  for (const maps::MapDef& local : *io.map_list) {
    if (local.name != map.name) continue;
    if (map_fingerprint(local) == fp) return;
    if (map_fingerprint(maps::scale_map(local, half)) == fp) return;
    same_name = true;
  }
  const std::string stem = maps::map_file_stem(map.name);
  std::string reason;
  if (stem.empty()) {
    reason = "kein gültiger Dateiname";
  } else {
    std::error_code ec;
    if (same_name || std::filesystem::exists(io.maps_folder / (stem + ".vqmap"), ec)) {
      reason = "eine andere Karte dieses Namens ist schon vorhanden";
    }
  }
  if (reason.empty()) {
    maps::SaveResult saved = maps::save_map_file(map, io.maps_folder);
    if (saved.path) {
      chat_line(io, "Karte „" + map.name + "“ vom Host übernommen und gespeichert.", kNoticeColour);
    } else {
      chat_line(io, "Karte „" + map.name + "“ konnte nicht gespeichert werden: " + saved.error,
                kErrorColour);
    }
    *io.map_list = maps::load_map_list(io.maps_folder);
    return;
  }
  chat_line(io, "Karte „" + map.name + "“ konnte nicht gespeichert werden: " + reason,
            kErrorColour);
}

void guest_start(Net& net, FrameIo& io, const msg::Start& start) {
  const std::size_t n = start.players.size();
  const std::uint64_t own = n == 0 ? 0 : std::min<std::uint64_t>(start.you, n - 1);
  sim::GameRes fresh = sim::new_game_state();
  for (const msg::StartEntry& e : start.players) {
    sim::Player p;
    p.money = 0.0f;
    p.faction = std::min<std::uint8_t>(e.faction, 2);
    p.team = e.team;
    fresh.players.push_back(p);
    fresh.names.push_back(settings::sanitize_player_name(e.name));
  }
  fresh.stats.assign(std::max<std::size_t>(n, 1), sim::PlayerStats{});
  fresh.local_player = own;
  sim::push_player_message(
      fresh, own, "LAN-Spiel mit " + others_text(fresh.names, own) + " gestartet – viel Erfolg!");
  util::Vec2 own_start = kNoStart;
  if (std::optional<maps::MapDef> map = start_map(start.map_text)) {
    const float half = maps::effective_half_size(*map);
    const util::Vec2 first = map->starts.empty() ? kNoStart : map->starts.front();
    auto start_of = [&](std::uint64_t i) {
      return i < map->starts.size() ? map->starts[i]
                                    : maps::derived_start_point(first.x, first.z, i, half);
    };
    own_start = start_of(own);
    sim::build_nav_grid(fresh, *map);
    fresh.map_name = map->name;
    fresh.starts.clear();
    for (std::uint64_t i = 0; i < n; ++i) fresh.starts.push_back(start_of(i));
    adopt_map(io, *map);
  }
  sim::replace_match(*io.game, static_cast<sim::MatchState&&>(std::move(fresh)));
  *io.phase = sim::Phase::Playing;
  io.paused->paused = false;
  if (io.match_started) io.match_started(own_start);
  net.role = NetRole::GuestMatch;
  net.status = "LAN-Spiel läuft (Client)";
}

// --- Events

// The chat limit of one guest: true when the line may pass. A guest whose lines keep coming
// far over the limit is disconnected with the reason; its seat goes, nobody else's.
bool chat_allowed(Net& net, FrameIo& io, NetPeer& peer) {
  const float elapsed = static_cast<float>(std::max(0.0, io.now - peer.chat_checked_at));
  peer.chat_checked_at = io.now;
  peer.chat_tokens = std::min(kChatBurst, peer.chat_tokens + elapsed * kChatRate);
  peer.chat_overflow = std::max(0.0f, peer.chat_overflow - elapsed * kChatRate);
  if (peer.chat_tokens >= 1.0f) {
    peer.chat_tokens -= 1.0f;
    return true;
  }
  peer.chat_overflow += 1.0f;
  if (peer.chat_overflow >= kChatFloodLimit) {
    const std::uint32_t conn = peer.conn;
    refuse(peer.sender, kChatFloodText);
    handle_disconnect(net, *io.game, *io.slots, io.chat, *io.phase, conn, false);
  }
  return false;
}

void on_chat(Net& net, FrameIo& io, std::uint32_t conn, const msg::Chat& chat) {
  if (is_host(net.role)) {
    NetPeer* peer = find_peer(net, conn);
    if (!peer || !peer->active || !chat_allowed(net, io, *peer)) return;
    msg::Chat forward{peer->name, clean_peer_text(chat.text, kGuestTextCap)};
    chat_line(io, forward.sender + ": " + forward.text, sender_colour(forward.sender));
    for (const NetPeer& other : net.peers) {
      // A guest that does not read gets no more lines than it had; its queue does not grow.
      if (!other.active || other.conn == conn || other.sender.backlog_bytes() > kQueueCap) continue;
      (void)send_to(other.sender, forward);
    }
    return;
  }
  const std::string sender = clean_peer_text(chat.sender, kSenderCap);
  chat_line(io, sender + ": " + clean_peer_text(chat.text, kHostTextCap), sender_colour(sender));
}

void on_frame(Net& net, FrameIo& io, std::uint32_t conn, const Bytes& bytes) {
  if (bytes.empty()) return;
  if (is_host(net.role) && !find_peer(net, conn)) return;
  std::optional<net_proto::NetMessage> decoded = net_proto::decode_net_message(bytes);
  if (!decoded) return;
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, msg::Hello>) {
          if (net.role == NetRole::HostLobby) on_hello(net, io, conn, m);
        } else if constexpr (std::is_same_v<M, msg::Start>) {
          if (net.role == NetRole::GuestLobby) guest_start(net, io, m);
        } else if constexpr (std::is_same_v<M, msg::Snapshot>) {
          if (net.role != NetRole::GuestMatch || !m.body) return;
          if (m.body->players.size() != io.game->names.size()) return;
          net_proto::SnapshotBody body = std::move(*m.body);
          std::vector<sim::SimEffect> effects = body.effects;
          apply_snapshot(*io.game, std::move(body));
          if (io.snapshot_applied) {
            net_proto::SnapshotBody seen;
            seen.effects = std::move(effects);
            io.snapshot_applied(*io.game, seen);
          }
        } else if constexpr (std::is_same_v<M, msg::Command>) {
          if (net.role != NetRole::HostMatch) return;
          const NetPeer* peer = find_peer(net, conn);
          if (!peer || !peer->player) return;
          sim::apply_command(*io.game, *peer->player, m.command);
          if (io.command_applied) io.command_applied(*peer->player);
        } else if constexpr (std::is_same_v<M, msg::Bye>) {
          handle_disconnect(net, *io.game, *io.slots, io.chat, *io.phase, conn, true);
        } else if constexpr (std::is_same_v<M, msg::Chat>) {
          on_chat(net, io, conn, m);
        } else if constexpr (std::is_same_v<M, msg::LobbyState>) {
          if (net.role == NetRole::GuestLobby) on_lobby_state(net, std::move(m));
        } else if constexpr (std::is_same_v<M, msg::SlotChoice>) {
          if (net.role == NetRole::HostLobby) on_slot_choice(io, conn, m);
        }
      },
      *decoded);
}

void on_event(Net& net, FrameIo& io, NetEvent& ev) {
  if (auto* c = std::get_if<event::Connected>(&ev)) {
    // A reused id (a relay guest that joins again) ends the old peer first.
    if (is_host(net.role) && find_peer(net, c->conn)) {
      handle_disconnect(net, *io.game, *io.slots, io.chat, *io.phase, c->conn, false);
    }
    if (c->outgoing && net.role == NetRole::HostLobby) {
      NetPeer peer;
      peer.sender = std::move(*c->outgoing);
      peer.conn = c->conn;
      peer.connected_at = io.now;
      peer.inbound = std::move(c->inbound);
      peer.chat_tokens = kChatBurst;
      peer.chat_checked_at = io.now;
      net.peers.push_back(std::move(peer));
    } else if (c->outgoing && net.role == NetRole::HostMatch) {
      refuse(*c->outgoing, "Das Spiel läuft bereits.");
    } else if (!c->outgoing && net.role == NetRole::GuestLobby) {
      net_send(net, msg::Hello{kProtocolVersion, io.own_faction, io.player_name});
      net.status = "Verbunden – melde an …";
    }
  } else if (auto* d = std::get_if<event::Disconnected>(&ev)) {
    handle_disconnect(net, *io.game, *io.slots, io.chat, *io.phase, d->conn, false);
  } else if (auto* f = std::get_if<event::Failed>(&ev)) {
    // Only a guest's own connection can fail it; a host keeps its game. A guest's failure is
    // the loss of its host (a relay given up in a running match ends that match as a lost
    // LAN host does), told with the thread's own reason.
    if (is_guest(net.role)) {
      handle_disconnect(net, *io.game, *io.slots, io.chat, *io.phase, 0, false);
    } else if (!is_host(net.role)) {
      net_disconnect(net);
    }
    net.status = f->text;
  } else if (auto* fr = std::get_if<event::Frame>(&ev)) {
    on_frame(net, io, fr->conn, fr->bytes);
  }
}

std::optional<std::uint32_t> conn_of(const NetEvent& ev) {
  if (const auto* c = std::get_if<event::Connected>(&ev)) return c->conn;
  if (const auto* f = std::get_if<event::Frame>(&ev)) return f->conn;
  if (const auto* d = std::get_if<event::Disconnected>(&ev)) return d->conn;
  return std::nullopt;
}

// The events held from earlier frames, then the new ones. A host gives each of its guests'
// connections at most kFramesPerPeer frames and kBytesPerPeer bytes of this frame (at least
// one frame); its later events, its loss included, wait in order for the next frame, and its
// reader waits with them (their share of its allowance is given back only once they are
// handled). A guest handles everything of its host that waits at once: its host is the match,
// and a guest that took in less than its host sends would fall further behind with every
// frame. What waits is what its reader or relay pump admitted within the guest's allowance
// (kToHostInbound, kToHostFrames); nothing more is taken in until the frame has handled it,
// so the frame's work is bounded by that allowance however fast the host sends.
void handle_events(Net& net, FrameIo& io, Inbox<NetEvent>& inbox) {
  std::vector<NetEvent> events = std::exchange(net.held, {});
  for (NetEvent& ev : inbox.drain()) events.push_back(std::move(ev));
  struct Used {
    std::size_t frames = 0;
    std::size_t bytes = 0;
    bool deferred = false;
  };
  std::unordered_map<std::uint32_t, Used> used;
  const Inbox<NetEvent>* const own = net.events.get();
  for (NetEvent& ev : events) {
    if (const std::optional<std::uint32_t> conn = conn_of(ev)) {
      Used& u = used[*conn];
      const auto* f = std::get_if<event::Frame>(&ev);
      if (f && !u.deferred && is_host(net.role)) {
        u.deferred = u.frames >= kFramesPerPeer ||
                     (u.frames > 0 && u.bytes + f->bytes.size() > kBytesPerPeer);
        ++u.frames;
        u.bytes += f->bytes.size();
      }
      if (u.deferred) {
        // Left behind only while the channel they came from is still the network's.
        if (net.events.get() == own) net.held.push_back(std::move(ev));
        continue;
      }
    }
    on_event(net, io, ev);
  }
}

}  // namespace

std::uint64_t map_fingerprint(const maps::MapDef& map) {
  return util::fnv1a64(maps::write_map_file(map));
}

std::string map_key_text(const maps::MapDef& map) {
  const float half = map.half_size > 1.0f ? map.half_size : 300.0f;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(half));
  return map.name + "|" + buf;
}

std::string clean_peer_text(std::string_view text, std::size_t cap) {
  return ui::screen_text(text, cap);
}

void apply_snapshot(sim::GameRes& game, net_proto::SnapshotBody body) {
  game.time = body.time;
  game.result = body.result;
  game.players = std::move(body.players);
  game.objects = std::move(body.objects);
  game.fields = std::move(body.fields);
  game.shots = std::move(body.shots);
  game.effects.insert(game.effects.end(), std::make_move_iterator(body.effects.begin()),
                      std::make_move_iterator(body.effects.end()));
  for (std::string& text : body.notices) {
    sim::push_player_message(game, game.local_player, std::move(text));
  }
  if (game.stats.size() <= game.local_player) game.stats.resize(game.local_player + 1);
  game.stats[game.local_player] = body.stats;
  std::erase_if(game.selection, [&](std::uint64_t i) {
    return i >= game.objects.size() || !game.objects[i].alive;
  });
  for (std::uint64_t i : game.selection) game.objects[i].selected = true;
  sim::update_fog(game);
}

void guest_motion(sim::GameRes& game, float dt) {
  game.time += dt;
  for (sim::SimObject& o : game.objects) {
    if (!o.alive || sim::is_structure(o.kind)) continue;
    if (o.kind == sim::kKindDrone && o.carrier) continue;
    o.pos.x += dt * o.vel.x;
    o.pos.z += dt * o.vel.z;
  }
  for (sim::Shot& s : game.shots) {
    s.pos.x += dt * s.speed * s.dir.x;
    s.pos.y += dt * s.speed * s.dir.y;
    s.pos.z += dt * s.speed * s.dir.z;
  }
  game.fog_timer -= dt;
  if (game.fog_timer <= 0.0f) {
    game.fog_timer = kFogInterval;
    sim::update_fog(game);
  }
}

void net_frame(Net& net, FrameIo& io) {
  const float dt = std::min(io.frame_seconds, sim::kMaxFrame);
  sim::GameRes& game = *io.game;

  // 1. Local commands.
  for (sim::CommandRecord& c : io.commands) {
    if (net.role == NetRole::GuestMatch) {
      net_send(net, msg::Command{std::move(c)});
    } else if (*io.phase == sim::Phase::Playing) {
      sim::apply_command(game, game.local_player, c);
    }
  }
  io.commands.clear();

  // 2. and 3. The hosts heard on the LAN.
  const float now = static_cast<float>(io.now);
  if (net.discovery) {
    for (FoundHost& h : net.discovery->drain()) {
      std::string info = clean_peer_text(h.info, kMaxBeaconInfo);
      auto it = std::find_if(net.found_lan.begin(), net.found_lan.end(),
                             [&](const FoundGame& g) { return g.addr == h.addr; });
      if (it != net.found_lan.end()) {
        it->info = std::move(info);
        it->last_seen = now;
      } else if (net.found_lan.size() < kMaxFoundLan) {
        net.found_lan.push_back(FoundGame{std::move(h.addr), std::move(info), now});
      }
    }
  }
  std::erase_if(net.found_lan,
                [&](const FoundGame& g) { return !(now - g.last_seen < kFoundExpiry); });

  // 4. The host's own slot.
  if (net.role == NetRole::HostLobby) refresh_host_slot(io);

  // 5. Events, in arrival order, a host's guests each with a bounded share; the inbox is held
  // while they are handled, since handling may drop it from Net.
  if (std::shared_ptr<Inbox<NetEvent>> inbox = net.events) handle_events(net, io, *inbox);
  if (is_host(net.role)) host_guards(net, io);

  // 6. Role duties.
  if (net.role == NetRole::HostLobby) {
    lobby_broadcast(net, io);
    host_start(net, io);
  }
  if (net.role == NetRole::HostMatch && *io.phase != sim::Phase::Menu) host_snapshots(net, io, dt);
  if (net.role == NetRole::GuestMatch && *io.phase == sim::Phase::Playing) guest_motion(game, dt);
}

}  // namespace net
