/*
 * Drives the HTTP agent against a fake web server that answers by method and path and logs what it
 * was asked. Results fall into a response or an error of a kind: Status for an answer with an
 * error code, Transport when no acceptable answer came, TooLarge for a body over the limit. The
 * streaming calls hand the headers to one callback and then the body, chunk by chunk, to a sink
 * that returns false to stop. Several tests look at the server's log as well, since a refused
 * address must also not have been contacted.
 */
#include "engine/platform/http.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/platform/net.hpp"
#include "support/closed_port.hpp"
#include "support/fake_web_server.hpp"
#include "support/temp_dir.hpp"

namespace pf = engine::platform;
using namespace std::chrono_literals;

namespace {

// The first number is the time to connect, the second the time for the whole request, both in
// milliseconds. Tests that expect a timeout pass a short overall time.
pf::HttpAgent agent(long overall_ms = 5000) {
  return pf::HttpAgent({2000, overall_ms, "Vantorquel/0.14.2"});
}

TEST(Http, GetSendsTheUserAgentAndReadsBodyAndHeaders) {
  vq_test::FakeWebServer server;
  server.on("GET", "/updates/latest.txt",
            vq_test::FakeReply{200, "version=0.15\n", "text/plain", {{"X-Probe", "1"}}, {}});
  auto a = agent();
  auto r = a.get(server.base_url() + "/updates/latest.txt");
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "version=0.15\n");
  // The server sent X-Probe; the lookup ignores case.
  EXPECT_EQ(r->header("x-probe"), "1");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "Vantorquel/0.14.2");
}

TEST(Http, ErrorStatusIsToldFromTransportFailure) {
  vq_test::FakeWebServer server;
  server.on("POST", "/api/relay.php",
            vq_test::FakeReply{403, "fehler=Raum voll", "text/plain", {}, {}});
  auto a = agent();
  auto refused = a.post_empty(server.base_url() + "/api/relay.php?a=join&raum=abc");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, pf::HttpError::Kind::Status);
  EXPECT_EQ(refused.error().status, 403);
  // The body of a refusal is kept in the error, because the server puts its reason there.
  EXPECT_EQ(refused.error().body, "fehler=Raum voll");
  EXPECT_EQ(server.requests()[0].param("raum"), "abc");

  // A port where nobody listens, and an empty address: transport failures.
  const vq_test::ClosedPort closed;
  const std::string closed_url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/x";
  for (const std::string& url : {closed_url, std::string()}) {
    auto r = a.get(url);
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().kind, pf::HttpError::Kind::Transport) << url;
    EXPECT_FALSE(r.error().text.empty());
  }
}

TEST(Http, RedirectsKeepOnlyTheLastAnswersHeaders) {
  vq_test::FakeWebServer server;
  server.on("GET", "/alt",
            vq_test::FakeReply{302, "", "text/plain", {{"Location", "/neu"}, {"X-Alt", "1"}}, {}});
  server.on("GET", "/neu", vq_test::FakeReply{200, "da", "text/plain", {{"X-Neu", "2"}}, {}});
  auto a = agent();
  auto r = a.get(server.base_url() + "/alt");
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(r->body, "da");
  EXPECT_EQ(r->header("x-neu"), "2");
  // The first answer carried X-Alt and Location. If headers were gathered over the whole chain,
  // they would still be found here.
  EXPECT_EQ(r->header("x-alt"), std::nullopt);
  EXPECT_EQ(r->header("location"), std::nullopt);
}

