/*
 * Turns NetMessage values into byte payloads and back. A payload is a kind byte followed by the
 * fields in a fixed order without names or tags, so an encoder and its reader must change
 * together. decode_net_message picks the reader by the kind byte, and the readers put defaults in
 * place of fields they could not read, then ask the WireReader once at the end whether anything
 * failed and drop the message if so. Snapshots have separate functions for their body. Encoding
 * checks no limits; within_wire_limits is the separate test for that, and no state is kept between
 * calls.
 */
#include "net_proto/messages.hpp"

#include <type_traits>

namespace net_proto {

namespace {

// Up-front room of the entry lists of Start and LobbyState; more grows as entries arrive.
constexpr std::size_t kEntryReserve = 8;
// Valid command kinds are 0 to 14. A new kind needs this raised and its own case in read_command,
// whose default branch takes whatever passes the bound.
constexpr std::uint8_t kCommandKinds = 15;

// Minimum payload lengths, kind byte included.
constexpr std::size_t kMinStart = 6;
// These minimums only turn away the shortest payloads early; passing one does not mean the message
// is complete, which the reader's failure state decides.
constexpr std::size_t kMinSnapshot = 6;
// Kind byte, own slot and a four-byte entry count: 1 + 1 + 4 = 6. The map key behind them is not
// counted.
constexpr std::size_t kMinLobbyState = 6;
// Kind byte, faction and team, which is the whole message.
constexpr std::size_t kMinSlotChoice = 3;
constexpr std::size_t kMinCommand = 2;

// Merges several lambdas into one callable by inheriting their call operators, so that std::visit
// picks the lambda by the type of the alternative held.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Lets the compiler deduce the lambda types from the braces, as lambdas have no names to write
// out.
template <class... F>
Overload(F...) -> Overload<F...>;

// The variant's index is the command's kind on the wire. Reordering the alternatives of the
// payload therefore changes the format and breaks the case numbers in read_command.
void put_command(Bytes& out, const sim::CommandRecord& c) {
  put_u8(out, static_cast<std::uint8_t>(c.payload.index()));
  put_u32_list(out, c.selection);
  // An exact lambda wins over the generic one at the end. A new command with fields but no lambda
  // of its own would still compile and send none of them.
  std::visit(Overload{
                 [&](const sim::cmd::Move& m) {
                   put_vec2(out, m.point);
                   put_bool(out, m.attack != 0);
                 },
                 [&](const sim::cmd::Attack& m) { put_index(out, m.target); },
                 [&](const sim::cmd::Mine& m) { put_index(out, m.field); },
                 [&](const sim::cmd::MineNear& m) { put_vec2(out, m.point); },
                 [&](const sim::cmd::Build& m) {
                   put_u8(out, m.kind);
                   put_vec2(out, m.point);
                 },
                 [&](const sim::cmd::Produce& m) { put_u8(out, m.kind); },
                 [&](const sim::cmd::Rally& m) {
                   // The point comes first and the optional field second, as case 11 of
                   // read_command expects.
                   put_vec2(out, m.point);
                   put_option_u32(out, m.field);
                 },
                 [&](const sim::cmd::Construct& m) { put_index(out, m.site); },
                 [&](const sim::cmd::Research& m) { put_u8(out, m.topic); },
                 [&](const sim::cmd::Patrol& m) { put_vec2(out, m.point); },
                 [](const auto&) {},  // the kinds without a payload
             },
             c.payload);
}

// Gives nothing for an unknown kind, an unreadable selection or a failed field. The selection is
// read before the switch because it precedes the fields of every kind, even those that have none.
std::optional<sim::CommandRecord> read_command(WireReader& r) {
  const auto kind = r.read_u8();
  if (!kind || *kind >= kCommandKinds) return std::nullopt;
  auto ids = r.read_u32_list();
  if (!ids) return std::nullopt;
  sim::CommandRecord c;
  c.selection = std::move(*ids);
  // A point that is not finite would reach the simulation's arithmetic: the whole message goes.
  switch (*kind) {
    // The case numbers are the variant indices that put_command writes: Move is the first
    // alternative, hence 0.
    case 0: {
      sim::cmd::Move m;
      m.point = r.read_finite_vec2().value_or(util::Vec2{});
      // The flag travels as a bool but is held as a number, so any nonzero attack value arrives as
      // 1.
      m.attack = r.read_bool().value_or(false) ? 1 : 0;
      c.payload = m;
      break;
    }
    case 1:
      c.payload = sim::cmd::Attack{r.read_u32().value_or(0)};
      break;
    case 2:
      c.payload = sim::cmd::Mine{r.read_u32().value_or(0)};
      break;
    case 3:
      c.payload = sim::cmd::MineNearest{};
      break;
    case 4:
      c.payload = sim::cmd::MineNear{r.read_finite_vec2().value_or(util::Vec2{})};
      break;
    case 5:
      c.payload = sim::cmd::Stop{};
      break;
    case 6:
      c.payload = sim::cmd::Hold{};
      break;
    case 7: {
      sim::cmd::Build m;
      m.kind = r.read_object_kind().value_or(0);
      m.point = r.read_finite_vec2().value_or(util::Vec2{});
      c.payload = m;
      break;
    }
    case 8:
      c.payload = sim::cmd::Produce{r.read_object_kind().value_or(0)};
      break;
    case 9:
      c.payload = sim::cmd::CancelLast{};
      break;
    case 10:
      c.payload = sim::cmd::CancelSite{};
      break;
    case 11: {
      sim::cmd::Rally m;
      m.point = r.read_finite_vec2().value_or(util::Vec2{});
      // Two layers of optional: the outer one is empty when the read failed, the inner one when
      // the sender named no field. Both leave m.field at its default here, and only the failure is
      // caught after the switch.
      if (const auto field = r.read_option_u32().value_or(std::nullopt)) m.field = *field;
      c.payload = m;
      break;
    }
    case 12:
      c.payload = sim::cmd::Construct{r.read_u32().value_or(0)};
      break;
    case 13:
      c.payload = sim::cmd::Research{r.read_u8().value_or(0)};
      break;
    // Only 14 gets here, since the bound at the top has refused 15 and above.
    default:
      c.payload = sim::cmd::Patrol{r.read_finite_vec2().value_or(util::Vec2{})};
      break;
  }
  // The one check for all the cases. Without it a truncated Attack would pass as an attack on
  // target 0.
  if (r.failed()) return std::nullopt;
  return c;
}

std::optional<msg::Hello> read_hello(WireReader& r) {
  // Guarantees that the version byte is there, so the next read can be dereferenced unchecked.
  if (r.size() < 2) return std::nullopt;
  msg::Hello h;
  h.version = *r.read_u8();
  // Another version is recognised whatever the rest of its greeting looks like.
  if (h.version != PROTOCOL_VERSION) return h;
  // Reached only with the same version; for another one the faction and name keep their defaults
  // and mean nothing.
  h.faction = r.read_faction().value_or(0);
  h.name = r.read_string().value_or(std::string{});
  if (r.failed()) return std::nullopt;
  return h;
}

std::optional<msg::Start> read_start(WireReader& r) {
  if (r.size() < kMinStart) return std::nullopt;
  msg::Start s;
  s.you = r.read_u8().value_or(0);
  // An unreadable count becomes 0, which skips the loop; the failure check at the end still
  // rejects the message.
  const std::uint32_t n = r.read_count().value_or(0);
  // The count comes from the peer, so it is bounded before it sizes the reservation or drives the
  // loop.
  if (n > kMaxPlayers) return std::nullopt;
  s.players.reserve(std::min<std::size_t>(n, kEntryReserve));
  // Stops at the first failed read instead of filling the list with default entries up to n.
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
    msg::StartEntry e;
    e.faction = r.read_faction().value_or(0);
    e.team = r.read_u8().value_or(0);
    e.computer = r.read_bool().value_or(false);
    e.name = r.read_string().value_or(std::string{});
    s.players.push_back(std::move(e));
  }
  s.map_text = r.read_string().value_or(std::string{});
  if (r.failed()) return std::nullopt;
  return s;
}

std::optional<msg::LobbyState> read_lobby_state(WireReader& r) {
  if (r.size() < kMinLobbyState) return std::nullopt;
  msg::LobbyState s;
  s.you = r.read_u8().value_or(0);
  const std::uint32_t n = r.read_count().value_or(0);
  if (n > kMaxLobbySlots) return std::nullopt;
  s.slots.reserve(std::min<std::size_t>(n, kEntryReserve));
  for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
    msg::LobbyEntry e;
    const std::uint8_t kind = r.read_u8().value_or(0);
    // A slot kind above kSlotClosed is taken as open rather than failing the whole lobby state.
    e.kind = kind > kSlotClosed ? kSlotOpen : kind;
    e.faction = r.read_faction().value_or(0);
    e.team = r.read_u8().value_or(0);
    e.name = r.read_string().value_or(std::string{});
    // Read after the name, because encode_net_message writes it last in each entry.
    e.random_faction = r.read_bool().value_or(false);
    s.slots.push_back(std::move(e));
  }
  s.map_key = r.read_string().value_or(std::string{});
  if (r.failed()) return std::nullopt;
  return s;
}

}  // namespace

