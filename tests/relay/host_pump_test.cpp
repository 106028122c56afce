/*
 * Runs the host's relay pump against a fake web server and checks what it sends out: status texts,
 * network events and the name of its room. The pump usually works on its own thread as peer 0
 * while the test plays the guests through raw joins and exchanges, so tests wait for received
 * events or counted requests before they judge. start() must come before join(), because it
 * fetches the room that join() enters. The last test exercises the snapshot ring alone, without
 * pump or server.
 */
#include <variant>

#include "pump_fixture.hpp"

namespace relay_test {
namespace {

using net::NetEvent;

class HostPump : public RelayFixture {
 protected:
  // Starts the pump and waits for its room.
  void start(relay::PumpOptions options = fast()) {
    auto [status_tx, status_rx] = pf::channel<std::string>();
    auto [event_tx, event_rx] = pf::channel<NetEvent>();
    status_.rx = std::move(status_rx);
    events_.rx = std::move(event_rx);
    shared_ = std::make_shared<relay::SharedRoom>();
    stop_ = stop_flag();
    // The sending ends move into the lambda, which is mutable so that the pump can take them over.
    // Room and stop flag stay shared, so the test can read the one and set the other while the
    // pump runs.
    run([s = std::move(status_tx), e = std::move(event_tx), r = shared_, st = stop_,
         options]() mutable {
      relay::relay_host_thread(std::move(s), std::move(e), std::move(r), std::move(st), options);
    });
    ASSERT_TRUE(eventually([&] { return shared_->get().has_value(); }));
    room_ = *shared_->get();
    // Waiting here also takes the opening text into status_.got, so later counts of texts start
    // from a known state.
    EXPECT_TRUE(status_.wait_for(
        [](const std::string& t) { return t == "Raum auf dem Webserver eröffnet"; }));
  }

  // A guest joins by hand; the pump reports it with its sending end.
  std::pair<relay::JoinedRoom, net::OutgoingSender> join() {
    auto joined = relay::relay_join(agent_, room_);
    EXPECT_TRUE(joined.ok());
    // Peer 1 becomes connection 100001, the number that tests below compare with.
    const std::uint32_t conn = relay::kRelayConnBase + joined->peer;
    // The search starts at seen_, so a Connected event that an earlier join already used is not
    // taken for this one.
    const auto at = events_.wait_for(
        [&](const NetEvent& e) {
          const auto* c = std::get_if<net::event::Connected>(&e);
          return c != nullptr && c->conn == conn && c->outgoing.has_value();
        },
        seen_);
    EXPECT_TRUE(at.has_value());
    seen_ = at ? *at + 1 : seen_;
    // The sender is copied out of the recorded event. Without an event an empty sender is
    // returned, because a fatal assertion cannot be used in a function that returns a value.
    return {*joined, at ? *std::get<net::event::Connected>(events_.got[*at]).outgoing
                        : net::OutgoingSender{}};
  }

  Collector<std::string> status_;
  Collector<NetEvent> events_;
  std::shared_ptr<relay::SharedRoom> shared_;
  net::StopFlag stop_;
  std::string room_;
  // Index into events_.got from which the next join() searches.
  std::size_t seen_ = 0;
};

// The leading 3 makes the message a snapshot to the relay; the fill value tells one snapshot from
// another. The size must be at least 1, as the first byte is always written.
Bytes snapshot(std::uint8_t fill, std::size_t n = 3000) {
  Bytes s(n, fill);
  s[0] = 3;
  return s;
}

TEST_F(HostPump, GuestsJoinAsConnectionsAndQueuedSnapshotsCollapseIntoOneDelta) {
  start();
  auto [guest, sender] = join();
  EXPECT_EQ(guest.peer, 1);

  // Hold the pump inside a request while a guest's queue fills, so one exchange takes it all.
  server_.add_fault({vq_test::FakeFault::Kind::Delay, "io", 0, "", 300ms, 1, "0"});
  // Counted after the fault is in place: the test goes on only once a new request of peer 0 is
  // logged, and uses the delay to queue its four messages.
  const std::size_t before = io_count("0");
  ASSERT_TRUE(eventually([&] { return io_count("0") > before; }));
  ASSERT_TRUE(sender.send(snapshot(1)));
  // The literal is split because a hex escape swallows all hex digits after it: the "e" of "erste"
  // would become part of the number.
  ASSERT_TRUE(
      sender.send(bytes_of("\x06"
                           "erste")));
  ASSERT_TRUE(sender.send(snapshot(2)));
  ASSERT_TRUE(
      sender.send(bytes_of("\x06"
                           "zweite")));

  const auto got = io_until_some(room_, guest.peer, guest.token);
  // Four messages went in and three records come out: the older snapshot is dropped, the two
  // others keep their order, and the newest snapshot goes last although it was sent before
  // "zweite".
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (relay::RelayRecord{0, 0,
                                        bytes_of("\x06"
                                                 "erste")}));
  EXPECT_EQ(got[1], (relay::RelayRecord{0, 0,
                                        bytes_of("\x06"
                                                 "zweite")}));
  EXPECT_EQ(got[2].flags, 0x05);
  relay::SnapshotRing none;
  const auto rebuilt = relay::rebuild_snapshot(got[2].data, none);
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->first, 1u);  // the first snapshot was never numbered
  // The base number stands at offset 4. With 0 there is no base, which is why an empty ring is
  // enough to rebuild the snapshot.
  EXPECT_EQ(relay::get_u32(got[2].data, 4), 0u);
  EXPECT_EQ(rebuilt->second, snapshot(2));

