/*
 * Checks how lobby lines are parsed and fetched, how the outcome of an announcement becomes a
 * status text, and how the listing worker behaves over time. The fetch and worker tests talk to
 * local fake web servers, and the workers find theirs through VANTORQUEL_SERVER, which has to be
 * set before the thread starts. A listing worker shares a stop flag, a room behind a mutex and the
 * announced values with its test, and sends its texts back through a channel. Each worker test
 * gives the pace it wants to see some milliseconds and, where it must rule out the other pace,
 * gives that one 60 seconds.
 */
#include "online/lobby.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "online/web.hpp"
#include "settings/test_env.hpp"
#include "support/closed_port.hpp"
#include "support/fake_web_server.hpp"
#include "util/unicode.hpp"

namespace {

namespace pf = engine::platform;
using namespace std::chrono_literals;
using online::InternetGame;

// Exactly 16 letters and digits, the only room length the parser takes.
const std::string kRoom = "AbCdEfGh12345678";

TEST(LobbyList, LinesThatDescribeAGameAndThoseSkipped) {
  // The expected games list the version before the two counts, while on the wire it comes last, as
  // the seventh field. The first field is not checked: a number and an "x" are both taken.
  const struct {
    std::string line;
    std::optional<InternetGame> game;
  } cases[] = {
      {"1\t" + kRoom + "\tAnna\tZwillingsringe\t2\t4\t0.14.2",
       InternetGame{kRoom, "Anna", "Zwillingsringe", "0.14.2", 2, 4}},
      // Six fields, rooms of 15 and 17 bytes.
      {"1\t" + kRoom + "\tAnna\tKarte\t2\t4", std::nullopt},
      {"1\tAbCdEfGh1234567\tAnna\tKarte\t2\t4\t0.14.2", std::nullopt},
      {"1\tAbCdEfGh123456789\tAnna\tKarte\t2\t4\t0.14.2", std::nullopt},
      // Fields after the seventh are ignored.
      {"9\t" + kRoom + "\tB\tK\t1\t8\t0.14.2\textra\tmehr",
       InternetGame{kRoom, "B", "K", "0.14.2", 1, 8}},
      // Counts: a plus sign is taken, empty, negative, letters and overflow read as 0.
      {"x\t" + kRoom + "\tB\tK\t+3\t\t0.14.2", InternetGame{kRoom, "B", "K", "0.14.2", 3, 0}},
      {"x\t" + kRoom + "\tB\tK\t-1\tvier\t0.14.2", InternetGame{kRoom, "B", "K", "0.14.2", 0, 0}},
      {"x\t" + kRoom + "\tB\tK\t4294967296\t4294967295\t0.14.2",
       InternetGame{kRoom, "B", "K", "0.14.2", 0, 4294967295u}},
      {"x\t" + kRoom + "\tB\tK\t+-2\t++2\t0.14.2", InternetGame{kRoom, "B", "K", "0.14.2", 0, 0}},
      // Name and map keep their blanks, the version loses them; a CR belongs to the line end.
      {"x\t" + kRoom + "\t  Anna \t Karte \t1\t2\t  0.15.0 \r",
       InternetGame{kRoom, "  Anna ", " Karte ", "0.15.0", 1, 2}},
      // Control characters from the server become blanks.
      {"x\t" + kRoom + "\tA\x1b[2Jb\tK\xc2\x85x\t1\t2\t0.14.2",
       InternetGame{kRoom, "A [2Jb", "K x", "0.14.2", 1, 2}},
  };
  for (const auto& c : cases) {
    // Each case gets a reader of its own, because parsing consumes lines. With a single line in
    // the body, a skipped line shows up as no game.
    online::ReplyLines lines{c.line};
    EXPECT_EQ(online::parse_tab_record(lines), c.game) << c.line;
  }
}

TEST(LobbyList, SkipsToTheNextGameAndCapsNamesTextsAndTheList) {
  // The good lines sit between a line without tabs, an empty one and one with two fields, and one
  // ends in CRLF. Each call has to pass over the bad lines and stop right after the game it
  // returns.
  const std::string body = "kaputt\n\n1\t" + kRoom + "\tA\tK\t1\t2\t0.14.2\r\nnoch\tkaputt\n2\t" +
                           kRoom + "\tB\tL\t3\t4\t0.14.1\n";
  online::ReplyLines lines{body};
  EXPECT_EQ(online::parse_tab_record(lines)->name, "A");
  EXPECT_EQ(online::parse_tab_record(lines)->name, "B");
  // At the end of the body the parser reports no game, and an empty body gives an empty list.
  EXPECT_EQ(online::parse_tab_record(lines), std::nullopt);
  EXPECT_TRUE(online::parse_lobby_list("").empty());

  // Name, map and number of lines all lie above their limits, so one list tests the three caps.
  // Too much is cut off; it does not make a line or the list invalid.
  const std::string long_name(40, 'n');
  const std::string long_map(600, 'k');
  std::string many;
  for (int i = 0; i < 150; ++i) {
    many +=
        std::to_string(i) + "\t" + kRoom + "\t" + long_name + "\t" + long_map + "\t1\t2\t0.14.2\n";
  }
  const std::vector<InternetGame> games = online::parse_lobby_list(many);
  ASSERT_EQ(games.size(), online::kMaxListedGames);
  EXPECT_EQ(games.front().name, std::string(online::kMaxShownName, 'n'));
  EXPECT_EQ(games.front().map, std::string(online::kMaxShownText, 'k'));
}

TEST(LobbyList, FetchGivesTheGamesOrTheClientsText) {
  vq_test::FakeWebServer server;
  server.on("GET", "/api/lobby.php", [&](const vq_test::FakeRequest& r) {
    // Another action is answered with 400, so a wrong query fails the test instead of passing by
    // luck.
    if (r.param("a") != "list") return vq_test::FakeReply{400, "fehler=falsch"};
    return vq_test::FakeReply{200, "7\t" + kRoom + "\tAnna\tKarte\t1\t2\t0.14.2\n"};
  });
  const online::LobbyListResult got = online::fetch_lobby_list(server.base_url());
  EXPECT_EQ(got.error, std::nullopt);
  ASSERT_EQ(got.games.size(), 1u);
  EXPECT_EQ(got.games[0].name, "Anna");
  EXPECT_EQ(server.requests().at(0).target, "/api/lobby.php?a=list");

  vq_test::FakeWebServer empty;
  // An empty reply means that nobody hosts a game, which is not an error.
  empty.on("GET", "/api/lobby.php", vq_test::FakeReply{200, ""});
  const online::LobbyListResult none = online::fetch_lobby_list(empty.base_url());
  EXPECT_EQ(none.error, std::nullopt);
  EXPECT_TRUE(none.games.empty());

  vq_test::FakeWebServer refusing;
  refusing.on("GET", "/api/lobby.php", vq_test::FakeReply{503, "fehler=Wartung"});
  const online::LobbyListResult refused = online::fetch_lobby_list(refusing.base_url());
  ASSERT_TRUE(refused.error);
  // The text for a refused list gives the address and the status code; the server's own "Wartung"
  // is not part of it.
  EXPECT_EQ(*refused.error, refusing.base_url() + "/api/lobby.php?a=list: status code 503");

  vq_test::FakeWebServer binary;
  // These two bytes cannot occur in UTF-8, so a reply with status 200 still counts as a failed
  // fetch.
  binary.on("GET", "/api/lobby.php", vq_test::FakeReply{200, "\xff\xfe"});
  EXPECT_TRUE(online::fetch_lobby_list(binary.base_url()).error);

  vq_test::ClosedPort closed;
  const online::LobbyListResult down =
      online::fetch_lobby_list("http://127.0.0.1:" + std::to_string(closed.port()));
  ASSERT_TRUE(down.error);
  // The wording comes from below the online code and may differ by system, so only its presence is
  // checked.
  EXPECT_FALSE(down.error->empty());
}

TEST(LobbyList, TheWorkerSendsExactlyOneResult) {
  vq_test::FakeWebServer server;
  server.on("GET", "/api/lobby.php", vq_test::FakeReply{200, ""});
  // The trailing slash checks that a server address written this way still leads to the handler's
  // path.
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", server.base_url() + "/");
  auto [tx, rx] = pf::channel<online::LobbyListResult>();
  std::thread worker(online::lobby_list_thread, std::move(tx));
  // Joining first is fine because the result waits in the channel. The worker's sender is gone by
  // then, so after one result the channel must report a disconnect and not merely that it is
  // empty.
  worker.join();
  const std::optional<online::LobbyListResult> first = rx.recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->error, std::nullopt);
  EXPECT_EQ(rx.try_recv().status, pf::RecvStatus::Disconnected);
}

