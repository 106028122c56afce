/*
 * Carries game messages through the web server's relay by posting batches of records at a steady
 * pace and turning the replies into events for the network system. The host side opens a room and
 * serves its guests, the guest side joins one; both then repeat exchange() until it returns false.
 * An exchange empties the outgoing queues into one body, posts it, handles the reply and sleeps
 * out the interval. The host packs a snapshot against one the guest has acknowledged, so both
 * sides keep recent snapshots in a ring.
 */
#include "relay/pump.hpp"

#include <map>
#include <thread>
#include <vector>

#include "engine/platform/deflate.hpp"
#include "net/threads.hpp"
#include "online/web.hpp"
#include "util/unicode.hpp"

namespace relay {

namespace pf = engine::platform;
using Clock = std::chrono::steady_clock;

// --- Snapshots and their bases

void SnapshotRing::push(std::uint32_t number, Bytes snapshot) {
  bytes_ += snapshot.size();
  entries_.emplace_back(number, std::move(snapshot));
  // The newest entry stays even when it alone is over the byte cap, so that the next delta can
  // have a base. With a cap of 100, entries of 60 and 50 bytes lose the 60; a single one of 150 is
  // kept.
  while (entries_.size() > kRingEntries || (bytes_ > max_bytes_ && entries_.size() > 1)) {
    bytes_ -= entries_.front().second.size();
    entries_.pop_front();
  }
}

// The pointer goes into the ring and holds until push() drops that entry; a number that was
// dropped or never stored gives null.
const Bytes* SnapshotRing::find(std::uint32_t number) const {
  for (const auto& [n, snapshot] : entries_) {
    if (n == number) return &snapshot;
  }
  return nullptr;
}

namespace {

// Both sides must cut the same bytes, or the stream will not inflate to the same snapshot. With
// 32768 dictionary bytes, a base of 40000 is used from byte 7232 on, a shorter base whole. The
// base must outlive the span.
std::span<const std::uint8_t> dictionary_of(const Bytes& base) {
  const std::size_t n = std::min(base.size(), kDictionaryBytes);
  return std::span<const std::uint8_t>(base).subspan(base.size() - n);
}

}  // namespace

// A null base overrides base_number: if snapshot 5 was acknowledged but has left the ring, the
// record says 0 and its stream needs no dictionary.
Bytes encode_delta(std::uint32_t number, std::uint32_t base_number, const Bytes* base,
                   std::span<const std::uint8_t> snapshot, int level) {
  Bytes data;
  const Bytes stream = pf::deflate_raw(
      snapshot, level, base != nullptr ? dictionary_of(*base) : std::span<const std::uint8_t>{});
  data.reserve(8 + stream.size());
  put_u32(data, number);
  put_u32(data, base != nullptr ? base_number : 0);
  data.insert(data.end(), stream.begin(), stream.end());
  return data;
}

std::optional<std::pair<std::uint32_t, Bytes>> rebuild_snapshot(std::span<const std::uint8_t> data,
                                                                const SnapshotRing& ring) {
  // get_u32 checks no bounds, so both numbers must be known to be there.
  if (data.size() < 8) return std::nullopt;
  const std::uint32_t number = get_u32(data, 0);
  const std::uint32_t base_number = get_u32(data, 4);
  std::span<const std::uint8_t> dictionary;
  if (base_number != 0) {
    const Bytes* base = ring.find(base_number);
    if (base == nullptr) return std::nullopt;
    dictionary = dictionary_of(*base);
  }
  auto snapshot = pf::inflate_raw(data.subspan(8), kMaxInflatedRecord, dictionary);
  if (!snapshot) return std::nullopt;
  return std::pair{number, std::move(*snapshot)};
}

namespace {

// Without a user agent the whole of options.agent is ignored, not just that field.
pf::HttpAgent make_agent(const PumpOptions& options) {
  return pf::HttpAgent(options.agent.user_agent.empty() ? online::relay_http_config()
                                                        : options.agent);
}

// Sleeps out the rest of the exchange in short naps, so that a stop is seen at once.
void wait_for_next(Clock::time_point start, const PumpOptions& options, const net::StopFlag& stop) {
  // The interval runs from the start of the exchange, so the time of the request counts: after 50
  // ms of a 120 ms interval about 70 ms are left, after 150 ms the next exchange begins at once.
  while (Clock::now() - start < options.exchange && !stop->load()) {
    std::this_thread::sleep_for(options.nap);
  }
}

bool is_notice(const RelayRecord& r, std::string_view word) {
  return (r.flags & RelayFlags::NOTICE) != 0 &&
         std::string_view(reinterpret_cast<const char*>(r.data.data()), r.data.size()) == word;
}

std::uint32_t conn_of(std::uint16_t peer) {
  return kRelayConnBase + peer;
}

// --- Host

class HostPump {
 public:
  // agent_ is made from the member options_, not from the parameter that was moved away; this
  // needs options_ declared before agent_.
  HostPump(pf::Sender<std::string> status, net::EventSender events,
           std::shared_ptr<SharedRoom> room, net::StopFlag stop, PumpOptions options)
      : status_(std::move(status)),
        events_(std::move(events)),
        shared_(std::move(room)),
        stop_(std::move(stop)),
        options_(std::move(options)),
        agent_(make_agent(options_)) {}

