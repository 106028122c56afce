// Both pumps in one process, through the fake web server: what the host's network system
// queues for a guest arrives there byte for byte, and the guest's messages reach the host.
#include <variant>

#include "maps/builtin.hpp"
#include "net_proto/messages.hpp"
#include "pump_fixture.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace relay_test {
namespace {

using net::NetEvent;

// Runs a host pump and a guest pump on their own threads and plays a real match between them. Each
// snapshot put into the host's outgoing queue has to leave the guest's event channel unchanged,
// although the relay may carry it as a delta in between.
TEST_F(RelayFixture, HundredSnapshotsOfAPlayedMatchArriveByteIdentical) {
  auto [status_tx, status_rx] = pf::channel<std::string>();
  auto [host_tx, host_rx] = pf::channel<NetEvent>();
  Collector<NetEvent> host{std::move(host_rx)};
  auto shared = std::make_shared<relay::SharedRoom>();
  run([s = std::move(status_tx), e = std::move(host_tx), shared, st = stop_flag()]() mutable {
    relay::relay_host_thread(std::move(s), std::move(e), shared, std::move(st), fast());
  });
  // The host thread fills in the shared room once the server has opened it. The guest joins with
  // that room, so it cannot start earlier.
  ASSERT_TRUE(eventually([&] { return shared->get().has_value(); }));

  auto [guest_tx, guest_rx] = pf::channel<NetEvent>();
  Collector<NetEvent> guest{std::move(guest_rx)};
  net::OutgoingQueue to_host = net::make_outgoing_queue();
  run([e = std::move(guest_tx), q = std::move(to_host.receiver), room = *shared->get(),
       st = stop_flag()]() mutable {
    relay::relay_client_thread(std::move(e), std::move(q), room, std::move(st), fast());
  });
  ASSERT_TRUE(guest.wait_for(
      [](const NetEvent& e) { return std::holds_alternative<net::event::Connected>(e); }));
  const auto joined = host.wait_for(
      [](const NetEvent& e) { return std::holds_alternative<net::event::Connected>(e); });
  ASSERT_TRUE(joined.has_value());
  const auto& connected = std::get<net::event::Connected>(host.got[*joined]);
  EXPECT_EQ(connected.conn, relay::kRelayConnBase + 1);
  // The Connected event carries the sender for this one guest; what is sent through it goes to
  // that guest only.
  const net::OutgoingSender to_guest = *connected.outgoing;

  std::vector<sim::PlayerSpec> players{{"Anna", 0, 0, 0}, {"Bo", 0, 1, 1}};
  sim::GameRes game = sim::new_game(players, sim::AiSettings{}, 7, maps::builtin_maps().front());
  for (int i = 0; i < 100; ++i) {
    // Four steps between snapshots let the match move on, so successive snapshots have something
    // to differ in.
    for (int step = 0; step < 4; ++step) sim::sim_step(game, sim::kMaxStep);
    const Bytes shared_part = net_proto::encode_snapshot_shared(net_proto::view_of(game));
    const Bytes sent = net_proto::encode_snapshot_for_peer(shared_part, game.messages, 1,
                                                           net_proto::stats_of(game, 1));
    ASSERT_TRUE(to_guest.send(sent));
    // The search starts behind the events already collected, so a frame of an earlier round cannot
    // satisfy this one. The size check below then rules out a duplicate or stray event.
    const std::size_t from = guest.got.size();
    const auto at = guest.wait_for(
        [](const NetEvent& e) { return std::holds_alternative<net::event::Frame>(e); }, from);
    ASSERT_TRUE(at.has_value()) << i;
    EXPECT_EQ(std::get<net::event::Frame>(guest.got[*at]).bytes, sent) << i;
    ASSERT_EQ(guest.got.size(), from + 1) << i;

    if (i % 10 == 0) {
      // Every tenth round also sends one order the other way. The round number in the second byte
      // makes each of the ten distinct, so an earlier order cannot be mistaken for this one.
      const Bytes order = {4, static_cast<std::uint8_t>(i), 0, 0};
      ASSERT_TRUE(to_host.sender.send(order));
      const std::size_t seen = host.got.size();
      ASSERT_TRUE(host.wait_for(
          [&](const NetEvent& e) {
            const auto* f = std::get_if<net::event::Frame>(&e);
            return f != nullptr && f->conn == relay::kRelayConnBase + 1 && f->bytes == order;
          },
          seen));
    }
  }

  // Once acknowledged, snapshots went out against a base.
  std::size_t with_base = 0;
  std::size_t deltas = 0;
  // Walks the records in the bodies the host posted, as peer 0. A record has a 7-byte head, with
  // the flags at 0 and the payload length at 3, followed by the payload; one with 20 payload bytes
  // moves pos on by 27.
  for (const auto& r : server_.requests("io")) {
    if (r.param("peer") != "0") continue;
    const Bytes body(r.body.begin(), r.body.end());
    for (std::size_t pos = 0; pos + 7 <= body.size();) {
      const std::uint32_t n = relay::get_u32(body, pos + 3);
      if (body[pos] == 0x05) {
        ++deltas;
        // A delta payload begins with its own number at pos + 7 and the number of its base at pos
        // + 11. Base 0 means it was sent whole.
        with_base += relay::get_u32(body, pos + 11) != 0 ? 1 : 0;
      }
      pos += 7 + n;
    }
  }
  EXPECT_EQ(deltas, 100u);
  // Up to ten snapshots may go out whole, since the host can only use a base after the guest's
  // acknowledgement has come back.
  EXPECT_GE(with_base, 90u);
}

}  // namespace
}  // namespace relay_test
