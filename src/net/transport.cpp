#include "net/transport.hpp"

#include <array>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "net/threads.hpp"
#include "net_proto/messages.hpp"
#include "util/unicode.hpp"

namespace net {

namespace pf = engine::platform;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kReadPiece = 64 * 1024;
// Small frames leave in one write, header and payload together.
constexpr std::size_t kJoinedWrite = 4096;
// A writer that cannot hand its bytes to a stalled or dead peer for this long gives up.
constexpr pf::Millis kSendTimeout = 10'000ms;
constexpr pf::Millis kConnectTimeout = 4'000ms;
constexpr pf::Millis kWakeTimeout = 200ms;
// Pause after a failed accept, so that a persistent failure (no free descriptors) does not
// spin a core; a connection waiting in the backlog is taken on the next round.
constexpr auto kAcceptRetryPause = 10ms;
// How long the accept loop waits for a connection, or for a free place, before it looks at
// its stop flag and the Hello deadlines again.
constexpr pf::Millis kAcceptPoll = 100ms;
constexpr auto kPlacePoll = 10ms;
// A seated reader waiting for room looks at the gate this often (a closed gate or a set stop
// flag ends it).
constexpr auto kRoomPoll = 100ms;

constexpr char kOpenFailed[] = "Verbindung konnte nicht geöffnet werden";

void put_length(std::uint8_t* out, std::uint32_t n) {
  for (std::size_t i = 0; i < kHeaderBytes; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// A slot token: releasing its last copy gives the slot back.
std::shared_ptr<void> take_slot(const std::shared_ptr<std::atomic<int>>& open) {
  open->fetch_add(1);
  return std::shared_ptr<void>(nullptr, [open](void*) { open->fetch_sub(1); });
}

}  // namespace

StopFlag make_stop_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

bool OutgoingSender::send(Bytes payload) const {
  if (!sender_ || payload.size() > MAX_FRAME_LEN) return false;
  const std::uint64_t bytes = payload.size() + kHeaderBytes;
  backlog_->fetch_add(bytes);
  if (!sender_.send(std::move(payload))) {
    backlog_->fetch_sub(bytes);
    return false;
  }
  return true;
}

std::uint64_t OutgoingSender::backlog_bytes() const {
  return backlog_ ? backlog_->load() : 0;
}

void OutgoingReceiver::written(std::size_t payload_bytes) {
  if (backlog_) backlog_->fetch_sub(payload_bytes + kHeaderBytes);
}

OutgoingQueue make_outgoing_queue() {
  auto [tx, rx] = pf::channel<Bytes>();
  auto backlog = std::make_shared<std::atomic<std::uint64_t>>(0);
  OutgoingQueue q;
  q.sender.sender_ = std::move(tx);
  q.sender.backlog_ = backlog;
  q.receiver.receiver_ = std::move(rx);
  q.receiver.backlog_ = std::move(backlog);
  return q;
}

namespace {
// Reads one frame; `limit` gives the largest length allowed once the header is there.
template <class Limit>
pf::Status read_frame_within(pf::TcpStream& stream, Bytes& buffer, const Limit& limit);
}  // namespace

std::shared_ptr<InboundGate> InboundGate::unseated(pf::TcpStream closer,
                                                   Clock::time_point accepted_at) {
  std::shared_ptr<InboundGate> gate(new InboundGate);
  gate->accepted_at_ = accepted_at;
  gate->closer_ = std::move(closer);
  return gate;
}

std::shared_ptr<InboundGate> InboundGate::to_host() {
  std::shared_ptr<InboundGate> gate(new InboundGate);
  gate->seated_ = true;
  gate->greeted_ = true;
  gate->max_bytes_ = kToHostInbound;
  gate->max_frames_ = kToHostFrames;
  return gate;
}

void InboundGate::seat() {
  {
    std::lock_guard lock(mutex_);
    seated_ = true;
  }
  room_.notify_all();
}

bool InboundGate::is_seated() const {
  std::lock_guard lock(mutex_);
  return seated_;
}

std::uint32_t InboundGate::frame_cap() const {
  return is_seated() ? MAX_FRAME_LEN : kUnseatedFrameCap;
}

std::optional<std::shared_ptr<void>> InboundGate::admit(std::size_t payload_bytes,
                                                        const StopFlag& stop) {
  const std::size_t cost = payload_bytes + kFrameOverhead;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closed_ || (stop && stop->load())) return std::nullopt;
    if (!seated_) {
      if (pending_ + cost > kUnseatedInbound) return std::nullopt;
      break;
    }
    if (pending_ == 0 || (pending_ + cost <= max_bytes_ && frames_ < max_frames_)) break;
    room_.wait_for(lock, kRoomPoll);
  }
  pending_ += cost;
  ++frames_;
  lock.unlock();
  // The token keeps the gate alive until the frame has been handled.
  std::shared_ptr<InboundGate> self = shared_from_this();
  return std::shared_ptr<void>(nullptr, [self, cost](void*) { self->release(cost); });
}

