// A relayed guest whose relay is cut: in a running match it ends as a LAN guest whose host is
// lost (the message, no winner), in the frame the network system learns of it; in the lobby
// it is back on the LAN page with the reason.
#include <string>
#include <variant>

#include "net/net_fixture.hpp"
#include "pump_fixture.hpp"

namespace relay_test {
namespace {

using net::NetRole;

class LostRelay : public RelayFixture {
 protected:
  // The host's relay room and a guest seated through it, both pumps paced fast.
  void SetUp() override {
    RelayFixture::SetUp();
    auto room = std::make_shared<relay::SharedRoom>();
    auto [status_tx, status_rx] = pf::channel<std::string>();
    run([s = std::move(status_tx), e = *host.net.event_sender, room, st = stop_flag()]() mutable {
      relay::relay_host_thread(std::move(s), std::move(e), room, std::move(st), fast());
    });
    ASSERT_TRUE(eventually([&] { return room->get().has_value(); }));
    run([e = guest.events, q = std::move(guest.to_host), r = *room->get(),
         st = stop_flag()]() mutable {
      relay::relay_client_thread(std::move(e), std::move(q), r, std::move(st), fast());
    });
    guest.name = "Bo";
    ASSERT_TRUE(eventually([&] {
      host.frame();
      guest.frame();
      return guest.net.my_slot.has_value();
    }));
  }

  // From now on every exchange of the guest (peer 1) breaks off.
  void cut() { server_.add_fault({vq_test::FakeFault::Kind::Close, "io", 0, "", {}, -1, "1"}); }

  static bool relay_lost_text(const std::string& status) {
    return status.starts_with("Verbindung zum Webserver verloren (");
  }

  net_test::Side host{NetRole::HostLobby};
  net_test::Side guest{NetRole::GuestLobby};
};

TEST_F(LostRelay, InAMatchTheGuestGetsTheEndOfALostHost) {
  host.start_requested = true;
  ASSERT_TRUE(eventually([&] {
    host.frame();
    guest.frame();
    return guest.net.role == NetRole::GuestMatch && !guest.game.objects.empty();
  }));
  ASSERT_EQ(guest.phase, sim::Phase::Playing);
  ASSERT_FALSE(guest.game.result);

  cut();
  ASSERT_TRUE(eventually([&] {
    guest.frame();
    return guest.net.role != NetRole::GuestMatch;
  }));
  // The frame that took the loss also ended the match.
  EXPECT_EQ(guest.net.role, NetRole::Idle);
  EXPECT_EQ(guest.game.result, sim::kNoWinner);
  ASSERT_FALSE(guest.game.messages.empty());
  EXPECT_EQ(guest.game.messages.back().text, "Die Verbindung zum Host ist abgerissen.");
  EXPECT_EQ(guest.game.messages.back().player, guest.game.local_player);
  EXPECT_TRUE(relay_lost_text(guest.net.status)) << guest.net.status;
  // The pump's closing Disconnected changes nothing more.
  const std::size_t messages = guest.game.messages.size();
  guest.frame();
  EXPECT_EQ(guest.game.messages.size(), messages);
  EXPECT_TRUE(relay_lost_text(guest.net.status)) << guest.net.status;
}

TEST_F(LostRelay, InTheLobbyTheGuestIsBackOnTheLanPageWithTheReason) {
  cut();
  ASSERT_TRUE(eventually([&] {
    guest.frame();
    return guest.net.role == NetRole::Idle;
  }));
  EXPECT_TRUE(relay_lost_text(guest.net.status)) << guest.net.status;
  EXPECT_FALSE(guest.net.my_slot);
  EXPECT_TRUE(guest.net.lobby_slots.empty());
  EXPECT_EQ(guest.phase, sim::Phase::Menu);
  EXPECT_FALSE(guest.game.result);
  EXPECT_TRUE(guest.game.messages.empty());
}

}  // namespace
}  // namespace relay_test
