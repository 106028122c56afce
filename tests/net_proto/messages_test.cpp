/*
 * Pins down the wire format from both ends: fixed byte strings for small messages, altered
 * payloads for what the decoder refuses or tolerates, and round trips over random and played data.
 * Many cases start from a valid message, change one value before encoding or one byte after it,
 * and look at what decodes. The byte edits rest on offsets that hold for a snapshot with one
 * player, no result and an idle ship as first object, so a change of layout must move them too.
 * Random data comes from fixed seeds, so a failure can be repeated.
 */
#include "net_proto/messages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "net_proto/fuzz.hpp"
#include "net_proto/samples.hpp"
#include "util/hex.hpp"

namespace {

using namespace net_proto;

// The bytes of a payload written out in a test; a typo in it fails the test.
Bytes hex(std::string_view text) {
  // The parser has to skip blanks, since the payloads below are grouped with single and double
  // spaces.
  std::optional<Bytes> bytes = util::parse_hex(text);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns one. The test goes on with an empty payload and is already marked as failed.
  EXPECT_TRUE(bytes.has_value()) << text;
  return bytes.value_or(Bytes{});
}

// Overwrites four bytes in place, lowest byte first as on the wire: 131,072 is 0x00020000 and
// becomes 00 00 02 00. The caller must make sure that at + 4 does not pass the end.
void put_raw(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The object a decoder yields for a dead record. The two fields are set to what unsent data reads
// as, so that whole objects can be compared with ==.
sim::SimObject blank() {
  sim::SimObject o;
  o.last_hit_time = 0.0f;
  o.rally_kind = sim::kRallyNone;
  return o;
}

// The alert time does not travel and decodes as zero. It is zero here too, or a round trip would
// not compare equal.
sim::Player player(std::uint8_t faction, std::uint8_t team) {
  sim::Player p;
  p.last_alert_time = 0.0f;
  p.faction = faction;
  p.team = team;
  return p;
}

// An alive object, idle, without lists or a rally point: the 116-byte record.
sim::SimObject idle_ship(std::uint64_t owner) {
  // Starting from blank() keeps the unsent hit time at zero, so this ship survives a round trip
  // unchanged.
  sim::SimObject o = blank();
  o.alive = true;
  o.owner = owner;
  o.kind = sim::kKindScout;
  o.pos = {12.5f, -3.0f};
  o.hull = 40.0f;
  o.max_hull = 40.0f;
  return o;
}

template <class T>
const T& as(const std::optional<NetMessage>& m) {
  return std::get<T>(*m);
}

// The reference points into the message, so the optional must outlive it. Callers assert that the
// message decoded first, as an empty optional must not be dereferenced.
const SnapshotBody& body(const std::optional<NetMessage>& m) {
  return *std::get<msg::Snapshot>(*m).body;
}

// Offsets in the snapshot of one player and one idle ship.
constexpr std::size_t kObjectAt = 42;  // its alive byte
// The alive byte comes first and the owner's four bytes follow it.
constexpr std::size_t kOwnerAt = kObjectAt + 1;
constexpr std::size_t kOrderAt = kObjectAt + 79;
constexpr std::size_t kTargetTagAt = kOrderAt + 1;
constexpr std::size_t kResearchAt = kObjectAt + 114;
// The last byte of the record: 115 bytes come before it and an idle ship takes 116. Without a
// rally point nothing follows the tag.
constexpr std::size_t kRallyTagAt = kObjectAt + 115;

// The offsets above hold for the encoding of this body. Another player, a result or a longer first
// record would shift them.
SnapshotBody one_ship() {
  SnapshotBody b;
  b.time = 61.5f;
  b.players = {player(1, 0)};
  b.objects = {idle_ship(0)};
  return b;
}

// Comparing with written bytes catches a change made to encoder and decoder alike, which a round
// trip would let through. The wire order can differ from the order of the struct: a slot choice
// sends its faction before its team, and a rally command sends its point before the optional
// field.
TEST(Golden, BytesOfSmallMessages) {
  const struct {
    const char* what;
    NetMessage message;
    const char* bytes;
  } cases[] = {
      {"move", msg::Command{{{3, 7}, sim::cmd::Move{{10.5f, -4.0f}, 1}}},
       "04 00 02 00 00 00 03 00 00 00 07 00 00 00 00 00 28 41 00 00 80 C0 01"},
      {"hello", msg::Hello{13, 1, "Anna"}, "01 0D 01 04 00 00 00 41 6E 6E 61"},
      {"slot choice", msg::SlotChoice{.team = 5, .faction = 2}, "08 02 05"},
      {"chat", msg::Chat{"Host", "Hi"}, "06 04 00 00 00 48 6F 73 74 02 00 00 00 48 69"},
      {"rally", msg::Command{{{12}, sim::cmd::Rally{5, {1.0f, 2.0f}}}},
       "04 0B 01 00 00 00 0C 00 00 00 00 00 80 3F 00 00 00 40 01 05 00 00 00"},
      {"bye", msg::Bye{}, "05"},
  };
  // Both directions are checked against the text, so neither side can lean on an error in the
  // other.
  for (const auto& c : cases) {
    EXPECT_EQ(encode_net_message(c.message), hex(c.bytes)) << c.what;
    const auto back = decode_net_message(hex(c.bytes));
    ASSERT_TRUE(back) << c.what;
    EXPECT_EQ(*back, c.message) << c.what;
  }
}

TEST(Golden, EmptyOnePlayerSnapshotIs74BytesAndAnIdleShipAdds116) {
  SnapshotBody b;
  b.players = {player(0, 0)};
  const Bytes empty = encode_net_message(msg::Snapshot{b});
  // 42 bytes reach up to the first object: kind 1, time 4, result tag 1, player count 4, player
  // 28, object count 4. The other 32 are three empty list counts, the notice count and 16 bytes of
  // statistics.
  EXPECT_EQ(empty.size(), 74u);
  b.objects = {idle_ship(0)};
  EXPECT_EQ(encode_net_message(msg::Snapshot{b}).size(), 74u + 116u);
  b.objects.push_back(blank());  // a dead object is one byte
  EXPECT_EQ(encode_net_message(msg::Snapshot{b}).size(), 74u + 117u);
}

// An expected nullopt means the payload is refused. The other rows show where the decoder is
// lenient: bytes after the end are ignored, an unknown slot kind or optional tag falls back to a
// default, and broken text is repaired. A faction out of range or a list longer than its data
// still fails the message.
TEST(Decode, RulesOfTheMessageLayouts) {
  const std::string mb(1'000'000, 'x');
  // 40 42 0F 00 is 0x000F4240, exactly 1,000,000, and all those bytes are present. The four zeros
  // added below are the empty second string.
  Bytes chat_at_limit = hex("06 40 42 0F 00");
  chat_at_limit.insert(chat_at_limit.end(), mb.begin(), mb.end());
  chat_at_limit.insert(chat_at_limit.end(), {0, 0, 0, 0});
  // One more than the limit, with the extra byte really there, so the refusal comes from the limit
  // and not from missing data.
  Bytes chat_over_limit = hex("06 41 42 0F 00");
  chat_over_limit.insert(chat_over_limit.end(), mb.begin(), mb.end());
  chat_over_limit.insert(chat_over_limit.end(), {'x', 0, 0, 0, 0});

  const struct {
    const char* what;
    Bytes payload;
    std::optional<NetMessage> expect;
  } cases[] = {
      {"empty", {}, std::nullopt},
      {"kind 0", hex("00 00 00 00 00 00"), std::nullopt},
      {"kind 9", hex("09 00 00 00 00 00"), std::nullopt},
      {"kind 255", hex("FF"), std::nullopt},
      {"hello of another version, two bytes", hex("01 0C"), msg::Hello{12, 0, ""}},
      {"hello of another version, junk after it", hex("01 0C 07 FF FF FF FF"),
       msg::Hello{12, 0, ""}},
      {"hello of one byte", hex("01"), std::nullopt},
      {"hello with faction 3", hex("01 0D 03 00 00 00 00"), std::nullopt},
      {"hello without its name", hex("01 0D 01"), std::nullopt},
      {"lobby slot kind 9 reads as open",
       hex("07 02 01 00 00 00  09 01 04 01 00 00 00 41 01  03 00 00 00 4B 7C 33"),
       msg::LobbyState{2, {{kSlotOpen, 1, 4, "A", true}}, "K|3"}},
      {"lobby slot faction 3", hex("07 02 01 00 00 00  01 03 04 01 00 00 00 41 01  00 00 00 00"),
       std::nullopt},
      {"lobby state of five bytes", hex("07 00 00 00 00"), std::nullopt},
      {"string of 1,000,000 bytes", chat_at_limit, msg::Chat{mb, ""}},
      {"string of 1,000,001 bytes", chat_over_limit, std::nullopt},
      {"string claiming 1,000,000 bytes with 3 there", hex("06 40 42 0F 00 41 42 43"),
       std::nullopt},
      {"invalid UTF-8 becomes U+FFFD", hex("06 03 00 00 00 41 FF 42 00 00 00 00"),
       msg::Chat{"A\xEF\xBF\xBD"
                 "B",
                 ""}},
      {"optional tag 2 is absent and takes one byte",
       hex("04 0B 00 00 00 00 00 00 80 3F 00 00 00 40 02 05 00 00 00"),
       msg::Command{{{}, sim::cmd::Rally{std::nullopt, {1.0f, 2.0f}}}}},
      {"command kind 15", hex("04 0F 00 00 00 00"), std::nullopt},
      {"command of one byte", hex("04"), std::nullopt},
      {"research type 200 decodes", hex("04 0D 00 00 00 00 C8"),
       msg::Command{{{}, sim::cmd::Research{200}}}},
      {"build of kind 20", hex("04 07 00 00 00 00 14 00 00 00 00 00 00 00 00"), std::nullopt},
      {"produce of kind 19", hex("04 08 00 00 00 00 13"),
       msg::Command{{{}, sim::cmd::Produce{19}}}},
      {"id list claiming 1,000,001", hex("04 05 41 42 0F 00"), std::nullopt},
      {"id list claiming more than is there", hex("04 05 FF FF 00 00 01 00 00 00"), std::nullopt},
      {"bye with trailing bytes", hex("05 01 02 03"), msg::Bye{}},
      {"chat with extra bytes", hex("06 01 00 00 00 41 01 00 00 00 42 FF FF"), msg::Chat{"A", "B"}},
      {"slot choice", hex("08 01 09"), msg::SlotChoice{.team = 9, .faction = 1}},
      {"slot choice of two bytes", hex("08 01"), std::nullopt},
      {"slot choice faction 3", hex("08 03 00"), std::nullopt},
      {"start of five bytes", hex("02 00 00 00 00"), std::nullopt},
      {"start", hex("02 01 01 00 00 00  02 07 01 01 00 00 00 42  02 00 00 00 4D 3D"),
       msg::Start{1, {{2, 7, true, "B"}}, "M="}},
      {"start with faction 3", hex("02 01 01 00 00 00  03 07 01 01 00 00 00 42  00 00 00 00"),
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_net_message(c.payload), c.expect) << c.what;
  }
}

// The points are the only hostile part, as the ids and kinds are ordinary. Both coordinates and
// both signs of infinity occur, so a check of just one coordinate would be noticed.
TEST(Decode, NonFiniteCommandPointsFailTheMessage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const sim::CommandPayload hostile[] = {
      sim::cmd::Move{{nan, 0.0f}, 0},
      sim::cmd::Move{{0.0f, -inf}, 1},
      sim::cmd::MineNear{{inf, 0.0f}},
      sim::cmd::Build{{0.0f, nan}, sim::kKindSupply},
      sim::cmd::Rally{std::nullopt, {nan, nan}},
      sim::cmd::Patrol{{-inf, 1.0f}},
  };
  for (const sim::CommandPayload& p : hostile) {
    const Bytes bytes = encode_net_message(msg::Command{{{1, 2}, p}});
    EXPECT_FALSE(decode_net_message(bytes)) << "command kind " << p.index();
  }
}

// Eight entries pass and nine fail, in the decoder and in within_wire_limits alike. The two must
// agree, or a sender could pass its own check and still be refused by the peer.
TEST(Decode, LobbyAndStartListsAreCappedAtEight) {
  msg::Start start{0, std::vector<msg::StartEntry>(8, {1, 0, false, "P"}), "map"};
  msg::LobbyState lobby{0, std::vector<msg::LobbyEntry>(8, {kSlotPlayer, 0, 0, "P", false}), "k"};
  EXPECT_TRUE(decode_net_message(encode_net_message(start)));
  EXPECT_TRUE(decode_net_message(encode_net_message(lobby)));
  start.players.push_back(start.players.back());
  lobby.slots.push_back(lobby.slots.back());
  EXPECT_FALSE(decode_net_message(encode_net_message(start)));
  EXPECT_FALSE(decode_net_message(encode_net_message(lobby)));
  EXPECT_FALSE(within_wire_limits(start));
  EXPECT_FALSE(within_wire_limits(lobby));
  // A map text the peer would refuse is refused before it is sent.
  start.players.pop_back();
  // Back at eight players the message is fine again, so the refusal below can only come from the
  // map text.
  EXPECT_TRUE(within_wire_limits(start));
  start.map_text.assign(MAX_WIRE_COUNT + 1, '#');
  EXPECT_FALSE(within_wire_limits(start));
}

TEST(Snapshot, FieldRulesOfTheBody) {
  // Edits of single bytes start from this encoding. The two assertions below make sure that its
  // size fits the offsets and that it decodes to the same ship before anything is changed.
  const Bytes base = encode_net_message(msg::Snapshot{one_ship()});
  ASSERT_EQ(base.size(), 74u + 116u);
  ASSERT_EQ(decode_net_message(base), NetMessage{msg::Snapshot{one_ship()}});

  {  // result 255: decided without a winner; tag 7: running
    SnapshotBody b = one_ship();
    b.result = 255;
    const auto decided = decode_net_message(encode_net_message(msg::Snapshot{b}));
    ASSERT_TRUE(decided);
    EXPECT_EQ(body(decided).result, std::optional<std::uint64_t>(255));
    Bytes running = base;
    // Byte 5 is the result tag, after the kind and four bytes of time. Any tag but the one for a
    // present value has to count as absent; 7 stands for those here.
    running[5] = 7;
    const auto r = decode_net_message(running);
    ASSERT_TRUE(r);
    EXPECT_FALSE(body(r).result);
  }
  {  // an absent target tag 2 takes one byte; the load follows
    Bytes b = base;
    b[kTargetTagAt] = 2;
    const auto m = decode_net_message(b);
    ASSERT_TRUE(m);
    // Comparing the whole object also shows that the bytes after the tag were read from the right
    // place.
    EXPECT_EQ(body(m).objects[0], one_ship().objects[0]);
  }
  {  // research: 255 none, 12 the last type, 13 … 254 none
    // An unknown type must also leave research_type at 0, so that no out-of-range value stays in
    // the object. Type 0 is a real one, which is why researching has to be looked at first.
    for (const auto& [byte, researching, type] : {std::tuple{255, false, 0},
                                                  {12, true, 12},
                                                  {0, true, 0},
                                                  {13, false, 0},
                                                  {200, false, 0},
                                                  {254, false, 0}}) {
      Bytes b = base;
      b[kResearchAt] = static_cast<std::uint8_t>(byte);
      const auto m = decode_net_message(b);
      ASSERT_TRUE(m) << byte;
      EXPECT_EQ(body(m).objects[0].researching, researching) << byte;
      EXPECT_EQ(body(m).objects[0].research_type, type) << byte;
    }
  }
  {  // rally tag 2: no rally point, one byte; the field count follows directly
    Bytes b = base;
    b[kRallyTagAt] = 2;
    const auto m = decode_net_message(b);
    ASSERT_TRUE(m);
    EXPECT_EQ(body(m).objects[0].rally_kind, sim::kRallyNone);
  }
  {  // mine phase 9 reads as 2
    SnapshotBody s = one_ship();
    s.fields = {sim::ResourceField{}};
    s.objects[0].order = sim::order::Mine{.field = 0, .timer = 1.5f, .state = 1};
    Bytes b = encode_net_message(msg::Snapshot{s});
    // The phase lies five bytes after the order tag: the tag itself and one four-byte value come
    // before it.
    b[kOrderAt + 5] = 9;
    const auto m = decode_net_message(b);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<sim::order::Mine>(body(m).objects[0].order).state, 2);
  }
  {  // a field's model variant above 5 reads as 5
    SnapshotBody s = one_ship();
    s.fields = {sim::ResourceField{}};
    // The encoder gets the value as it is, and the decoder brings it down to 5 without failing the
    // snapshot.
    s.fields[0].variant = 200;
    const auto m = decode_net_message(encode_net_message(msg::Snapshot{s}));
    ASSERT_TRUE(m);
    EXPECT_EQ(body(m).fields[0].variant, 5u);
  }
  {  // order tag 9 and effect tag 5 fail the snapshot
    Bytes b = base;
    b[kOrderAt] = 9;
    // Unlike a phase or a variant, an unknown tag leaves open how many bytes belong to it, so
    // nothing after it could be read.
    EXPECT_FALSE(decode_net_message(b));
    SnapshotBody s = one_ship();
    s.effects = {sim::effect::Marker{}};
    Bytes e = encode_net_message(msg::Snapshot{s});
    // Counted from the end: 20 bytes of peer part are the notice count and 16 bytes of statistics.
    // The encoding has 74 + 116 + 25 = 215 bytes, so the tag is at 170.
    e[e.size() - 20 - 25] = 5;  // the tag, before 24 bytes of marker and the peer part
    EXPECT_FALSE(decode_net_message(e));
    // With a known tag in the same place the message decodes, so the failure above was due to the
    // tag alone.
    e[e.size() - 20 - 25] = 3;
    EXPECT_TRUE(decode_net_message(e));
  }
  {  // a dead object is one byte and the next record follows it
    SnapshotBody s = one_ship();
    // The dead object goes first, so the ship's record starts one byte after the usual place, and
    // the ship is compared as well.
    s.objects.insert(s.objects.begin(), blank());
    const auto m = decode_net_message(encode_net_message(msg::Snapshot{s}));
    ASSERT_TRUE(m);
    EXPECT_EQ(body(m).objects, s.objects);
  }
}

// Fills fields that do not travel with striking values and expects each one back as zero. Whoever
// starts sending one of them has to change this test along with the encoder and the decoder.
TEST(Snapshot, DeadObjectsArePlaceholdersAndUnsentFieldsAreZero) {
  SnapshotBody s = one_ship();
  sim::SimObject dead = idle_ship(0);
  dead.alive = false;
  dead.order = sim::order::Move{{5.0f, 5.0f}, 0};
  dead.rally_kind = sim::kRallyPoint;
  // Its order, rally kind, position and hull must all vanish, since only the alive byte is sent.
  s.objects.push_back(dead);
  s.objects[0].cooldown = 3.0f;
  s.objects[0].last_hit_time = -99.0f;
  s.players[0].last_alert_time = -99.0f;
  s.players[0].locked_kinds = 0xFF;
  s.objects[0].order = sim::order::Move{{1.0f, 2.0f}, 1};
  const auto m = decode_net_message(encode_net_message(msg::Snapshot{s}));
  ASSERT_TRUE(m);
  const SnapshotBody& b = body(m);
  EXPECT_EQ(b.objects[1], blank());
  EXPECT_EQ(b.objects[0].cooldown, 0.0f);
  EXPECT_EQ(b.objects[0].last_hit_time, 0.0f);
  EXPECT_EQ(b.players[0].last_alert_time, 0.0f);
  EXPECT_EQ(b.players[0].locked_kinds, 0u);
  // The last value of a move order is not sent and comes back as 0, although a move command does
  // carry its own.
  EXPECT_EQ(b.objects[0].order, sim::Order(sim::order::Move{{1.0f, 2.0f}, 0}));
}

// Each ruling on a snapshot: one hostile value fails the whole message.
TEST(Snapshot, HostileValuesFailTheWholeSnapshot) {
  // Valid indices here are 0 and 1 for players, 0 to 2 for objects and 0 and 1 for fields. The bad
  // indices below are mostly the first one past the end, where a comparison that is off by one
  // would show.
  SnapshotBody base;
  base.players = {player(0, 0), player(2, 1)};
  base.objects = {idle_ship(0), idle_ship(1), idle_ship(1)};
  base.fields = {sim::ResourceField{}, sim::ResourceField{}};
  sim::Shot shot;
  shot.target = 2;
  base.shots = {shot};
  // The unedited base must decode, or every case below would pass for the wrong reason.
  ASSERT_TRUE(decode_net_message(encode_net_message(msg::Snapshot{base})));

  using Edit = void (*)(SnapshotBody&);
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"owner 0xFFFFFFFF", [](SnapshotBody& b) { b.objects[0].owner = 0xFFFFFFFF; }},
      {"owner = player count", [](SnapshotBody& b) { b.objects[0].owner = 2; }},
      {"target", [](SnapshotBody& b) { b.objects[0].target = 3; }},
      {"drone",
       [](SnapshotBody& b) {
         // The first drone is valid, so checking only the head of the list would not be enough.
         b.objects[0].drones = {1, 3};
       }},
      {"carrier", [](SnapshotBody& b) { b.objects[0].carrier = 3; }},
      {"attack target", [](SnapshotBody& b) { b.objects[0].order = sim::order::Attack{3}; }},
      {"construct site",
       [](SnapshotBody& b) { b.objects[0].order = sim::order::Construct{.site = 3}; }},
      {"construct return field",
       [](SnapshotBody& b) {
         // Site 0 exists, so only the field can be what fails here.
         b.objects[0].order = sim::order::Construct{.resume = 1, .field = 2, .site = 0};
       }},
      {"mine field", [](SnapshotBody& b) { b.objects[0].order = sim::order::Mine{.field = 2}; }},
      {"pending build field",
       [](SnapshotBody& b) {
         b.objects[0].order =
             sim::order::PendingBuild{.field = 2, .site = {}, .paid = 0.0f, .kind = 0};
       }},
      {"rally field",
       [](SnapshotBody& b) {
         // The kind has to be set as well: without a rally point the record ends with its tag and
         // the index would not be sent.
         b.objects[0].rally_kind = sim::kRallyField;
         b.objects[0].rally_field = 2;
       }},
      {"shot target", [](SnapshotBody& b) { b.shots[0].target = 3; }},
      {"result 256", [](SnapshotBody& b) { b.result = 256; }},
      {"nine players", [](SnapshotBody& b) { b.players.resize(9, player(0, 0)); }},
      {"six queue entries", [](SnapshotBody& b) { b.objects[0].queue.resize(6); }},
      {"queue kind 20",
       [](SnapshotBody& b) {
         b.objects[0].queue = {{20, 1.0f}};
       }},
      {"object faction 3", [](SnapshotBody& b) { b.objects[0].faction = 3; }},
      {"object kind 20", [](SnapshotBody& b) { b.objects[0].kind = 20; }},
      {"shot faction 3", [](SnapshotBody& b) { b.shots[0].faction = 3; }},
      {"player faction 3", [](SnapshotBody& b) { b.players[1].faction = 3; }},
      {"NaN time", [](SnapshotBody& b) { b.time = std::numeric_limits<float>::quiet_NaN(); }},
      {"NaN position", [](SnapshotBody& b) { b.objects[2].pos.z = std::nanf(""); }},
      {"infinite hull",
       [](SnapshotBody& b) { b.objects[1].hull = std::numeric_limits<float>::infinity(); }},
      {"NaN move order",
       [](SnapshotBody& b) {
         b.objects[0].order = sim::order::Move{{std::nanf(""), 0.0f}, 0};
       }},
      {"NaN field amount", [](SnapshotBody& b) { b.fields[1].amount = std::nanf(""); }},
      {"infinite shot speed",
       [](SnapshotBody& b) { b.shots[0].speed = -std::numeric_limits<float>::infinity(); }},
      {"NaN effect",
       [](SnapshotBody& b) {
         b.effects = {sim::effect::Beam{{}, {}, std::nanf(""), {}}};
       }},
      {"NaN money", [](SnapshotBody& b) { b.players[0].money = std::nanf(""); }},
      {"NaN statistics",
       [](SnapshotBody& b) { b.stats.money_delivered = std::numeric_limits<float>::infinity(); }},
      {"NaN queue payment",
       [](SnapshotBody& b) {
         b.objects[0].queue = {{1, std::nanf("")}};
       }},
  };
  for (const auto& c : cases) {
    // Each case edits its own copy, so exactly one value is hostile and the name printed on
    // failure points at it.
    SnapshotBody b = base;
    c.edit(b);
    EXPECT_FALSE(decode_net_message(encode_net_message(msg::Snapshot{b}))) << c.what;
  }
}