TEST(Http, OnlyHttpAndHttpsAreFollowed) {
  // A listener that stands in for an FTP server: no request may ever reach it.
  auto ftp = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
  ASSERT_TRUE(ftp.ok());
  const std::string ftp_url = "ftp://" + ftp->local_addr()->to_string() + "/paket.zip";
  vq_test::FakeWebServer server;
  server.on("GET", "/umweg",
            vq_test::FakeReply{302, "", "text/plain", {{"Location", ftp_url}}, {}});
  vq_test::TempDir temp;
  const std::string file = (temp.path() / "geheim.txt").string();
  vq_test::write_text(file, "geheim");

  // The listener accepts nothing during the loop, so a request that did go there would get no
  // answer; the short limit keeps such a failure quick.
  auto a = agent(1000);
  // The forbidden schemes are tried directly, and FTP once more behind a redirect, where the first
  // request is allowed and only the second address must be refused.
  for (const std::string& url : {"file://" + file, ftp_url, server.base_url() + "/umweg"}) {
    auto r = a.get(url);
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().kind, pf::HttpError::Kind::Transport) << url;
  }
  // Connections queue in the listener even before accept is called, so this one look after the
  // loop also catches an earlier attempt.
  auto knock = ftp->accept(50ms);
  EXPECT_FALSE(knock.ok()) << "a request reached the FTP port";
}

TEST(Http, OverallTimeoutAndBodySizeLimit) {
  vq_test::FakeWebServer server;
  server.on("GET", "/langsam", vq_test::FakeReply{200, "spät", "text/plain", {}, 600ms});
  server.on("GET", "/gross", vq_test::FakeReply{200, std::string(5000, 'g'), "text/plain", {}, {}});
  // The answer is held back for 600 ms, three times what this agent allows.
  auto impatient = agent(200);
  auto slow = impatient.get(server.base_url() + "/langsam");
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error().kind, pf::HttpError::Kind::Transport);

  auto a = agent();
  // The body has 5,000 bytes: a limit of 4,999 refuses it and one of 5,000 lets it through, so the
  // limit is inclusive.
  auto big = a.get(server.base_url() + "/gross", 4999);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().kind, pf::HttpError::Kind::TooLarge);
  auto fits = a.get(server.base_url() + "/gross", 5000);
  ASSERT_TRUE(fits.ok());

  EXPECT_EQ(pf::body_text("grüß", 10), "grüß");
  // The limit counts bytes, not characters: the word has four letters but six bytes in UTF-8, so 4
  // is too little.
  EXPECT_FALSE(pf::body_text("grüß", 4));
  // One byte is well within the limit; it is refused because it is not valid UTF-8.
  EXPECT_FALSE(pf::body_text("\xff", 10));
}

TEST(Http, FormAndRawBodies) {
  vq_test::FakeWebServer server;
  server.on("POST", "/api/lobby.php", [](const vq_test::FakeRequest& req) {
    return vq_test::FakeReply{
        200, "ok=" + req.param("a") + "|" + req.param("name"), "text/plain", {}, {}};
  });
  server.on("POST", "/api/relay.php", [](const vq_test::FakeRequest& req) {
    return vq_test::FakeReply{
        200, req.header("X-Token") + ":" + std::to_string(req.body.size()), "text/plain", {}, {}};
  });
  auto a = agent();
  // The space, the & and the = in the name would split or alter the form if they were sent as they
  // are. The handler echoes the decoded fields, so the reply shows that they survived.
  auto form =
      a.post_form(server.base_url() + "/api/lobby.php", {{"a", "host"}, {"name", "Jörg & Co=1"}});
  ASSERT_TRUE(form.ok()) << form.error().text;
  EXPECT_EQ(form->body, "ok=host|Jörg & Co=1");

  // The zeros at the start and the end show that the length comes from the array and not from a
  // terminator: the server has to count 5.
  const std::uint8_t raw[] = {0, 1, 2, 255, 0};
  auto bytes = a.post_bytes(server.base_url() + "/api/relay.php", raw,
                            {{"X-Token", "t0k"}, {"Content-Type", "application/octet-stream"}});
  ASSERT_TRUE(bytes.ok()) << bytes.error().text;
  EXPECT_EQ(bytes->body, "t0k:5");
}

