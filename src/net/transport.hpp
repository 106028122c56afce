#pragma once
// The TCP transport of LAN games: length-prefixed frames, the host's accept loop, the guest's
// connect thread and the reader and writer that every connection gets. Workers are detached
// threads that report through one channel of NetEvents, which the network system drains once
// per frame without waiting; it sends by putting encoded messages on a connection's queue.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/platform/channel.hpp"
#include "engine/platform/net.hpp"

namespace net {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t LAN_TCP_PORT = 47810;
inline constexpr std::uint16_t LAN_BEACON_PORT = 47811;
inline constexpr std::uint32_t MAX_FRAME_LEN = 0x4000000;
// Open connections an accept loop keeps at once; more wait in the listen queue, in the order
// they came, until a place is free.
inline constexpr int kMaxOpenConnections = 16;

// Until its Hello is accepted a connection may only send frames this small (a Hello is a few
// dozen bytes), and its first frame must be a Hello. While every place is taken, a connection
// whose Hello has not come within kHelloDeadline of its accept gives its place to the next
// one in the listen queue.
inline constexpr std::uint32_t kUnseatedFrameCap = 4096;
inline constexpr std::chrono::milliseconds kHelloDeadline{1500};
// What the received frames of one connection may hold while they wait for the network
// system. An unseated connection over its allowance is closed at once; a seated one is not
// read further until the network system has handled some (TCP then holds its sender back).
// Every frame counts kFrameOverhead besides its payload, so a flood of tiny frames is bounded
// too. All unseated connections together hold at most kMaxOpenConnections times
// (kUnseatedFrameCap + kUnseatedInbound), about 320 KiB.
inline constexpr std::size_t kUnseatedInbound = 16 * 1024;
inline constexpr std::size_t kSeatedInbound = 1 << 20;
inline constexpr std::size_t kFrameOverhead = 256;
// A guest handles everything of its host that waits at the start of a frame, so its
// allowance is what one frame may have to handle: far more than an honest host sends between
// two frames, even a stalled one's (twenty snapshots a second, big ones over 512 KiB in a late
// match), and few enough frames that handling them all stays a short frame. A host that sends
// faster is read only as fast as its guest handles what it sent: its own sends then slow down,
// as a host's do for its slow guests. The relay's guest pump posts within the same allowance.
inline constexpr std::size_t kToHostInbound = 8u << 20;
inline constexpr std::size_t kToHostFrames = 512;

inline constexpr char kFrameTooBig[] = "Rahmen zu groß";
inline constexpr char kNoHello[] = "Keine Anmeldung";
inline constexpr char kTooMuchBeforeHello[] = "Zu viele Daten vor der Anmeldung";

// Shared between an owner and its long-running workers; the owner sets it, workers read it
// between their blocking steps.
using StopFlag = std::shared_ptr<std::atomic<bool>>;
StopFlag make_stop_flag();

struct OutgoingQueue;
OutgoingQueue make_outgoing_queue();

// The sending end of a connection's outgoing queue. Copies share the queue and its count of
// bytes still unsent (frame headers included), so the network system can see a peer's backlog.
class OutgoingSender {
 public:
  OutgoingSender() = default;
  // False when the frame is too big for any peer to accept, or the writer is gone.
  bool send(Bytes payload) const;
  std::uint64_t backlog_bytes() const;
  explicit operator bool() const { return static_cast<bool>(sender_); }

 private:
  friend OutgoingQueue make_outgoing_queue();
  engine::platform::Sender<Bytes> sender_;
  std::shared_ptr<std::atomic<std::uint64_t>> backlog_;
};

// The receiving end, owned by the connection's writer.
class OutgoingReceiver {
 public:
  OutgoingReceiver() = default;
  // Waits for the next payload; nothing once every sender is gone and the queue is empty.
  std::optional<Bytes> recv() { return receiver_.recv(); }
  // The next payload if one is waiting; never blocks.
  std::optional<Bytes> try_recv() { return receiver_.try_recv().value; }
  // The same, telling an empty queue from one whose every sender is gone.
  engine::platform::TryRecv<Bytes> poll() { return receiver_.try_recv(); }
  // The writer calls this once a payload is on the wire.
  void written(std::size_t payload_bytes);
  explicit operator bool() const { return static_cast<bool>(receiver_); }

 private:
  friend OutgoingQueue make_outgoing_queue();
  engine::platform::Receiver<Bytes> receiver_;
  std::shared_ptr<std::atomic<std::uint64_t>> backlog_;
};

struct OutgoingQueue {
  OutgoingSender sender;
  OutgoingReceiver receiver;
};

// The inbound side of one connection as its reader, the accept loop and the network system
// share it: whether the peer is seated, the received bytes that still wait to be handled,
// and a handle to close the connection with.
class InboundGate : public std::enable_shared_from_this<InboundGate> {
 public:
  using Clock = std::chrono::steady_clock;
  // An accepted connection: unseated, with a handle the accept loop can close it by.
  static std::shared_ptr<InboundGate> unseated(engine::platform::TcpStream closer,
                                               Clock::time_point accepted_at = Clock::now());
  // A guest's connection to its host, or the relay's stand-in for it: seated from the start,
  // with the guest's allowance.
  static std::shared_ptr<InboundGate> to_host();

