/*
 * Plays the relay, lobby, chat and update server out of state held in memory. The routes set up
 * here pass through handle(), which waits out Delay faults without the lock, then takes mutex_ and
 * lets either a fault or the route's own body answer. The bodies therefore use the state without
 * locking, and must not call the public accessors that lock mutex_, which is not recursive. Relay
 * traffic moves through inboxes: joins, leaves and "io" records are appended to the receiver's
 * inbox, and the receiver's next "io" request takes it whole.
 */
#include "support/fake_vantorquel_server.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <thread>

namespace vq_test {

namespace {

// Top bit of a record's flags. relay_io refuses it from clients, so a record carrying it was
// written by relay() or put there by inject().
constexpr std::uint8_t kNotice = 0x80;

FakeReply text_reply(int status, std::string body) {
  return FakeReply{status, std::move(body), "text/plain; charset=utf-8", {}, {}};
}

FakeReply refuse(int status, const std::string& message) {
  return text_reply(status, "fehler=" + message);
}

// The whole text has to be decimal: "65535" passes, while "65536", "12x", "-1" and "" give
// nothing. A missing parameter is thus never mistaken for 0, the host's number.
std::optional<std::uint16_t> parse_peer(const std::string& text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// As strict as parse_peer. 0 is a valid value and, chat ids starting at 1, asks for the whole
// chat.
std::optional<std::uint64_t> parse_u64(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A field of a line-based reply may carry neither a line end nor a field separator.
std::string one_field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// A chat text keeps its tabs (the last field takes them) but no line ends.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Case is accepted but not folded: the same digits in other case count as another identity.
bool is_hex_id(const std::string& id) {
  return id.size() >= 16 && id.size() <= 64 &&
         id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

// web_ is already listening here, so a request that comes before its route is registered gets the
// web server's 404. The routes capture `this`.
FakeVantorquelServer::FakeVantorquelServer() : random_state_(std::random_device{}()) {
  const auto route = [this](const std::string& method, const std::string& path,
                            FakeReply (FakeVantorquelServer::*body)(const FakeRequest&)) {
    web_.on(method, path, [this, body](const FakeRequest& r) {
      return handle(r, [this, body](const FakeRequest& q) { return (this->*body)(q); });
    });
  };
  route("POST", "/api/relay.php", &FakeVantorquelServer::relay);
  route("GET", "/api/lobby.php", &FakeVantorquelServer::lobby_get);
  route("POST", "/api/lobby.php", &FakeVantorquelServer::lobby_post);
  // One body for both methods, because treff() itself tells reading from writing.
  route("GET", "/api/treff.php", &FakeVantorquelServer::treff);
  route("POST", "/api/treff.php", &FakeVantorquelServer::treff);
}

// Update requests are named by their path, the others by parameter "a". The manifest is tested
// first, since its path also starts with "/updates/".
std::string FakeVantorquelServer::action_of(const FakeRequest& request) {
  if (request.path == "/updates/latest.txt") return "latest";
  if (request.path.starts_with("/updates/")) return "file";
  return request.param("a");
}

// web_ hands out a copy of its log under its own lock, so entries can be moved out of it and
// mutex_ is not needed.
std::vector<FakeRequest> FakeVantorquelServer::requests(const std::string& action) const {
  std::vector<FakeRequest> out;
  for (FakeRequest& r : web_.requests()) {
    if (action_of(r) == action) out.push_back(std::move(r));
  }
  return out;
}

void FakeVantorquelServer::add_fault(FakeFault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void FakeVantorquelServer::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void FakeVantorquelServer::set_reject_tokens(bool reject) {
  std::lock_guard lock(mutex_);
  reject_tokens_ = reject;
}

namespace {

// A peer filter limits the fault to the relay: peer "0" hits the host's "io" and "leave", but no
// lobby or chat request.
bool hits(const FakeFault& f, const FakeRequest& request) {
  return (f.action.empty() || f.action == FakeVantorquelServer::action_of(request)) &&
         (f.peer.empty() || (request.path == "/api/relay.php" && f.peer == request.param("peer")));
}

}  // namespace

// Called with mutex_ held. Faults are tried in the order they were added and the first match
// answers; Delay is passed over because handle() has already served it.
std::optional<FakeReply> FakeVantorquelServer::fault_for(const FakeRequest& request) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->kind == FakeFault::Kind::Delay || !hits(*it, request)) continue;
    // Copied first, because the erase below destroys the entry. With times = 2 the first hit
    // leaves 1 and the second removes the fault; -1 is never counted down.
    const FakeFault fault = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    switch (fault.kind) {
      case FakeFault::Kind::Refuse:
        return refuse(fault.status, fault.message);
      case FakeFault::Kind::Delay:
        break;
      // The body must not be empty: its 64 bytes are announced and, with the cut at 0, none is
      // sent. The web server sleeps through the delay after handle() has returned, so mutex_ is
      // free meanwhile.
      case FakeFault::Kind::Stall: {
        FakeReply r = text_reply(200, std::string(64, 'x'));
        r.delay = fault.delay;
        r.cut_after = 0;
        return r;
      }
      case FakeFault::Kind::Close: {
        FakeReply r = text_reply(200, std::string(64, 'x'));
        r.cut_after = 0;
        return r;
      }
    }
  }
  return std::nullopt;
}

FakeReply FakeVantorquelServer::handle(const FakeRequest& request, const Route& body) {
  // A slow server: the request waits before it is looked at, so the answer is the state after
  // the wait.
  std::chrono::milliseconds delay{0};
  {
    // Held only while the delays are collected, not while sleeping.
    std::lock_guard lock(mutex_);
    std::erase_if(faults_, [&](FakeFault& f) {
      if (f.kind != FakeFault::Kind::Delay || !hits(f, request)) return false;
      // Matching delays do not add up: 100 ms and 300 ms make a wait of 300 ms, yet each of the
      // two uses up one of its times.
      delay = std::max(delay, f.delay);
      return f.times > 0 && --f.times == 0;
    });
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  // Held until the body has answered, which makes each request one atomic step on the rooms,
  // listings and chat.
  std::lock_guard lock(mutex_);
  if (auto faulted = fault_for(request)) return *faulted;
  return body(request);
}

// SplitMix64: the state advances by a fixed step and a mixed copy picks the letter. Callers hold
// mutex_, as the state is shared, and the alphabet must not be empty because its size is the
// divisor.
std::string FakeVantorquelServer::random_text(std::size_t n, std::string_view alphabet) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    random_state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = random_state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    out += alphabet[z % alphabet.size()];
  }
  return out;
}

// --- Relay

std::string FakeVantorquelServer::record(std::uint8_t flags, std::uint16_t peer,
                                         std::string_view data) {
  // Seven header bytes, then the data: flags, peer and length, the last two with the low byte
  // first. record(0x80, 258, "join") starts 80 02 01 04 00 00 00 and is 11 bytes long. relay_io
  // parses the same layout.
  std::string out;
  out += static_cast<char>(flags);
  out += static_cast<char>(peer & 0xFF);
  out += static_cast<char>(peer >> 8);
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  out.append(data);
  return out;
}

std::string FakeVantorquelServer::bomb_record(std::uint16_t peer, std::size_t inflated) {
  z_stream z{};
  // Negative window bits make a raw deflate stream, without zlib header or checksum.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  std::size_t left = inflated;
  for (;;) {
    const std::size_t n = std::min(left, zeros.size());
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    left -= n;
    // The last piece finishes the stream. 2.5 MiB go in as 1, 1 and 0.5 MiB, the third with
    // Z_FINISH; a size of 0 finishes at once with no input.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    // A full output buffer may mean that more is pending, so deflate runs again until it leaves
    // room.
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH && rc == Z_STREAM_END) break;
  }
  deflateEnd(&z);
  return record(0x02, peer, out);
}

std::vector<std::string> FakeVantorquelServer::rooms() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, room] : rooms_) out.push_back(name);
  return out;
}

