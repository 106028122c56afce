// The network frame over real loopback sockets, on free ports.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/transport.hpp"
#include "net_fixture.hpp"
#include "sim/digest.hpp"
#include "util/unicode.hpp"

namespace {

using namespace net_test;
using namespace std::chrono_literals;
namespace pf = engine::platform;

// A host side whose Net was opened by host_lan_lobby on a free port; the beacon goes to
// loopback.
struct LoopHost : Side {
  LoopHost() : Side(NetRole::Idle) {
    net.events.reset();
    net::host_lan_lobby(net, "Anna · Test",
                        net::Ports{0, pf::SocketAddr::loopback(0), pf::SocketAddr::loopback(80)});
  }
  ~LoopHost() { net::net_disconnect(net); }
};

struct LoopGuest : Side {
  LoopGuest(std::uint16_t port, std::string n) : Side(NetRole::Idle) {
    name = std::move(n);
    net.events.reset();
    net::join_host(net, " 127.0.0.1 ", port);
  }
  ~LoopGuest() { net::net_disconnect(net); }
};

// Frames on every side until `done` holds, for at most five seconds of wall time.
template <class Done>
bool run_until(std::initializer_list<Side*> sides, Done done) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    for (Side* s : sides) s->frame(0.01f);
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

TEST(Loopback, HostAndGuestPlay) {
  LoopHost host;
  ASSERT_EQ(host.net.role, NetRole::HostLobby) << host.net.status;
  EXPECT_NE(host.net.status.find("Deine IP: "), std::string::npos);
  LoopGuest guest(host.net.listen_port, "Bob");
  ASSERT_EQ(guest.net.role, NetRole::GuestLobby) << guest.net.status;
  EXPECT_EQ(guest.net.status,
            "Verbinde mit 127.0.0.1:" + std::to_string(host.net.listen_port) + " …");
  ASSERT_TRUE(run_until({&host, &guest}, [&] { return guest.net.my_slot.has_value(); }));
  EXPECT_EQ(host.slots[2].name, "Bob");
  host.start_requested = true;
  ASSERT_TRUE(run_until({&host, &guest}, [&] {
    return guest.net.role == NetRole::GuestMatch && !guest.game.objects.empty();
  }));
  EXPECT_EQ(guest.game.local_player, 2u);
  EXPECT_EQ(guest.game.objects.size(), host.game.objects.size());

  // The host leaves: the guest hears the Bye.
  net::net_disconnect(host.net);
  ASSERT_TRUE(run_until({&guest}, [&] { return guest.net.role == NetRole::Idle; }));
  EXPECT_EQ(guest.net.status, "Der Host hat die Verbindung beendet.");
}

TEST(Loopback, BusyPortStaysIdle) {
  pf::Result<pf::TcpListener> taken = pf::TcpListener::bind(pf::SocketAddr::any(0), 4);
  ASSERT_TRUE(taken);
  const std::uint16_t port = taken->local_addr()->port;
  net::Net n;
  net::host_lan_lobby(n, "x",
                      net::Ports{port, pf::SocketAddr::loopback(0), pf::SocketAddr::loopback(80)});
  EXPECT_EQ(n.role, NetRole::Idle);
  const std::string prefix = "Port " + std::to_string(port) + " ist belegt (";
  EXPECT_EQ(n.status.rfind(prefix, 0), 0u) << n.status;
  EXPECT_NE(n.status.find("). Läuft das Spiel schon als Host?"), std::string::npos);
  EXPECT_FALSE(n.own_ip.empty());
}

// The system's reason stands quoted in the game's own advice; one longer than a line may hold
// is cut with a sign, and the question after it stays.
TEST(Loopback, ThePortAdviceQuotesTheSystemsReasonBounded) {
  const std::pair<std::string, std::string> cases[] = {
      {"Address already in use", "Address already in use"},
      {std::string(100, 'x'), std::string(64, 'x') + "…"},
  };
  for (const auto& [reason, quote] : cases) {
    EXPECT_EQ(util::quoted_runs(net::port_taken_text(47810, reason)),
              (std::vector<util::TextRun>{{"Port 47810 ist belegt (", false},
                                          {quote, true},
                                          {"). Läuft das Spiel schon als Host?", false}}));
  }
}

TEST(Loopback, RefusedConnectIsAFailure) {
  std::uint16_t port = 0;
  {
    // Closed again at once: nobody listens there now.
    pf::Result<pf::TcpListener> l = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 1);
    ASSERT_TRUE(l);
    port = l->local_addr()->port;
  }
  LoopGuest guest(port, "Bob");
  ASSERT_TRUE(run_until({&guest}, [&] { return guest.net.role == NetRole::Idle; }));
  EXPECT_EQ(guest.net.status.rfind("Keine Verbindung zu 127.0.0.1:", 0), 0u) << guest.net.status;
}

