#pragma once
// TCP and UDP sockets, owned by RAII handles. Addresses, name lookups and outgoing TCP
// connections speak IPv4 and IPv6; listeners and UDP sockets are IPv4. Every failure carries the
// operating system's text; time-outs are told apart so callers can poll stop flags between waits.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/result.hpp"

namespace engine::platform {

// An IPv4 or IPv6 address and port.
struct SocketAddr {
  std::uint32_t ip = 0;  // IPv4, host byte order: 127.0.0.1 is 0x7F000001
  std::uint16_t port = 0;
  bool v6 = false;                     // the address is `ip6`, not `ip`
  std::array<std::uint8_t, 16> ip6{};  // IPv6, network byte order (flow information and scope 0)
  friend bool operator==(const SocketAddr&, const SocketAddr&) = default;

  static SocketAddr any(std::uint16_t port) { return {0, port}; }
  static SocketAddr loopback(std::uint16_t port) { return {0x7F000001u, port}; }
  static SocketAddr loopback6(std::uint16_t port) {
    SocketAddr a{0, port, true};
    a.ip6[15] = 1;
    return a;
  }
  static SocketAddr broadcast(std::uint16_t port) { return {0xFFFFFFFFu, port}; }
  // "a.b.c.d:port", "a.b.c.d", "[v6]:port", "[v6]" or a bare "v6"; the forms without a port
  // take `default_port`. No name lookup.
  static std::optional<SocketAddr> parse(std::string_view text, std::uint16_t default_port);
  std::string ip_text() const;    // "a.b.c.d" or the usual IPv6 form
  std::string to_string() const;  // "a.b.c.d:port" or "[v6]:port"
};

// The system's name resolver: every IPv4 and IPv6 address of `host`, in the resolver's order.
Result<std::vector<SocketAddr>> resolve(const std::string& host, std::uint16_t port);

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

using Millis = std::chrono::milliseconds;

class TcpStream {
 public:
  static Result<TcpStream> connect(const SocketAddr& addr, Millis timeout);

  Status set_nodelay(bool on);
  Status set_keepalive(bool on);
  // Reads wait at most this long (zero: forever); a read that runs out fails with TimedOut.
  Status set_read_timeout(Millis timeout);
  // Writes wait at most this long for room in the send buffer (zero: forever); a write that
  // runs out fails with TimedOut, so a stalled peer cannot hold a writer for ever.
  Status set_write_timeout(Millis timeout);
  // A second handle of the same connection, so a reader and a writer can each own one.
  Result<TcpStream> try_clone() const;
  // Ends both directions; a read pending on another handle then returns.
  Status shutdown_both();

  Status write_all(std::span<const std::uint8_t> bytes);
  // Fills `out` completely; the stream ending first fails with kind Closed.
  Status read_exact(std::span<std::uint8_t> out);
  // Up to out.size() bytes; 0 means the peer closed the stream.
  Result<std::size_t> read_some(std::span<std::uint8_t> out);

  Result<SocketAddr> peer_addr() const;
  int fd() const { return fd_.get(); }

 private:
  explicit TcpStream(Fd fd) : fd_(std::move(fd)) {}
  friend class TcpListener;
  Fd fd_;
};

class TcpListener {
 public:
  // Binds with address reuse and listens with the given backlog. Port 0 picks a free port.
  static Result<TcpListener> bind(const SocketAddr& addr, int backlog);
  // Waits for the next connection (zero time-out: forever).
  Result<std::pair<TcpStream, SocketAddr>> accept(Millis timeout = Millis{0});
  Result<SocketAddr> local_addr() const;

 private:
  explicit TcpListener(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

class UdpSocket {
 public:
  // Binds with address reuse (several listeners on one machine may share a port).
  static Result<UdpSocket> bind(const SocketAddr& addr);
  Status set_broadcast(bool on);
  Status send_to(std::span<const std::uint8_t> bytes, const SocketAddr& to);
  // One datagram into `out`; waits at most `timeout` (zero: forever), then fails with TimedOut.
  Result<std::pair<std::size_t, SocketAddr>> recv_from(std::span<std::uint8_t> out, Millis timeout);
  // Fixes the default destination. Nothing is sent, but the system picks the local address
  // (and interface) that would carry datagrams to `to`, which `local_addr` then reports.
  Status connect(const SocketAddr& to);
  Result<SocketAddr> local_addr() const;

 private:
  explicit UdpSocket(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

}  // namespace engine::platform