std::vector<std::uint16_t> FakeVantorquelServer::guests(const std::string& room) const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint16_t> out;
  // An unknown room gives the same empty list as a room without guests.
  if (const auto it = rooms_.find(room); it != rooms_.end()) {
    for (const auto& [peer, guest] : it->second.guests) out.push_back(peer);
  }
  return out;
}

// The bytes skip every check of relay_io and are queued behind what already waits. An unknown room
// or peer is ignored silently.
void FakeVantorquelServer::inject(const std::string& room, std::uint16_t peer, std::string raw) {
  std::lock_guard lock(mutex_);
  const auto it = rooms_.find(room);
  if (it == rooms_.end()) return;
  if (peer == 0) {
    it->second.host_inbox += raw;
  } else if (const auto g = it->second.guests.find(peer); g != it->second.guests.end()) {
    g->second.inbox += raw;
  }
}

// "open" needs no room and "join" no token. For "io" and "leave" the checks run in the order
// action, room, peer number, token, which decides the status a request with several errors gets.
FakeReply FakeVantorquelServer::relay(const FakeRequest& request) {
  const std::string action = request.param("a");
  if (action == "open") {
    std::string name;
    // Draws again while the name is taken: emplace would keep the old room, and the caller would
    // get a token that does not fit it.
    do {
      name = random_text(16, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    } while (rooms_.count(name) != 0);
    Room room;
    room.host_token = random_text(32, "0123456789abcdef");
    // Copied before the room moves into the map, as the reply still needs it.
    const std::string token = room.host_token;
    rooms_.emplace(name, std::move(room));
    return text_reply(200, "raum=" + name + "\ntoken=" + token + "\n");
  }
  const std::string room_name = request.param("raum");
  const auto it = rooms_.find(room_name);
  if (action == "join") {
    // A closed room may still exist for its remaining guests, but to newcomers it looks like a
    // missing one.
    if (it == rooms_.end() || it->second.closed) return refuse(404, "Raum nicht gefunden");
    Room& room = it->second;
    // Numbers run from 1 and are not reused after a guest leaves. After 65535 the 16-bit counter
    // wraps to 0, which is the host's number and so serves as the mark of a full room.
    if (room.next_peer == 0) return refuse(409, "Raum voll");
    const std::uint16_t peer = room.next_peer++;
    Guest guest;
    guest.token = random_text(32, "0123456789abcdef");
    const std::string token = guest.token;
    room.guests[peer] = std::move(guest);
    room.host_inbox += record(kNotice, peer, "join");
    return text_reply(200, "peer=" + std::to_string(peer) + "\ntoken=" + token + "\n");
  }
  if (action != "io" && action != "leave") return refuse(400, "unbekannte Aktion");
  if (it == rooms_.end()) return refuse(404, "Raum nicht gefunden");
  const auto peer = parse_peer(request.param("peer"));
  if (!peer) return refuse(400, "Peer fehlt");
  Room& room = it->second;
  const std::string token = request.header("X-Token");
  // Stays null for an unknown guest and for the host of a closed room; both get the same 403 as a
  // wrong token.
  const std::string* expected = nullptr;
  if (*peer == 0) {
    if (!room.closed) expected = &room.host_token;
  } else if (const auto g = room.guests.find(*peer); g != room.guests.end()) {
    expected = &g->second.token;
  }
  if (expected == nullptr || reject_tokens_ || token.empty() || token != *expected) {
    return refuse(403, "Token ungültig");
  }
  if (action == "io") return relay_io(request, room, room_name, *peer);
  if (*peer == 0) {
    // The room outlives its host so that the guests can fetch the notice with their next "io".
    room.closed = true;
    for (auto& [p, guest] : room.guests) guest.inbox += record(kNotice, 0, "leave");
  } else {
    // Drops the guest's unread inbox too. `expected` points into this entry and must not be read
    // afterwards.
    room.guests.erase(*peer);
    if (!room.closed) room.host_inbox += record(kNotice, *peer, "leave");
  }
  // Covers a host leaving an empty room as well as the last guest leaving a closed one. `room`
  // refers into the erased entry, so nothing below may use it.
  if (room.closed && room.guests.empty()) rooms_.erase(it);
  return text_reply(200, "ok=1\n");
}

FakeReply FakeVantorquelServer::relay_io(const FakeRequest& request, Room& room,
                                         const std::string& room_name, std::uint16_t peer) {
  (void)room_name;
  // Check the whole body before delivering any of it.
  struct Rec {
    std::uint8_t flags;
    // The addressee in a host's record; ignored in a guest's.
    std::uint16_t peer;
    // Points into the request body, which outlives the records.
    std::string_view data;
  };
  std::vector<Rec> records;
  const std::string_view body = request.body;
  std::size_t pos = 0;
  while (pos < body.size()) {
    if (body.size() - pos < 7) return refuse(400, "Daten unvollständig");
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(body[pos + i]); };
    Rec r{b(0), static_cast<std::uint16_t>(b(1) | (b(2) << 8)), {}};
    // Low byte first. The top byte is widened before its shift, so it cannot reach the sign bit of
    // an int.
    const std::uint32_t n = b(3) | (b(4) << 8) | (b(5) << 16) | (std::uint32_t(b(6)) << 24);
    // Compares with what is left after the header, which the check above guarantees to be there.
    // With 12 bytes left, a length of 5 fits and 6 is refused.
    if (body.size() - pos - 7 < n) return refuse(400, "Daten unvollständig");
    if (r.flags & kNotice) return refuse(400, "Hinweise schreibt nur der Server");
    r.data = body.substr(pos + 7, n);
    records.push_back(r);
    pos += 7 + n;
  }
  std::string reply;
  if (peer == 0) {
    for (const Rec& r : records) {
      const auto g = room.guests.find(r.peer);
      if (g == room.guests.end()) continue;  // no such guest: dropped
      // The peer field changes meaning on the way: the host wrote the addressee, the guest reads
      // the sender, 0.
      g->second.inbox += record(r.flags, 0, r.data);
    }
    reply = std::move(room.host_inbox);
    // A moved-from string has no specified content; clearing it ensures nothing is delivered
    // twice.
    room.host_inbox.clear();
  } else {
    // at() cannot fail, since relay() has just found this peer's token in the same map.
    Guest& guest = room.guests.at(peer);
    // A guest speaks only to the host, and only as itself.
    if (!room.closed) {
      // Stamped with the sender's checked number: guest 3 writing 5 still arrives as 3. In a
      // closed room the records are dropped, but the guest still collects its inbox.
      for (const Rec& r : records) room.host_inbox += record(r.flags, peer, r.data);
    }
    reply = std::move(guest.inbox);
    guest.inbox.clear();
  }
  return FakeReply{200, std::move(reply), "application/octet-stream", {}, {}};
}

