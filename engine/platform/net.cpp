/*
 * Wraps the system's socket calls in handles that own their descriptor and reports failures as
 * values with the system's error text. Addresses travel as SocketAddr and are turned into the
 * kernel's structures just before a call and back right after it. Connecting, accepting and
 * receiving datagrams bound their wait with one poll helper, while stream reads and writes rely on
 * time-outs set on the socket itself; both ways of running out end in the same TimedOut kind.
 * Calls interrupted by a signal are repeated, so callers do not see EINTR from the waiting and
 * transfer functions.
 */
#include "engine/platform/net.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace engine::platform {

namespace {

// Takes the code as an argument because it does not always come from errno: connect passes the
// value read from SO_ERROR. EAGAIN counts as a time-out since that is what a blocking recv or send
// returns when SO_RCVTIMEO or SO_SNDTIMEO expires.
Error os_error(int err) {
  const ErrorKind kind = (err == EAGAIN || err == EWOULDBLOCK || err == ETIMEDOUT)
                             ? ErrorKind::TimedOut
                             : ErrorKind::Other;
  return {os_error_text(err), kind};
}

// poll reports an expired wait by returning 0 and leaves errno alone, so the text is taken from
// ETIMEDOUT instead.
Error timed_out() {
  return {os_error_text(ETIMEDOUT), ErrorKind::TimedOut};
}

// SocketAddr keeps IP and port in host byte order and the kernel wants both in network order,
// hence htonl and htons here and the reverse in from_sockaddr.
sockaddr_in to_sockaddr(const SocketAddr& addr) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(addr.port);
  sa.sin_addr.s_addr = htonl(addr.ip);
  return sa;
}

SocketAddr from_sockaddr(const sockaddr_in& sa) {
  return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// Only the port is swapped: `ip6` already holds network byte order and is copied as it is. Flow
// information and scope stay 0 from the initialisation.
sockaddr_in6 to_sockaddr6(const SocketAddr& addr) {
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_port = htons(addr.port);
  std::memcpy(&sa.sin6_addr, addr.ip6.data(), addr.ip6.size());
  return sa;
}

SocketAddr from_sockaddr6(const sockaddr_in6& sa) {
  // `ip` is set to 0 because the defaulted == compares it for IPv6 addresses too; a leftover value
  // would make equal addresses differ.
  SocketAddr a{0, ntohs(sa.sin6_port), true};
  std::memcpy(a.ip6.data(), &sa.sin6_addr, a.ip6.size());
  return a;
}

// Either family, from a filled sockaddr_storage; nothing for other families.
std::optional<SocketAddr> from_storage(const sockaddr_storage& ss) {
  if (ss.ss_family == AF_INET) return from_sockaddr(reinterpret_cast<const sockaddr_in&>(ss));
  if (ss.ss_family == AF_INET6) return from_sockaddr6(reinterpret_cast<const sockaddr_in6&>(ss));
  return std::nullopt;
}

Result<SocketAddr> local_of(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return os_error(errno);
  return from_sockaddr(sa);
}

Status set_flag(int fd, int level, int option, bool on) {
  const int value = on ? 1 : 0;
  if (::setsockopt(fd, level, option, &value, sizeof value) != 0) return os_error(errno);
  return Ok{};
}

// Splits milliseconds into whole seconds and the rest in microseconds, as tv_usec must stay below
// one million: 1500 ms becomes 1 s and 500000 us. A zero time-out gives a zero timeval, which the
// kernel takes as no limit.
Status set_timeout(int fd, int option, Millis timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return os_error(errno);
  return Ok{};
}

// Waits until `fd` is ready for `events`; a zero time-out waits forever.
Status wait_ready(int fd, short events, Millis timeout) {
  pollfd p{fd, events, 0};
  // poll would return at once for 0 and waits without limit for a negative value, so zero is
  // mapped to -1.
  const int ms = timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1;
  for (;;) {
    const int n = ::poll(&p, 1, ms);
    // Ready also covers an error or hang-up on the descriptor; the caller learns the outcome from
    // its next call, as connect does with SO_ERROR.
    if (n > 0) return Ok{};
    if (n == 0) return timed_out();
    if (errno != EINTR) return os_error(errno);
  }
}

}  // namespace

namespace {

// The whole text must be a decimal number that fits 16 bits: "", "80x" and "70000" give nothing,
// the last because from_chars reports a range error.
std::optional<std::uint16_t> parse_port(std::string_view digits) {
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return port;
}

std::optional<SocketAddr> parse_v6(std::string_view host, std::uint16_t port) {
  in6_addr a{};
  // inet_pton needs a terminated string, which a string_view does not promise, hence the copy.
  if (::inet_pton(AF_INET6, std::string(host).c_str(), &a) != 1) return std::nullopt;
  SocketAddr out{0, port, true};
  std::memcpy(out.ip6.data(), &a, out.ip6.size());
  return out;
}

}  // namespace

