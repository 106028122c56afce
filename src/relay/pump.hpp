#pragma once
// The two relay pumps: worker threads that carry LAN messages through the web server's relay
// for players who do not share a network. To the network system each relayed guest looks like
// one more connection (id p + 100000 on the host, 0 on the guest), so the same decoder and the
// same guards apply to it as to a LAN peer.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "engine/platform/channel.hpp"
#include "engine/platform/http.hpp"
#include "net/transport.hpp"
#include "relay/records.hpp"
#include "relay/shared_room.hpp"

namespace relay {

// The connection id of relay peer p on the host.
inline constexpr std::uint32_t kRelayConnBase = 100000;
inline constexpr std::size_t kRingEntries = 64;
// Besides its entry count, the guest's ring of rebuilt snapshots is capped in bytes.
inline constexpr std::size_t kRingBytes = 256u << 20;
// Failed exchanges in a row: the user hears of the 3rd, the 26th ends the pump.
inline constexpr std::uint32_t kWarnFailures = 3;
inline constexpr std::uint32_t kLostFailures = 26;

// How the pumps pace and reach the relay; tests run them faster.
struct PumpOptions {
  std::chrono::milliseconds exchange{120};
  std::chrono::milliseconds nap{10};
  engine::platform::HttpConfig agent;  // relay_http_config() when the user agent is empty
};

// Numbered snapshots kept as bases, oldest first, at most 64 and at most `max_bytes` in all.
class SnapshotRing {
 public:
  explicit SnapshotRing(std::size_t max_bytes = kRingBytes) : max_bytes_(max_bytes) {}
  void push(std::uint32_t number, Bytes snapshot);
  const Bytes* find(std::uint32_t number) const;
  std::size_t size() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  std::uint32_t oldest() const { return entries_.empty() ? 0 : entries_.front().first; }

 private:
  std::deque<std::pair<std::uint32_t, Bytes>> entries_;
  std::size_t bytes_ = 0;
  std::size_t max_bytes_;
};

// One relayed guest on the host.
struct RelayPeer {
  net::OutgoingReceiver outgoing;
  SnapshotRing ring;
  std::uint32_t counter = 0;  // the number given to the last snapshot sent
  std::uint32_t acked = 0;    // the highest number acknowledged, 0 for none
};

// The DELTA record data of snapshot `number` against `base` (number `base_number`, or none
// with 0): both numbers, then the raw DEFLATE stream at level 9 with the base's last 32 KiB as
// dictionary.
Bytes encode_delta(std::uint32_t number, std::uint32_t base_number, const Bytes* base,
                   std::span<const std::uint8_t> snapshot, int level = 9);
// The snapshot a DELTA record encodes, with its number; nothing when the record is short, its
// base is not in `ring`, its stream is damaged or it would exceed 64 MiB.
std::optional<std::pair<std::uint32_t, Bytes>> rebuild_snapshot(std::span<const std::uint8_t> data,
                                                                const SnapshotRing& ring);

// The host pump: opens a room, publishes it in `room`, and exchanges every guest's messages
// until `stop` is set, the relay is lost or the network system is gone. Status texts go to
// `status`. `room` is cleared when the pump ends.
void relay_host_thread(engine::platform::Sender<std::string> status, net::EventSender events,
                       std::shared_ptr<SharedRoom> room, net::StopFlag stop,
                       PumpOptions options = {});

// The guest pump: joins `room` and carries the guest's messages (from `outgoing`) to the host
// and the host's back, as connection 0. The host's messages wait in the pump while the guest
// has net::kToHostInbound or net::kToHostFrames of them still unhandled.
void relay_client_thread(net::EventSender events, net::OutgoingReceiver outgoing, std::string room,
                         net::StopFlag stop, PumpOptions options = {});

// The pumps on detached threads; false (with nothing started) when no thread can be started.
bool spawn_relay_host(engine::platform::Sender<std::string> status, net::EventSender events,
                      std::shared_ptr<SharedRoom> room, net::StopFlag stop,
                      PumpOptions options = {});
bool spawn_relay_client(net::EventSender events, net::OutgoingReceiver outgoing, std::string room,
                        net::StopFlag stop, PumpOptions options = {});

}  // namespace relay
