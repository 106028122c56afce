#include "net/transport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/closed_port.hpp"

namespace {

namespace pf = engine::platform;
using namespace std::chrono_literals;
using net::Bytes;
using net::NetEvent;

constexpr auto kPatience = 5s;

Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// The next event, waiting at most kPatience.
std::optional<NetEvent> next_event(pf::Receiver<NetEvent>& rx) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    pf::TryRecv<NetEvent> got = rx.try_recv();
    if (got.status == pf::RecvStatus::Value) return std::move(got.value);
    if (got.status == pf::RecvStatus::Disconnected) return std::nullopt;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// True once every sender of the channel is gone: every worker that posts to it has ended.
bool workers_ended(pf::Receiver<NetEvent>& rx) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < until) {
    if (rx.try_recv().status == pf::RecvStatus::Disconnected) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

pf::TcpStream connect_to(std::uint16_t port) {
  auto s = pf::TcpStream::connect(pf::SocketAddr::loopback(port), 2000ms);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().text);
  (void)s->set_read_timeout(std::chrono::duration_cast<pf::Millis>(kPatience));
  return std::move(*s);
}

// A host's accept loop on a free loopback port.
struct Host {
  pf::Receiver<NetEvent> events;
  net::StopFlag stop = net::make_stop_flag();
  std::uint16_t port = 0;

  Host() {
    auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 16);
    EXPECT_TRUE(listener.ok());
    port = listener->local_addr()->port;
    auto [tx, rx] = pf::channel<NetEvent>();
    events = std::move(rx);
    EXPECT_TRUE(net::start_lan_accept(std::move(*listener), std::move(tx), stop).ok());
  }

  // Waits for the next Connected and returns its id and queue; the connection is seated at
  // once, as after an accepted Hello, unless `seat` is false.
  std::pair<std::uint32_t, net::OutgoingSender> connected(bool seat = true) {
    auto e = next_event(events);
    EXPECT_TRUE(e && std::holds_alternative<net::event::Connected>(*e));
    if (!e || !std::holds_alternative<net::event::Connected>(*e)) return {~0u, {}};
    auto& c = std::get<net::event::Connected>(*e);
    EXPECT_TRUE(c.outgoing.has_value());
    EXPECT_TRUE(c.inbound);
    gate = c.inbound;
    if (seat && gate) gate->seat();
    return {c.conn, c.outgoing.value_or(net::OutgoingSender{})};
  }
  std::shared_ptr<net::InboundGate> gate;  // of the last connection

  void close() { net::stop_accept_loop(stop, port); }
};

// Two ends of one loopback connection, without threads.
struct Pair {
  pf::TcpStream a;
  pf::TcpStream b;
};
Pair connected_pair() {
  auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
  auto a = pf::TcpStream::connect(*listener->local_addr(), 2000ms);
  auto b = listener->accept(2000ms);
  EXPECT_TRUE(a.ok() && b.ok());
  return {std::move(*a), std::move(b->first)};
}

// Closes this end of the connection.
void close_stream(pf::TcpStream& s) {
  const pf::TcpStream gone = std::move(s);
}

std::string text_of(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

TEST(Frames, ArriveInOrderBothWaysIncludingAnEmptyOne) {
  Host host;
  pf::TcpStream guest = connect_to(host.port);
  auto [conn, to_guest] = host.connected();
  EXPECT_EQ(conn, 1u);

  for (const char* s : {"eins", "", "drei"}) {
    ASSERT_TRUE(net::write_frame(guest, bytes_of(s)).ok());
  }
  for (const char* s : {"eins", "", "drei"}) {
    auto e = next_event(host.events);
    ASSERT_TRUE(e && std::holds_alternative<net::event::Frame>(*e));
    EXPECT_EQ(text_of(std::get<net::event::Frame>(*e).bytes), s);
    EXPECT_EQ(std::get<net::event::Frame>(*e).conn, 1u);
  }

  for (int i = 0; i < 50; ++i) ASSERT_TRUE(to_guest.send(bytes_of(std::to_string(i))));
  Bytes frame;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(net::read_frame(guest, frame).ok());
    EXPECT_EQ(text_of(frame), std::to_string(i));
  }
  // Everything queued is on the wire.
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (to_guest.backlog_bytes() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(to_guest.backlog_bytes(), 0u);

  host.close();
  to_guest = {};
  close_stream(guest);
  EXPECT_TRUE(workers_ended(host.events));
}

TEST(Frames, LengthLimitIsInclusive) {
  Pair p = connected_pair();
  const Bytes largest(net::MAX_FRAME_LEN, 0x42);
  std::thread writer([&] { ASSERT_TRUE(net::write_frame(p.a, largest).ok()); });
  Bytes got;
  ASSERT_TRUE(net::read_frame(p.b, got).ok());
  writer.join();
  EXPECT_EQ(got.size(), largest.size());

  const std::uint8_t too_big[] = {0x01, 0x00, 0x00, 0x04};  // 0x4000001
  ASSERT_TRUE(p.a.write_all(too_big).ok());
  const pf::Status s = net::read_frame(p.b, got);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().text, "Rahmen zu groß");
}

