/*
 * Pins down the lobby chat's text protocol, first by parsing literal replies and then by running
 * the send, ping and read workers against a fake web server. The worker tests point
 * VANTORQUEL_SERVER at that server, let one_message run a worker on its own thread, and then check
 * the message it posted and the request that arrived. The server's handlers capture locals by
 * reference, so a test sets up the next reply by assigning to them between two calls.
 */
#include "lobbychat/protocol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "settings/test_env.hpp"
#include "support/fake_web_server.hpp"

namespace {

namespace pf = engine::platform;
using lobbychat::LobbyLine;
using lobbychat::LobbyMsg;
using lobbychat::LobbyReply;

TEST(LobbyResponse, CountLinesAndMessageLines) {
  // A reply is written {count, lines} and a line {name, text, number}. The limits are those of the
  // types: 4294967295 is still a count while 4294967296 leaves none instead of wrapping to 0, and
  // a message number may go up to 18446744073709551615.
  const struct {
    std::string body;
    LobbyReply reply;
  } cases[] = {
      {"online=7", {7, {}}},
      {"online= 7 \r\n", {7, {}}},
      {"online=+7\n", {7, {}}},
      {"online=-7", {std::nullopt, {}}},
      {"online=", {std::nullopt, {}}},
      {"online=7x", {std::nullopt, {}}},
      {"online=4294967296", {std::nullopt, {}}},
      {"online=4294967295", {4294967295u, {}}},
      {"Online=7", {std::nullopt, {}}},
      // The last count line decides, a bad one clears a good one.
      {"online=3\nonline=x", {std::nullopt, {}}},
      {"online=x\nonline=3", {3, {}}},
      // Message lines: the text keeps its tabs, a plus sign is taken, others are skipped.
      {"5\tx\tAnna\tHallo\tdu", {std::nullopt, {{"Anna", "Hallo\tdu", 5}}}},
      {"+6\tx\tBen\tHi\r\n", {std::nullopt, {{"Ben", "Hi", 6}}}},
      {"7\t\t\t", {std::nullopt, {{"", "", 7}}}},
      {"5\tx\tAnna", {std::nullopt, {}}},
      {" 5\tx\tA\tB\n-5\tx\tA\tB\nx5\tx\tA\tB\n+\tx\tA\tB\n\tx\tA\tB", {std::nullopt, {}}},
      {"18446744073709551616\tx\tA\tB", {std::nullopt, {}}},
      {"18446744073709551615\tx\tA\tB\nonline=2\n", {2, {{"A", "B", 18446744073709551615u}}}},
      {"", {std::nullopt, {}}},
      {"\n\n\r\n", {std::nullopt, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lobbychat::parse_lobby_response(c.body), c.reply) << c.body;
  }
}

// Runs one worker to its end and returns the one message it posted.
template <class F, class... Args>
LobbyMsg one_message(F body, Args... args) {
  // The worker gets the sending end by move, so the channel closes when its thread is done. That
  // lets recv return even if nothing was posted, and makes try_recv tell a closed, empty channel
  // from a second message.
  auto [tx, rx] = pf::channel<LobbyMsg>();
  std::thread worker(body, std::move(tx), std::move(args)...);
  worker.join();
  std::optional<LobbyMsg> msg = rx.recv();
  // EXPECT, since gtest's ASSERT macros need a void function; the fallback below keeps the test
  // running after a worker that posted nothing.
  EXPECT_TRUE(msg);
  EXPECT_EQ(rx.try_recv().status, pf::RecvStatus::Disconnected) << "one message only";
  return msg ? std::move(*msg) : LobbyMsg{LobbyMsg::Error{"(keine Nachricht)"}};
}

std::string error_of(const LobbyMsg& msg) {
  const auto* error = std::get_if<LobbyMsg::Error>(&msg.value);
  return error ? error->text : "(kein Fehler)";
}

TEST(LobbyChatWorkers, SendPostsTheFormAndReportsTheOutcome) {
  vq_test::FakeWebServer server;
  bool refuse = false;
  server.on("POST", "/api/treff.php", [&](const vq_test::FakeRequest&) {
    // Both replies carry a fehler= body. The status decides: the text becomes the error's wording
    // with 403 and is ignored without it.
    return refuse ? vq_test::FakeReply{.status = 403, .body = "fehler=Zu schnell"}
                  : vq_test::FakeReply{.body = "fehler=steht im Text, zählt nicht"};
  });
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", server.base_url());

  const LobbyMsg sent = one_message(lobbychat::lobby_chat_send_thread, std::string("ab12"),
                                    std::string("Anna"), std::string("Hallo & tschüss"));
  EXPECT_TRUE(std::holds_alternative<LobbyMsg::Sent>(sent.value));
  const vq_test::FakeRequest r = server.requests().at(0);
  EXPECT_EQ(r.target, "/api/treff.php?a=sagen");
  // param gives the field decoded, so the ampersand and the ü come back intact only if the worker
  // escaped them; a bare & would end the text field early.
  EXPECT_EQ(r.param("id"), "ab12");
  EXPECT_EQ(r.param("name"), "Anna");
  EXPECT_EQ(r.param("text"), "Hallo & tschüss");
  EXPECT_TRUE(r.body.starts_with("id=ab12&name=Anna&text=")) << r.body;

  refuse = true;
  EXPECT_EQ(error_of(one_message(lobbychat::lobby_chat_send_thread, std::string("ab12"),
                                 std::string("Anna"), std::string("x"))),
            "Nicht gesendet: Zu schnell (403)");
}

TEST(LobbyChatWorkers, PresenceGivesTheCountOrAnError) {
  vq_test::FakeWebServer server;
  std::string reply = "5\tx\tA\tB\nonline=3\n";
  int status = 200;
  server.on("POST", "/api/treff.php", [&](const vq_test::FakeRequest&) {
    return vq_test::FakeReply{.status = status, .body = reply};
  });
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", server.base_url());
  auto ping = [] {
    return one_message(lobbychat::lobby_chat_ping_thread, std::string("ab12"), std::string("Anna"),
                       std::string("lobby"));
  };

  const LobbyMsg counted = ping();
  ASSERT_TRUE(std::holds_alternative<LobbyMsg::Online>(counted.value));
  EXPECT_EQ(std::get<LobbyMsg::Online>(counted.value).count, 3u);
  const vq_test::FakeRequest r = server.requests().at(0);
  EXPECT_EQ(r.target, "/api/treff.php?a=ping");
  EXPECT_EQ(r.body, "id=ab12&name=Anna&version=0.14.2&ort=lobby");

  // A well-formed message line without a count line is no answer to a ping, though the read worker
  // below accepts such a body.
  reply = "5\tx\tA\tB\n";
  EXPECT_EQ(error_of(ping()), "Treffpunkt: unerwartete Antwort");
  reply = "\xff online=3";
  EXPECT_EQ(error_of(ping()), "Treffpunkt: unerwartete Antwort");
  // With an empty body there is no server wording to insert, which leaves the two blanks before
  // (500).
  status = 500;
  reply = "";
  EXPECT_EQ(error_of(ping()), "Treffpunkt nicht erreichbar:  (500)");
}

TEST(LobbyChatWorkers, ReadAsksSinceTheNumberAndHandsBackLinesAndCount) {
  vq_test::FakeWebServer server;
  int status = 200;
  server.on("GET", "/api/treff.php", [&](const vq_test::FakeRequest&) {
    return vq_test::FakeReply{.status = status,
                              .body = status == 200 ? "8\tx\tAnna\tHallo\n" : "fehler=Wartung"};
  });
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", server.base_url());

  const LobbyMsg got = one_message(lobbychat::lobby_chat_read_thread, std::uint64_t{0});
  ASSERT_TRUE(std::holds_alternative<LobbyMsg::Lines>(got.value));
  const auto& lines = std::get<LobbyMsg::Lines>(got.value);
  EXPECT_EQ(lines.lines, (std::vector<LobbyLine>{{"Anna", "Hallo", 8}}));
  // A read may come without a count line; the lines are still handed over and the count stays
  // empty.
  EXPECT_EQ(lines.count, std::nullopt);
  EXPECT_EQ(server.requests().at(0).target, "/api/treff.php?a=lesen&seit=0");

  status = 503;
  EXPECT_EQ(error_of(one_message(lobbychat::lobby_chat_read_thread, std::uint64_t{8})),
            "Chat nicht erreichbar: Wartung (503)");
  EXPECT_EQ(server.requests().at(1).target, "/api/treff.php?a=lesen&seit=8");
}

}  // namespace
