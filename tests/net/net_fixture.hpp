/*
 * Holds the state that net_frame works on and plays the part of the transport around it. Events go
 * in through connect, receive and lost, frame() advances the clock and processes them, and read()
 * returns what was queued for a connection. The frame's callbacks write into plain vectors that
 * tests can inspect or clear. Tests build on seat() for a joined guest and on only() to pick one
 * message type out of a reply.
 */
#pragma once
// A network frame without sockets: events are put into the channel by hand, and what the
// frame queues for each connection is read back and decoded.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maps/builtin.hpp"
#include "net/session.hpp"
#include "net/state.hpp"
#include "net_proto/messages.hpp"
#include "sim/setup.hpp"
#include "ui/state.hpp"

namespace net_test {

namespace msg = net_proto::msg;
using net::NetRole;

struct Side {
  net::Net net;
  sim::GameRes game = sim::new_game_state();
  sim::Phase phase = sim::Phase::Menu;
  sim::Paused paused;
  std::vector<net::LobbySlot> slots = ui::default_lobby_slots();
  bool start_requested = false;
  std::uint8_t own_faction = 1;
  std::string name = "Anna";
  std::vector<sim::CommandRecord> commands;
  std::vector<maps::MapDef> maps = maps::builtin_maps();
  std::uint64_t map_index = 0;
  std::filesystem::path maps_folder;
  std::vector<std::pair<std::string, net::Rgba>> chat;
  std::optional<util::Vec2> camera;
  std::vector<net::Bytes> sent_passes;
  std::vector<std::uint64_t> applied;  // the players of the guests' commands, in order
  double now = 0.0;
  net::EventSender events;
  // Outlives the peers, so a goodbye sent to a dropped connection can still be read. Reading an id
  // that was never connected throws.
  std::map<std::uint32_t, net::OutgoingReceiver> queues;
  net::OutgoingReceiver to_host;

  // The role is set directly, without opening a lobby or joining one. A host keeps a sender for
  // its own channel, a guest gets a queue towards the host, and the idle role needs neither.
  explicit Side(NetRole role) {
    auto [tx, rx] = engine::platform::channel<net::NetEvent>();
    events = tx;
    net.events = std::make_shared<net::Inbox<net::NetEvent>>(std::move(rx));
    net.role = role;
    if (net::is_host(role)) {
      net.event_sender = tx;
    } else if (net::is_guest(role)) {
      net::OutgoingQueue q = net::make_outgoing_queue();
      net.to_host = q.sender;
      to_host = std::move(q.receiver);
    }
  }

  // Built anew for each frame because it points into this Side and its callbacks capture it. Kept
  // longer, it would dangle once a helper returns the Side by value.
  net::FrameIo io(float dt) {
    net::FrameIo io;
    io.game = &game;
    io.phase = &phase;
    io.paused = &paused;
    io.slots = &slots;
    io.start_requested = &start_requested;
    io.own_faction = own_faction;
    io.player_name = name;
    // Moves the commands out and leaves the list empty, so each is offered to exactly one frame.
    io.commands = std::exchange(commands, {});
    io.selected_map = [this] { return maps[map_index]; };
    io.map_list = &maps;
    io.maps_folder = maps_folder;
    io.chat = [this](std::string t, net::Rgba c) { chat.emplace_back(std::move(t), c); };
    io.match_started = [this](util::Vec2 at) { camera = at; };
    io.frame_seconds = dt;
    io.now = now;
    io.snapshot_sent = [this](const net::Bytes& b) { sent_passes.push_back(b); };
    io.command_applied = [this](std::uint64_t player) { applied.push_back(player); };
    return io;
  }

  void frame(float dt = 0.05f) {
    // The clock moves before the frame runs, so time added to it by a test comes on top of dt.
    now += dt;
    net::FrameIo f = io(dt);
    net::net_frame(net, f);
  }

  // A new connection of a host; its outgoing queue is kept for reading back.
  void connect(std::uint32_t conn) {
    net::OutgoingQueue q = net::make_outgoing_queue();
    events.send(net::event::Connected{conn, q.sender});
    queues[conn] = std::move(q.receiver);
  }
  void receive(std::uint32_t conn, const net_proto::NetMessage& m) {
    events.send(net::event::Frame{net_proto::encode_net_message(m), conn});
  }
  void receive_bytes(std::uint32_t conn, net::Bytes b) {
    events.send(net::event::Frame{std::move(b), conn});
  }
  void lost(std::uint32_t conn) { events.send(net::event::Disconnected{conn, {}}); }

  // Everything queued for a connection since the last read, decoded.
  std::vector<net_proto::NetMessage> read(std::uint32_t conn) { return drain(queues.at(conn)); }
  std::vector<net_proto::NetMessage> read_host() { return drain(to_host); }

  // Bytes that don't decode are skipped, so filler a test put in the queue doesn't show up as a
  // message.
  static std::vector<net_proto::NetMessage> drain(net::OutgoingReceiver& rx) {
    std::vector<net_proto::NetMessage> out;
    while (std::optional<net::Bytes> b = rx.try_recv()) {
      if (auto m = net_proto::decode_net_message(*b)) out.push_back(std::move(*m));
    }
    return out;
  }

  // Seats a guest: connection and Hello in one frame.
  void seat(std::uint32_t conn, std::string name) {
    connect(conn);
    receive(conn, msg::Hello{13, 0, std::move(name)});
    frame();
  }

  // The pointer leads into the peer list, so fetch it again after a frame, which may add or remove
  // peers.
  const net::NetPeer* peer(std::uint32_t conn) const {
    for (const net::NetPeer& p : net.peers) {
      if (p.conn == conn) return &p;
    }
    return nullptr;
  }
};

// Keeps the order of the messages, so back() is the latest of its type.
template <class M>
std::vector<M> only(const std::vector<net_proto::NetMessage>& ms) {
  std::vector<M> out;
  for (const auto& m : ms) {
    if (const M* x = std::get_if<M>(&m)) out.push_back(*x);
  }
  return out;
}

template <class M>
bool has(const std::vector<net_proto::NetMessage>& ms) {
  return !only<M>(ms).empty();
}

}  // namespace net_test
