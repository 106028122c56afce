/*
 * Checks how a host on the local network announces itself and how a player's listener finds it.
 * The first tests treat the beacon as plain text: building a datagram, cutting it to length and
 * parsing it back. The others run the real sender and listener on loopback sockets, with the found
 * hosts coming back through a channel. A shared stop flag ends each side, and the listener also
 * ends when the receiving end of its channel is gone.
 */
#include "net/discovery.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace pf = engine::platform;
using namespace std::chrono_literals;

// A view without a copy: the string must outlive it. A temporary made in the call lasts until the
// call has returned.
std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Beacon, ParsingOfDatagrams) {
  // No value means that the datagram is no beacon; an empty text means a beacon without info. The
  // tag takes the bytes 0 to 14. Only the first separator is cut off, so "||" leaves "|", and an
  // invalid UTF-8 byte becomes the replacement character.
  const struct {
    std::string datagram;
    std::optional<std::string> info;
  } cases[] = {
      {"VANTORQUEL-HOST|Anna · Zwillingsringe", "Anna · Zwillingsringe"},
      {"VANTORQUEL-HOST", ""},       // the tag alone
      {"VANTORQUEL-HOST|", ""},      // the tag and the separator
      {"VANTORQUEL-HOSTX|abc", ""},  // byte 15 is no separator
      {"VANTORQUEL-HOS", std::nullopt},
      {"vantorquel-host|Anna", std::nullopt},
      {"XANTORQUEL-HOST|Anna", std::nullopt},
      {"", std::nullopt},
      {"VANTORQUEL-HOST|A\xFF"
       "B",
       "A\xEF\xBF\xBD"
       "B"},
      {"VANTORQUEL-HOST||", "|"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(net::parse_beacon(span_of(c.datagram)), c.info) << c.datagram;
  }
}

TEST(Beacon, DatagramKeepsTheInfoWithinTheListenersLimit) {
  EXPECT_EQ(net::beacon_datagram("Anna · Ring"), "VANTORQUEL-HOST|Anna · Ring");
  EXPECT_EQ(net::beacon_datagram(""), "VANTORQUEL-HOST|");
  // 239 ASCII bytes and a two-byte letter: the letter would end at byte 241, so it goes.
  const std::string long_info = std::string(239, 'a') + "ä" + "rest";
  const std::string d = net::beacon_datagram(long_info);
  EXPECT_EQ(d, "VANTORQUEL-HOST|" + std::string(239, 'a'));
  // 16 bytes of tag and separator plus 239 of info make 255. The limit is not filled, because half
  // a letter would be invalid UTF-8.
  EXPECT_LE(d.size(), net::kMaxBeaconDatagram);
  EXPECT_EQ(net::parse_beacon(span_of(d)), std::string(239, 'a'));
  // The other side of the limit: 240 info bytes stay whole, and the 241st is cut.
  const std::string exact(240, 'b');
  EXPECT_EQ(net::beacon_datagram(exact + "c"), "VANTORQUEL-HOST|" + exact);
}

TEST(Beacon, HeardOverLoopbackAndOverlongDatagramsAreDropped) {
  // Port 0 lets the system pick a free port, so tests running side by side do not collide.
  auto socket = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(socket.ok());
  // Read before the socket moves into the listener's thread.
  const pf::SocketAddr listen_at = *socket->local_addr();
  auto [tx, rx] = pf::channel<net::FoundHost>();
  net::StopFlag listening = net::make_stop_flag();
  std::thread listener([s = std::move(*socket), tx = std::move(tx), listening]() mutable {
    net::run_discovery(std::move(s), std::move(tx), listening);
  });

  // Not beacons: one byte too long for the listener, and a stranger's datagram.
  auto other = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(other.ok());
  const std::string overlong = "VANTORQUEL-HOST|" + std::string(241, 'x');
  ASSERT_EQ(overlong.size(), 257u);
  ASSERT_TRUE(other->send_to(span_of(overlong), listen_at).ok());
  ASSERT_TRUE(other->send_to(span_of("hallo"), listen_at).ok());
  // 16 + 240 = 256 bytes, the longest datagram the listener accepts.
  const std::string fits = "VANTORQUEL-HOST|" + std::string(240, 'y');
  ASSERT_TRUE(other->send_to(span_of(fits), listen_at).ok());

  net::StopFlag lobby = net::make_stop_flag();
  // Started after the datagrams above have been sent and aimed at the listener's own address, so
  // its beacon is expected second.
  ASSERT_TRUE(net::start_lan_beacon(net::beacon_datagram("Anna · Ring"), lobby, listen_at).ok());

  std::vector<net::FoundHost> heard;
  // A lost beacon ends in a failed size check and not in an endless wait.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (heard.size() < 2 && std::chrono::steady_clock::now() < until) {
    auto got = rx.try_recv();
    if (got.status == pf::RecvStatus::Value) {
      heard.push_back(*got.value);
    } else {
      std::this_thread::sleep_for(2ms);
    }
  }
  // Both flags must be set before the join, which would otherwise wait for a listener that goes on
  // receiving.
  lobby->store(true);
  listening->store(true);
  listener.join();  // within one receive time-out
  ASSERT_EQ(heard.size(), 2u);
  // Had a rejected datagram been reported, it would stand here, as both were sent earlier.
  EXPECT_EQ(heard[0], (net::FoundHost{"127.0.0.1", std::string(240, 'y')}));
  EXPECT_EQ(heard[1], (net::FoundHost{"127.0.0.1", "Anna · Ring"}));
}

TEST(Beacon, GoesOutAtOnceAndNotAgainOnceTheLobbyStops) {
  auto socket = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(socket.ok());
  net::StopFlag lobby = net::make_stop_flag();
  const std::string d = net::beacon_datagram("Anna · Ring");
  ASSERT_TRUE(net::start_lan_beacon(d, lobby, *socket->local_addr()).ok());
  // Larger than the longest beacon, so nothing is cut off on receipt.
  std::uint8_t buf[300];
  auto first = socket->recv_from(buf, 2000ms);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(std::string(buf, buf + first->first), d);
  lobby->store(true);  // within the first 800 ms pause
  // Longer than the 800 ms pause, so a second beacon would arrive within this wait.
  auto more = socket->recv_from(buf, 1200ms);
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.error().kind, pf::ErrorKind::TimedOut);
}

TEST(Beacon, TheListenerEndsWhenItsChannelIsGone) {
  auto socket = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(socket.ok());
  const pf::SocketAddr listen_at = *socket->local_addr();
  auto [tx, rx] = pf::channel<net::FoundHost>();
  // Stays false throughout, so the closed channel is the one thing that can end the listener.
  net::StopFlag never = net::make_stop_flag();
  std::thread listener([s = std::move(*socket), tx = std::move(tx), never]() mutable {
    net::run_discovery(std::move(s), std::move(tx), never);
  });
  // Assigning an empty receiver destroys the old one and closes the channel.
  rx = {};
  // The next beacon finds nobody to report to, and the listener ends.
  const std::string d = net::beacon_datagram("x");
  auto sender = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(sender->send_to(span_of(d), listen_at).ok());
  // Returns once the listener has noticed the closed channel; a listener that ignored it would
  // block the test here.
  listener.join();
}

}  // namespace