// Decides the form by its colons: a leading bracket means IPv6 with an optional port, two or more
// colons a bare IPv6 address, and one or none IPv4. The bracket test has to come first, since
// "[::1]:80" also has several colons.
std::optional<SocketAddr> SocketAddr::parse(std::string_view text, std::uint16_t default_port) {
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::uint16_t port = default_port;
    // For "[::1]:80" the bracket closes at index 4, so the rest is ":80" and the host "::1". An
    // empty rest keeps the default port, but a lone ":" is refused because no digits follow.
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      const std::optional<std::uint16_t> p = parse_port(rest.substr(1));
      if (!p) return std::nullopt;
      port = *p;
    }
    return parse_v6(text.substr(1, close - 1), port);
  }
  // More than one colon: a bare IPv6 address, which carries no port.
  if (text.find(':') != text.rfind(':')) return parse_v6(text, default_port);
  std::string_view host = text;
  std::uint16_t port = default_port;
  if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
      return std::nullopt;
    }
  }
  in_addr a{};
  if (::inet_pton(AF_INET, std::string(host).c_str(), &a) != 1) return std::nullopt;
  return SocketAddr{ntohl(a.s_addr), port};
}

std::string SocketAddr::ip_text() const {
  if (v6) {
    char buf[INET6_ADDRSTRLEN] = {};
    in6_addr a{};
    std::memcpy(&a, ip6.data(), ip6.size());
    if (::inet_ntop(AF_INET6, &a, buf, sizeof buf) == nullptr) return "::";
    return buf;
  }
  // Takes the bytes from the top down: 0x7F000001 gives 127, 0, 0 and 1.
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
         std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

std::string SocketAddr::to_string() const {
  // The brackets keep the port's colon apart from those of the address, so `parse` can read the
  // text back.
  if (v6) return "[" + ip_text() + "]:" + std::to_string(port);
  return ip_text() + ":" + std::to_string(port);
}

Result<std::vector<SocketAddr>> resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  // Asks for both families but one socket type; without the type the resolver may list each
  // address once per type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc != 0) return Error{rc == EAI_SYSTEM ? os_error_text(errno) : ::gai_strerror(rc)};
  std::vector<SocketAddr> out;
  for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    SocketAddr addr;
    if (ai->ai_family == AF_INET) {
      addr = from_sockaddr(*reinterpret_cast<const sockaddr_in*>(ai->ai_addr));
    } else if (ai->ai_family == AF_INET6) {
      addr = from_sockaddr6(*reinterpret_cast<const sockaddr_in6*>(ai->ai_addr));
    } else {
      continue;
    }
    // No service was passed to getaddrinfo, so its entries carry no port. It must be filled in
    // before the comparison below, which includes the port; otherwise duplicates would go
    // unnoticed.
    addr.port = port;
    bool seen = false;
    for (const SocketAddr& known : out) seen = seen || known == addr;
    if (!seen) out.push_back(addr);
  }
  ::freeaddrinfo(list);
  if (out.empty()) return Error{::gai_strerror(EAI_NONAME)};
  return out;
}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-assignment would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// --- TCP ---------------------------------------------------------------------------------

Result<TcpStream> TcpStream::connect(const SocketAddr& addr, Millis timeout) {
  // Non-blocking from the start, so that connect returns at once and the wait can be bounded by
  // `timeout`. Every early return below closes the socket through `fd`.
  Fd fd(::socket(addr.v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return os_error(errno);
  const sockaddr_in sa4 = to_sockaddr(addr);
  const sockaddr_in6 sa6 = to_sockaddr6(addr);
  const sockaddr* sa =
      addr.v6 ? reinterpret_cast<const sockaddr*>(&sa6) : reinterpret_cast<const sockaddr*>(&sa4);
  const socklen_t sa_len = addr.v6 ? sizeof sa6 : sizeof sa4;
  if (::connect(fd.get(), sa, sa_len) != 0) {
    if (errno != EINPROGRESS) return os_error(errno);
    if (Status ready = wait_ready(fd.get(), POLLOUT, timeout); !ready) return ready.error();
    // Writable only means the attempt has ended. SO_ERROR tells how: 0 for connected, else the
    // error code, for example ECONNREFUSED, which is not in errno.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return os_error(errno);
    if (err != 0) return os_error(err);
  }
  // Back to blocking: the connection's reader and writer threads wait in plain reads and writes.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
  return TcpStream(std::move(fd));
}

Status TcpStream::set_nodelay(bool on) {
  return set_flag(fd_.get(), IPPROTO_TCP, TCP_NODELAY, on);
}
Status TcpStream::set_keepalive(bool on) {
  return set_flag(fd_.get(), SOL_SOCKET, SO_KEEPALIVE, on);
}

Status TcpStream::set_read_timeout(Millis timeout) {
  return set_timeout(fd_.get(), SO_RCVTIMEO, timeout);
}

Status TcpStream::set_write_timeout(Millis timeout) {
  return set_timeout(fd_.get(), SO_SNDTIMEO, timeout);
}

// The copy has its own descriptor number but refers to the same socket: time-outs and options set
// through one handle apply to both, and the connection stays open until the last handle is closed.
Result<TcpStream> TcpStream::try_clone() const {
  Fd copy(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return os_error(errno);
  return TcpStream(std::move(copy));
}

Status TcpStream::shutdown_both() {
  if (::shutdown(fd_.get(), SHUT_RDWR) != 0) return os_error(errno);
  return Ok{};
}

// send may take only part of the data, so the span shrinks until nothing is left: if 4 of 10 bytes
// go out, the next round offers 6. A write time-out applies to each send, not to the whole call,
// and after a failure some bytes may already have been sent.
Status TcpStream::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a broken connection fail with EPIPE instead of raising SIGPIPE, which by
    // default ends the process.
    const ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return Ok{};
}

Result<std::size_t> TcpStream::read_some(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::recv(fd_.get(), out.data(), out.size(), 0);
    // An empty `out` also gives 0, so callers that take 0 for the end of the stream must pass room
    // for at least one byte.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return os_error(errno);
  }
}

// Repeats read_some on the part still missing. The read time-out counts anew for each piece, and
// bytes taken before a failure are gone from the stream, so a failed call cannot simply be
// repeated from the start.
Status TcpStream::read_exact(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    Result<std::size_t> n = read_some(out);
    if (!n) return n.error();
    if (*n == 0) return Error{"Verbindung vom Gegenüber beendet", ErrorKind::Closed};
    out = out.subspan(*n);
  }
  return Ok{};
}