TEST(Http, StreamedBodyArrivesWholeAndCanBeAborted) {
  vq_test::FakeWebServer server;
  std::string payload;
  // The repeating alphabet makes a lost, doubled or swapped chunk visible in the comparison, and
  // the size makes the body arrive in more than one piece.
  for (int i = 0; i < 300000; ++i) payload += static_cast<char>('a' + i % 26);
  server.on("GET", "/updates/paket.zip",
            vq_test::FakeReply{200, payload, "application/zip", {}, {}});
  auto a = agent();
  std::string received;
  std::optional<std::string> length;
  auto r = a.get_stream(
      server.base_url() + "/updates/paket.zip",
      [&](const pf::HttpResponse& head) { length = head.header("content-length"); },
      [&](std::span<const std::uint8_t> chunk) {
        // A chunk is only a view, so its bytes are copied out before the sink returns.
        received.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
      });
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(received, payload);
  // The header callback has seen the length, which lets a caller know the size of a download from
  // the headers.
  EXPECT_EQ(length, std::to_string(payload.size()));

  std::size_t seen = 0;
  auto aborted = a.get_stream(
      server.base_url() + "/updates/paket.zip", [](const pf::HttpResponse&) {},
      [&](std::span<const std::uint8_t> chunk) {
        seen += chunk.size();
        // Returning false ends the transfer. Chunk sizes are not fixed, so the sink stops at the
        // first chunk that brings the sum to 1,000 or more, long before the 300,000 bytes are
        // through.
        return seen < 1000;
      });
  ASSERT_FALSE(aborted.ok());
  EXPECT_EQ(aborted.error().text, "Übertragung abgebrochen");

  // Error pages never reach the sink; the caller gets them with the status.
  server.on("GET", "/updates/gesperrt.zip",
            vq_test::FakeReply{403, "fehler=gesperrt", "text/plain", {}, {}});
  // fehlt.zip is never registered, so its 404 and its text come from the server's own answer for
  // unknown paths.
  for (const auto& [path, status, page] :
       {std::tuple{"/updates/fehlt.zip", 404, "fehler=unbekannt"},
        std::tuple{"/updates/gesperrt.zip", 403, "fehler=gesperrt"}}) {
    bool announced = false;
    std::size_t sunk = 0;
    auto refused = a.get_stream(
        server.base_url() + path, [&](const pf::HttpResponse&) { announced = true; },
        [&](std::span<const std::uint8_t> chunk) {
          sunk += chunk.size();
          return true;
        });
    ASSERT_FALSE(refused.ok()) << path;
    EXPECT_EQ(refused.error().status, status);
    EXPECT_EQ(refused.error().body, page);
    // The header callback has to stay silent too, or a caller could prepare a target file for what
    // is an error page.
    EXPECT_FALSE(announced) << path;
    EXPECT_EQ(sunk, 0u) << path;
  }
}

TEST(Http, FormEncoding) {
  // In a form a space becomes +, while & and = inside names and values are escaped so that they
  // can't be taken for separators. The ü becomes its two UTF-8 bytes, C3 and BC.
  EXPECT_EQ(pf::form_encode({{"a", "b c"}, {"ü", "&="}}), "a=b+c&%C3%BC=%26%3D");
}

TEST(Http, QueryComponentEncodesEverythingButUnreservedCharacters) {
  // Unlike in a form, a space becomes %20 here and a real + becomes %2B. The row with the NUL
  // gives its length, as the string would otherwise end before its first character.
  const std::pair<std::string, std::string> cases[] = {
      {"AbZ09-._~", "AbZ09-._~"},         {"x&a=leave&peer=0", "x%26a%3Dleave%26peer%3D0"},
      {"a b+c%", "a%20b%2Bc%25"},         {"ü/?#", "%C3%BC%2F%3F%23"},
      {std::string("\0\n", 2), "%00%0A"}, {"", ""},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(pf::query_component(text), want) << want;
  // The server decodes it back to the very same text.
  vq_test::FakeWebServer server;
  server.on("POST", "/api/relay.php", vq_test::FakeReply{200, "", "text/plain", {}, {}});
  auto a = agent();
  ASSERT_TRUE(a.post_empty(server.base_url() +
                           "/api/relay.php?raum=" + pf::query_component("x&a=leave&peer=0 ü"))
                  .ok());
  const auto log = server.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].param("raum"), "x&a=leave&peer=0 ü");
  // Had the & in the room name stayed as it was, the server would have seen a parameter of its own
  // called a.
  EXPECT_EQ(log[0].params.count("a"), 0u);
}