// --- Lobby

std::vector<FakeListing> FakeVantorquelServer::listings() const {
  std::lock_guard lock(mutex_);
  return listings_;
}

void FakeVantorquelServer::set_list_body(std::optional<std::string> body) {
  std::lock_guard lock(mutex_);
  list_body_ = std::move(body);
}

FakeReply FakeVantorquelServer::lobby_get(const FakeRequest& request) {
  if (request.param("a") != "list") return refuse(400, "unbekannte Aktion");
  // Tests whether a body is set, not whether it has text: an empty string gives an empty list
  // reply.
  if (list_body_) return text_reply(200, *list_body_);
  std::string body;
  for (const FakeListing& l : listings_) {
    body += std::to_string(l.number) + "\t" + l.room + "\t" + l.name + "\t" + l.map + "\t" +
            l.players + "\t" + l.max + "\t" + l.version + "\n";
  }
  return text_reply(200, body);
}

// A listing belongs to the identity that announced it, so each identity has at most one.
FakeReply FakeVantorquelServer::lobby_post(const FakeRequest& request) {
  const std::string action = request.param("a");
  const std::string id = request.param("id");
  if (!is_hex_id(id)) return refuse(400, "Kennung fehlt");
  const auto mine = std::find_if(listings_.begin(), listings_.end(),
                                 [&](const FakeListing& l) { return l.id == id; });
  if (action == "close") {
    // Closing what is not listed also succeeds, so a repeated close gets the same answer.
    if (mine != listings_.end()) listings_.erase(mine);
    return text_reply(200, "ok=1\n");
  }
  if (action != "host") return refuse(400, "unbekannte Aktion");
  const std::string room = request.param("raum");
  // The form of the names that "open" draws; whether such a room exists is not checked.
  if (room.size() != 16 ||
      room.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
          std::string::npos) {
    return refuse(400, "Raum ungültig");
  }
  FakeListing listing;
  listing.id = id;
  listing.room = room;
  listing.name = one_field(request.param("name"));
  listing.map = one_field(request.param("karte"));
  listing.players = one_field(request.param("spieler"));
  listing.max = one_field(request.param("max"));
  listing.version = one_field(request.param("version"));
  if (mine != listings_.end()) {
    // A renewed announcement keeps its number and its place in the list.
    listing.number = mine->number;
    *mine = std::move(listing);
  } else {
    // The first listing gets 1, and a number is not given again after a close.
    listing.number = ++listing_counter_;
    listings_.push_back(std::move(listing));
  }
  return text_reply(200, "ok=1\n");
}