TEST(Frames, AHeaderThatOnlyClaimsALargePayloadCostsNothing) {
  Pair p = connected_pair();
  ASSERT_TRUE(p.b.set_read_timeout(100ms).ok());
  const std::uint8_t claim[] = {0x00, 0x00, 0x00, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(p.a.write_all(claim).ok());
  Bytes got;
  const pf::Status s = net::read_frame(p.b, got);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, pf::ErrorKind::TimedOut);
  EXPECT_EQ(got.size(), 10u);
  EXPECT_LE(got.capacity(), 64u * 1024u);
}

TEST(Frames, AStreamThatEndsInsideAFrameIsALossWithoutAFrame) {
  const std::vector<std::vector<std::uint8_t>> cuts = {
      {0x05, 0x00},                              // two bytes of the length
      {0x05, 0x00, 0x00, 0x00, 'a', 'b'},        // inside the payload
      {0x02, 0x00, 0x00, 0x00, 'o', 'k', 0x09},  // a whole frame, then a cut header
      {0x01, 0x00, 0x00, 0x04},                  // too long
  };
  const std::size_t whole_frames[] = {0, 0, 1, 0};
  Host host;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    pf::TcpStream guest = connect_to(host.port);
    auto [conn, to_guest] = host.connected();
    ASSERT_TRUE(guest.write_all(cuts[i]).ok());
    close_stream(guest);
    for (std::size_t f = 0; f < whole_frames[i]; ++f) {
      auto e = next_event(host.events);
      ASSERT_TRUE(e && std::holds_alternative<net::event::Frame>(*e)) << i;
    }
    auto e = next_event(host.events);
    ASSERT_TRUE(e && std::holds_alternative<net::event::Disconnected>(*e)) << i;
    EXPECT_EQ(std::get<net::event::Disconnected>(*e).conn, conn);
    if (i == 3) {
      EXPECT_EQ(std::get<net::event::Disconnected>(*e).error.text, "Rahmen zu groß");
    }
  }
  host.close();
  EXPECT_TRUE(workers_ended(host.events));
}

TEST(Frames, EverythingQueuedIsWrittenBeforeTheShutdown) {
  Host host;
  pf::TcpStream guest = connect_to(host.port);
  auto [conn, to_guest] = host.connected();
  net::OutgoingSender copy = to_guest;
  ASSERT_TRUE(to_guest.send(bytes_of("Lage")));
  ASSERT_TRUE(copy.send(Bytes{5}));  // a Bye
  to_guest = {};
  copy = {};  // the last sender: the writer writes both, then shuts the socket down
  Bytes frame;
  ASSERT_TRUE(net::read_frame(guest, frame).ok());
  EXPECT_EQ(text_of(frame), "Lage");
  ASSERT_TRUE(net::read_frame(guest, frame).ok());
  EXPECT_EQ(frame, Bytes{5});
  const pf::Status end = net::read_frame(guest, frame);
  ASSERT_FALSE(end.ok());
  EXPECT_EQ(end.error().kind, pf::ErrorKind::Closed);
  // The shutdown also ends the host's reader, which reports the loss.
  auto e = next_event(host.events);
  ASSERT_TRUE(e && std::holds_alternative<net::event::Disconnected>(*e));
  host.close();
  EXPECT_TRUE(workers_ended(host.events));
}

TEST(Frames, TheSendingSideRefusesAFrameNoPeerAccepts) {
  auto [tx, rx] = net::make_outgoing_queue();
  EXPECT_FALSE(tx.send(Bytes(net::MAX_FRAME_LEN + 1)));
  EXPECT_EQ(tx.backlog_bytes(), 0u);
  EXPECT_TRUE(tx.send(Bytes(10)));
  EXPECT_EQ(tx.backlog_bytes(), 14u);
  rx = {};
  EXPECT_FALSE(tx.send(Bytes(10)));  // the writer is gone
  EXPECT_EQ(tx.backlog_bytes(), 14u);
}