TEST(Http, StreamedPostSendsBodyAndHeadersAndCanStopEarly) {
  vq_test::FakeWebServer server;
  std::string reply(300000, '\0');
  // As 251 is prime, the pattern runs through 251 different values before it repeats, and that
  // period fits no power of two, so a chunk shifted by a usual buffer size would show.
  for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<char>(i * 7 % 251);
  server.on("POST", "/api/relay.php", [&](const vq_test::FakeRequest& req) {
    vq_test::FakeReply r{200,
                         req.header("X-Token") + ":" + req.body + ":" + reply,
                         "application/octet-stream",
                         {},
                         {}};
    return r;
  });
  auto a = agent();
  const std::uint8_t raw[] = {'a', 0, 'b'};
  std::string received;
  auto whole = a.post_stream(
      server.base_url() + "/api/relay.php", raw, {{"X-Token", "t0k"}},
      [](const pf::HttpResponse&) {},
      [&](std::span<const std::uint8_t> chunk) {
        received.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        return true;
      });
  ASSERT_TRUE(whole.ok()) << whole.error().text;
  // The explicit length 8 counts t0k:a, the NUL, b and the last colon. Without it the text would
  // end at the NUL.
  EXPECT_EQ(received, std::string("t0k:a\0b:", 8) + reply);
  // The body went to the sink, so the returned response holds none of it.
  EXPECT_TRUE(whole->body.empty());

  // The caller keeps a prefix and stops reading there.
  std::string prefix;
  auto cut = a.post_stream(
      server.base_url() + "/api/relay.php", raw, {{"X-Token", "t0k"}},
      [](const pf::HttpResponse&) {},
      [&](std::span<const std::uint8_t> chunk) {
        // The prefix never grows past 1,000, so the subtraction can't wrap. With 990 bytes kept
        // and a chunk of 4,096, only 10 are taken.
        const std::size_t take = std::min<std::size_t>(chunk.size(), 1000 - prefix.size());
        prefix.append(reinterpret_cast<const char*>(chunk.data()), take);
        return prefix.size() < 1000;
      });
  // Stopping on purpose also comes back as an error; the caller has to judge by what its sink
  // collected.
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(prefix, (std::string("t0k:a\0b:", 8) + reply).substr(0, 1000));

  // An error status keeps its body for the caller and never reaches the sink.
  server.on("POST", "/api/relay.php",
            vq_test::FakeReply{403, "fehler=Token falsch", "text/plain", {}, {}});
  // The next request goes to the same path, whose handler has just been replaced by a refusal. The
  // sink's assignment also yields true, so it would let the transfer go on.
  bool sunk = false;
  auto refused = a.post_stream(
      server.base_url() + "/api/relay.php", raw, {}, [](const pf::HttpResponse&) {},
      [&](std::span<const std::uint8_t>) { return sunk = true; });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().status, 403);
  EXPECT_EQ(refused.error().body, "fehler=Token falsch");
  EXPECT_FALSE(sunk);
}

}  // namespace

