#pragma once
// The TCP transport of LAN games: length-prefixed frames, the host's accept loop, the guest's
// connect thread and the reader and writer that every connection gets. Workers are detached
// threads that report through one channel of NetEvents, which the network system drains once
// per frame without waiting; it sends by putting encoded messages on a connection's queue.
#include <atomic>
#include <cstdint>
#include <memory>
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
// Open connections an accept loop keeps at once; more are closed as they arrive.
inline constexpr int kMaxOpenConnections = 16;

inline constexpr char kFrameTooBig[] = "Rahmen zu groß";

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

namespace event {

struct Connected {
  std::uint32_t conn = 0;
  std::optional<OutgoingSender> outgoing;  // none on the joining side, which has it already
};
struct Frame {
  Bytes bytes;
  std::uint32_t conn = 0;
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
// so a header that only claims a large payload costs nothing. A length above MAX_FRAME_LEN
// fails with kFrameTooBig; on any failure `buffer` holds what had arrived.
engine::platform::Status read_frame(engine::platform::TcpStream& stream, Bytes& buffer);
// Writes the length header and the payload.
engine::platform::Status write_frame(engine::platform::TcpStream& stream,
                                     std::span<const std::uint8_t> payload);

// Which side a connection was made on; it decides how a failure to set it up is reported.
enum class Side { Accepted, Joined };

// Gives an established connection its reader and writer (no-delay, keepalive, a 10 s send
// time-out, a second handle). `slot` is held until both threads have ended; the accept loop
// counts its open connections with it.
void start_connection_threads(engine::platform::TcpStream socket, std::uint32_t conn,
                              EventSender events, OutgoingReceiver outgoing, Side side,
                              std::shared_ptr<void> slot = {});

// The thread bodies. They block; the start functions below run them on detached threads.
void frame_reader_thread(engine::platform::TcpStream socket, std::uint32_t conn, EventSender events,
                         std::shared_ptr<void> slot = {});
void frame_writer_thread(engine::platform::TcpStream socket, OutgoingReceiver outgoing,
                         std::shared_ptr<void> slot = {});
// Numbers the accepted connections 1, 2, 3 … and ends on `stop` at the next accept, or when
// the event channel is gone.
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