  // The network system accepted the peer's Hello: the in-match limits apply from now on.
  void seat();
  bool is_seated() const;
  std::uint32_t frame_cap() const;

  // Counts a received frame against the allowance. The returned token gives it back when the
  // last copy is released; the frame event carries it. Nothing for an unseated connection
  // over its allowance, once the gate is closed, or once `stop` is set. A seated connection
  // waits here until there is room, or until nothing of it is pending (a frame larger than the
  // allowance is let through alone).
  std::optional<std::shared_ptr<void>> admit(std::size_t payload_bytes, const StopFlag& stop = {});
  std::size_t pending_bytes() const;

  // The reader saw the first frame, a Hello.
  void greet();
  // Unseated and not greeted within kHelloDeadline of the accept.
  bool overdue(Clock::time_point now) const;
  // Only an unseated connection that has not greeted yet has a deadline to watch.
  bool watched() const;
  // Shuts the connection down (its reader then reports the loss) and wakes a waiting reader.
  void close();

 private:
  InboundGate() = default;
  void release(std::size_t cost);
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::size_t pending_ = 0;
  std::size_t frames_ = 0;
  // The seated allowance: the host's for one of its guests, or a guest's for its host.
  std::size_t max_bytes_ = kSeatedInbound;
  std::size_t max_frames_ = static_cast<std::size_t>(-1);
  bool seated_ = false;
  bool greeted_ = false;
  bool closed_ = false;
  Clock::time_point accepted_at_{};
  std::optional<engine::platform::TcpStream> closer_;
};

namespace event {

struct Connected {
  std::uint32_t conn = 0;
  std::optional<OutgoingSender> outgoing;  // none on the joining side, which has it already
  std::shared_ptr<InboundGate> inbound{};  // the accept loop's connections only
};
struct Frame {
  Bytes bytes;
  std::uint32_t conn = 0;
  std::shared_ptr<void> admitted{};  // the frame's share of its connection's allowance
};
struct Disconnected {
  std::uint32_t conn = 0;
  engine::platform::Error error;
};
struct Failed {
  std::string text;
};

}  // namespace event

using NetEvent = std::variant<event::Connected, event::Frame, event::Disconnected, event::Failed>;
using EventSender = engine::platform::Sender<NetEvent>;

// Reads one frame into `buffer`. The buffer grows in pieces of at most 64 KiB as bytes arrive,
// so a header that only claims a large payload costs nothing. A length above `limit` fails
// with kFrameTooBig; on any failure `buffer` holds what had arrived.
engine::platform::Status read_frame(engine::platform::TcpStream& stream, Bytes& buffer,
                                    std::uint32_t limit = MAX_FRAME_LEN);
// The same with the gate's cap as it is when the header has arrived.
engine::platform::Status read_frame(engine::platform::TcpStream& stream, Bytes& buffer,
                                    const InboundGate& gate);
// Writes the length header and the payload.
engine::platform::Status write_frame(engine::platform::TcpStream& stream,
                                     std::span<const std::uint8_t> payload);

// Which side a connection was made on; it decides how a failure to set it up is reported.
enum class Side { Accepted, Joined };

// Gives an established connection its reader and writer (no-delay, keepalive, a 10 s send
// time-out, a second handle). `slot` is held until both threads have ended; the accept loop
// counts its open connections with it. Without a gate the connection is read as a guest's
// connection to its host.
void start_connection_threads(engine::platform::TcpStream socket, std::uint32_t conn,
                              EventSender events, OutgoingReceiver outgoing, Side side,
                              std::shared_ptr<void> slot = {},
                              std::shared_ptr<InboundGate> gate = {});

// The thread bodies. They block; the start functions below run them on detached threads.
void frame_reader_thread(engine::platform::TcpStream socket, std::uint32_t conn, EventSender events,
                         std::shared_ptr<InboundGate> gate, std::shared_ptr<void> slot = {});
void frame_writer_thread(engine::platform::TcpStream socket, OutgoingReceiver outgoing,
                         std::shared_ptr<void> slot = {});
// Numbers the accepted connections 1, 2, 3 … and ends on `stop` within 100 ms, or when the
// event channel is gone. While it is full it closes the connections that missed their Hello
// deadline.
void lan_accept_thread(engine::platform::TcpListener listener, EventSender events, StopFlag stop);
void lan_connect_thread(engine::platform::SocketAddr host, EventSender events,
                        OutgoingReceiver outgoing);

// The listening socket of a lobby (all interfaces).
engine::platform::Result<engine::platform::TcpListener> bind_lan_listener(
    std::uint16_t port = LAN_TCP_PORT);
// Runs the accept loop on a detached thread; an error when the thread cannot be started.
engine::platform::Status start_lan_accept(engine::platform::TcpListener listener,
                                          EventSender events, StopFlag stop);
engine::platform::Status start_lan_connect(engine::platform::SocketAddr host, EventSender events,
                                           OutgoingReceiver outgoing);
// Sets the flag and wakes the blocked accept with one local connection (at most 200 ms).
void stop_accept_loop(const StopFlag& stop, std::uint16_t port = LAN_TCP_PORT);

}  // namespace net