namespace {

// Takes a path on the same server as well as a full address; the tests below use both forms.
vq_test::FakeReply redirect_to(const std::string& target) {
  return vq_test::FakeReply{302, "", "text/plain", {{"Location", target}}, {}};
}

TEST(Http, ProtocolChoiceBindsTheFirstRequestAndEveryRedirect) {
  vq_test::FakeWebServer server;
  server.on("GET", "/ziel", vq_test::FakeReply{200, "angekommen", "text/plain", {}, {}});
  server.on("GET", "/weiter", redirect_to("/ziel"));
  // The target is not registered, so the chain ends in a 404 from the second address.
  server.on("GET", "/fehlt", redirect_to(server.base_url() + "/gibtsnicht"));
  server.on("GET", "/verboten", redirect_to(server.base_url() + "/ziel?nein"));

  pf::HttpConfig config{2000, 5000, "Vantorquel/0.14.2"};
  // Gets the address of a redirect's target and refuses it by returning false. Here the word in
  // the query decides, so /ziel itself stays reachable.
  config.allow_redirect = [](const std::string& url) {
    return url.find("nein") == std::string::npos;
  };
  pf::HttpAgent a(config);
  auto followed = a.get(server.base_url() + "/weiter");
  ASSERT_TRUE(followed.ok()) << followed.error().text;
  EXPECT_EQ(followed->body, "angekommen");
  // The server sent only the path /ziel. The response names the full address that finally
  // answered.
  EXPECT_EQ(followed->url, server.base_url() + "/ziel");
  EXPECT_TRUE(followed->redirected);
  auto direct = a.get(server.base_url() + "/ziel");
  ASSERT_TRUE(direct.ok()) << direct.error().text;
  EXPECT_EQ(direct->url, server.base_url() + "/ziel");
  EXPECT_FALSE(direct->redirected);

  // The answering address after a redirect comes with an error status.
  auto missing = a.get(server.base_url() + "/fehlt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().status, 404);
  EXPECT_EQ(missing.error().url, server.base_url() + "/gibtsnicht");
  EXPECT_TRUE(missing.error().redirected);
  auto unknown = a.get(server.base_url() + "/gibtsnicht");
  // The same 404 without a detour: the address is filled in here too, and only the flag tells the
  // two cases apart.
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().url, server.base_url() + "/gibtsnicht");
  EXPECT_FALSE(unknown.error().redirected);

  // Taken before the refused call, so that the log can show exactly one further request, the one
  // that got the redirect.
  const std::size_t before = server.requests().size();
  auto refused = a.get(server.base_url() + "/verboten");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, pf::HttpError::Kind::Transport);
  EXPECT_EQ(refused.error().text,
            "Weiterleitung nach " + server.base_url() + "/ziel?nein abgelehnt");
  EXPECT_EQ(server.requests().size(), before + 1);  // the target was never asked

  // With the callback removed, the protocol choice alone has to refuse the next address.
  config.allow_redirect = nullptr;
  config.protocols = pf::HttpProtocols::HttpsOnly;
  pf::HttpAgent https_only(config);
  auto plain = https_only.get(server.base_url() + "/ziel");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().kind, pf::HttpError::Kind::Transport);
  // The count is unchanged since the refused redirect: the plain address was turned down before
  // anything was sent.
  EXPECT_EQ(server.requests().size(), before + 1);
}

TEST(Http, StallTimeOutEndsASilentDownloadButNotALongOne) {
  vq_test::FakeWebServer server;
  server.on("GET", "/still", vq_test::FakeReply{200, "spät", "text/plain", {}, 2500ms});
  server.on("GET", "/lang", vq_test::FakeReply{200, "bald", "text/plain", {}, 300ms});
  // The overall time is 0 here, yet the answer after 300 ms below still arrives, so 0 doesn't mean
  // an immediate end. The stall limit is left to end the silent one.
  pf::HttpConfig config{2000, 0, "Vantorquel/0.14.2"};
  config.stall_timeout_ms = 1000;
  pf::HttpAgent a(config);
  const auto sink = [](std::span<const std::uint8_t>) { return true; };
  auto silent = a.get_stream(
      server.base_url() + "/still", [](const pf::HttpResponse&) {}, sink);
  // The server stays silent for 2,500 ms, well over the stall limit of 1,000, while the 300 ms of
  // the other path stay below it.
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error().kind, pf::HttpError::Kind::Transport);
  auto fine = a.get_stream(
      server.base_url() + "/lang", [](const pf::HttpResponse&) {}, sink);
  EXPECT_TRUE(fine.ok());
}

}  // namespace
