/*
 * Pins down how the online client reads server replies and words its errors, along with its size
 * limit, timeouts and client ids. Most tests feed a table of literal inputs to one online function
 * and compare the exact result, so a changed wording or limit has to be changed here as well.
 * refusal() supplies the status errors for the web_error_text() table. Only the redirect test
 * sends requests, to a fake server it starts itself; the tests share no state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "online/web.hpp"
#include "support/fake_web_server.hpp"

namespace pf = engine::platform;

namespace {

TEST(ReplyValue, FirstMatchingLineTrimmedAndWhole) {
  struct Case {
    const char* body;
    const char* key;
    std::optional<std::string> want;
  };
  // An empty string means the key was found with nothing after it, std::nullopt that no line
  // matched. A line without "=" never matches, even when it equals the key, while an empty key
  // matches a line that starts with "=".
  const Case cases[] = {
      {"raum=ABC\ntoken=xyz\n", "token", "xyz"},
      {"  raum =  ABC  \r\ntoken=x\r\n", "raum", "ABC"},
      {"token=a=b=c", "token", "a=b=c"},         // only the first "=" splits
      {"peer=1\npeer=2\n", "peer", "1"},         // the first line wins
      {"Token=gross\n", "token", std::nullopt},  // keys are case-sensitive
      {"kein gleich\nnoch eins", "kein gleich", std::nullopt},
      {"\n\nleer=\n", "leer", ""},
      {"=wert\n", "", "wert"},
      {"", "raum", std::nullopt},
      {"x=1\r", "x", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(online::reply_value(c.body, c.key), c.want) << c.body << " / " << c.key;
  }
}

TEST(ReplyLines, EveryLineWithAnEqualsSignInTurn) {
  using Pair = std::pair<std::string_view, std::string_view>;
  // Each call moves `lines` forward, so the order of the checks matters. The blank line is passed
  // over, only the first "=" of a line splits it, and the final "c" has none, which ends the
  // sequence.
  online::ReplyLines lines{"a=1\n\nb = 2 = 3\r\nc"};
  EXPECT_EQ(online::next_key_value(lines), (Pair{"a", "1"}));
  EXPECT_EQ(online::next_key_value(lines), (Pair{"b", "2 = 3"}));
  EXPECT_EQ(online::next_key_value(lines), std::nullopt);
}

pf::HttpError refusal(long status, std::string body) {
  pf::HttpError e;
  e.kind = pf::HttpError::Kind::Status;
  e.status = status;
  e.body = std::move(body);
  // Differs from every expected result below, so a test fails if this text is used in place of the
  // body.
  e.text = "HTTP-Status " + std::to_string(status);
  return e;
}

TEST(WebErrorText, ServerMessageWithStatusElseTheClientsText) {
  // The body is trimmed, and a repeated prefix is removed each time it occurs. Tabs and line
  // breaks turn into blanks, and the message is cut to 500 characters before the status is added.
  // An empty message still leaves the blank in front of the bracket.
  const std::pair<pf::HttpError, std::string> cases[] = {
      {refusal(403, "fehler=fehler=Raum voll"), "Raum voll (403)"},
      {refusal(500, ""), " (500)"},
      {refusal(400, "  fehler=Name fehlt \n"), "Name fehlt (400)"},
      {refusal(404, "Fehler=gross"), "Fehler=gross (404)"},  // the prefix is case-sensitive
      {refusal(403, "fehler=Zeile\teins\nzwei"), "Zeile eins zwei (403)"},
      {refusal(502, "fehler=\xff\xfe"), " (502)"},  // not UTF-8: as if empty
      {refusal(400, "fehler=" + std::string(600, 'x')), std::string(500, 'x') + " (400)"},
  };
  for (const auto& [error, want] : cases) EXPECT_EQ(online::web_error_text(error), want);

  pf::HttpError transport;
  transport.kind = pf::HttpError::Kind::Transport;
  transport.text = "Couldn't connect to server";
  EXPECT_EQ(online::web_error_text(transport), "Couldn't connect to server");
}

TEST(TextBody, Utf8AndAtMostTenMebibytes) {
  EXPECT_EQ(online::text_body("Grüße"), "Grüße");
  EXPECT_EQ(online::text_body(std::string(online::kMaxTextBody, 'a'))->size(),
            online::kMaxTextBody);
  // The limit itself is accepted; one byte more is refused outright, not shortened.
  EXPECT_EQ(online::text_body(std::string(online::kMaxTextBody + 1, 'a')), std::nullopt);
  // The first byte of a two-byte character with the second one missing.
  EXPECT_EQ(online::text_body("\xc3"), std::nullopt);
}

TEST(ClientFailureText, StatusCodeWithTheRedirectsOrigin) {
  vq_test::FakeWebServer server;
  const std::string base = server.base_url();
  // Nothing is registered for /neu, so following the redirect ends in a 404. The expected text
  // names the final address first and the requested one in brackets, with the relative Location
  // resolved against the server's base.
  server.on("GET", "/alt", vq_test::FakeReply{302, "", "text/plain", {{"Location", "/neu"}}, {}});
  auto agent = online::online_http_agent();
  const std::pair<std::string, std::string> cases[] = {
      {base + "/api/lobby.php?a=list", base + "/api/lobby.php?a=list: status code 404"},
      {base + "/alt", base + "/neu: status code 404 (redirected from " + base + "/alt)"},
  };
  for (const auto& [url, want] : cases) {
    auto r = agent.get(url);
    // Stops the test here, because error() below is only meaningful for a failed request.
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(online::client_failure_text(url, r.error()), want);
  }
  pf::HttpError transport;
  transport.text = "Timeout was reached";
  // An error that carries only a text comes back unchanged, without the address.
  EXPECT_EQ(online::client_failure_text(base, transport), "Timeout was reached");
}

TEST(RandomClientId, ThirtyTwoLowerHexDigitsNeverRepeated) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = online::random_client_id();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so 200 entries mean 200 different ids. With 32 hex digits, or 128
  // bits, random ids will practically never collide by chance.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Agents, TimeOutsOfEachFamilyAndTheUserAgent) {
  // Each row holds the connect timeout and then the overall timeout, in milliseconds.
  const std::tuple<pf::HttpConfig, long, long> cases[] = {
      {online::relay_http_config(), 6000, 15000},
      {online::online_http_config(), 5000, 30000},
      {online::lobby_chat_http_config(), 5000, 10000},
  };
  for (const auto& [config, connect, overall] : cases) {
    EXPECT_EQ(config.connect_timeout_ms, connect);
    EXPECT_EQ(config.overall_timeout_ms, overall);
    // Compared as a whole, so a new version number has to be entered here too.
    EXPECT_EQ(config.user_agent, "Vantorquel/0.14.2");
  }
}

TEST(ShownText, ControlsBecomeBlanksAndTheCapCountsCharacters) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x85e"
  // would be read as one escape. The bytes c2 85 are a single control character, U+0085, and so
  // give one blank, not two.
  EXPECT_EQ(online::shown_text("a\tb\nc\x7f"
                               "d\xc2\x85"
                               "e",
                               64),
            "a b c d e");
  // Three characters are kept although they fill six bytes.
  EXPECT_EQ(online::shown_text("äöüß", 3), "äöü");
  // A byte that is not valid UTF-8 becomes the replacement character U+FFFD, written here as ef bf
  // bd.
  EXPECT_EQ(online::shown_text("a\xff"
                               "b",
                               64),
            "a\xef\xbf\xbd"
            "b");
}

}  // namespace
