#pragma once
// The messages of the LAN protocol, their encoder and their decoder. The same bytes travel
// over LAN frames and through the web relay, so the decoder here is the one gate for every
// byte a peer sends: it yields a whole message or nothing, never a partial one.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "net_proto/wire.hpp"
#include "sim/command.hpp"
#include "sim/game_res.hpp"

namespace net_proto {

// What a match can hold; a snapshot or lobby message beyond it is refused whole, so that one
// frame cannot make the receiver build gigabytes of placeholder records.
inline constexpr std::size_t kMaxPlayers = 8;
inline constexpr std::size_t kMaxLobbySlots = 8;
inline constexpr std::size_t kMaxObjects = 131'072;
inline constexpr std::size_t kMaxFields = 4'096;
inline constexpr std::size_t kMaxShots = 65'536;
inline constexpr std::size_t kMaxEffects = 65'536;
inline constexpr std::size_t kMaxNotices = 256;
inline constexpr std::size_t kMaxQueue = 5;

// The wire's kind bytes.
inline constexpr std::uint8_t kKindHello = 1;
inline constexpr std::uint8_t kKindStart = 2;
inline constexpr std::uint8_t kKindSnapshot = 3;
inline constexpr std::uint8_t kKindCommand = 4;
inline constexpr std::uint8_t kKindBye = 5;
inline constexpr std::uint8_t kKindChat = 6;
inline constexpr std::uint8_t kKindLobbyState = 7;
inline constexpr std::uint8_t kKindSlotChoice = 8;

// Lobby slot kinds on the wire.
inline constexpr std::uint8_t kSlotOpen = 0;
inline constexpr std::uint8_t kSlotPlayer = 1;
inline constexpr std::uint8_t kSlotComputer = 2;
inline constexpr std::uint8_t kSlotClosed = 3;

// The research byte that means none runs.
inline constexpr std::uint8_t kNoResearch = 255;

struct SnapshotBody {
  std::optional<std::uint64_t> result;  // winning team once decided; 255: nobody won
  std::vector<sim::Player> players;
  std::vector<sim::SimObject> objects;  // dead ones included, in index order
  std::vector<sim::ResourceField> fields;
  std::vector<sim::Shot> shots;
  std::vector<sim::SimEffect> effects;  // since the previous snapshot
  std::vector<std::string> notices;     // for the receiving player
  sim::PlayerStats stats;               // of the receiving player
  float time = 0.0f;
  friend bool operator==(const SnapshotBody&, const SnapshotBody&) = default;
};

namespace msg {

struct Hello {
  std::uint8_t version = PROTOCOL_VERSION;
  std::uint8_t faction = 0;
  std::string name;
  friend bool operator==(const Hello&, const Hello&) = default;
};
struct StartEntry {
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  bool computer = false;
  std::string name;
  friend bool operator==(const StartEntry&, const StartEntry&) = default;
};
struct Start {
  std::uint8_t you = 0;  // the receiver's player index
  std::vector<StartEntry> players;
  std::string map_text;  // the whole map in its text format
  friend bool operator==(const Start&, const Start&) = default;
};
struct LobbyEntry {
  std::uint8_t kind = kSlotOpen;
  std::uint8_t faction = 0;
  std::uint8_t team = 0;
  std::string name;
  bool random_faction = false;
  friend bool operator==(const LobbyEntry&, const LobbyEntry&) = default;
};
struct LobbyState {
  std::uint8_t you = 0;  // the receiver's slot index
  std::vector<LobbyEntry> slots;
  std::string map_key;  // map name, "|", half-size
  friend bool operator==(const LobbyState&, const LobbyState&) = default;
};
// Held as team, then faction; written faction first.
struct SlotChoice {
  std::uint8_t team = 0;
  std::uint8_t faction = 0;
  friend bool operator==(const SlotChoice&, const SlotChoice&) = default;
};
// The biggest message, held through a pointer so that the others stay small.
// A copy copies the body.
struct Snapshot {
  std::unique_ptr<SnapshotBody> body;

  Snapshot() : body(std::make_unique<SnapshotBody>()) {}
  explicit Snapshot(SnapshotBody b) : body(std::make_unique<SnapshotBody>(std::move(b))) {}
  Snapshot(const Snapshot& other)
      : body(other.body ? std::make_unique<SnapshotBody>(*other.body) : nullptr) {}
  Snapshot(Snapshot&&) noexcept = default;
  Snapshot& operator=(const Snapshot& other) {
    if (this != &other) body = other.body ? std::make_unique<SnapshotBody>(*other.body) : nullptr;
    return *this;
  }
  Snapshot& operator=(Snapshot&&) noexcept = default;

  friend bool operator==(const Snapshot& a, const Snapshot& b) {
    if (!a.body || !b.body) return a.body == b.body;
    return *a.body == *b.body;
  }
};
struct Command {
  sim::CommandRecord command;
  friend bool operator==(const Command&, const Command&) = default;
};
struct Bye {
  friend bool operator==(const Bye&, const Bye&) = default;
};
struct Chat {
  std::string sender;
  std::string text;
  friend bool operator==(const Chat&, const Chat&) = default;
};

}  // namespace msg

using NetMessage = std::variant<msg::Hello, msg::Start, msg::LobbyState, msg::SlotChoice,
                                msg::Snapshot, msg::Command, msg::Bye, msg::Chat>;

// The kind byte of a message on the wire.
std::uint8_t wire_kind(const NetMessage& message);

// Never fails; one growable buffer per message.
Bytes encode_net_message(const NetMessage& message);

// A whole message or nothing, for any bytes at all.
std::optional<NetMessage> decode_net_message(std::span<const std::uint8_t> payload);

// True when the peer's decoder would accept the message's strings and counts, which the
// encoder does not check. The sending side refuses what is false here instead of sending
// something that the peer drops silently.
bool within_wire_limits(const NetMessage& message);

// The match's lists, borrowed: what a host sends every peer alike.
struct SnapshotView {
  float time = 0.0f;
  std::optional<std::uint64_t> result;
  std::span<const sim::Player> players;
  std::span<const sim::SimObject> objects;
  std::span<const sim::ResourceField> fields;
  std::span<const sim::Shot> shots;
  std::span<const sim::SimEffect> effects;
};
SnapshotView view_of(const SnapshotBody& body);
SnapshotView view_of(const sim::MatchState& match);
// A player's statistics record, zero when the match holds none for it.
sim::PlayerStats stats_of(const sim::MatchState& match, std::uint64_t player);
// The whole snapshot a host sends `player`, as one record: the match's lists, the messages
// addressed to the player and its statistics.
SnapshotBody snapshot_body_for(const sim::MatchState& match, std::uint64_t player);

// The kind byte and the part of a snapshot that is the same for every peer (time … effects).
// A host writes it once per pass and appends each peer's part to a copy.
Bytes encode_snapshot_shared(const SnapshotView& view);
// `shared` followed by one peer's notices (the newest kMaxNotices when there are more) and
// statistics; byte for byte what encode_net_message gives for the same snapshot.
Bytes encode_snapshot_for_peer(std::span<const std::uint8_t> shared,
                               std::span<const std::string> notices, const sim::PlayerStats& stats);
// The same, with the notices taken from the match's messages addressed to `player`.
Bytes encode_snapshot_for_peer(std::span<const std::uint8_t> shared,
                               std::span<const sim::PlayerMessage> messages, std::uint64_t player,
                               const sim::PlayerStats& stats);

}  // namespace net_proto
