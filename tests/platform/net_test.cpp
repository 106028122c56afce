/*
 * Exercises TCP streams, UDP sockets, address parsing, name lookup and the thread channel against
 * the running system, with the socket traffic kept on loopback except for one broadcast. Sockets
 * bind to port 0 and the test reads the real port back through local_addr, so parallel runs do not
 * fight over a fixed number. The TCP tests take both ends of a live connection from
 * connected_pair, and bytes_of turns text into the byte spans the send calls expect. Error kinds
 * matter as much as success here: a timeout, a closed stream and a refused connection must each
 * stay recognisable to the caller.
 */
#include "engine/platform/net.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/channel.hpp"
#include "support/closed_port.hpp"

namespace pf = engine::platform;
using namespace std::chrono_literals;

namespace {

// The span borrows the string's storage. Passing a literal directly into a send call works because
// the temporary string lives until that full expression ends; keeping the span of a temporary in a
// variable would leave it dangling.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct Pair {
  pf::TcpStream client;
  pf::TcpStream server;
};

// One thread can play both sides because the kernel completes the handshake for a listening socket
// and parks the connection in the backlog, so connect returns before accept is called. The
// listener goes away on return, which leaves the accepted connection untouched. EXPECT is used
// since ASSERT cannot return from a function that yields a value.
Pair connected_pair() {
  auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
  EXPECT_TRUE(listener.ok());
  const pf::SocketAddr addr = *listener->local_addr();
  auto client = pf::TcpStream::connect(addr, 2000ms);
  EXPECT_TRUE(client.ok()) << (client.ok() ? "" : client.error().text);
  auto accepted = listener->accept(2000ms);
  EXPECT_TRUE(accepted.ok());
  return {std::move(*client), std::move(accepted->first)};
}

TEST(Tcp, SeveralWritesArriveAsOneOrderedStreamAcrossCloneHandles) {
  Pair p = connected_pair();
  ASSERT_TRUE(p.client.set_nodelay(true).ok());
  ASSERT_TRUE(p.client.set_keepalive(true).ok());
  auto writer = p.client.try_clone();
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(writer->write_all(bytes_of("abc")).ok());
  ASSERT_TRUE(p.client.write_all(bytes_of("defgh")).ok());

  std::uint8_t buf[8];
  // The two writes ran one after the other on this thread, so their order is fixed although they
  // used different handles. read_exact has to gather 3 + 5 = 8 bytes, however the kernel splits
  // them.
  ASSERT_TRUE(p.server.read_exact(buf).ok());
  EXPECT_EQ(std::string(buf, buf + 8), "abcdefgh");
}