std::size_t InboundGate::pending_bytes() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void InboundGate::release(std::size_t cost) {
  {
    std::lock_guard lock(mutex_);
    pending_ -= cost;
    --frames_;
  }
  room_.notify_all();
}

void InboundGate::greet() {
  std::lock_guard lock(mutex_);
  greeted_ = true;
}

bool InboundGate::overdue(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  return !seated_ && !greeted_ && !closed_ && now - accepted_at_ >= kHelloDeadline;
}

bool InboundGate::watched() const {
  std::lock_guard lock(mutex_);
  return !seated_ && !greeted_ && !closed_;
}

void InboundGate::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (closer_) (void)closer_->shutdown_both();
  }
  room_.notify_all();
}

pf::Status read_frame(pf::TcpStream& stream, Bytes& buffer, std::uint32_t limit) {
  return read_frame_within(stream, buffer, [limit] { return limit; });
}

pf::Status read_frame(pf::TcpStream& stream, Bytes& buffer, const InboundGate& gate) {
  return read_frame_within(stream, buffer, [&gate] { return gate.frame_cap(); });
}

namespace {
template <class Limit>
pf::Status read_frame_within(pf::TcpStream& stream, Bytes& buffer, const Limit& limit) {
  buffer.clear();
  std::array<std::uint8_t, kHeaderBytes> header;
  if (pf::Status s = stream.read_exact(header); !s) return s;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < kHeaderBytes; ++i)
    n |= static_cast<std::uint32_t>(header[i]) << (8 * i);
  // The limit is read once the header is there: a peer seated meanwhile has the larger one.
  if (n > std::min(limit(), MAX_FRAME_LEN)) return pf::Error{kFrameTooBig};
  // The declared length sizes nothing: the buffer grows with what actually arrives.
  std::array<std::uint8_t, kReadPiece> piece;
  while (buffer.size() < n) {
    const std::size_t want = std::min<std::size_t>(kReadPiece, n - buffer.size());
    pf::Result<std::size_t> got = stream.read_some({piece.data(), want});
    if (!got) return got.error();
    if (*got == 0) return pf::Error{"Verbindung vom Gegenüber beendet", pf::ErrorKind::Closed};
    buffer.insert(buffer.end(), piece.data(), piece.data() + *got);
  }
  return pf::Ok{};
}
}  // namespace

pf::Status write_frame(pf::TcpStream& stream, std::span<const std::uint8_t> payload) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  if (payload.size() <= kJoinedWrite) {
    std::array<std::uint8_t, kHeaderBytes + kJoinedWrite> joined;
    put_length(joined.data(), n);
    if (!payload.empty()) std::memcpy(joined.data() + kHeaderBytes, payload.data(), payload.size());
    return stream.write_all({joined.data(), kHeaderBytes + payload.size()});
  }
  std::array<std::uint8_t, kHeaderBytes> header;
  put_length(header.data(), n);
  if (pf::Status s = stream.write_all(header); !s) return s;
  return stream.write_all(payload);
}

