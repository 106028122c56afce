// The test web server must be as strict as a real one, or client tests would pass against a
// server that lets a guest speak as the host.
#include <gtest/gtest.h>

#include "engine/platform/http.hpp"
#include "online/web.hpp"
#include "support/fake_vantorquel_server.hpp"

namespace pf = engine::platform;
using vq_test::FakeVantorquelServer;

namespace {

// One tuple per record in the order received: kind, peer number, payload. Tuples let the tests
// compare a whole record in one step.
struct Records {
  std::vector<std::tuple<std::uint8_t, std::uint16_t, std::string>> list;
};

// Splits a reply into records. The seven header bytes are the kind, the peer number in two bytes
// and the payload length in four, both with the low byte first. A "join" notice about peer 1 is 80
// 01 00 04 00 00 00 and then the four letters, so pos moves on by 11.
Records parse(const std::string& body) {
  Records out;
  std::size_t pos = 0;
  while (body.size() - pos >= 7) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(body[pos + i]); };
    // The top byte is widened to unsigned before the shift, because a promoted int would push a
    // set high bit into the sign.
    const std::uint32_t n = b(3) | (b(4) << 8) | (b(5) << 16) | (std::uint32_t(b(6)) << 24);
    out.list.emplace_back(b(0), b(1) | (b(2) << 8), body.substr(pos + 7, n));
    pos += 7 + n;
  }
  return out;
}

class FakeRelay : public ::testing::Test {
 protected:
  pf::HttpResult post(const std::string& query, const std::string& token = {},
                      const std::string& body = {}) {
    std::vector<std::pair<std::string, std::string>> headers;
    // An empty token sends no header at all, which is how the tests pose as a caller without a
    // token.
    if (!token.empty()) headers.emplace_back("X-Token", token);
    const auto* data = reinterpret_cast<const std::uint8_t*>(body.data());
    return agent_.post_bytes(server_.base_url() + "/api/relay.php?" + query,
                             std::span(data, body.size()), headers);
  }
  // Reads one key of a reply. A failed request is recorded as a test failure but still yields "",
  // so the caller goes on and needs its own check before it relies on the value; a missing key
  // yields "" without a failure here.
  std::string value(const pf::HttpResult& r, const char* key) {
    EXPECT_TRUE(r.ok());
    return r.ok() ? online::reply_value(r->body, key).value_or("") : "";
  }

  FakeVantorquelServer server_;
  pf::HttpAgent agent_{online::relay_http_config()};
};