// Whether the thread sleeps in the kernel, as a read that waits for data does.
bool sleeping(pid_t tid) {
  // The line has the form "12 (a b) S 1 ...". The name in parentheses may itself contain blanks or
  // parentheses, so the search runs from the right; here ')' is at index 7 and the state letter at
  // 9. If the file cannot be read the line stays empty and the answer is false.
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

TEST(Tcp, ShutdownEndsAPendingReadOnTheOtherHandleAndThePeerSeesTheEnd) {
  Pair p = connected_pair();
  auto reader = p.client.try_clone();
  ASSERT_TRUE(reader.ok());
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  pf::Status read_status = pf::Ok{};
  // tid is published before the read so that the main thread can look up this thread's state.
  // read_status is a plain variable: it is written before done is set, and the main thread reads
  // it only after join.
  std::thread t([&] {
    tid = ::gettid();
    std::uint8_t buf[4];
    read_status = reader->read_exact(buf);
    done = true;
  });
  // Shut down only once the read waits, so that it is a pending read that has to end.
  for (int i = 0; i < 2000 && !(tid != 0 && sleeping(tid)); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(tid != 0 && sleeping(tid)) << "the read never started waiting";
  EXPECT_TRUE(p.client.shutdown_both().ok());
  for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(1ms);
  const bool woken = done;
  // Four bytes are exactly what read_exact asked for. Without them a reader that slept through the
  // shutdown would block join forever.
  if (!woken) (void)p.server.write_all(bytes_of("wach"));  // frees the reader; the test fails
  t.join();
  EXPECT_TRUE(woken) << "the shutdown did not end the pending read";
  EXPECT_FALSE(read_status.ok());

  // Two bytes of a four-byte length, then the end: reading fails as a closed stream.
  Pair q = connected_pair();
  ASSERT_TRUE(q.server.set_read_timeout(2000ms).ok());  // a missing end fails, not hangs
  ASSERT_TRUE(q.client.write_all(bytes_of("ab")).ok());
  ASSERT_TRUE(q.client.shutdown_both().ok());
  std::uint8_t buf[4];
  const pf::Status s = q.server.read_exact(buf);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, pf::ErrorKind::Closed);
}

TEST(Tcp, ConnectToAClosedPortFailsWithTheSystemText) {
  const vq_test::ClosedPort closed;
  auto client = pf::TcpStream::connect(pf::SocketAddr::loopback(closed.port()), 1000ms);
  ASSERT_FALSE(client.ok());
  // The text must equal the system's own message for ECONNREFUSED, so wording added around it, or
  // a timeout in its place, would fail here.
  EXPECT_EQ(client.error().text, pf::os_error_text(ECONNREFUSED));
}

TEST(Tcp, ReadTimeoutIsToldApart) {
  Pair p = connected_pair();
  ASSERT_TRUE(p.server.set_read_timeout(50ms).ok());
  std::uint8_t buf[1];
  // The client stays open and silent, so neither data nor an end of stream can finish this read;
  // only the 50 ms limit can.
  auto n = p.server.read_some(buf);
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().kind, pf::ErrorKind::TimedOut);
}

TEST(Tcp, WriteTimeoutEndsAWriteToAPeerThatDoesNotRead) {
  Pair p = connected_pair();
  ASSERT_TRUE(p.client.set_write_timeout(100ms).ok());
  // More than the send and receive buffers of a loopback connection can hold together.
  const std::vector<std::uint8_t> big(64u << 20, 0x5A);
  // 64 << 20 is 67,108,864 bytes. The server end never reads, so the buffers fill up, the write
  // stalls and the 100 ms limit has to end it.
  const pf::Status s = p.client.write_all(big);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().kind, pf::ErrorKind::TimedOut);
}

TEST(Udp, ConnectReportsTheLocalAddressThatWouldCarryTheDatagrams) {
  auto a = pf::UdpSocket::bind(pf::SocketAddr::any(0));
  auto b = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->local_addr()->ip, 0u);
  // Connecting a UDP socket sends nothing. It makes the kernel choose a route, and with it the
  // source address, which is why the local address changes from 0 to the loopback address while
  // the port from bind remains.
  ASSERT_TRUE(a->connect(*b->local_addr()).ok());
  const pf::SocketAddr local = *a->local_addr();
  EXPECT_EQ(local.ip, pf::SocketAddr::loopback(0).ip);
  EXPECT_NE(local.port, 0);
}

TEST(Udp, DatagramsOnLoopbackAndReceiveTimeout) {
  auto a = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  auto b = pf::UdpSocket::bind(pf::SocketAddr::loopback(0));
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE(a->set_broadcast(true).ok());
  ASSERT_TRUE(a->send_to(bytes_of("VANTORQUEL-HOST|Anna|Ring"), *b->local_addr()).ok());
  std::uint8_t buf[64];
  auto got = b->recv_from(buf, 1000ms);
  ASSERT_TRUE(got.ok());
  // got->first is the length of the datagram; the rest of buf is not part of it.
  EXPECT_EQ(std::string(buf, buf + got->first), "VANTORQUEL-HOST|Anna|Ring");
  EXPECT_EQ(got->second, *a->local_addr());

  auto none = b->recv_from(buf, 30ms);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind, pf::ErrorKind::TimedOut);
}