// All million objects are really in the payload at one byte each, so a check of the count against
// the remaining bytes would not stop it. A cap on the number of objects has to.
TEST(Snapshot, AMillionDeadObjectsAreRefusedWithoutBuildingThem) {
  // Kind 3, time 0, no result and one player. The 28 zero bytes added next are that player, which
  // puts the object count at offset 38.
  Bytes b = hex("03 00 00 00 00 00 01 00 00 00");
  const Bytes player_record(28, 0);
  b.insert(b.end(), player_record.begin(), player_record.end());
  b.insert(b.end(), {0x40, 0x42, 0x0F, 0x00});  // 1,000,000 objects
  b.resize(b.size() + 1'000'000, 0);            // every one dead
  b.resize(b.size() + 4 * 5 + 16, 0);           // empty lists and statistics
  EXPECT_FALSE(decode_net_message(b));

  // The cap itself: 131,072 dead objects are a valid snapshot.
  Bytes at_cap = b;
  put_raw(at_cap, 38, 131'072);
  // Cuts the long zero run down to the header, one byte for each object and the 36 bytes behind
  // them.
  at_cap.resize(42 + 131'072 + 36);
  const auto m = decode_net_message(at_cap);
  ASSERT_TRUE(m);
  EXPECT_EQ(body(m).objects.size(), 131'072u);
  // The same bytes with one object more: it takes one of the 36 zeros, and the 35 left still cover
  // the 32 a snapshot needs there. So it is the count that gets refused.
  put_raw(at_cap, 38, 131'073);
  EXPECT_FALSE(decode_net_message(at_cap));
}

// Sets two kinds of bad value side by side: an unknown research type only loses the research,
// while an owner that does not exist fails the snapshot.
TEST(Snapshot, ResearchByteOfTwoHundredReadsAsNone) {
  Bytes b = encode_net_message(msg::Snapshot{one_ship()});
  b[kResearchAt] = 200;
  const auto m = decode_net_message(b);
  ASSERT_TRUE(m);
  EXPECT_FALSE(body(m).objects[0].researching);
  Bytes owner = encode_net_message(msg::Snapshot{one_ship()});
  put_raw(owner, kOwnerAt, 0xFFFFFFFF);
  EXPECT_FALSE(decode_net_message(owner));
}

TEST(Snapshot, TheNewestNoticesAreKeptWhenThereAreTooMany) {
  SnapshotBody s = one_ship();
  for (int i = 0; i < 300; ++i) s.notices.push_back("N" + std::to_string(i));
  const auto m = decode_net_message(encode_net_message(msg::Snapshot{s}));
  ASSERT_TRUE(m);
  ASSERT_EQ(body(m).notices.size(), kMaxNotices);
  // Of N0 to N299 the first 44 are dropped, which leaves 256 in their old order.
  EXPECT_EQ(body(m).notices.front(), "N44");
  EXPECT_EQ(body(m).notices.back(), "N299");
}

TEST(RoundTrip, RandomValidMessagesComeBackUnchanged) {
  samples::Gen gen(31);
  for (int i = 0; i < 3000; ++i) {
    const NetMessage m = gen.message();
    const Bytes bytes = encode_net_message(m);
    // The first byte of every payload is the kind, which the decoder uses to choose the layout.
    ASSERT_EQ(bytes[0], wire_kind(m));
    EXPECT_TRUE(within_wire_limits(m));
    const auto back = decode_net_message(bytes);
    ASSERT_TRUE(back) << "message " << i << " of kind " << int(bytes[0]);
    ASSERT_EQ(*back, m) << "message " << i << " of kind " << int(bytes[0]);
  }
}

// Extra bytes may be ignored, but missing ones must never be filled in. A Hello of another version
// already decodes from two bytes, so a sample of that sort with a longer encoding would fail here.
TEST(RoundTrip, EveryProperPrefixOfAValidMessageYieldsNothing) {
  samples::Gen gen(7);
  for (int i = 0; i < 80; ++i) {
    const Bytes bytes = encode_net_message(gen.message());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      // The braces form a view of the first n bytes without copying them. With n at 0 it is the
      // empty payload.
      ASSERT_FALSE(decode_net_message({bytes.data(), n})) << "message " << i << " cut at " << n;
    }
  }
}

TEST(RoundTrip, SnapshotOfARealMatchAndTheSharedEncoder) {
  const sim::GameRes game = samples::played_match(3, "Zwillingsringe", 60.0f);
  std::size_t alive = 0;
  for (const sim::SimObject& o : game.objects) alive += o.alive ? 1 : 0;
  // Guards against a match that has died out, for which the comparisons of living objects below
  // would check next to nothing.
  ASSERT_GT(alive, 20u);
  // Encoded once, outside the loop. What differs between players, the notices and statistics, is
  // added for each of them, and the result must match a full encoding byte for byte.
  const Bytes shared = encode_snapshot_shared(view_of(game));
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    const SnapshotBody sent = snapshot_body_for(game, p);
    const Bytes bytes = encode_net_message(msg::Snapshot{sent});
    EXPECT_EQ(encode_snapshot_for_peer(shared, game.messages, p, stats_of(game, p)), bytes);
    // The second form takes the notices and statistics ready made, where the first one picks the
    // player's notices out of the game's messages.
    EXPECT_EQ(encode_snapshot_for_peer(shared, sent.notices, sent.stats), bytes);

    const auto back = decode_net_message(bytes);
    ASSERT_TRUE(back) << "player " << p;
    const SnapshotBody& got = body(back);
    // Encoding the decoded message again covers everything that travels, including the fields not
    // compared one by one below.
    EXPECT_EQ(encode_net_message(*back), bytes);
    ASSERT_EQ(got.objects.size(), sent.objects.size());
    for (std::size_t i = 0; i < got.objects.size(); ++i) {
      const sim::SimObject& a = got.objects[i];
      const sim::SimObject& b = sent.objects[i];
      ASSERT_EQ(a.alive, b.alive) << i;
      // A dead object comes back as a placeholder, so beyond the flag it need not match what the
      // game held.
      if (!a.alive) continue;
      EXPECT_EQ(a.pos, b.pos) << i;
      // Only the sort of order is compared, as a whole order may hold values that are not sent,
      // such as the last one of a move.
      EXPECT_EQ(a.order.index(), b.order.index()) << i;
      EXPECT_EQ(a.queue, b.queue) << i;
      EXPECT_EQ(a.drones, b.drones) << i;
      EXPECT_EQ(a.target, b.target) << i;
    }
    EXPECT_EQ(got.fields, sent.fields);
    EXPECT_EQ(got.time, sent.time);
    EXPECT_EQ(got.stats, sent.stats);
  }
}

// Random bodies reach combinations that one played match may not contain. Equal bytes mean that a
// peer cannot tell which of the two ways was used.
TEST(RoundTrip, SharedEncoderMatchesThePlainOneForRandomSnapshots) {
  samples::Gen gen(99);
  for (int i = 0; i < 200; ++i) {
    const SnapshotBody b = gen.snapshot();
    const Bytes shared = encode_snapshot_shared(view_of(b));
    EXPECT_EQ(encode_snapshot_for_peer(shared, b.notices, b.stats),
              encode_net_message(msg::Snapshot{b}));
  }
}

TEST(Fuzz, MutatedMessagesNeverCrashAndDecodeStably) {
  const fuzz::Outcome out = fuzz::run(20'000, 4242);
  // On failure the message shows the first mutated input as hex, ready to become a fixed case in
  // the tests above.
  EXPECT_EQ(out.unstable, 0u) << out.first_unstable_hex;
  // Both counts must be above zero: if every mutation were refused, stability would never be
  // tested, and if none were, the edits would be too mild.
  EXPECT_GT(out.decoded, 0u);
  EXPECT_GT(out.rejected, 0u);
}

}  // namespace