void frame_reader_thread(pf::TcpStream socket, std::uint32_t conn, EventSender events,
                         std::shared_ptr<InboundGate> gate,
                         [[maybe_unused]] std::shared_ptr<void> slot) {  // held while running
  if (!gate) gate = InboundGate::to_host();
  bool first = true;
  for (;;) {
    Bytes frame;
    if (pf::Status s = read_frame(socket, frame, *gate); !s) {
      // Nothing of the frame in progress is delivered, and an oversized frame's sender is
      // cut off at once rather than when the network system lets go of the connection.
      (void)socket.shutdown_both();
      events.send(event::Disconnected{conn, s.error()});
      break;
    }
    const char* refusal = nullptr;
    std::optional<std::shared_ptr<void>> admitted;
    if (first && !gate->is_seated() && (frame.empty() || frame[0] != net_proto::kKindHello)) {
      refusal = kNoHello;
    } else if (!(admitted = gate->admit(frame.size()))) {
      refusal = kTooMuchBeforeHello;
    }
    if (refusal) {
      // Closed at once: the writer's pending write ends too.
      (void)socket.shutdown_both();
      events.send(event::Disconnected{conn, pf::Error{refusal}});
      break;
    }
    if (first) gate->greet();
    first = false;
    if (!events.send(event::Frame{std::move(frame), conn, std::move(*admitted)})) break;
  }
}

void frame_writer_thread(pf::TcpStream socket, OutgoingReceiver outgoing,
                         [[maybe_unused]] std::shared_ptr<void> slot) {  // held while running
  // Ends once every sender is gone and everything queued is written, or on a failed write;
  // write errors are not reported here, the reader reports the loss.
  while (std::optional<Bytes> payload = outgoing.recv()) {
    const pf::Status s = write_frame(socket, *payload);
    outgoing.written(payload->size());
    if (!s) break;
  }
  outgoing = OutgoingReceiver{};
  // The shutdown also ends the reader's pending read on the other handle.
  (void)socket.shutdown_both();
}

void start_connection_threads(pf::TcpStream socket, std::uint32_t conn, EventSender events,
                              OutgoingReceiver outgoing, Side side, std::shared_ptr<void> slot,
                              std::shared_ptr<InboundGate> gate) {
  // Small frames (commands, snapshots many times a second) must not wait for more data.
  (void)socket.set_nodelay(true);
  // Nothing else checks that a silent peer is still there.
  (void)socket.set_keepalive(true);
  (void)socket.set_write_timeout(kSendTimeout);

  pf::Result<pf::TcpStream> second = socket.try_clone();
  if (!second) {
    // One bad incoming connection must not end a host's whole game; a failed join must.
    if (side == Side::Joined) {
      events.send(event::Failed{kOpenFailed});
    } else {
      events.send(event::Disconnected{conn, second.error()});
    }
    return;
  }

  auto reader = std::make_shared<ThreadArgs<pf::TcpStream>>(std::move(*second));
  const bool reader_started = spawn_detached([reader, conn, events, slot, gate] {
    frame_reader_thread(std::move(reader->value), conn, events, gate, slot);
  });
  if (!reader_started) {
    events.send(event::Disconnected{conn, pf::Error{kThreadFailed}});
    return;
  }

  struct WriterArgs {
    pf::TcpStream socket;
    OutgoingReceiver outgoing;
  };
  auto writer =
      std::make_shared<ThreadArgs<WriterArgs>>(WriterArgs{std::move(socket), std::move(outgoing)});
  const bool writer_started = spawn_detached([writer, slot] {
    frame_writer_thread(std::move(writer->value.socket), std::move(writer->value.outgoing), slot);
  });
  // Without a writer the connection is useless; the shutdown makes the reader report it.
  if (!writer_started) (void)writer->value.socket.shutdown_both();
}