TEST(Udp, BroadcastSendIsAllowedWithTheFlag) {
  // Whether a broadcast comes back to this machine depends on its interfaces; sending with
  // the flag set must succeed, and without it the system refuses.
  auto a = pf::UdpSocket::bind(pf::SocketAddr::any(0));
  ASSERT_TRUE(a.ok());
  const std::string beacon = "VANTORQUEL-HOST|x|y";
  EXPECT_FALSE(a->send_to(bytes_of(beacon), pf::SocketAddr::broadcast(47999)).ok());
  ASSERT_TRUE(a->set_broadcast(true).ok());
  const pf::Status sent = a->send_to(bytes_of(beacon), pf::SocketAddr::broadcast(47999));
  // A machine without a broadcast route refuses even the permitted send, which says nothing about
  // the flag, so the test is skipped instead of failed.
  if (!sent.ok()) GTEST_SKIP() << "no broadcast route on this machine: " << sent.error().text;
}

TEST(Addr, ParseAndResolve) {
  EXPECT_EQ(pf::SocketAddr::parse("192.168.1.20", 47810), (pf::SocketAddr{0xC0A80114u, 47810}));
  EXPECT_EQ(pf::SocketAddr::parse("10.0.0.1:9", 1), (pf::SocketAddr{0x0A000001u, 9}));
  EXPECT_FALSE(pf::SocketAddr::parse("10.0.0.1:", 1));
  EXPECT_FALSE(pf::SocketAddr::parse("10.0.0.1:9x", 1));
  EXPECT_FALSE(pf::SocketAddr::parse("10.0.0.1:x9", 1));
  EXPECT_FALSE(pf::SocketAddr::parse("10.0.0.1:70000", 1));
  EXPECT_FALSE(pf::SocketAddr::parse("host", 1));
  EXPECT_EQ(pf::SocketAddr::loopback(47810).to_string(), "127.0.0.1:47810");

  // Neither needs a name server: a numeric address, and a name with an empty label.
  auto local = pf::resolve("127.0.0.1", 47810);
  ASSERT_TRUE(local.ok()) << local.error().text;
  EXPECT_EQ(*local, std::vector<pf::SocketAddr>{pf::SocketAddr::loopback(47810)});
  auto bad = pf::resolve("nicht..vorhanden", 1);
  ASSERT_FALSE(bad.ok());
  EXPECT_FALSE(bad.error().text.empty());
}

TEST(Channel, EmptyIsToldFromDisconnectedAndQueuedValuesSurviveTheSender) {
  auto [tx, rx] = pf::channel<int>();
  EXPECT_EQ(rx.try_recv().status, pf::RecvStatus::Empty);
  pf::Sender<int> tx2 = tx;
  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(tx2.send(2));
  // Both senders must be gone before the channel counts as disconnected, and even then the two
  // queued values come out first, in sending order.
  tx.reset();
  tx2.reset();
  auto first = rx.try_recv();
  ASSERT_EQ(first.status, pf::RecvStatus::Value);
  EXPECT_EQ(*first.value, 1);
  EXPECT_EQ(rx.recv(), 2);
  EXPECT_EQ(rx.try_recv().status, pf::RecvStatus::Disconnected);
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, BlockingReceiveAcrossThreadsAndSendToAGoneReceiver) {
  auto [tx, rx] = pf::channel<std::string>();
  // Moving tx into the lambda leaves no sender behind in the test, so the last recv can end with
  // nullopt instead of blocking.
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 100; ++i) tx.send(std::to_string(i));
  });
  for (int i = 0; i < 100; ++i) EXPECT_EQ(rx.recv(), std::to_string(i));
  producer.join();
  EXPECT_EQ(rx.recv(), std::nullopt);  // the producer's sender died with its thread

  auto [tx3, rx3] = pf::channel<int>();
  { auto gone = std::move(rx3); }
  // With its receiver destroyed the channel can deliver nothing, and send reports that by
  // returning false.
  EXPECT_FALSE(tx3.send(5));
}

}  // namespace