Result<SocketAddr> TcpStream::peer_addr() const {
  // sockaddr_storage has room for either family; the real one is known only once the call has
  // filled it in.
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  if (::getpeername(fd_.get(), reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    return os_error(errno);
  }
  if (std::optional<SocketAddr> a = from_storage(sa)) return *a;
  return Error{os_error_text(EAFNOSUPPORT)};
}

Result<TcpListener> TcpListener::bind(const SocketAddr& addr, int backlog) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return os_error(errno);
  // Must come before bind, which is where the kernel checks for address conflicts.
  if (Status s = set_flag(fd.get(), SOL_SOCKET, SO_REUSEADDR, true); !s) return s.error();
  const sockaddr_in sa = to_sockaddr(addr);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    return os_error(errno);
  }
  if (::listen(fd.get(), backlog) != 0) return os_error(errno);
  return TcpListener(std::move(fd));
}

Result<std::pair<TcpStream, SocketAddr>> TcpListener::accept(Millis timeout) {
  // With a zero time-out the poll is skipped and accept4 itself blocks until a connection arrives.
  if (timeout.count() > 0) {
    if (Status ready = wait_ready(fd_.get(), POLLIN, timeout); !ready) return ready.error();
  }
  for (;;) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const int fd = ::accept4(fd_.get(), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (fd >= 0) return std::pair{TcpStream(Fd(fd)), from_sockaddr(sa)};
    if (errno != EINTR) return os_error(errno);
  }
}

Result<SocketAddr> TcpListener::local_addr() const {
  return local_of(fd_.get());
}

// --- UDP ---------------------------------------------------------------------------------

Result<UdpSocket> UdpSocket::bind(const SocketAddr& addr) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return os_error(errno);
  if (Status s = set_flag(fd.get(), SOL_SOCKET, SO_REUSEADDR, true); !s) return s.error();
  const sockaddr_in sa = to_sockaddr(addr);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    return os_error(errno);
  }
  return UdpSocket(std::move(fd));
}

Status UdpSocket::set_broadcast(bool on) {
  return set_flag(fd_.get(), SOL_SOCKET, SO_BROADCAST, on);
}

Status UdpSocket::send_to(std::span<const std::uint8_t> bytes, const SocketAddr& to) {
  const sockaddr_in sa = to_sockaddr(to);
  for (;;) {
    const ssize_t n = ::sendto(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    // A datagram goes out whole or not at all, so unlike write_all there is no remainder to send.
    if (n >= 0) return Ok{};
    if (errno != EINTR) return os_error(errno);
  }
}

Result<std::pair<std::size_t, SocketAddr>> UdpSocket::recv_from(std::span<std::uint8_t> out,
                                                                Millis timeout) {
  if (Status ready = wait_ready(fd_.get(), POLLIN, timeout); !ready) return ready.error();
  for (;;) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const ssize_t n =
        ::recvfrom(fd_.get(), out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&sa), &len);
    // 0 is a valid result here, an empty datagram, not the end of a stream. A datagram longer than
    // `out` is cut to fit and its rest is lost.
    if (n >= 0) return std::pair{static_cast<std::size_t>(n), from_sockaddr(sa)};
    if (errno != EINTR) return os_error(errno);
  }
}

// Besides setting the destination, this makes the socket receive only datagrams coming from `to`.
Status UdpSocket::connect(const SocketAddr& to) {
  const sockaddr_in sa = to_sockaddr(to);
  if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    return os_error(errno);
  }
  return Ok{};
}

Result<SocketAddr> UdpSocket::local_addr() const {
  return local_of(fd_.get());
}

}  // namespace engine::platform