void lan_accept_thread(pf::TcpListener listener, EventSender events, StopFlag stop) {
  auto open = std::make_shared<std::atomic<int>>(0);
  // The connections that still owe their Hello.
  std::vector<std::shared_ptr<InboundGate>> watched;
  // Forgets the gates that need no watching any more; a gate held by nobody else belongs to a
  // connection that has ended (and still holds its closing handle).
  auto prune = [&watched] {
    std::erase_if(watched, [](const std::shared_ptr<InboundGate>& gate) {
      return gate.use_count() == 1 || !gate->watched();
    });
  };
  auto close_silent = [&watched, &prune] {
    const auto now = InboundGate::Clock::now();
    for (const std::shared_ptr<InboundGate>& gate : watched) {
      if (gate->overdue(now)) gate->close();
    }
    prune();
  };
  std::uint32_t next_id = 1;
  for (;;) {
    // While every place is taken new connections wait in the listen queue, in arrival order,
    // and the connections that missed their Hello deadline give their places up. With room
    // to spare nobody is pushed out: a guest whose first frames are slow keeps its place.
    while (open->load() >= kMaxOpenConnections && !stop->load()) {
      close_silent();
      std::this_thread::sleep_for(kPlacePoll);
    }
    if (stop->load()) break;
    pf::Result<std::pair<pf::TcpStream, pf::SocketAddr>> accepted = listener.accept(kAcceptPoll);
    if (stop->load()) break;  // the wake-up connection, or any other, is closed unreported
    prune();
    if (!accepted) {
      if (accepted.error().kind != pf::ErrorKind::TimedOut) {
        std::this_thread::sleep_for(kAcceptRetryPause);
      }
      continue;
    }
    pf::Result<pf::TcpStream> closer = accepted->first.try_clone();
    if (!closer) continue;  // closed at once, no event
    std::shared_ptr<InboundGate> gate = InboundGate::unseated(std::move(*closer));
    OutgoingQueue queue = make_outgoing_queue();
    if (!events.send(event::Connected{next_id, queue.sender, gate})) break;
    watched.push_back(gate);
    start_connection_threads(std::move(accepted->first), next_id, events, std::move(queue.receiver),
                             Side::Accepted, take_slot(open), gate);
    ++next_id;
  }
}

void lan_connect_thread(pf::SocketAddr host, EventSender events, OutgoingReceiver outgoing) {
  pf::Result<pf::TcpStream> socket = pf::TcpStream::connect(host, kConnectTimeout);
  if (!socket) {
    events.send(event::Failed{"Keine Verbindung zu " + host.to_string() + ": " +
                              util::quoted_text(socket.error().text)});
    return;
  }
  events.send(event::Connected{0, std::nullopt});
  start_connection_threads(std::move(*socket), 0, events, std::move(outgoing), Side::Joined);
}

pf::Result<pf::TcpListener> bind_lan_listener(std::uint16_t port) {
  return pf::TcpListener::bind(pf::SocketAddr::any(port), 16);
}

pf::Status start_lan_accept(pf::TcpListener listener, EventSender events, StopFlag stop) {
  struct Args {
    pf::TcpListener listener;
    EventSender events;
    StopFlag stop;
  };
  auto args = std::make_shared<ThreadArgs<Args>>(
      Args{std::move(listener), std::move(events), std::move(stop)});
  if (!spawn_detached([args] {
        Args a = std::move(args->value);
        lan_accept_thread(std::move(a.listener), std::move(a.events), std::move(a.stop));
      })) {
    return pf::Error{kThreadFailed};
  }
  return pf::Ok{};
}

pf::Status start_lan_connect(pf::SocketAddr host, EventSender events, OutgoingReceiver outgoing) {
  struct Args {
    EventSender events;
    OutgoingReceiver outgoing;
  };
  auto args = std::make_shared<ThreadArgs<Args>>(Args{std::move(events), std::move(outgoing)});
  if (!spawn_detached([args, host] {
        Args a = std::move(args->value);
        lan_connect_thread(host, std::move(a.events), std::move(a.outgoing));
      })) {
    return pf::Error{kThreadFailed};
  }
  return pf::Ok{};
}

void stop_accept_loop(const StopFlag& stop, std::uint16_t port) {
  stop->store(true);
  // Only wakes the blocked accept; the loop closes this connection itself.
  (void)pf::TcpStream::connect(pf::SocketAddr::loopback(port), kWakeTimeout);
}

}  // namespace net