// --- Lobby chat

std::vector<FakeChatLine> FakeVantorquelServer::chat_lines() const {
  std::lock_guard lock(mutex_);
  return chat_;
}

std::map<std::string, FakePresence> FakeVantorquelServer::presence() const {
  std::lock_guard lock(mutex_);
  return presence_;
}

void FakeVantorquelServer::add_chat_line(std::string name, std::string text) {
  std::lock_guard lock(mutex_);
  // Ids rise by one from the last line, the same rule as for "sagen", so readers can ask for what
  // is newer.
  const std::uint64_t id = chat_.empty() ? 1 : chat_.back().id + 1;
  chat_.push_back({id, one_field(std::move(name)), one_line(std::move(text))});
}

FakeReply FakeVantorquelServer::treff(const FakeRequest& request) {
  const std::string action = request.param("a");
  // Counted when called: a ping includes itself, as its entry is made first. Entries are not
  // removed, so this is the number of identities that have pinged.
  const auto online = [&] { return "online=" + std::to_string(presence_.size()) + "\n"; };
  if (action == "lesen" && request.method == "GET") {
    const auto seit = parse_u64(request.param("seit"));
    if (!seit) return refuse(400, "seit fehlt");
    std::string body;
    for (const FakeChatLine& l : chat_) {
      if (l.id > *seit) body += std::to_string(l.id) + "\t0\t" + l.name + "\t" + l.text + "\n";
    }
    return text_reply(200, body + online());
  }
  if (request.method != "POST") return refuse(405, "nur POST");
  const std::string id = request.param("id");
  if (!is_hex_id(id)) return refuse(400, "Kennung fehlt");
  if (action == "ping") {
    presence_[id] = {one_field(request.param("name")), one_field(request.param("version")),
                     one_field(request.param("ort"))};
    return text_reply(200, online());
  }
  if (action == "sagen") {
    std::string text = one_line(request.param("text"));
    if (text.empty()) return refuse(400, "Text fehlt");
    const std::uint64_t next = chat_.empty() ? 1 : chat_.back().id + 1;
    chat_.push_back({next, one_field(request.param("name")), std::move(text)});
    return text_reply(200, "ok=1\n");
  }
  return refuse(400, "unbekannte Aktion");
}

// --- Updates

void FakeVantorquelServer::set_latest(std::string manifest) {
  set_file("latest.txt", std::move(manifest));
}

void FakeVantorquelServer::set_file(const std::string& name, std::string bytes) {
  // Built once and captured by value, so each request gets the same bytes until another call for
  // this name replaces the route.
  const FakeReply reply{200, std::move(bytes), "application/octet-stream", {}, {}};
  web_.on("GET", "/updates/" + name, [this, reply](const FakeRequest& r) {
    // Goes through handle() so that faults for "latest" and "file" apply to update files too.
    return handle(r, [&reply](const FakeRequest&) { return reply; });
  });
}

}  // namespace vq_test