  void run() {
    auto opened = relay_open(agent_);
    if (!opened) {
      const RelayRefusal& why = opened.error();
      status_.send(why.unexpected_reply
                       ? why.text
                       : "Webserver nicht erreichbar: " + util::quoted_text(why.text));
      return;
    }
    room_ = std::move(opened->room);
    token_ = std::move(opened->token);
    shared_->set(room_);
    status_.send("Raum auf dem Webserver eröffnet");
    while (exchange()) {
    }
  }

 private:
  // One exchange; false when the pump ends.
  bool exchange() {
    // The flag is read here between exchanges, so a request under way is finished first. Peer 0 is
    // the host itself. The guests are dropped without Disconnected events.
    if (stop_->load()) {
      relay_leave(agent_, room_, 0, token_);
      peers_.clear();
      return false;
    }
    const Clock::time_point start = Clock::now();
    Bytes body;
    std::vector<std::uint16_t> gone;
    for (auto& [p, peer] : peers_) {
      std::optional<Bytes> newest;
      for (;;) {
        pf::TryRecv<Bytes> got = peer.outgoing.poll();
        // Erasing the peer here would break the loop over peers_, so its number is noted. What was
        // polled before still goes out.
        if (got.status == pf::RecvStatus::Disconnected) gone.push_back(p);
        if (got.status != pf::RecvStatus::Value) break;
        peer.outgoing.written(got.value->size());
        // A snapshot replaces an older one polled in the same exchange, and it goes out behind the
        // other messages: S1, M, S2 are sent as M, S2.
        if (!got.value->empty() && (*got.value)[0] == 3) {
          newest = std::move(*got.value);  // only the newest snapshot is worth sending
        } else {
          append_relay_frame(body, p, *got.value);
        }
      }
      if (newest) {
        const std::uint32_t n = ++peer.counter;
        // Null when the guest has acknowledged nothing yet or that snapshot has left the ring; the
        // new one then goes out whole.
        const Bytes* base = peer.acked != 0 ? peer.ring.find(peer.acked) : nullptr;
        append_relay_record(body, RelayFlags::SNAPSHOT | RelayFlags::DELTA, p,
                            encode_delta(n, peer.acked, base, *newest));
        // This comes after the encoding, because push() may drop the entry that base points to and
        // the move empties the snapshot.
        peer.ring.push(n, std::move(*newest));
      }
    }
    for (const std::uint16_t p : gone) peers_.erase(p);

    // Posted even when the body is empty, because the guests' records come in the reply.
    auto reply = relay_post(agent_, room_, 0, token_, body);
    if (!reply) {
      ++failures_;
      // Equality, so the warning comes once in a row of failures: at the 3rd, then silence until
      // the 26th ends the pump and disconnects the guests.
      if (failures_ == kWarnFailures) {
        status_.send("Webserver antwortet nicht (" + util::quoted_text(reply.error()) +
                     ") – versuche weiter …");
      } else if (failures_ >= kLostFailures) {
        status_.send("Verbindung zum Webserver verloren (" + util::quoted_text(reply.error()) +
                     ")");
        for (const auto& [p, peer] : peers_) {
          events_.send(net::event::Disconnected{conn_of(p), pf::Error{reply.error()}});
        }
        peers_.clear();
        return false;
      }
    } else {
      for (RelayRecord& r : *reply) {
        if (!handle(r)) return false;
      }
      failures_ = 0;
    }
    wait_for_next(start, options_, stop_);
    return true;
  }

