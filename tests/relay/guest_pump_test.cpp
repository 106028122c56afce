/*
 * Drives the guest's relay pump against a fake web server, with the test itself acting as the host
 * through direct io calls as peer 0. Frames posted for the guest come out of the pump as events in
 * events_, and messages put into to_host_ show up in the host's next io reply. Injected faults
 * delay or refuse requests, which lets a test fix what one exchange contains or break the
 * connection. start has to run first, since it creates the channels, the stop flag and the pump
 * thread that the rest relies on.
 */
#include <variant>

#include "pump_fixture.hpp"

namespace relay_test {
namespace {

using net::NetEvent;

class GuestPump : public RelayFixture {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    auto opened = relay::relay_open(agent_);
    ASSERT_TRUE(opened.ok());
    host_ = *opened;
  }

  // Starts the pump on `room` and waits for its first event.
  void start(const std::string& room) {
    auto [event_tx, event_rx] = pf::channel<NetEvent>();
    // The receiver is replaced and old events are dropped, so a test can start a second pump after
    // the first has ended.
    events_.rx = std::move(event_rx);
    events_.got.clear();
    net::OutgoingQueue queue = net::make_outgoing_queue();
    to_host_ = std::move(queue.sender);
    stop_ = stop_flag();
    run([e = std::move(event_tx), q = std::move(queue.receiver), room, st = stop_]() mutable {
      relay::relay_client_thread(std::move(e), std::move(q), room, std::move(st), fast());
    });
    ASSERT_TRUE(events_.wait_for([](const NetEvent&) { return true; }));
  }
  // Starts the pump and insists on a successful join. The guest sees the host as connection 0 and
  // gets no sender in the event, because its outgoing queue was handed to the pump beforehand.
  void start() {
    start(host_.room);
    ASSERT_TRUE(std::holds_alternative<net::event::Connected>(events_.got[0]));
    EXPECT_EQ(std::get<net::event::Connected>(events_.got[0]).conn, 0u);
    EXPECT_FALSE(std::get<net::event::Connected>(events_.got[0]).outgoing.has_value());
    ASSERT_EQ(server_.guests(host_.room).size(), 1u);
    peer_ = server_.guests(host_.room)[0];
    // The host learns of the join first.
    const auto join = io(host_.room, 0, host_.token);
    // Taking the join notice here keeps it out of later replies, so tests can count exactly what
    // the guest sent.
    ASSERT_EQ(join.size(), 1u);
  }

  void host_sends(std::uint8_t flags, const Bytes& data) {
    Bytes body;
    relay::append_relay_record(body, flags, peer_, data);
    io(host_.room, 0, host_.token, body);
  }

