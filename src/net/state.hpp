#pragma once
// The network side of the game as one resource: the role this instance plays, the status line
// of the LAN screens, the channel ends through which the worker threads report, the host's
// guests, a guest's copy of the host's lobby, the games found, the stop flags of the long
// running threads and the host's snapshot bookkeeping. Only systems of the frame loop touch
// it; the workers hold the other ends of its channels and its stop flags.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/channel.hpp"
#include "net/discovery.hpp"
#include "net/lobby.hpp"
#include "net/transport.hpp"
#include "net_proto/messages.hpp"
#include "relay/shared_room.hpp"
#include "sim/game_res.hpp"

namespace net {

// The host's record of one guest connection.
struct NetPeer {
  std::optional<std::uint64_t> player;  // bound at the match start
  OutgoingSender sender;
  std::string name;  // the seat name, empty until a Hello seated it
  std::uint32_t conn = 0;
  bool active = false;  // seated; only active peers get broadcasts and lobby states
  // Bookkeeping of the host's guards: when the connection arrived (a peer that is not seated
  // 10 s later is dropped) and since when its queue has stayed over the cap.
  double connected_at = 0.0;
  std::optional<double> over_cap_since;
  // The reader's side of an accepted connection; seated along with the peer. None for peers
  // that come through the web server's relay.
  std::shared_ptr<InboundGate> inbound;
  // The chat limit: lines the peer may still send at once, refilled over time, and how far
  // it has gone over the limit lately (see kChatBurst).
  float chat_tokens = 0.0f;
  float chat_overflow = 0.0f;
  double chat_checked_at = 0.0;
};

// A receiving end that the frame thread drains under a lock; shared so that Net stays movable.
template <class T>
struct Inbox {
  explicit Inbox(engine::platform::Receiver<T> r) : rx(std::move(r)) {}
  std::mutex mutex;
  engine::platform::Receiver<T> rx;
  // Everything waiting now, without blocking.
  std::vector<T> drain() {
    std::vector<T> out;
    std::lock_guard lock(mutex);
    for (;;) {
      auto got = rx.try_recv();
      if (got.status != engine::platform::RecvStatus::Value) break;
      out.push_back(std::move(*got.value));
    }
    return out;
  }
};

// The relay host pump as the online system keeps it: its stop flag, the room it publishes
// (handed on to the internet listing) and its status texts.
struct RelayHostHandle {
  StopFlag stop;
  std::shared_ptr<relay::SharedRoom> room;
  std::shared_ptr<Inbox<std::string>> status;
};

struct Net {
  NetRole role = NetRole::Idle;
  std::string status;
  std::optional<OutgoingSender> to_host;
  std::shared_ptr<Inbox<NetEvent>> events;
  // Events taken from `events` that wait for a later frame: each of a host's connections gets
  // a bounded share of every frame, the rest of its events keep their order for the next. A
  // guest holds nothing back.
  std::vector<NetEvent> held;
  StopFlag accept_stop;
  std::vector<NetPeer> peers;
  std::optional<std::pair<std::vector<LobbySlot>, std::string>> last_lobby;
  std::vector<LobbySlot> lobby_slots;
  std::string lobby_map;
  std::optional<std::uint64_t> my_slot;
  std::vector<FoundGame> found_lan;
  std::shared_ptr<Inbox<FoundHost>> discovery;
  StopFlag discovery_stop;
  std::string own_ip;
  std::vector<OnlineGame> found_online;
  std::string online_status;
  std::optional<std::string> update_offer;
  std::optional<EventSender> event_sender;
  std::optional<RelayHostHandle> relay_host;
  StopFlag relay_stop;
  float snapshot_timer = 0.0f;
  std::vector<sim::SimEffect> fx_buffer;
  // The TCP port the lobby listens on; the wake-up connections that end the accept loop go
  // there. The game uses LAN_TCP_PORT; tests and tools open lobbies on free ports.
  std::uint16_t listen_port = LAN_TCP_PORT;
};

inline bool is_host(NetRole r) {
  return r == NetRole::HostLobby || r == NetRole::HostMatch;
}
inline bool is_guest(NetRole r) {
  return r == NetRole::GuestLobby || r == NetRole::GuestMatch;
}

// Encodes and queues a message for the other side: to the host on a guest, to every active
// peer otherwise. Never blocks; a message the peer's decoder would refuse is not sent, and a
// queue whose connection is gone drops it.
void net_send(Net& net, const net_proto::NetMessage& message);

// Stops the host's relay room, if one is open, and empties the online status line with it.
void close_relay_room(Net& net);

// Puts one message on one queue with the same checks; false when it was not queued.
bool send_to(const OutgoingSender& sender, const net_proto::NetMessage& message);

}  // namespace net
