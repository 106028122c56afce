/*
 * Announces a lobby over UDP and collects the announcements of other hosts, each on its own
 * detached thread. The start functions only spawn; the socket is bound on the new thread, so a
 * failed bind ends that thread and is not reported to the caller. Received datagrams pass through
 * parse_beacon, and an accepted one goes into the channel with its sender's IP. Both loops test
 * the shared stop flag once per round.
 */
#include "net/discovery.hpp"

#include <array>
#include <chrono>
#include <thread>

#include "engine/platform/text.hpp"
#include "net/threads.hpp"
#include "net_proto/wire.hpp"

namespace net {

namespace pf = engine::platform;
using namespace std::chrono_literals;

namespace {

constexpr auto kBeaconInterval = 800ms;
constexpr pf::Millis kReceiveTimeout = 400ms;

// The longest prefix of `text` of at most `max` bytes that ends on a character boundary.
std::string_view cut_utf8(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  // text[end] is the first byte dropped. While it is a continuation byte, cutting there would
  // split a character, so the cut moves back: with max 240 and a two-byte character starting at
  // 239, it lands on 239.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string beacon_datagram(std::string_view info) {
  std::string out(BEACON_TAG);
  out += '|';
  out += cut_utf8(info, kMaxBeaconInfo);
  return out;
}

std::optional<std::string> parse_beacon(std::span<const std::uint8_t> datagram) {
  const std::string text = net_proto::utf8_lossy(datagram);
  if (text.size() < BEACON_TAG.size() ||
      std::string_view(text).substr(0, BEACON_TAG.size()) != BEACON_TAG) {
    return std::nullopt;
  }
  const std::size_t sep = BEACON_TAG.size();
  // A bare tag, or a tag not followed by the separator, still counts as a host, with empty info.
  if (text.size() > sep + 1 && text[sep] == '|') return text.substr(sep + 1);
  return std::string{};
}

void lan_beacon_thread(std::string datagram, StopFlag stop, pf::SocketAddr to) {
  pf::Result<pf::UdpSocket> socket = pf::UdpSocket::bind(pf::SocketAddr::any(0));
  if (!socket) return;
  (void)socket->set_broadcast(true);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(datagram.data()),
                                            datagram.size());
  while (!stop->load()) {
    (void)socket->send_to(bytes, to);
    std::this_thread::sleep_for(kBeaconInterval);
  }
}

void run_discovery(pf::UdpSocket socket, pf::Sender<FoundHost> found, const StopFlag& stop) {
  // One byte more than a beacon may have, to tell a longer datagram from one that fits.
  std::array<std::uint8_t, kMaxBeaconDatagram + 1> buffer;
  while (!stop->load()) {
    // The timeout bounds the wait, so a set stop flag is noticed within about 400 ms even on a
    // silent network.
    auto got = socket.recv_from(buffer, kReceiveTimeout);
    if (!got || got->first > kMaxBeaconDatagram) continue;
    std::optional<std::string> info = parse_beacon({buffer.data(), got->first});
    if (!info) continue;
    if (!found.send(FoundHost{got->second.ip_text(), std::move(*info)})) break;
  }
}

void lan_discovery_thread(pf::Sender<FoundHost> found, StopFlag stop, std::uint16_t port) {
  pf::Result<pf::UdpSocket> socket = pf::UdpSocket::bind(pf::SocketAddr::any(port));
  if (!socket) return;
  run_discovery(std::move(*socket), std::move(found), stop);
}

pf::Status start_lan_beacon(std::string datagram, StopFlag stop, pf::SocketAddr to) {
  // The thread moves the string out of this shared holder, so the closure must run only once.
  auto args = std::make_shared<ThreadArgs<std::string>>(std::move(datagram));
  if (!spawn_detached([args, stop, to] { lan_beacon_thread(std::move(args->value), stop, to); })) {
    return pf::Error{kThreadFailed};
  }
  return pf::Ok{};
}

pf::Status start_lan_discovery(pf::Sender<FoundHost> found, StopFlag stop, std::uint16_t port) {
  if (!spawn_detached([found, stop, port] { lan_discovery_thread(found, stop, port); })) {
    return pf::Error{kThreadFailed};
  }
  return pf::Ok{};
}

}  // namespace net