  // A guest's message reaches the network system as a frame of its connection.
  Bytes body;
  relay::append_relay_frame(body, 0, bytes_of("\x04 befehl"));
  io(room_, guest.peer, guest.token, body);
  EXPECT_TRUE(events_.wait_for([](const NetEvent& e) {
    const auto* f = std::get_if<net::event::Frame>(&e);
    return f != nullptr && f->conn == 100001 && f->bytes == bytes_of("\x04 befehl");
  }));
}

TEST_F(HostPump, AcknowledgementsPickTheBase) {
  start();
  auto [guest, sender] = join();
  // Sends one snapshot and returns the base its delta was built on. If nothing arrives it returns
  // the largest unsigned value, so the comparison fails instead of reading a record that is not
  // there. The pump numbers the snapshots 1, 2, 3 and so on, one for each call.
  const auto send_and_base = [&](std::uint8_t fill) {
    EXPECT_TRUE(sender.send(snapshot(fill)));
    const auto got = io_until_some(room_, guest.peer, guest.token);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? ~0u : relay::get_u32(got[0].data, 4);
  };
  // Waits for two more exchanges of the pump, since one already under way may have been answered
  // before the acknowledgement arrived.
  const auto ack = [&](Bytes data) {
    Bytes body;
    relay::append_relay_record(body, relay::RelayFlags::ACK, 0, data);
    io(room_, guest.peer, guest.token, body);
    wait_exchanges("0", 2);
  };
  const auto number = [](std::uint32_t n) {
    Bytes b;
    relay::put_u32(b, n);
    return b;
  };
  EXPECT_EQ(send_and_base(1), 0u);  // nothing acknowledged: no base
  ack(number(1));
  EXPECT_EQ(send_and_base(2), 1u);
  // An acknowledgement counts only with exactly four bytes. Both of these start with 2, a number
  // already sent, so a lenient reader would move the base from 1 to 2.
  ack({2, 0, 0});        // 3 bytes
  ack({2, 0, 0, 0, 0});  // 5 bytes
  EXPECT_EQ(send_and_base(3), 1u);
  ack(number(3));
  ack(number(2));  // lower: changes nothing
  EXPECT_EQ(send_and_base(4), 3u);
  // Being higher than 3, this number replaces the acknowledged one, but no snapshot is found under
  // it, so the next delta goes out without a base.
  ack(number(1000));  // not among the kept snapshots
  EXPECT_EQ(send_and_base(5), 0u);
}

TEST_F(HostPump, NoticesForgedRecordsAndRejoins) {
  start();
  auto [guest, first] = join();
  // The same peer joins again: a new connection with a new queue; the old queue is dead.
  server_.inject(room_, 0, FakeVantorquelServer::record(0x80, guest.peer, "join"));
  const auto again = events_.wait_for(
      [&](const NetEvent& e) {
        const auto* c = std::get_if<net::event::Connected>(&e);
        return c != nullptr && c->conn == 100001;
      },
      seen_);
  ASSERT_TRUE(again.has_value());
  // Polled, because the old queue may outlive the new Connected event by a moment.
  EXPECT_TRUE(eventually([&] { return !first.send(bytes_of("x")); }));

  // Records from peer 0 or from strangers never reach the network system; leave of a stranger
  // still reports the connection gone.
  server_.inject(room_, 0,
                 FakeVantorquelServer::record(0, 0, "vom host?") +
                     FakeVantorquelServer::record(0x80, 0, "join") +
                     FakeVantorquelServer::record(0, 9, "fremd") +
                     FakeVantorquelServer::record(0x80, 9, "leave"));
  const auto gone = events_.wait_for(
      [](const NetEvent& e) {
        const auto* d = std::get_if<net::event::Disconnected>(&e);
        return d != nullptr && d->conn == 100009;
      },
      *again + 1);
  ASSERT_TRUE(gone.has_value());
  // The stranger's leave was the last of the four injected records, so anything the other three
  // caused would lie between these two indices.
  for (std::size_t i = *again + 1; i < *gone; ++i) {
    ADD_FAILURE() << "unexpected event " << events_.got[i].index();
  }
  // A guest's forged notice is refused by the relay and never heard.
  Bytes forged;
  relay::append_relay_record(forged, 0x80, 0, bytes_of("leave"));
  EXPECT_FALSE(relay::relay_post(agent_, room_, guest.peer, guest.token, forged).ok());
  // Gives the pump time to fetch and report the notice if the relay had stored it, before the
  // events are counted.
  wait_exchanges("0", 2);
  events_.drain();
  EXPECT_EQ(events_.got.size(), *gone + 1);
}