pf::HttpError status_error(long status, std::string body) {
  return pf::HttpError{
      .kind = pf::HttpError::Kind::Status, .status = status, .body = std::move(body)};
}

// The server's or the system's words as the status line quotes them.
std::string marked(const std::string& quote) {
  return std::string(util::kQuoteStart) + quote + std::string(util::kQuoteEnd);
}

TEST(ListingText, AcceptedRefusedAndUnreachable) {
  // A success ignores the body. For a refusal the blanks around the body go, then each leading
  // "fehler=", so a doubled prefix leaves only "Zu viele Spiele"; the match is case-sensitive and
  // "Fehler=" stays. Quotes are cut to 64 characters plus an ellipsis: 100 times x becomes 64
  // times x and the sign.
  const struct {
    pf::HttpResult result;
    std::string text;
  } cases[] = {
      {pf::HttpResponse{.status = 200, .body = "fehler=egal"}, std::string(online::kListedText)},
      {status_error(403, "  fehler=fehler=Zu viele Spiele\n"),
       "Lobby lehnt ab (403): " + marked("Zu viele Spiele")},
      {status_error(500, ""), "Lobby lehnt ab (500): " + marked("")},
      {status_error(400, "Fehler=Gross"), "Lobby lehnt ab (400): " + marked("Fehler=Gross")},
      {pf::HttpError{.kind = pf::HttpError::Kind::Transport, .text = "Couldn't connect to server"},
       "Lobby nicht erreichbar: " + marked("Couldn't connect to server")},
      {status_error(503, "fehler=" + std::string(100, 'x')),
       "Lobby lehnt ab (503): " + marked(std::string(64, 'x') + "…")},
      {pf::HttpError{.kind = pf::HttpError::Kind::Transport, .text = std::string(100, 'y')},
       "Lobby nicht erreichbar: " + marked(std::string(64, 'y') + "…")},
  };
  for (const auto& c : cases) EXPECT_EQ(online::listing_status_text(c.result), c.text);
}

