#pragma once
// Finding hosts on the local network: an open lobby announces itself with a UDP beacon, and
// the LAN screen's listener reports every host it hears. The beacon carries no address; the
// listener takes it from the datagram's sender.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/platform/channel.hpp"
#include "engine/platform/net.hpp"
#include "net/transport.hpp"

namespace net {

inline constexpr std::string_view BEACON_TAG = "VANTORQUEL-HOST";
// The info is cut so that tag, separator and info fit the listener's datagram limit.
inline constexpr std::size_t kMaxBeaconInfo = 240;
inline constexpr std::size_t kMaxBeaconDatagram = 256;

// One host heard: its address (no port) and the info of its beacon.
struct FoundHost {
  std::string addr;
  std::string info;
  friend bool operator==(const FoundHost&, const FoundHost&) = default;
};

// "VANTORQUEL-HOST|{info}", the info cut to kMaxBeaconInfo bytes at a character boundary.
std::string beacon_datagram(std::string_view info);
// The info of a beacon, or nothing when the datagram is none. Invalid UTF-8 becomes U+FFFD.
std::optional<std::string> parse_beacon(std::span<const std::uint8_t> datagram);

// Sends `datagram` at once and then every 800 ms to `to` until `stop` is set.
void lan_beacon_thread(
    std::string datagram, StopFlag stop,
    engine::platform::SocketAddr to = engine::platform::SocketAddr::broadcast(LAN_BEACON_PORT));
// Listens on `port` and reports every beacon until `stop` is set or the channel is gone.
void lan_discovery_thread(engine::platform::Sender<FoundHost> found, StopFlag stop,
                          std::uint16_t port = LAN_BEACON_PORT);
// The listener's loop over a socket that is already bound.
void run_discovery(engine::platform::UdpSocket socket, engine::platform::Sender<FoundHost> found,
                   const StopFlag& stop);

engine::platform::Status start_lan_beacon(
    std::string datagram, StopFlag stop,
    engine::platform::SocketAddr to = engine::platform::SocketAddr::broadcast(LAN_BEACON_PORT));
engine::platform::Status start_lan_discovery(engine::platform::Sender<FoundHost> found,
                                             StopFlag stop, std::uint16_t port = LAN_BEACON_PORT);

}  // namespace net
