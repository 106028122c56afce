/*
 * Checks the relay's record format in both directions and the client calls that carry it over
 * HTTP. The first tests build bodies in memory and parse them again, including damaged and
 * oversized ones; the later ones send real requests to a fake web server, whose address the client
 * takes from an environment variable. A record is a 7-byte header (flags, peer number with its low
 * byte first, data length) followed by the data.
 */
#include "relay/records.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/platform/deflate.hpp"
#include "online/web.hpp"
#include "support/fake_vantorquel_server.hpp"

namespace pf = engine::platform;
using relay::Bytes;
using vq_test::FakeVantorquelServer;

namespace {

Bytes bytes_of(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Fills the message with a pattern that repeats every 256 bytes and then puts the kind in front:
// message(3, 4) gives 4, 13, 26. A size of 0 stays empty and has no kind.
Bytes message(std::size_t n, std::uint8_t kind) {
  Bytes m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 13 % 256);
  if (n > 0) m[0] = kind;
  return m;
}

TEST(RelayFrame, LongMessagesAreDeflatedAndSnapshotsMarked) {
  struct Case {
    std::size_t size;
    std::uint8_t kind;
    std::uint8_t flags;
  };
  // Bit 0x01 marks a snapshot, which is a message whose first byte is 3; bit 0x02 marks deflated
  // data. 200 bytes still go out as they are, 201 are deflated.
  const Case cases[] = {{0, 0, 0x00},   {1, 3, 0x01},   {200, 4, 0x00},
                        {200, 3, 0x01}, {201, 4, 0x02}, {201, 3, 0x03}};
  for (const Case& c : cases) {
    const Bytes m = message(c.size, c.kind);
    Bytes body;
    // 513 is 2 * 256 + 1, so its two bytes differ and a swapped order would show up as 258.
    relay::append_relay_frame(body, 513, m);
    ASSERT_GE(body.size(), relay::kRecordHeader) << c.size;
    EXPECT_EQ(body[0], c.flags) << c.size;
    EXPECT_EQ(body[1] | body[2] << 8, 513);
    // The length counts the data as written, after deflating and without the header.
    EXPECT_EQ(relay::get_u32(body, 3), body.size() - relay::kRecordHeader);
    // Whatever the writer did, the reader gives the message back.
    const auto records = relay::parse_relay_reply(body);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (relay::RelayRecord{513, c.flags, m}));
  }
  // An empty message still makes a record: a bare header with length 0.
  Bytes empty;
  relay::append_relay_frame(empty, 0, {});
  EXPECT_EQ(empty, Bytes(7, 0));
}

TEST(RelayReply, IncompleteTailsDamagedAndOversizedRecordsAreLeftOut) {
  Bytes ok;
  relay::append_relay_record(ok, 0, 1, bytes_of("eins"));
  Bytes delta;
  // The length is given because the text contains zero bytes; without it the string would end
  // after the first byte. 8 bytes of numbers and 16 of text make 24.
  const std::string delta_data("\x01\0\0\0\0\0\0\0nicht inflatiert", 24);
  relay::append_relay_record(delta, 0x05, 1, bytes_of(delta_data));
  Bytes damaged;
  // Flagged as deflated but not inflatable. Its length is still right, so the reader can step over
  // it to the next record.
  relay::append_relay_record(damaged, 0x02, 1, bytes_of("\xff\xff\xff kein deflate"));
  const std::string bomb = FakeVantorquelServer::bomb_record(1, relay::kMaxInflatedRecord + 1);
  // Starts with a whole record, so together with the ok before it two records survive and only the
  // stub is lost.
  Bytes tail = ok;
  tail.resize(tail.size() + 3);  // a header cut short
  Bytes promise;
  relay::append_relay_record(promise, 0, 1, bytes_of("12345"));
  // The header promises 5 bytes and 4 follow.
  promise.resize(promise.size() - 1);  // announces more than follows

  const auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const struct {
    const char* what;
    Bytes reply;
    std::size_t kept;
  } cases[] = {
      {"empty", {}, 0},
      {"five bytes", Bytes(5, 0), 0},
      {"cut header", cat({ok, tail}), 2},
      {"short data", cat({ok, promise}), 1},
      {"damaged in the middle", cat({ok, damaged, ok}), 2},
      {"bomb in the middle", cat({ok, bytes_of(bomb), ok}), 2},
      {"delta untouched", cat({delta}), 1},
  };
  for (const auto& c : cases) {
    const auto records = relay::parse_relay_reply(c.reply);
    EXPECT_EQ(records.size(), c.kept) << c.what;
    for (const auto& r : records) {
      if (r.flags == 0) {
        EXPECT_EQ(r.data, bytes_of("eins")) << c.what;
      }
    }
  }
  // Flags 0x05 lack the deflate bit, so the data must come through byte for byte even though it is
  // no valid delta.
  EXPECT_EQ(relay::parse_relay_reply(delta)[0].data, bytes_of(delta_data));
}

