#pragma once
// The web relay's exchange format: a body is a plain run of records (flags, peer, length,
// data; little-endian), one per LAN message, compressed when long, plus numbered snapshots
// compressed against one the guest acknowledged, acknowledgements and the server's notices.
// Also the four requests of the relay and their replies.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/http.hpp"
#include "engine/platform/result.hpp"

namespace relay {

using Bytes = std::vector<std::uint8_t>;

namespace RelayFlags {
inline constexpr std::uint8_t SNAPSHOT = 0x01;  // the data is (or encodes) a snapshot message
inline constexpr std::uint8_t DEFLATED = 0x02;  // a raw DEFLATE stream of the message
inline constexpr std::uint8_t DELTA = 0x04;     // a numbered snapshot against a base
inline constexpr std::uint8_t ACK = 0x08;       // 4 bytes: the newest snapshot applied
inline constexpr std::uint8_t NOTICE = 0x80;    // the server's "join" or "leave"
}  // namespace RelayFlags

inline constexpr std::size_t kRecordHeader = 7;
// Messages longer than this travel DEFLATED.
inline constexpr std::size_t kPlainLimit = 200;
// What one reply may bring: bytes read, output of one record, output of all its records.
inline constexpr std::size_t kMaxReplyBytes = 0x2000000;
inline constexpr std::size_t kMaxInflatedRecord = 0x4000000;
inline constexpr std::size_t kMaxInflatedReply = 0x8000000;
// A snapshot's dictionary is the tail of its base.
inline constexpr std::size_t kDictionaryBytes = 32768;

// A record read from a reply.
struct RelayRecord {
  std::uint16_t peer = 0;
  std::uint8_t flags = 0;  // as on the wire; DEFLATED stays set after inflating
  Bytes data;
  friend bool operator==(const RelayRecord&, const RelayRecord&) = default;
};

// One record for one encoded LAN message: SNAPSHOT when it starts with the snapshot kind,
// DEFLATED (level 1) when it is longer than 200 bytes.
void append_relay_frame(Bytes& body, std::uint16_t peer, std::span<const std::uint8_t> message);
// One record with the given flags and the data as it is.
void append_relay_record(Bytes& body, std::uint8_t flags, std::uint16_t peer,
                         std::span<const std::uint8_t> data);

// The records of a reply in order: an incomplete tail is ignored, DEFLATED records are
// inflated (a record over 64 MiB or one that fails is left out; once the reply has inflated
// 128 MiB, its further DEFLATED records are left out).
std::vector<RelayRecord> parse_relay_reply(std::span<const std::uint8_t> reply);

// "{base}/api/relay.php?{query}" with the base address of the moment.
std::string relay_url(std::string_view query);

// One "a=io" exchange: the records waiting for this peer, or the text of the failure. Reads
// at most 32 MiB of the reply.
engine::platform::Result<std::vector<RelayRecord>, std::string> relay_post(
    engine::platform::HttpAgent& agent, std::string_view room, std::uint16_t peer,
    std::string_view token, std::span<const std::uint8_t> body);

// Why opening or joining did not work: the request failed (`text` is web_error_text of it),
// or its reply lacked a value.
struct RelayRefusal {
  bool unexpected_reply = false;
  std::string text;
};

struct OpenedRoom {
  std::string room;
  std::string token;
};
struct JoinedRoom {
  std::uint16_t peer = 0;
  std::string token;
};

engine::platform::Result<OpenedRoom, RelayRefusal> relay_open(engine::platform::HttpAgent& agent);
engine::platform::Result<JoinedRoom, RelayRefusal> relay_join(engine::platform::HttpAgent& agent,
                                                              std::string_view room);
// Says goodbye; the outcome does not matter to anyone.
void relay_leave(engine::platform::HttpAgent& agent, std::string_view room, std::uint16_t peer,
                 std::string_view token);

// A peer number as the join reply gives it: an optional "+", then only digits, at most 65535.
std::optional<std::uint16_t> parse_peer_number(std::string_view text);

// Little-endian helpers of the record data.
void put_u32(Bytes& out, std::uint32_t value);
std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at);

}  // namespace relay