TEST(Loopback, JoinTargets) {
  struct Case {
    const char* typed;
    const char* status;
  };
  const Case cases[] = {
      {" 127.0.0.1 ", "Verbinde mit 127.0.0.1:9 …"},
      {"[::1]", "Verbinde mit [::1]:9 …"},
      {" ::1", "Verbinde mit [::1]:9 …"},
      {"[]", "Ungültige Adresse: []"},
      {"  ", "Ungültige Adresse:   "},
  };
  for (const Case& c : cases) {
    net::Net n;
    net::join_host(n, c.typed, 9);  // nobody listens on loopback port 9
    EXPECT_EQ(util::without_quote_marks(n.status), c.status) << c.typed;
    EXPECT_EQ(n.role, n.status.rfind("Verbinde", 0) == 0 ? NetRole::GuestLobby : NetRole::Idle);
    net::net_disconnect(n);
  }
}

TEST(Loopback, IdleConnectionsTimeOutAndARealGuestIsSeated) {
  LoopHost host;
  ASSERT_EQ(host.net.role, NetRole::HostLobby);
  std::vector<pf::TcpStream> idle;
  for (int i = 0; i < net::kMaxOpenConnections; ++i) {
    auto s = pf::TcpStream::connect(pf::SocketAddr::loopback(host.net.listen_port), 2000ms);
    ASSERT_TRUE(s);
    idle.push_back(std::move(*s));
  }
  ASSERT_TRUE(run_until({&host}, [&] {
    return host.net.peers.size() == static_cast<std::size_t>(net::kMaxOpenConnections);
  }));
  // Ten seconds of frame time later they are gone and their sockets closed by the host.
  host.now += net::kHelloTimeout;
  host.frame(0.01f);
  EXPECT_TRUE(host.net.peers.empty());
  for (pf::TcpStream& s : idle) {
    (void)s.set_read_timeout(2000ms);
    std::uint8_t b[8];
    pf::Result<std::size_t> got = s.read_some(b);
    EXPECT_TRUE(!got || *got == 0);
  }
  idle.clear();
  LoopGuest guest(host.net.listen_port, "Bob");
  ASSERT_TRUE(run_until({&host, &guest}, [&] { return guest.net.my_slot.has_value(); }));
}

// Junk from a seated guest and from strangers leaves the host's match as it would be without.
TEST(Faults, JunkChangesNothing) {
  auto started = [] {
    Side host(NetRole::HostLobby);
    host.seat(1, "Bob");
    host.connect(2);
    host.start_requested = true;
    host.frame();
    return host;
  };
  Side clean = started();
  Side junk = started();
  junk.connect(3);
  sim::Rng rng;
  for (int i = 0; i < 300; ++i) {
    net::Bytes b(sim::rng_next(rng) % 64);
    for (auto& x : b) x = static_cast<std::uint8_t>(sim::rng_next(rng));
    if (!b.empty() && (b[0] == 4 || b[0] == 5)) b[0] = 9;  // no valid command, no goodbye
    junk.receive_bytes(1 + i % 3, b);
  }
  for (std::uint8_t kind : {0, 9, 200}) junk.receive_bytes(1, {kind, 1, 2, 3});
  net::Bytes start = net_proto::encode_net_message(msg::Start{});
  start.resize(start.size() / 2);
  junk.receive_bytes(1, start);
  junk.receive(1, msg::Hello{13, 0, "nochmal"});
  junk.receive(1, msg::LobbyState{});
  junk.receive(1, msg::Snapshot{});
  for (int f = 0; f < 5; ++f) {
    clean.frame();
    junk.frame();
  }
  EXPECT_EQ(sim::match_digest(junk.game), sim::match_digest(clean.game));
  EXPECT_EQ(junk.net.role, NetRole::HostMatch);
  ASSERT_NE(junk.peer(1), nullptr);
  EXPECT_EQ(junk.peer(1)->player, 2u);
}

}  // namespace