  // False when the network system is gone.
  bool handle(RelayRecord& r) {
    // No guest is peer 0: such a record can only be forged.
    if (r.peer == 0) return true;
    const std::uint32_t c = conn_of(r.peer);
    const auto known = peers_.find(r.peer);
    if ((r.flags & RelayFlags::NOTICE) != 0) {
      if (is_notice(r, "join")) {
        net::OutgoingQueue queue = net::make_outgoing_queue();
        RelayPeer peer;
        peer.outgoing = std::move(queue.receiver);
        // A second join with the same number replaces the peer by a fresh one: counter, ring and
        // acknowledgement start over, to match a guest that begins with an empty ring.
        peers_.insert_or_assign(r.peer, std::move(peer));
        return events_.send(net::event::Connected{c, std::move(queue.sender)});
      }
      if (is_notice(r, "leave")) {
        if (known != peers_.end()) peers_.erase(known);
        events_.send(net::event::Disconnected{
            c, pf::Error{"Mitspieler hat den Raum verlassen", pf::ErrorKind::Closed}});
      }
      return true;
    }
    if (known == peers_.end()) return true;
    if ((r.flags & RelayFlags::ACK) != 0) {
      // An older number cannot lower the mark: after 9, a late 7 leaves it at 9.
      if (r.data.size() == 4)
        known->second.acked = std::max(known->second.acked, get_u32(r.data, 0));
      return true;
    }
    return events_.send(net::event::Frame{std::move(r.data), c});
  }

  pf::Sender<std::string> status_;
  net::EventSender events_;
  std::shared_ptr<SharedRoom> shared_;
  net::StopFlag stop_;
  PumpOptions options_;
  pf::HttpAgent agent_;
  std::string room_;
  std::string token_;  // never leaves the pump
  std::map<std::uint16_t, RelayPeer> peers_;
  std::uint32_t failures_ = 0;
};

// --- Guest

class GuestPump {
 public:
  GuestPump(net::EventSender events, net::OutgoingReceiver outgoing, std::string room,
            net::StopFlag stop, PumpOptions options)
      : events_(std::move(events)),
        outgoing_(std::move(outgoing)),
        room_(std::move(room)),
        stop_(std::move(stop)),
        options_(std::move(options)),
        agent_(make_agent(options_)) {}

  void run() {
    auto joined = relay_join(agent_, room_);
    if (!joined) {
      const RelayRefusal& why = joined.error();
      events_.send(net::event::Failed{why.unexpected_reply
                                          ? why.text
                                          : "Beitritt über den Webserver fehlgeschlagen: " +
                                                util::quoted_text(why.text)});
      return;
    }
    peer_ = joined->peer;
    token_ = std::move(joined->token);
    // Connected carries no sender: the guest's messages come through the queue given to the
    // constructor. Peer and token are stored first, as exchange() needs them from its first
    // request.
    if (!events_.send(net::event::Connected{0, std::nullopt})) return;
    while (exchange()) {
    }
  }

 private:
  bool exchange() {
    if (stop_->load()) return leave();
    const Clock::time_point start = Clock::now();
    Bytes body;
    // One acknowledgement per exchange, for the last snapshot rebuilt: if a reply held 4 and 5,
    // just 5 is reported. After a failed request it is not repeated; the next rebuilt snapshot
    // brings a new one.
    if (pending_ack_) {
      Bytes number;
      put_u32(number, *pending_ack_);
      append_relay_record(body, RelayFlags::ACK, 0, number);
      pending_ack_.reset();
    }
    for (;;) {
      pf::TryRecv<Bytes> got = outgoing_.poll();
      if (got.status == pf::RecvStatus::Disconnected) return leave();
      if (got.status != pf::RecvStatus::Value) break;
      outgoing_.written(got.value->size());
      append_relay_frame(body, 0, *got.value);
    }
    auto reply = relay_post(agent_, room_, peer_, token_, body);
    if (!reply) {
      if (++failures_ >= kLostFailures) {
        const std::string text =
            "Verbindung zum Webserver verloren (" + util::quoted_text(reply.error()) + ")";
        events_.send(net::event::Failed{text});
        events_.send(net::event::Disconnected{0, pf::Error{text}});
        return false;
      }
    } else {
      for (RelayRecord& r : *reply) {
        if (r.peer != 0) continue;  // only the host speaks to a guest
        if ((r.flags & RelayFlags::NOTICE) != 0) {
          if (is_notice(r, "leave")) {
            events_.send(net::event::Disconnected{
                0, pf::Error{"Der Host hat den Raum verlassen", pf::ErrorKind::Closed}});
            return false;
          }
          continue;
        }
        if ((r.flags & RelayFlags::DELTA) == 0) {
          if (!post(std::move(r.data))) return false;
          continue;
        }
        auto rebuilt = rebuild_snapshot(r.data, ring_);
        if (!rebuilt) continue;  // neither delivered nor acknowledged
        auto& [n, snapshot] = *rebuilt;
        // The ring takes a copy, since the snapshot itself is moved on to post(). It is stored
        // before its number is noted, so that what gets acknowledged can serve as a base.
        ring_.push(n, snapshot);
        pending_ack_ = n;
        if (!post(std::move(snapshot))) return false;
      }
      failures_ = 0;
    }
    wait_for_next(start, options_, stop_);
    return true;
  }