TEST(Accept, IdsCountFromOneInEveryLobbyAndTheWakeUpEndsTheLoop) {
  for (int lobby = 0; lobby < 2; ++lobby) {
    Host host;
    std::vector<pf::TcpStream> guests;
    std::vector<net::OutgoingSender> queues;
    for (std::uint32_t expected = 1; expected <= 3; ++expected) {
      guests.push_back(connect_to(host.port));
      auto [conn, q] = host.connected();
      EXPECT_EQ(conn, expected) << "lobby " << lobby;
      queues.push_back(std::move(q));
    }
    host.close();
    // The loop has ended and closed its listening socket: nobody is accepted any more.
    bool refused = false;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!refused && std::chrono::steady_clock::now() < until) {
      refused = !pf::TcpStream::connect(pf::SocketAddr::loopback(host.port), 200ms).ok();
      if (!refused) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(refused);
    queues.clear();
    guests.clear();
    EXPECT_TRUE(workers_ended(host.events));
  }
}

// A Hello frame as a guest sends it first (its body does not matter to the transport).
Bytes hello_frame() {
  return Bytes{1, 13, 0, 0, 0, 0, 0};
}

TEST(Accept, SilentConnectionsGiveTheirPlacesToTheNextInTheQueue) {
  Host host;
  std::vector<pf::TcpStream> silent;
  std::vector<net::OutgoingSender> queues;
  for (int i = 0; i < net::kMaxOpenConnections; ++i) {
    silent.push_back(connect_to(host.port));
    queues.push_back(host.connected(false).second);
  }
  // Every place is taken: the next one waits in the listen queue instead of being closed, and
  // gets in once the silent ones have missed their Hello deadline.
  pf::TcpStream guest = connect_to(host.port);
  ASSERT_TRUE(net::write_frame(guest, hello_frame()).ok());
  int lost = 0;
  std::optional<std::uint32_t> admitted;
  while (!admitted) {
    auto e = next_event(host.events);
    ASSERT_TRUE(e.has_value());
    if (auto* d = std::get_if<net::event::Disconnected>(&*e)) {
      EXPECT_LE(d->conn, static_cast<std::uint32_t>(net::kMaxOpenConnections));
      queues[d->conn - 1] = {};  // the network system lets go of a lost connection
      ++lost;
    } else if (auto* c = std::get_if<net::event::Connected>(&*e)) {
      admitted = c->conn;
      queues.push_back(c->outgoing.value_or(net::OutgoingSender{}));
    }
  }
  EXPECT_EQ(admitted, std::optional<std::uint32_t>(17));
  EXPECT_GE(lost, 1);
  // Its Hello arrives, and having greeted in time it is not closed with the silent ones.
  auto e = next_event(host.events);
  while (e && std::holds_alternative<net::event::Disconnected>(*e)) {
    EXPECT_NE(std::get<net::event::Disconnected>(*e).conn, 17u);
    e = next_event(host.events);
  }
  ASSERT_TRUE(e && std::holds_alternative<net::event::Frame>(*e));
  EXPECT_EQ(std::get<net::event::Frame>(*e).conn, 17u);

  host.close();
  queues.clear();
  silent.clear();
  close_stream(guest);
  EXPECT_TRUE(workers_ended(host.events));
}

// Writes frames back to back in one write.
void write_frames(pf::TcpStream& s, const std::vector<Bytes>& frames) {
  Bytes out;
  for (const Bytes& f : frames) {
    const auto n = static_cast<std::uint32_t>(f.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), f.begin(), f.end());
  }
  ASSERT_TRUE(s.write_all(out).ok());
}

// The frames that arrive until none has come for half a second or another event comes; they
// are kept, and with them their share of the connection's allowance.
std::vector<NetEvent> frames_until_quiet(pf::Receiver<NetEvent>& rx,
                                         std::optional<NetEvent>& other) {
  std::vector<NetEvent> kept;
  auto quiet_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - quiet_since < 500ms) {
    pf::TryRecv<NetEvent> got = rx.try_recv();
    if (got.status != pf::RecvStatus::Value) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    if (!std::holds_alternative<net::event::Frame>(*got.value)) {
      other = std::move(got.value);
      break;
    }
    kept.push_back(std::move(*got.value));
    quiet_since = std::chrono::steady_clock::now();
  }
  return kept;
}