// A lobby that refuses announcements until told to accept them, and logs them.
struct FakeLobby {
  vq_test::FakeWebServer server;
  // Atomic because the test flips it while the server may be answering a request.
  std::atomic<bool> accept{false};
  FakeLobby() {
    server.on("POST", "/api/lobby.php", [this](const vq_test::FakeRequest& r) {
      // A withdrawal is accepted even while announcements are refused, so the log shows whether
      // the worker sent one whatever the switch says.
      if (r.param("a") == "close") return vq_test::FakeReply{200, "ok"};
      return accept ? vq_test::FakeReply{200, "ok"} : vq_test::FakeReply{403, "fehler=Noch nicht"};
    });
  }
  // Copies the logged requests with this action in the order they arrived, so front and back are
  // the first and the latest.
  std::vector<vq_test::FakeRequest> of(const std::string& action) const {
    std::vector<vq_test::FakeRequest> out;
    for (const vq_test::FakeRequest& r : server.requests()) {
      if (r.param("a") == action) out.push_back(r);
    }
    return out;
  }
};

// Runs the listing worker on a thread of its own for one test.
struct ListingRun {
  // The flag, mutex, room and values are held by shared pointers because the worker's thread keeps
  // its own references to them.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::mutex> room_mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::optional<std::string>> room = std::make_shared<std::optional<std::string>>();
  std::shared_ptr<online::ListingInfo> info = std::make_shared<online::ListingInfo>();
  pf::Receiver<std::string> status;
  std::thread thread;

  explicit ListingRun(online::ListingTiming timing) {
    info->values = {"Anna", "Zwillingsringe", 3, 6};
    auto [tx, rx] = pf::channel<std::string>();
    status = std::move(rx);
    // Captures the shared pointers and not the object. The copy is made under the lock that
    // open_room takes, so the worker sees either no room or a whole name.
    online::RoomSource source = [m = room_mutex, r = room] {
      std::lock_guard lock(*m);
      return *r;
    };
    // The thread starts last, when the values and the receiver are in place.
    thread = std::thread(online::lobby_listing_thread, std::move(tx), stop, std::move(source), info,
                         timing);
  }
  void open_room(const std::string& name) {
    std::lock_guard lock(*room_mutex);
    *room = name;
  }
  void finish() {
    // The flag has to be set before the join, or the join could wait for a worker that has no
    // reason to end.
    stop->store(true);
    thread.join();
  }
  ~ListingRun() {
    // A failed ASSERT leaves the test early with the worker still running, and destroying a
    // joinable std::thread would terminate the whole program.
    if (thread.joinable()) finish();
  }
};