// Defined with the snapshot body.
bool read_snapshot_body(WireReader& r, SnapshotBody& body);
// Appends the notices and statistics behind the shared part of a snapshot.
void put_snapshot_peer_part(Bytes& out, std::span<const std::string> notices,
                            const sim::PlayerStats& stats);

// The table follows the order of the alternatives in NetMessage, not the values of the kind
// constants. Adding or moving an alternative means changing the table at the same place, or
// messages go out under another kind.
std::uint8_t wire_kind(const NetMessage& message) {
  static constexpr std::uint8_t kByIndex[] = {kKindHello,      kKindStart,    kKindLobbyState,
                                              kKindSlotChoice, kKindSnapshot, kKindCommand,
                                              kKindBye,        kKindChat};
  return kByIndex[message.index()];
}

Bytes encode_net_message(const NetMessage& message) {
  if (const auto* snap = std::get_if<msg::Snapshot>(&message)) {
    // A snapshot without a body is sent as an empty one, so the receiver still gets a well-formed
    // message.
    const SnapshotBody empty;
    const SnapshotBody& body = snap->body ? *snap->body : empty;
    // No kind byte is put here: the shared part has to begin with it, as decode_net_message reads
    // it first. The peer part must follow, never precede.
    Bytes out = encode_snapshot_shared(view_of(body));
    put_snapshot_peer_part(out, body.notices, body.stats);
    return out;
  }
  Bytes out;
  put_u8(out, wire_kind(message));
  // Each lambda writes the fields in the order its reader takes them. Snapshot has returned above
  // and is listed only because std::visit needs a callable for every alternative.
  std::visit(Overload{
                 [&](const msg::Hello& m) {
                   put_u8(out, m.version);
                   put_u8(out, m.faction);
                   put_string(out, m.name);
                 },
                 [&](const msg::Start& m) {
                   put_u8(out, m.you);
                   // The count is narrowed to 32 bits and not checked; read_start refuses more
                   // than kMaxPlayers, so a longer list would be encoded but not accepted.
                   put_u32(out, static_cast<std::uint32_t>(m.players.size()));
                   for (const msg::StartEntry& e : m.players) {
                     put_u8(out, e.faction);
                     put_u8(out, e.team);
                     put_bool(out, e.computer);
                     put_string(out, e.name);
                   }
                   put_string(out, m.map_text);
                 },
                 [&](const msg::LobbyState& m) {
                   put_u8(out, m.you);
                   put_u32(out, static_cast<std::uint32_t>(m.slots.size()));
                   for (const msg::LobbyEntry& e : m.slots) {
                     put_u8(out, e.kind);
                     put_u8(out, e.faction);
                     put_u8(out, e.team);
                     put_string(out, e.name);
                     put_bool(out, e.random_faction);
                   }
                   put_string(out, m.map_key);
                 },
                 [&](const msg::SlotChoice& m) {
                   put_u8(out, m.faction);
                   put_u8(out, m.team);
                 },
                 [&](const msg::Command& m) { put_command(out, m.command); },
                 [&](const msg::Chat& m) {
                   put_string(out, m.sender);
                   put_string(out, m.text);
                 },
                 [](const msg::Snapshot&) {},
                 [](const msg::Bye&) {},
             },
             message);
  return out;
}