TEST(RelayReply, OneReplyInflatesAtMostItsBudget) {
  const std::size_t part = 50u << 20;
  const Bytes big = bytes_of(FakeVantorquelServer::bomb_record(2, part));
  Bytes small;
  relay::append_relay_frame(small, 2, message(5000, 4));
  Bytes plain;
  relay::append_relay_record(plain, 0, 2, bytes_of("klar"));
  Bytes reply;
  // After two parts of 50 MiB the small record would still fit into the remaining 28 MiB, but the
  // third big one has used up the budget for all compressed records behind it. The plain one needs
  // no inflating and is kept.
  for (const Bytes* p : std::initializer_list<const Bytes*>{&big, &big, &big, &small, &plain})
    reply.insert(reply.end(), p->begin(), p->end());
  const auto records = relay::parse_relay_reply(reply);
  // Two fit into 128 MiB, the third and every later compressed record do not.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].data.size(), part);
  EXPECT_EQ(records[1].data.size(), part);
  EXPECT_EQ(records[2].data, bytes_of("klar"));
}

TEST(RelayPeerNumber, PlusDigitsAndTheRange) {
  // One leading plus and any number of leading zeros are allowed. The last entry does not fit into
  // 64 bits either, so it shows that overflow is refused and does not wrap round to a valid
  // number.
  const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
      {"5", 5},
      {"+5", 5},
      {"65535", 65535},
      {"65536", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"5a", std::nullopt},
      {" 5", std::nullopt},
      {"++5", std::nullopt},
      {"0000000000007", 7},
      {"99999999999999999999", std::nullopt}};
  for (const auto& [text, want] : cases) EXPECT_EQ(relay::parse_peer_number(text), want) << text;
}

class RelayPost : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("VANTORQUEL_SERVER", server_.base_url().c_str(), 1); }
  void TearDown() override { ::unsetenv("VANTORQUEL_SERVER"); }
  // Declared before the agent, so it is destroyed after it: the agent closes its idle connection
  // first and the server need not wait for it.
  FakeVantorquelServer server_;
  pf::HttpAgent agent_{online::relay_http_config()};
};