TEST(Unseated, SmallHelloFirstAndABoundedPileOrTheConnectionIsClosed) {
  struct Case {
    const char* what;
    Bytes raw;                  // written first, as it is
    std::vector<Bytes> frames;  // then these, back to back
    std::string error;
  };
  const std::uint32_t over = net::kUnseatedFrameCap + 1;
  const std::vector<Case> cases = {
      {"a header over the cap, no body yet",
       {static_cast<std::uint8_t>(over), static_cast<std::uint8_t>(over >> 8), 0, 0},
       {},
       net::kFrameTooBig},
      {"a first frame that is no Hello", {}, {Bytes{6, 1, 2}}, net::kNoHello},
      {"an empty first frame", {}, {Bytes{}}, net::kNoHello},
      {"a pile of Hellos nobody handles",
       {},
       std::vector<Bytes>(net::kUnseatedInbound / net::kFrameOverhead + 1, hello_frame()),
       net::kTooMuchBeforeHello},
  };
  Host host;
  for (const Case& c : cases) {
    pf::TcpStream guest = connect_to(host.port);
    auto [conn, queue] = host.connected(false);
    if (!c.raw.empty()) {
      ASSERT_TRUE(guest.write_all(c.raw).ok());
    }
    write_frames(guest, c.frames);
    std::optional<NetEvent> e;
    const std::vector<NetEvent> kept = frames_until_quiet(host.events, e);
    ASSERT_TRUE(e && std::holds_alternative<net::event::Disconnected>(*e)) << c.what;
    EXPECT_EQ(std::get<net::event::Disconnected>(*e).conn, conn);
    EXPECT_EQ(std::get<net::event::Disconnected>(*e).error.text, c.error) << c.what;
    EXPECT_LE(kept.size() * net::kFrameOverhead, net::kUnseatedInbound) << c.what;
    // The host has closed the connection.
    Bytes rest;
    EXPECT_FALSE(net::read_frame(guest, rest).ok()) << c.what;
  }
  host.close();
  EXPECT_TRUE(workers_ended(host.events));
}

TEST(Unseated, SeatingLiftsTheCapAndASeatedReaderWaitsForRoom) {
  Host host;
  pf::TcpStream guest = connect_to(host.port);
  auto [conn, queue] = host.connected(false);
  write_frames(guest, {hello_frame()});
  std::optional<NetEvent> other;
  EXPECT_EQ(frames_until_quiet(host.events, other).size(), 1u);
  host.gate->seat();
  const std::size_t tiny = 10000;
  std::vector<Bytes> frames(tiny, Bytes{4});
  frames.insert(frames.begin(), Bytes(net::kUnseatedFrameCap * 2, 4));
  write_frames(guest, frames);
  // Unhandled frames stop the reader at its allowance; handling them lets it go on, and
  // nothing is lost.
  std::vector<NetEvent> kept = frames_until_quiet(host.events, other);
  EXPECT_FALSE(other.has_value());
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(std::get<net::event::Frame>(kept.front()).bytes.size(), net::kUnseatedFrameCap * 2);
  EXPECT_LT(kept.size(), frames.size());
  EXPECT_LE(host.gate->pending_bytes(), net::kSeatedInbound);
  std::size_t total = kept.size();
  while (total < frames.size()) {
    kept.clear();
    kept = frames_until_quiet(host.events, other);
    ASSERT_FALSE(kept.empty());
    total += kept.size();
  }
  EXPECT_EQ(total, frames.size());
  kept.clear();
  host.close();
  queue = {};
  close_stream(guest);
  EXPECT_TRUE(workers_ended(host.events));
}