TEST_F(FakeRelay, StampsGuestsRefusesForgedNoticesAndChecksTokens) {
  const auto opened = post("a=open");
  const std::string room = value(opened, "raum");
  const std::string host = value(opened, "token");
  ASSERT_EQ(room.size(), 16u);
  EXPECT_EQ(
      room.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
      std::string::npos);
  const auto joined = post("a=join&raum=" + room);
  EXPECT_EQ(value(joined, "peer"), "1");
  const std::string guest = value(joined, "token");
  ASSERT_FALSE(guest.empty());

  // The guest claims to be peer 0 in its records and to be the host in the query.
  const std::string hello = FakeVantorquelServer::record(0, 0, "hallo");
  // The guest's token is real but belongs to peer 1, so claiming peer 0 in the query fails on the
  // token check.
  EXPECT_EQ(post("a=io&raum=" + room + "&peer=0", guest, hello).error().status, 403);
  EXPECT_EQ(post("a=io&raum=" + room + "&peer=1", "", hello).error().status, 403);
  // Peer and token fit here, so the kind alone is at fault: 0x80 marks the join and leave notices,
  // which a client may not send itself.
  EXPECT_EQ(
      post("a=io&raum=" + room + "&peer=1", guest, FakeVantorquelServer::record(0x80, 0, "leave"))
          .error()
          .status,
      400);
  // The whole record has 7 + 5 = 12 bytes. Cut to 9 it still announces five payload bytes but
  // carries two, and the request is refused as malformed.
  EXPECT_EQ(post("a=io&raum=" + room + "&peer=1", guest, hello.substr(0, 9)).error().status, 400);
  ASSERT_TRUE(post("a=io&raum=" + room + "&peer=1", guest, hello).ok());

  // In a record from the host the peer number names the receiver. Peer 7 does not exist, and its
  // record must vanish without failing the request or holding back the one for peer 1.
  const auto host_in = post("a=io&raum=" + room + "&peer=0", host,
                            FakeVantorquelServer::record(0x05, 1, "delta") +
                                FakeVantorquelServer::record(0, 7, "an niemand"));
  ASSERT_TRUE(host_in.ok());
  const auto seen = parse(host_in->body).list;
  // Exactly two records also prove that none of the four refused requests above left anything in
  // the host's queue.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_tuple(std::uint8_t{0x80}, std::uint16_t{1}, std::string("join")));
  // The record claimed peer 0 but arrives as peer 1: the server writes the sender from the checked
  // query, not from the record.
  EXPECT_EQ(seen[1], std::make_tuple(std::uint8_t{0}, std::uint16_t{1}, std::string("hallo")));

  // A request without a body sends nothing and only collects what is waiting. The guest sees the
  // host as peer 0.
  const auto guest_in = post("a=io&raum=" + room + "&peer=1", guest);
  ASSERT_TRUE(guest_in.ok());
  ASSERT_EQ(parse(guest_in->body).list.size(), 1u);
  EXPECT_EQ(parse(guest_in->body).list[0],
            std::make_tuple(std::uint8_t{0x05}, std::uint16_t{0}, std::string("delta")));

  // The host leaves: the guest learns it from peer 0, and nobody joins any more.
  ASSERT_TRUE(post("a=leave&raum=" + room + "&peer=0", host).ok());
  EXPECT_EQ(post("a=join&raum=" + room).error().status, 404);
  const auto after = post("a=io&raum=" + room + "&peer=1", guest);
  ASSERT_TRUE(after.ok());
  // A single record here also shows that "delta", collected by the previous request, is not
  // delivered twice.
  ASSERT_EQ(parse(after->body).list.size(), 1u);
  EXPECT_EQ(parse(after->body).list[0],
            std::make_tuple(std::uint8_t{0x80}, std::uint16_t{0}, std::string("leave")));

  // The request is the one that just succeeded, so the refusal can come only from the switch.
  server_.set_reject_tokens(true);
  EXPECT_EQ(post("a=io&raum=" + room + "&peer=1", guest).error().status, 403);
}

TEST_F(FakeRelay, FaultSwitchesAndTheLog) {
  // The last value is how many requests the fault hits, so the next "open" must work again.
  server_.add_fault({vq_test::FakeFault::Kind::Refuse, "open", 503, "Wartung", {}, 1});
  const auto refused = post("a=open");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(online::web_error_text(refused.error()), "Wartung (503)");
  ASSERT_TRUE(post("a=open").ok());  // the fault hit once

  server_.add_fault({vq_test::FakeFault::Kind::Close, "open", 0, "", {}, 1});
  // A closed connection brings no status code, so the client has to report it as a transport error
  // and not as a refusal.
  EXPECT_EQ(post("a=open").error().kind, pf::HttpError::Kind::Transport);
  // The stall of 600 ms outlasts the 300 given to this agent, so the client gives up before a
  // reply can arrive.
  pf::HttpAgent impatient({2000, 300, "Vantorquel/0.14.2"});
  server_.add_fault(
      {vq_test::FakeFault::Kind::Stall, "open", 0, "", std::chrono::milliseconds(600), 1});
  EXPECT_EQ(impatient.post_empty(server_.base_url() + "/api/relay.php?a=open").error().kind,
            pf::HttpError::Kind::Transport);

  const auto log = server_.requests("open");
  // Four requests were sent: refused, answered, closed and stalled. The log counts those a fault
  // spoiled too.
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(FakeVantorquelServer::action_of(log[0]), "open");
}