// Gives nothing for an empty payload, an unknown kind or a body that cannot be read, without
// telling these apart.
std::optional<NetMessage> decode_net_message(std::span<const std::uint8_t> payload) {
  if (payload.empty()) return std::nullopt;
  WireReader r(payload);
  switch (*r.read_u8()) {
    case kKindHello:
      if (auto m = read_hello(r)) return NetMessage{std::move(*m)};
      return std::nullopt;
    case kKindStart:
      if (auto m = read_start(r)) return NetMessage{std::move(*m)};
      return std::nullopt;
    case kKindSnapshot: {
      if (payload.size() < kMinSnapshot) return std::nullopt;
      msg::Snapshot m;
      // Fills the body through the pointer, which relies on a newly made Snapshot already owning
      // one.
      if (!read_snapshot_body(r, *m.body)) return std::nullopt;
      return NetMessage{std::move(m)};
    }
    case kKindCommand: {
      if (payload.size() < kMinCommand) return std::nullopt;
      if (auto c = read_command(r)) return NetMessage{msg::Command{std::move(*c)}};
      return std::nullopt;
    }
    case kKindBye:
      // Whatever follows the kind byte is ignored, as the message has no fields.
      return NetMessage{msg::Bye{}};
    case kKindChat: {
      msg::Chat m;
      m.sender = r.read_string().value_or(std::string{});
      m.text = r.read_string().value_or(std::string{});
      if (r.failed()) return std::nullopt;
      return NetMessage{std::move(m)};
    }
    case kKindLobbyState:
      if (auto m = read_lobby_state(r)) return NetMessage{std::move(*m)};
      return std::nullopt;
    case kKindSlotChoice: {
      if (payload.size() < kMinSlotChoice) return std::nullopt;
      msg::SlotChoice m;
      m.faction = r.read_faction().value_or(0);
      m.team = r.read_u8().value_or(0);
      if (r.failed()) return std::nullopt;
      return NetMessage{m};
    }
    default:
      return std::nullopt;
  }
}