TEST(Connect, AJoinGetsIdZeroAndAFailedOneATextWithTheAddress) {
  auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
  const pf::SocketAddr addr = *listener->local_addr();
  auto [tx, rx] = pf::channel<NetEvent>();
  auto [to_host, outgoing] = net::make_outgoing_queue();
  ASSERT_TRUE(net::start_lan_connect(addr, tx, std::move(outgoing)).ok());
  auto accepted = listener->accept(2000ms);
  ASSERT_TRUE(accepted.ok());
  pf::TcpStream& host_side = accepted->first;
  (void)host_side.set_read_timeout(2000ms);

  auto e = next_event(rx);
  ASSERT_TRUE(e && std::holds_alternative<net::event::Connected>(*e));
  EXPECT_EQ(std::get<net::event::Connected>(*e).conn, 0u);
  EXPECT_FALSE(std::get<net::event::Connected>(*e).outgoing.has_value());

  ASSERT_TRUE(to_host.send(bytes_of("Hallo")));
  Bytes frame;
  ASSERT_TRUE(net::read_frame(host_side, frame).ok());
  EXPECT_EQ(text_of(frame), "Hallo");
  ASSERT_TRUE(net::write_frame(host_side, bytes_of("Willkommen")).ok());
  e = next_event(rx);
  ASSERT_TRUE(e && std::holds_alternative<net::event::Frame>(*e));
  EXPECT_EQ(text_of(std::get<net::event::Frame>(*e).bytes), "Willkommen");
  EXPECT_EQ(std::get<net::event::Frame>(*e).conn, 0u);

  // A port where nothing listens, held so that no other test can take it meanwhile.
  const vq_test::ClosedPort closed;
  const pf::SocketAddr gone = pf::SocketAddr::loopback(closed.port());
  close_stream(accepted->first);
  auto [to_none, none_out] = net::make_outgoing_queue();
  ASSERT_TRUE(net::start_lan_connect(gone, tx, std::move(none_out)).ok());
  tx = {};
  bool failed = false;
  while (auto ev = next_event(rx)) {
    if (auto* f = std::get_if<net::event::Failed>(&*ev)) {
      failed = true;
      EXPECT_EQ(f->text.rfind("Keine Verbindung zu " + gone.to_string() + ": ", 0), 0u) << f->text;
    }
    if (failed) break;
  }
  EXPECT_TRUE(failed);
  to_host = {};
  to_none = {};
  EXPECT_TRUE(workers_ended(rx));
}

TEST(Connect, AJoinReadsWhatItsHostSendsWithoutWaitingForItToBeHandled) {
  // A guest takes in a burst of big snapshots from its host, more than a host lets one of its
  // guests hold, while none of it has been handled yet; only the length check stays.
  auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
  auto [tx, rx] = pf::channel<NetEvent>();
  auto [to_host, outgoing] = net::make_outgoing_queue();
  ASSERT_TRUE(net::start_lan_connect(*listener->local_addr(), tx, std::move(outgoing)).ok());
  tx = {};
  auto accepted = listener->accept(2000ms);
  ASSERT_TRUE(accepted.ok());
  pf::TcpStream& host_side = accepted->first;
  ASSERT_TRUE(host_side.set_write_timeout(std::chrono::duration_cast<pf::Millis>(kPatience)).ok());
  auto e = next_event(rx);
  ASSERT_TRUE(e && std::holds_alternative<net::event::Connected>(*e));

  std::vector<Bytes> snapshots;
  for (std::uint8_t i = 0; i < 5; ++i) snapshots.push_back(Bytes(600 * 1024, i));
  ASSERT_GT(snapshots.size() * snapshots[0].size(), net::kSeatedInbound);
  ASSERT_LT(snapshots.size() * (snapshots[0].size() + net::kFrameOverhead), net::kToHostInbound);
  std::thread host([&] {
    write_frames(host_side, snapshots);
    const std::uint8_t too_big[] = {0x01, 0x00, 0x00, 0x04};  // 0x4000001
    (void)host_side.write_all(too_big);
  });
  // Every event is kept, each frame unhandled, until all have come.
  std::vector<NetEvent> kept;
  while (kept.size() <= snapshots.size()) {
    e = next_event(rx);
    if (!e) break;
    kept.push_back(std::move(*e));
  }
  host.join();
  ASSERT_EQ(kept.size(), snapshots.size() + 1);
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    ASSERT_TRUE(std::holds_alternative<net::event::Frame>(kept[i])) << i;
    EXPECT_EQ(std::get<net::event::Frame>(kept[i]).bytes, snapshots[i]) << i;
  }
  ASSERT_TRUE(std::holds_alternative<net::event::Disconnected>(kept.back()));
  EXPECT_EQ(std::get<net::event::Disconnected>(kept.back()).error.text, net::kFrameTooBig);
  kept.clear();
  to_host = {};
  EXPECT_TRUE(workers_ended(rx));
}

}  // namespace