TEST(FakeLobby, UpsertsByIdPublishesACounterAndClosesByIdOnly) {
  FakeVantorquelServer server;
  auto agent = online::online_http_agent();
  const std::string url = server.base_url() + "/api/lobby.php";
  const std::string id = online::random_client_id();
  const auto host = [&](const std::string& name, const std::string& players) {
    return agent.post_form(url, {{"a", "host"},
                                 {"id", id},
                                 {"raum", "ABCDEFGHabcdefgh"},
                                 {"name", name},
                                 {"karte", "Nebel\tsee"},
                                 {"spieler", players},
                                 {"max", "6"},
                                 {"version", "0.14.2"}});
  };
  ASSERT_TRUE(host("Anna", "2").ok());
  ASSERT_TRUE(host("Anna", "3").ok());
  // The room holds an ampersand and a second action. The form encoding must carry it as one value,
  // which the server then refuses as a room name; the listing from before stays as it was.
  EXPECT_EQ(agent.post_form(url, {{"a", "host"}, {"id", id}, {"raum", "x&a=close"}, {"name", "B"}})
                .error()
                .status,
            400);
  auto list = agent.get(url + "?a=list");
  ASSERT_TRUE(list.ok());
  // Two accepted announcements with one id leave one line with the newer count of 3. The tab in
  // the map name became a blank, since it would otherwise split the line into one field too many.
  EXPECT_EQ(list->body, "1\tABCDEFGHabcdefgh\tAnna\tNebel see\t3\t6\t0.14.2\n");
  // The id is all it takes to close a listing, so the public list must not reveal it; the line
  // starts with a counter instead.
  EXPECT_EQ(list->body.find(id), std::string::npos);

  // Closing an unknown id is answered like a success but removes nothing.
  ASSERT_TRUE(agent.post_form(url, {{"a", "close"}, {"id", online::random_client_id()}}).ok());
  EXPECT_EQ(server.listings().size(), 1u);
  ASSERT_TRUE(agent.post_form(url, {{"a", "close"}, {"id", id}}).ok());
  EXPECT_TRUE(server.listings().empty());
}

TEST(FakeChat, LinesWithIncreasingIdsAndThePresenceCount) {
  FakeVantorquelServer server;
  auto agent = online::lobby_chat_http_agent();
  const std::string base = server.base_url() + "/api/treff.php";
  const std::string a = online::random_client_id();
  const std::string b = online::random_client_id();
  ASSERT_TRUE(agent
                  .post_form(base + "?a=ping",
                             {{"id", a}, {"name", "Anna"}, {"version", "0.14.2"}, {"ort", "menue"}})
                  .ok());
  auto ping = agent.post_form(base + "?a=ping",
                              {{"id", b}, {"name", "Bo"}, {"version", "0.14.2"}, {"ort", "lobby"}});
  ASSERT_TRUE(ping.ok());
  EXPECT_EQ(ping->body, "online=2\n");
  ASSERT_TRUE(
      agent.post_form(base + "?a=sagen", {{"id", a}, {"name", "Anna"}, {"text", "hallo\tdu"}})
          .ok());
  ASSERT_TRUE(
      agent.post_form(base + "?a=sagen", {{"id", b}, {"name", "Bo"}, {"text", "zwei\nzeilen"}})
          .ok());
  EXPECT_EQ(
      agent.post_form(base + "?a=sagen", {{"id", b}, {"name", "Bo"}, {"text", ""}}).error().status,
      400);
  auto all = agent.get(base + "?a=lesen&seit=0");
  ASSERT_TRUE(all.ok());
  // The text is the last field, so its tab can stay, while a line break would end the record and
  // becomes a blank. The refused empty message left no line.
  EXPECT_EQ(all->body, "1\t0\tAnna\thallo\tdu\n2\t0\tBo\tzwei zeilen\nonline=2\n");
  // The given id is exclusive: 1 returns the lines after message 1. The presence count follows in
  // every case here.
  auto newer = agent.get(base + "?a=lesen&seit=1");
  ASSERT_TRUE(newer.ok());
  EXPECT_EQ(newer->body, "2\t0\tBo\tzwei zeilen\nonline=2\n");
  EXPECT_EQ(server.presence().at(b).ort, "lobby");
}

TEST(FakeUpdates, ServesTheManifestAndFiles) {
  FakeVantorquelServer server;
  server.set_latest("version=0.15.0\n");
  // The explicit length of 4 keeps the bytes from the NUL on; built from the bare literal, the
  // string would end after "PK".
  server.set_file("paket.zip", std::string("PK\0\1", 4));
  auto agent = online::online_http_agent();
  EXPECT_EQ(agent.get(server.base_url() + "/updates/latest.txt")->body, "version=0.15.0\n");
  EXPECT_EQ(agent.get(server.base_url() + "/updates/paket.zip")->body, std::string("PK\0\1", 4));
  EXPECT_EQ(agent.get(server.base_url() + "/updates/fehlt.zip").error().status, 404);
  EXPECT_EQ(server.requests("file").size(), 2u);
}

}  // namespace
