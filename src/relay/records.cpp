/*
 * Builds and reads the relay's binary records and makes the HTTP requests for a room. A record is
 * a flag byte, two bytes of peer, four of length and then the data, with numbers low byte first.
 * relay_open and relay_join return the token that relay_post and relay_leave send along with the
 * room. relay_post bounds the reply and passes it through parse_relay_reply, so its callers get
 * data already inflated. No state is kept between calls.
 */
#include "relay/records.hpp"

#include <algorithm>

#include "engine/platform/deflate.hpp"
#include "online/web.hpp"

namespace relay {

namespace pf = engine::platform;

void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The caller must make sure that four bytes follow from `at` on. The cast comes before the shift,
// since a byte shifted by 24 as an int could reach the sign bit.
std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
         std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// Peer 300 with 5 bytes of data gives the flags, then 2C 01, then 05 00 00 00.
void append_relay_record(Bytes& body, std::uint8_t flags, std::uint16_t peer,
                         std::span<const std::uint8_t> data) {
  body.push_back(flags);
  body.push_back(static_cast<std::uint8_t>(peer & 0xFF));
  body.push_back(static_cast<std::uint8_t>(peer >> 8));
  put_u32(body, static_cast<std::uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
}

void append_relay_frame(Bytes& body, std::uint16_t peer, std::span<const std::uint8_t> message) {
  std::uint8_t flags = 0;
  if (!message.empty() && message[0] == 3) flags |= RelayFlags::SNAPSHOT;
  if (message.size() > kPlainLimit) {
    const Bytes packed = pf::deflate_raw(message, 1);
    append_relay_record(body, flags | RelayFlags::DEFLATED, peer, packed);
  } else {
    append_relay_record(body, flags, peer, message);
  }
}

std::vector<RelayRecord> parse_relay_reply(std::span<const std::uint8_t> reply) {
  std::vector<RelayRecord> out;
  std::size_t inflated = 0;
  std::size_t pos = 0;
  while (reply.size() - pos >= kRecordHeader) {
    const std::uint8_t flags = reply[pos];
    const auto peer = static_cast<std::uint16_t>(reply[pos + 1] | reply[pos + 2] << 8);
    const std::uint32_t length = get_u32(reply, pos + 3);
    // A record cut short ends the parse, and those before it are kept: with 20 bytes left, 7 are
    // header, so a length of 13 fits and 14 does not. pos thus never passes the end and the
    // subtractions cannot wrap.
    if (reply.size() - pos - kRecordHeader < length) break;
    const auto data = reply.subspan(pos + kRecordHeader, length);
    pos += kRecordHeader + length;
    if ((flags & RelayFlags::DEFLATED) == 0) {
      out.push_back({peer, flags, Bytes(data.begin(), data.end())});
      continue;
    }
    // A record may not inflate beyond its own cap, nor beyond what the reply has left.
    const std::size_t cap = std::min(kMaxInflatedRecord, kMaxInflatedReply - inflated);
    auto message = pf::inflate_raw(data, cap);
    if (!message) {
      // A record that is too large uses up its cap as if delivered, which bounds the work for one
      // reply. With caps of 64 per record and 100 per reply, two such records take 64 and 36, and
      // a third gets 0.
      if (message.error().kind == pf::InflateError::Kind::TooLarge) inflated += cap;
      continue;
    }
    inflated += message->size();
    // The flags stay as received, DEFLATED included, although the data is now plain.
    out.push_back({peer, flags, std::move(*message)});
  }
  return out;
}

std::string relay_url(std::string_view query) {
  return online::server_base_url() + "/api/relay.php?" + std::string(query);
}

namespace {

std::string room_query(std::string_view action, std::string_view room) {
  return "a=" + std::string(action) + "&raum=" + pf::query_component(room);
}

std::string peer_query(std::string_view action, std::string_view room, std::uint16_t peer) {
  return room_query(action, room) + "&peer=" + pf::query_component(std::to_string(peer));
}

}  // namespace

pf::Result<std::vector<RelayRecord>, std::string> relay_post(pf::HttpAgent& agent,
                                                             std::string_view room,
                                                             std::uint16_t peer,
                                                             std::string_view token,
                                                             std::span<const std::uint8_t> body) {
  Bytes reply;
  bool capped = false;
  const auto sink = [&](std::span<const std::uint8_t> chunk) {
    const std::size_t take = std::min(chunk.size(), kMaxReplyBytes - reply.size());
    reply.insert(reply.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    if (reply.size() < kMaxReplyBytes) return true;
    capped = true;  // the rest is not read
    return false;
  };
  auto result = agent.post_stream(
      relay_url(peer_query("io", room, peer)), body,
      {{"X-Token", std::string(token)}, {"Content-Type", "application/octet-stream"}},
      [](const pf::HttpResponse&) {}, sink);
  // A full buffer stops the transfer from inside sink, so an error with capped set is no failure;
  // what was received is parsed, and a record cut at its end is dropped.
  if (!result && !capped) return online::web_error_text(result.error());
  return parse_relay_reply(reply);
}

std::optional<std::uint16_t> parse_peer_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked at each digit, so value cannot overflow: 65535 passes, 65536 gives nothing.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

namespace {

// The reply of a request as text; an unreadable body counts as empty.
pf::Result<std::string, RelayRefusal> post_for_text(pf::HttpAgent& agent, const std::string& url) {
  auto r = agent.post_empty(url, online::kMaxTextBody);
  // The flag false marks a failed request, whose text the pumps put behind a phrase of their own;
  // with true the text is shown as it is.
  if (!r) return RelayRefusal{false, online::web_error_text(r.error())};
  return online::text_body(r->body).value_or(std::string());
}

}  // namespace

pf::Result<OpenedRoom, RelayRefusal> relay_open(pf::HttpAgent& agent) {
  auto text = post_for_text(agent, relay_url("a=open"));
  if (!text) return text.error();
  auto room = online::reply_value(*text, "raum");
  auto token = online::reply_value(*text, "token");
  if (!room || room->empty() || !token || token->empty()) {
    return RelayRefusal{true, "Webserver: unerwartete Antwort"};
  }
  return OpenedRoom{std::move(*room), std::move(*token)};
}

pf::Result<JoinedRoom, RelayRefusal> relay_join(pf::HttpAgent& agent, std::string_view room) {
  auto text = post_for_text(agent, relay_url(room_query("join", room)));
  if (!text) return text.error();
  const auto peer_text = online::reply_value(*text, "peer");
  auto token = online::reply_value(*text, "token");
  const auto peer = peer_text ? parse_peer_number(*peer_text) : std::nullopt;
  if (!peer || !token || token->empty())
    return RelayRefusal{true, "Webserver: unerwartete Antwort"};
  return JoinedRoom{*peer, std::move(*token)};
}

void relay_leave(pf::HttpAgent& agent, std::string_view room, std::uint16_t peer,
                 std::string_view token) {
  (void)agent.post_bytes(relay_url(peer_query("leave", room, peer)), {},
                         {{"X-Token", std::string(token)}});
}

}  // namespace relay