  bool leave() {
    relay_leave(agent_, room_, peer_, token_);
    return false;
  }

  // Hands one of the host's messages to the network system once the guest has room for it:
  // a pump that ran ahead of its guest would pile up whatever the host sends. False when the
  // pump ends: the network system is gone, or the stop flag was set while it waited (then it
  // leaves the room).
  bool post(Bytes message) {
    std::optional<std::shared_ptr<void>> admitted = inbound_->admit(message.size(), stop_);
    if (!admitted) return leave();
    return events_.send(net::event::Frame{std::move(message), 0, std::move(*admitted)});
  }

  net::EventSender events_;
  net::OutgoingReceiver outgoing_;
  std::string room_;
  net::StopFlag stop_;
  PumpOptions options_;
  pf::HttpAgent agent_;
  std::uint16_t peer_ = 0;
  std::string token_;
  SnapshotRing ring_;
  std::optional<std::uint32_t> pending_ack_;
  std::uint32_t failures_ = 0;
  std::shared_ptr<net::InboundGate> inbound_ = net::InboundGate::to_host();
};

}  // namespace

void relay_host_thread(pf::Sender<std::string> status, net::EventSender events,
                       std::shared_ptr<SharedRoom> room, net::StopFlag stop, PumpOptions options) {
  // A dead room must not be announced any longer, whatever ended the pump.
  struct Clear {
    std::shared_ptr<SharedRoom> room;
    // Runs after the pump is destroyed, on a failed opening as well as on a stop or a loss.
    ~Clear() { room->set(std::nullopt); }
  } clear{room};
  HostPump(std::move(status), std::move(events), std::move(room), std::move(stop),
           std::move(options))
      .run();
}

void relay_client_thread(net::EventSender events, net::OutgoingReceiver outgoing, std::string room,
                         net::StopFlag stop, PumpOptions options) {
  GuestPump(std::move(events), std::move(outgoing), std::move(room), std::move(stop),
            std::move(options))
      .run();
}

bool spawn_relay_host(pf::Sender<std::string> status, net::EventSender events,
                      std::shared_ptr<SharedRoom> room, net::StopFlag stop, PumpOptions options) {
  struct Args {
    pf::Sender<std::string> status;
    net::EventSender events;
  };
  // The channel ends lie behind a shared pointer so that the lambda, whose captures are const, can
  // still move them out; room, stop and options are passed on as copies.
  auto args = std::make_shared<net::ThreadArgs<Args>>(Args{std::move(status), std::move(events)});
  return net::spawn_detached([args, room = std::move(room), stop = std::move(stop), options] {
    Args a = std::move(args->value);
    relay_host_thread(std::move(a.status), std::move(a.events), room, stop, options);
  });
}

bool spawn_relay_client(net::EventSender events, net::OutgoingReceiver outgoing, std::string room,
                        net::StopFlag stop, PumpOptions options) {
  struct Args {
    net::EventSender events;
    net::OutgoingReceiver outgoing;
  };
  // As in spawn_relay_host, the lambda may run just once, since it empties the arguments.
  auto args = std::make_shared<net::ThreadArgs<Args>>(Args{std::move(events), std::move(outgoing)});
  return net::spawn_detached([args, room = std::move(room), stop = std::move(stop), options] {
    Args a = std::move(args->value);
    relay_client_thread(std::move(a.events), std::move(a.outgoing), room, stop, options);
  });
}

}  // namespace relay