// Waits (bounded) until `done` holds.
template <class F>
bool eventually(F done) {
  // 500 rounds of 10 ms give about five seconds plus the time of the checks, then one last look.
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

TEST(Listing, WaitsForARoomRetriesQuicklyThenSlowlyAndWithdrawsAtTheStop) {
  FakeLobby lobby;
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", lobby.server.base_url());
  // Quick retries while unlisted; once listed, the next attempt lies beyond the test.
  ListingRun run({.unlisted = 20ms, .listed = 60s, .step = 5ms});

  // Five times the retry pause of 20 ms: a worker that announced without a room would have shown
  // itself by now.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(lobby.server.requests().empty()) << "no room, no announcement";

  run.open_room(kRoom);
  // Three announcements prove that refusals are retried; the first text in the channel is then the
  // refusal.
  ASSERT_TRUE(eventually([&] { return lobby.of("host").size() >= 3; }));
  std::optional<std::string> text = run.status.recv();
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Lobby lehnt ab (403): " + marked("Noch nicht"));

  lobby.accept = true;
  ASSERT_TRUE(eventually([&] {
    // Texts from earlier refusals may still be queued, so each round takes one until the
    // acceptance turns up.
    auto got = run.status.try_recv();
    return got.value && *got.value == online::kListedText;
  }));
  const std::size_t announced = lobby.of("host").size();
  // 150 ms would hold seven of the quick retries, so an unchanged count shows that the worker has
  // switched to the slow pace.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(lobby.of("host").size(), announced) << "listed: the next announcement waits";

  // finish waits for the thread, so a withdrawal sent on the way out is in the log before it is
  // read.
  run.finish();
  const auto hosts = lobby.of("host");
  const auto closes = lobby.of("close");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].param("id"), hosts[0].param("id"));
  EXPECT_EQ(closes[0].body, "a=close&id=" + hosts[0].param("id"));
  // The id ties the announcements to one listing and the withdrawal to the same one, so it may not
  // change within a run.
  for (const auto& h : hosts) EXPECT_EQ(h.param("id"), hosts[0].param("id"));
  const std::string id = hosts[0].param("id");
  EXPECT_TRUE(id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos)
      << id;
  EXPECT_EQ(hosts[0].body, "a=host&id=" + hosts[0].param("id") + "&raum=" + kRoom +
                               "&name=Anna&karte=Zwillingsringe&spieler=3&max=6&version=0.14.2");
}

TEST(Listing, KeepsTheListedPaceAfterRefusalsAndSendsNewValues) {
  FakeLobby lobby;
  lobby.accept = true;
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", lobby.server.base_url());
  // The reverse of the test above: here only the listed pace can bring another announcement in
  // time.
  ListingRun run({.unlisted = 60s, .listed = 30ms, .step = 5ms});
  run.open_room(kRoom);
  ASSERT_TRUE(eventually([&] { return lobby.of("host").size() >= 1; }));
  lobby.accept = false;
  {
    // The worker reads these values on its own thread, so they change only under their mutex.
    std::lock_guard lock(run.info->mutex);
    run.info->values.players = 4;
  }
  // A refused announcement after the first acceptance keeps the short listed pace (the
  // unlisted one would not come back within the test) and still ends in a withdrawal.
  ASSERT_TRUE(eventually([&] {
    const auto hosts = lobby.of("host");
    return hosts.size() >= 3 && hosts.back().param("spieler") == "4";
  }));
  run.finish();
  // The last answers were refusals, yet the earlier acceptance is what obliges the worker to
  // withdraw.
  EXPECT_EQ(lobby.of("close").size(), 1u);
}

TEST(Listing, NeverListedSendsNoWithdrawalAndEachStartHasANewIdentity) {
  FakeLobby lobby;
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", lobby.server.base_url());
  std::vector<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    // The log grows across both runs, so a run's first announcement is recognised by the count
    // passing its earlier value.
    const std::size_t before = lobby.of("host").size();
    ListingRun run({.unlisted = 10ms, .listed = 60s, .step = 5ms});
    run.open_room(kRoom);
    ASSERT_TRUE(eventually([&] { return lobby.of("host").size() > before; }));
    run.finish();  // the earlier run has ended: the last announcement is this run's
    ids.push_back(lobby.of("host").back().param("id"));
  }
  EXPECT_NE(ids[0], ids[1]);
  // Nothing was ever accepted, so there is no listing to take back.
  EXPECT_TRUE(lobby.of("close").empty());
}

TEST(Listing, EndsWhenNobodyReadsItsTexts) {
  FakeLobby lobby;
  lobby.accept = true;
  settings_test::ScopedEnv env("VANTORQUEL_SERVER", lobby.server.base_url());
  ListingRun run({.unlisted = 10ms, .listed = 10ms, .step = 5ms});
  run.open_room(kRoom);
  // Assigning an empty receiver destroys the old one, and the worker's next text finds no reader.
  run.status = pf::Receiver<std::string>();  // the owner is gone
  run.thread.join();                         // ends by itself, without the stop flag
  EXPECT_EQ(lobby.of("host").size(), 1u);
  // The one announcement was accepted, so even this way out ends with a withdrawal.
  EXPECT_EQ(lobby.of("close").size(), 1u);
}

}  // namespace