  relay::OpenedRoom host_;
  Collector<NetEvent> events_;
  // Optional so that a test can destroy the sender, which is how the game closes its queue.
  std::optional<net::OutgoingSender> to_host_;
  net::StopFlag stop_;
  // The guest's number in the room, read from the server after the join; the second join of a test
  // may bring another one.
  std::uint16_t peer_ = 0;
};

// Snapshots with different fill values differ in every byte but the first, so a delta applied to
// the wrong base would be noticed.
Bytes snapshot(std::uint8_t fill) {
  Bytes s(2000, fill);
  s[0] = 3;
  return s;
}

// Gives null for other events and for frames of a connection other than 0. The pointer leads into
// the event and is valid only as long as that event stays where it is.
const Bytes* frame_of(const NetEvent& e) {
  const auto* f = std::get_if<net::event::Frame>(&e);
  return f != nullptr && f->conn == 0 ? &f->bytes : nullptr;
}

TEST_F(GuestPump, JoinFailuresAreTold) {
  server_.add_fault({vq_test::FakeFault::Kind::Refuse, "join", 404, "Raum nicht gefunden", {}, 1});
  start(host_.room);
  ASSERT_TRUE(std::holds_alternative<net::event::Failed>(events_.got[0]));
  EXPECT_EQ(std::get<net::event::Failed>(events_.got[0]).text,
            "Beitritt über den Webserver fehlgeschlagen: " + marked("Raum nicht gefunden (404)"));
}

TEST_F(GuestPump, DeltasAreRebuiltAcknowledgedAndDeliveredInOrder) {
  start();
  // Hold the guest inside one request while the host sends and the guest's queue fills: the
  // reply brings the snapshots, and the next body carries the acknowledgement and the message.
  const std::string me = std::to_string(peer_);
  // The fault is limited to this guest's number, so the host's own io calls are not delayed.
  // Waiting for the request count to rise shows that the guest is inside a request before anything
  // is queued.
  server_.add_fault({vq_test::FakeFault::Kind::Delay, "io", 0, "", 300ms, 1, me});
  const std::size_t before = io_count(me);
  ASSERT_TRUE(eventually([&] { return io_count(me) > before; }));
  const Bytes first = snapshot(1);
  const Bytes second = snapshot(2);
  relay::SnapshotRing host_ring;
  host_ring.push(1, first);
  // Two snapshots in one reply, the second against the first; an ACK record of the host and a
  // record from another peer.
  Bytes body;
  // Number 1 with base 0 and no base bytes is a complete snapshot; the next record, number 2, can
  // only be rebuilt after this one.
  relay::append_relay_record(body, 0x05, peer_, relay::encode_delta(1, 0, nullptr, first));
  relay::append_relay_record(body, 0x05, peer_,
                             relay::encode_delta(2, 1, host_ring.find(1), second));
  // An acknowledgement means something only on its way to the host. Coming from the host it is
  // passed on as an ordinary frame, which is why got[3] below holds its four bytes.
  relay::append_relay_record(body, 0x08, peer_, Bytes{9, 0, 0, 0});
  io(host_.room, 0, host_.token, body);
  // Neither a record from peer 5 nor the join notice may become an event for the guest, so the
  // count below stays at four.
  server_.inject(
      host_.room, peer_,
      FakeVantorquelServer::record(0, 5, "fremd") + FakeVantorquelServer::record(0x80, 0, "join"));

  // The blank after \x04 ends the hex escape; without it the letters b, e, f, e would be read as
  // more digits.
  ASSERT_TRUE(to_host_->send(bytes_of("\x04 befehl")));
  const auto third = events_.wait_for([](const NetEvent& e) { return frame_of(e) != nullptr; }, 3);
  ASSERT_TRUE(third.has_value());
  ASSERT_EQ(events_.got.size(), 4u);
  EXPECT_EQ(*frame_of(events_.got[1]), first);
  EXPECT_EQ(*frame_of(events_.got[2]), second);
  EXPECT_EQ(*frame_of(events_.got[3]), (Bytes{9, 0, 0, 0}));

  // Only the newest is acknowledged, first in the next body, and only once.
  const auto got = io_until_some(host_.room, 0, host_.token);
  ASSERT_EQ(got.size(), 2u);
  // The payload is the snapshot number in little-endian order, so 2, 0, 0, 0 acknowledges number 2
  // and, with it, number 1.
  EXPECT_EQ(got[0], (relay::RelayRecord{peer_, 0x08, Bytes{2, 0, 0, 0}}));
  EXPECT_EQ(got[1], (relay::RelayRecord{peer_, 0, bytes_of("\x04 befehl")}));
  const auto io_body = [&] {
    for (const auto& r : server_.requests("io")) {
      if (r.param("peer") == std::to_string(peer_) && !r.body.empty()) return r.body.size();
    }
    return std::size_t{0};
  }();
  // 11 is a 7-byte head plus the 4-byte number; the message adds another head and its 8 bytes, 26
  // in all. A second acknowledgement would make the body longer.
  EXPECT_EQ(io_body, 11u + 7u + 8u);

  // A delta against a base the guest never had is dropped and not acknowledged.
  host_sends(0x05, relay::encode_delta(3, 77, &first, snapshot(3)));
  host_sends(0x05, Bytes{4, 0, 0});  // too short
  // Lets further exchanges pass, so that both bad records have been handled before the message is
  // queued; an acknowledgement for them would then turn up in the same reply.
  wait_exchanges(std::to_string(peer_), 3);
  ASSERT_TRUE(to_host_->send(bytes_of("\x04 noch einer")));
  const auto later = io_until_some(host_.room, 0, host_.token);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].flags, 0);
  events_.drain();
  EXPECT_EQ(events_.got.size(), 4u);
}