TEST_F(HostPump, FailuresAreToldAtTheThirdAndTheTwentySixthEndsThePump) {
  start();
  auto [guest, sender] = join();
  const std::size_t texts = status_.got.size();
  // Two refusals and then a success, twice over. That makes four failures in all, yet no text
  // appears, so only failures in a row count and a success starts the count afresh.
  for (int round = 0; round < 2; ++round) {
    server_.add_fault({vq_test::FakeFault::Kind::Refuse, "io", 503, "voll", {}, 2});
    wait_exchanges("0", 3);
  }
  status_.drain();
  EXPECT_EQ(status_.got.size(), texts);

  // A count of -1 keeps the refusals coming without end.
  server_.add_fault({vq_test::FakeFault::Kind::Refuse, "io", 503, "voll", {}, -1});
  ASSERT_TRUE(status_.wait_for([](const std::string& t) {
    return t == "Webserver antwortet nicht (" + marked("voll (503)") + ") – versuche weiter …";
  }));
  ASSERT_TRUE(status_.wait_for([](const std::string& t) {
    return t == "Verbindung zum Webserver verloren (" + marked("voll (503)") + ")";
  }));
  // However many exchanges fail in between, just these two texts are added.
  EXPECT_EQ(status_.got.size(), texts + 2);
  EXPECT_TRUE(events_.wait_for([](const NetEvent& e) {
    const auto* d = std::get_if<net::event::Disconnected>(&e);
    return d != nullptr && d->conn == 100001;
  }));
  // The stop flag is still unset, so this join returns only because the pump ended by itself. The
  // thread is then removed, since TearDown joins what is left and a thread cannot be joined twice.
  threads_.back().join();
  threads_.pop_back();
  EXPECT_TRUE(server_.requests("leave").empty());
  EXPECT_FALSE(shared_->get().has_value());  // a dead room is not announced
}

TEST_F(HostPump, StopLeavesWithTheTokenAndClearsTheRoom) {
  start(relay::PumpOptions{});  // the game's own pace
  const std::string token_seen = [&] {
    const auto io = server_.requests("io");
    return io.empty() ? std::string() : io.front().header("X-Token");
  }();
  stop_->store(true);
  // Joined before the log is read, so the goodbye has been sent by then.
  threads_.back().join();
  threads_.pop_back();
  const auto leave = server_.requests("leave");
  ASSERT_EQ(leave.size(), 1u);
  EXPECT_EQ(leave[0].param("raum"), room_);
  EXPECT_EQ(leave[0].param("peer"), "0");
  EXPECT_FALSE(leave[0].header("X-Token").empty());
  EXPECT_FALSE(shared_->get().has_value());
  // The token never shows in a status text.
  status_.drain();
  for (const std::string& t : status_.got) {
    EXPECT_EQ(t.find(leave[0].header("X-Token")), std::string::npos) << t;
  }
  (void)token_seen;
}

TEST_F(HostPump, OpeningFailuresAreTold) {
  const std::pair<vq_test::FakeFault, std::string> cases[] = {
      {{vq_test::FakeFault::Kind::Refuse, "open", 503, "Wartung", {}, 1},
       "Webserver nicht erreichbar: " + marked("Wartung (503)")},
  };
  for (const auto& [fault, text] : cases) {
    server_.add_fault(fault);
    auto [status_tx, status_rx] = pf::channel<std::string>();
    auto [event_tx, event_rx] = pf::channel<NetEvent>();
    auto shared = std::make_shared<relay::SharedRoom>();
    // Called on the test's own thread: a failed opening makes the pump return at once, and its
    // text is already waiting in the channel.
    relay::relay_host_thread(std::move(status_tx), std::move(event_tx), shared,
                             net::make_stop_flag(), fast());
    auto got = status_rx.try_recv();
    ASSERT_EQ(got.status, pf::RecvStatus::Value);
    EXPECT_EQ(*got.value, text);
    EXPECT_FALSE(shared->get().has_value());
  }
}

TEST(SnapshotRing, KeepsSixtyFourEntriesWithinItsBytes) {
  relay::SnapshotRing ring(10000);
  for (std::uint32_t n = 1; n <= 100; ++n) ring.push(n, Bytes(100, 0));
  EXPECT_EQ(ring.size(), 64u);
  // Of 100 pushes the last 64 remain, 37 to 100. Their 6400 bytes are below the limit, so here the
  // count alone decides.
  EXPECT_EQ(ring.oldest(), 37u);
  EXPECT_EQ(ring.find(36), nullptr);
  ASSERT_NE(ring.find(100), nullptr);
  for (std::uint32_t n = 101; n <= 110; ++n) ring.push(n, Bytes(3000, 0));
  EXPECT_LE(ring.bytes(), 10000u);
  // Three entries of 3000 bytes make 9000; a fourth would make 12000 and exceed the limit of
  // 10000, so older ones give way.
  EXPECT_EQ(ring.size(), 3u);
  EXPECT_NE(ring.find(110), nullptr);
}

}  // namespace
}  // namespace relay_test
