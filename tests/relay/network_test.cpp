// A relayed guest is one more connection to the network system: seated by its Hello, held to
// the same time-out, decoded by the same decoder, and gone when it leaves.
#include <variant>

#include "net/net_fixture.hpp"
#include "pump_fixture.hpp"

namespace relay_test {
namespace {

using net::NetRole;

TEST_F(RelayFixture, RelayedGuestsAreSeatedAndGuardedLikeLanGuests) {
  net_test::Side host(NetRole::HostLobby);
  auto shared = std::make_shared<relay::SharedRoom>();
  auto [status_tx, status_rx] = pf::channel<std::string>();
  run([s = std::move(status_tx), e = *host.net.event_sender, shared, st = stop_flag()]() mutable {
    relay::relay_host_thread(std::move(s), std::move(e), shared, std::move(st), fast());
  });
  ASSERT_TRUE(eventually([&] { return shared->get().has_value(); }));

  net_test::Side guest(NetRole::Idle);
  guest.name = "Bo";
  net::join_via_webserver(guest.net, *shared->get());
  EXPECT_EQ(guest.net.role, NetRole::GuestLobby);
  EXPECT_EQ(guest.net.status, "Verbinde über den Webserver …");
  ASSERT_TRUE(guest.net.relay_stop);
  ASSERT_TRUE(guest.net.to_host.has_value());

  ASSERT_TRUE(eventually([&] {
    host.frame();
    guest.frame();
    return guest.net.my_slot.has_value();
  }));
  const net::NetPeer* seated = host.peer(relay::kRelayConnBase + 1);
  ASSERT_NE(seated, nullptr);
  EXPECT_TRUE(seated->active);
  EXPECT_EQ(seated->name, "Bo");
  EXPECT_EQ(guest.net.lobby_slots.at(*guest.net.my_slot).name, "Bo");

  // A second guest joins the room by hand and never says Hello.
  auto silent = relay::relay_join(agent_, *shared->get());
  ASSERT_TRUE(silent.ok());
  const std::uint32_t silent_conn = relay::kRelayConnBase + silent->peer;

  ASSERT_TRUE(eventually([&] {
    host.frame();
    return host.peer(silent_conn) != nullptr;
  }));
  // Bytes that no decoder accepts are dropped like a LAN peer's, and the guest stays.
  Bytes garbage;
  relay::append_relay_frame(garbage, 0, Bytes{0xEE, 1, 2, 3});
  io(*shared->get(), silent->peer, silent->token, garbage);
  // The guest that never greeted is dropped after the same time-out as on the LAN.
  host.now += net::kHelloTimeout + 1.0;
  ASSERT_TRUE(eventually([&] {
    host.frame();
    return host.peer(silent_conn) == nullptr;
  }));
  EXPECT_NE(host.peer(relay::kRelayConnBase + 1), nullptr);

  // Leaving stops the relay thread, which says goodbye; the host frees the seat.
  net::net_disconnect(guest.net);
  EXPECT_FALSE(guest.net.relay_stop);
  ASSERT_TRUE(eventually([&] {
    host.frame();
    return host.peer(relay::kRelayConnBase + 1) == nullptr;
  }));
  for (const net::LobbySlot& s : host.slots) EXPECT_NE(s.conn, relay::kRelayConnBase + 1);
}

}  // namespace
}  // namespace relay_test