TEST_F(GuestPump, WhatItPostsStaysWithinTheGuestsAllowance) {
  // The host's messages of one reply, several times what a guest may hold unhandled: the pump
  // posts the next only once the guest has handled enough, and loses none of them.
  start();
  // Removes the Connected event, since the loop below accepts nothing but frames.
  events_.got.clear();
  const std::string me = std::to_string(peer_);
  server_.add_fault({vq_test::FakeFault::Kind::Delay, "io", 0, "", 300ms, 1, me});
  const std::size_t before = io_count(me);
  ASSERT_TRUE(eventually([&] { return io_count(me) > before; }));
  const std::size_t total = 3 * net::kToHostFrames;
  std::vector<Bytes> sent;
  Bytes body;
  for (std::size_t i = 0; i < total; ++i) {
    // The index is spread over two bytes, low byte first, so 300 would become 44, 1. Each message
    // is thereby distinct, and a lost or swapped one shows in the final comparison.
    sent.push_back(Bytes{6, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
    relay::append_relay_record(body, 0, peer_, sent.back());
  }
  io(host_.room, 0, host_.token, body);

  std::vector<Bytes> delivered;
  std::size_t most_waiting = 0;
  while (delivered.size() < total) {
    // The pump must be able to fill the whole allowance before it stalls; waiting for more than
    // that would never succeed.
    const std::size_t want = std::min(net::kToHostFrames, total - delivered.size());
    ASSERT_TRUE(eventually([&] {
      events_.drain();
      return events_.got.size() >= want;
    })) << delivered.size();
    // Drains again to catch messages posted beyond the allowance, which the wait above would
    // accept without noticing.
    events_.drain();
    most_waiting = std::max(most_waiting, events_.got.size());
    for (const NetEvent& e : events_.got) {
      ASSERT_NE(frame_of(e), nullptr);
      delivered.push_back(*frame_of(e));
    }
    events_.got.clear();  // handled: their share of the allowance is given back
  }
  EXPECT_LE(most_waiting, net::kToHostFrames);
  EXPECT_EQ(delivered, sent);
}

TEST_F(GuestPump, TheHostsLeaveEndsTheConnection) {
  start();
  relay::relay_leave(agent_, host_.room, 0, host_.token);
  const auto at = events_.wait_for(
      [](const NetEvent& e) { return std::holds_alternative<net::event::Disconnected>(e); });
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(std::get<net::event::Disconnected>(events_.got[*at]).conn, 0u);
  // The join returns only if the pump ended by itself. The thread is then taken off the list
  // because it cannot be joined twice.
  threads_.back().join();
  threads_.pop_back();
  EXPECT_TRUE(server_.requests("leave").size() == 1u);  // only the host's
}

TEST_F(GuestPump, TwentyFiveFailuresPassSilentlyTheTwentySixthEndsIt) {
  start();
  server_.add_fault({vq_test::FakeFault::Kind::Refuse, "io", 503, "voll", {}, 25});
  // 27 exchanges reach past the 25 refused ones, so the pump has worked again by now. The single
  // event is still the Connected from the start.
  wait_exchanges(std::to_string(peer_), 27);
  events_.drain();
  ASSERT_EQ(events_.got.size(), 1u);
  ASSERT_TRUE(to_host_->send(bytes_of("\x04 lebt")));
  EXPECT_EQ(io_until_some(host_.room, 0, host_.token).size(), 1u);

  // The count of -1 keeps the refusals coming, so this time the run of failures passes the limit.
  server_.add_fault({vq_test::FakeFault::Kind::Refuse, "io", 503, "voll", {}, -1});
  const auto failed = events_.wait_for(
      [](const NetEvent& e) { return std::holds_alternative<net::event::Failed>(e); });
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(std::get<net::event::Failed>(events_.got[*failed]).text,
            "Verbindung zum Webserver verloren (" + marked("voll (503)") + ")");
  // Searching from behind the Failed event proves the order: the reason is told first, then the
  // end of the connection.
  ASSERT_TRUE(events_.wait_for(
      [](const NetEvent& e) { return std::holds_alternative<net::event::Disconnected>(e); },
      *failed + 1));
  threads_.back().join();
  threads_.pop_back();
  // After losing the server the pump does not try to leave; that request could not be expected to
  // get through either.
  EXPECT_TRUE(server_.requests("leave").empty());
}

TEST_F(GuestPump, AClosedQueueOrTheStopFlagLeaves) {
  // The second round joins the same room again, so the first pump must have left properly: start
  // expects exactly one guest.
  for (const bool close_queue : {true, false}) {
    start();
    if (close_queue) {
      // The message is still queued when the sender goes. The host must find only the leave notice
      // afterwards, so closing the queue discards what was waiting.
      ASSERT_TRUE(to_host_->send(bytes_of("\x04 nie gesendet")));
      to_host_.reset();
    } else {
      stop_->store(true);
    }
    threads_.back().join();
    threads_.pop_back();
    const auto leave = server_.requests("leave");
    ASSERT_FALSE(leave.empty());
    // The server keeps the requests of both rounds, so only the last one belongs to the current
    // guest.
    EXPECT_EQ(leave.back().param("peer"), std::to_string(peer_));
    EXPECT_FALSE(leave.back().header("X-Token").empty());
    EXPECT_TRUE(io(host_.room, 0, host_.token).size() == 1u);  // the leave notice, nothing else
  }
}

}  // namespace
}  // namespace relay_test