// Tells whether a message keeps to the size and faction limits, and changes nothing in it.
// encode_net_message does not call this, so a sender that needs the guarantee has to ask first.
bool within_wire_limits(const NetMessage& message) {
  const auto text_ok = [](const std::string& s) { return s.size() <= MAX_WIRE_COUNT; };
  return std::visit(
      Overload{
          [&](const msg::Hello& m) { return text_ok(m.name); },
          [&](const msg::Start& m) {
            if (m.players.size() > kMaxPlayers || !text_ok(m.map_text)) return false;
            for (const msg::StartEntry& e : m.players) {
              // Factions are 0, 1 and 2; a 3 in a single entry fails the whole message.
              if (!text_ok(e.name) || e.faction > 2) return false;
            }
            return true;
          },
          [&](const msg::LobbyState& m) {
            if (m.slots.size() > kMaxLobbySlots || !text_ok(m.map_key)) return false;
            for (const msg::LobbyEntry& e : m.slots) {
              if (!text_ok(e.name) || e.faction > 2) return false;
            }
            return true;
          },
          [&](const msg::SlotChoice& m) { return m.faction <= 2; },
          [&](const msg::Command& m) { return m.command.selection.size() <= MAX_WIRE_COUNT; },
          [&](const msg::Chat& m) { return text_ok(m.sender) && text_ok(m.text); },
          [&](const msg::Snapshot& m) {
            // No body counts as within the limits, since it is encoded as an empty one.
            if (!m.body) return true;
            const SnapshotBody& b = *m.body;
            if (b.players.size() > kMaxPlayers || b.objects.size() > kMaxObjects ||
                b.fields.size() > kMaxFields || b.shots.size() > kMaxShots ||
                b.effects.size() > kMaxEffects) {
              return false;
            }
            for (const std::string& n : b.notices) {
              if (!text_ok(n)) return false;
            }
            return true;
          },
          [](const msg::Bye&) { return true; },
      },
      message);
}

}  // namespace net_proto
