// IPv6 addresses: their text forms and an outgoing connection to the IPv6 loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "engine/platform/net.hpp"

namespace pf = engine::platform;
using namespace std::chrono_literals;

namespace {

TEST(SocketAddrText, ParsesBothFamilies) {
  struct Case {
    const char* text;
    std::optional<std::string> as_string;  // to_string of the result, none when refused
  };
  // An IPv6 address needs brackets to carry a port, since its own colons would make a trailing
  // number ambiguous; without a port the default 47810 is filled in. Brackets around an IPv4
  // address, an unclosed bracket, an empty port and a host name are all refused.
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20:47810"},
      {"192.168.1.20:5000", "192.168.1.20:5000"},
      {"::1", "[::1]:47810"},
      {"[::1]", "[::1]:47810"},
      {"[fe80::1:2]:7", "[fe80::1:2]:7"},
      {"[::1", std::nullopt},
      {"[::1]x", std::nullopt},
      {"[::1]:", std::nullopt},
      {"[1.2.3.4]", std::nullopt},
      {"1.2.3.4:x", std::nullopt},
      {"::g", std::nullopt},
      {"nebelsee.lan", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<pf::SocketAddr> a = pf::SocketAddr::parse(c.text, 47810);
    // Acceptance is compared first, so a wrongly accepted or wrongly refused text is reported by
    // name; the strings are compared only when both exist.
    EXPECT_EQ(a.has_value(), c.as_string.has_value()) << c.text;
    if (a && c.as_string) {
      EXPECT_EQ(a->to_string(), *c.as_string) << c.text;
    }
  }
  EXPECT_EQ(pf::SocketAddr::loopback6(9), *pf::SocketAddr::parse("[::1]:9", 0));
  // Both sides have port 9, so the difference has to come from the address.
  EXPECT_NE(pf::SocketAddr::loopback6(9), pf::SocketAddr::any(9));
}

TEST(SocketAddrText, ResolvesTheLoopbackName) {
  // "localhost" is answered from the hosts file, without asking any server.
  const pf::Result<std::vector<pf::SocketAddr>> found = pf::resolve("localhost", 80);
  ASSERT_TRUE(found.ok());
  ASSERT_FALSE(found->empty());
  for (const pf::SocketAddr& a : *found) {
    EXPECT_EQ(a.port, 80);
    // Which families the name yields depends on the machine, so either loopback is accepted and
    // any other address fails.
    EXPECT_TRUE(a == pf::SocketAddr::loopback(80) || a == pf::SocketAddr::loopback6(80))
        << a.to_string();
  }
}

TEST(Tcp6, ConnectsToTheIpv6LoopbackWithATimeout) {
  // The listening side is built from plain socket calls, so only the outgoing connection goes
  // through the code under test.
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) GTEST_SKIP() << "no IPv6 here";
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_addr = in6addr_loopback;
  // sin6_port is still 0 from the initialiser, so the kernel picks a free port.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  socklen_t len = sizeof sa;
  // Reads back the port chosen by bind; it arrives in network byte order, hence ntohs below.
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len), 0);
  const std::uint16_t port = ntohs(sa.sin6_port);
  pf::Result<pf::TcpStream> client =
      pf::TcpStream::connect(pf::SocketAddr::loopback6(port), 2000ms);
  // No accept is needed: the backlog of the listening socket completes the handshake.
  ASSERT_TRUE(client.ok()) << client.error().text;
  const pf::Result<pf::SocketAddr> peer = client->peer_addr();
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(*peer, pf::SocketAddr::loopback6(port));
  ::close(fd);
  // Nobody listens there any more: refused, not hung.
  pf::Result<pf::TcpStream> refused =
      pf::TcpStream::connect(pf::SocketAddr::loopback6(port), 2000ms);
  EXPECT_FALSE(refused.ok());
}

}  // namespace