TEST_F(RelayPost, SendsTokenAndRecordsAndReadsTheReply) {
  auto opened = relay::relay_open(agent_);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  auto joined = relay::relay_join(agent_, opened->room);
  ASSERT_TRUE(joined.ok()) << joined.error().text;
  EXPECT_EQ(joined->peer, 1);

  Bytes body;
  relay::append_relay_frame(body, 0, message(300, 4));
  auto sent = relay::relay_post(agent_, opened->room, joined->peer, joined->token, body);
  ASSERT_TRUE(sent.ok()) << sent.error();
  auto got = relay::relay_post(agent_, opened->room, 0, opened->token, {});
  ASSERT_TRUE(got.ok()) << got.error();
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0], (relay::RelayRecord{1, 0x80, bytes_of("join")}));
  // The guest addressed its frame to peer 0, but the host reads 1 here: on delivery the number
  // names the sender.
  EXPECT_EQ((*got)[1], (relay::RelayRecord{1, 0x02, message(300, 4)}));

  const auto io = server_.requests("io");
  ASSERT_EQ(io.size(), 2u);
  EXPECT_EQ(io[0].header("X-Token"), joined->token);
  EXPECT_EQ(io[0].header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(io[0].param("peer"), "1");

  server_.set_reject_tokens(true);
  auto refused = relay::relay_post(agent_, opened->room, 0, opened->token, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Token ungültig (403)");
}

TEST_F(RelayPost, RoomAndPeerCannotInjectParameters) {
  // Unescaped, this room would add a second action and a second peer to the query.
  const std::string room = "x&a=leave&peer=0";
  auto r = relay::relay_post(agent_, room, 7, "t", {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Raum nicht gefunden (404)");
  (void)relay::relay_join(agent_, room);
  const auto log = server_.requests();
  ASSERT_EQ(log.size(), 2u);
  for (const auto& req : log) {
    EXPECT_EQ(req.param("raum"), room);
    EXPECT_EQ(req.params.count("a"), 1u);
    EXPECT_NE(req.target.find("raum=x%26a%3Dleave%26peer%3D0"), std::string::npos) << req.target;
  }
  EXPECT_EQ(log[0].param("a"), "io");
  EXPECT_EQ(log[0].param("peer"), "7");
  EXPECT_EQ(log[1].param("a"), "join");
}

TEST_F(RelayPost, ReadsOnlyTheFirst32MiB) {
  auto opened = relay::relay_open(agent_);
  ASSERT_TRUE(opened.ok());
  const std::string first = FakeVantorquelServer::record(0, 3, "vorher");
  // A record that ends exactly at the cut is whole; one byte more and it crosses it.
  for (const std::size_t extra : {0u, 1u}) {
    // With extra 0 both records together fill the limit to the last byte. With extra 1 the final
    // byte of the second record is cut off, so that record is dropped while the reply still counts
    // as a success.
    const std::size_t fill = relay::kMaxReplyBytes - first.size() - relay::kRecordHeader + extra;
    server_.inject(opened->room, 0,
                   first + FakeVantorquelServer::record(0, 3, std::string(fill, 'z')));
    auto got = relay::relay_post(agent_, opened->room, 0, opened->token, {});
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_EQ(got->size(), extra == 0 ? 2u : 1u) << extra;
    EXPECT_EQ((*got)[0].data, bytes_of("vorher"));
  }
}

TEST_F(RelayPost, OpenAndJoinNeedTheirValues) {
  vq_test::FakeWebServer bare;
  ::setenv("VANTORQUEL_SERVER", bare.base_url().c_str(), 1);
  // Closed before the server, which would otherwise wait for the idle connection.
  pf::HttpAgent agent(online::relay_http_config());
  // Joining needs a peer number in range and a token that is not empty.
  const struct {
    const char* reply;
    bool joined;
    std::uint16_t peer;
  } cases[] = {{"peer=+5\ntoken=t", true, 5},     {"peer=-1\ntoken=t", false, 0},
               {"peer=65536\ntoken=t", false, 0}, {"peer=5\n", false, 0},
               {"peer=5\ntoken=", false, 0},      {"token=t\n", false, 0}};
  for (const auto& c : cases) {
    bare.on("POST", "/api/relay.php", vq_test::FakeReply{200, c.reply, "text/plain", {}, {}});
    auto joined = relay::relay_join(agent, "ABCDEFGHIJKLMNOP");
    ASSERT_EQ(joined.ok(), c.joined) << c.reply;
    if (c.joined) {
      EXPECT_EQ(joined->peer, c.peer);
    } else {
      // A reply with status 200 but without usable values is an unexpected reply, with a fixed
      // text. A refusal, as tested below, is not: it quotes the server's own words and the status.
      EXPECT_TRUE(joined.error().unexpected_reply);
      EXPECT_EQ(joined.error().text, "Webserver: unerwartete Antwort");
    }
  }
  bare.on("POST", "/api/relay.php",
          vq_test::FakeReply{404, "fehler=Raum nicht gefunden", "text/plain", {}, {}});
  auto refused = relay::relay_open(agent);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().unexpected_reply);
  EXPECT_EQ(refused.error().text, "Raum nicht gefunden (404)");
}

}  // namespace
