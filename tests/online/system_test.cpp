/*
 * Steps the online system frame by frame in a world without window, threads or network. The worker
 * functions are replaced by recorders that count the starts or keep the channel ends, flags and
 * shared objects they are given, and the tests then play the worker by sending results themselves.
 * What is sent takes effect in the next frame. Time is whatever each frame passes in, 0.1 s by
 * default, so intervals are counted in frames. The outcome is read from the online state, the
 * network resource with its status line, and the recorded stop flags.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "maps/builtin.hpp"
#include "net/session.hpp"
#include "net/state.hpp"
#include "online/lobby.hpp"
#include "online_system/online_system.hpp"
#include "settings/settings.hpp"
#include "settings/test_env.hpp"
#include "sim/game_res.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"
#include "util/unicode.hpp"

namespace {

namespace pf = engine::platform;
using online::InternetGame;
using online::LobbyListResult;
using online::OnlineState;

const std::string kRoom = "AbCdEfGh12345678";

// What the system started.
struct Started {
  int checks = 0;
  int downloads = 0;
  std::vector<pf::Sender<LobbyListResult>> lists;  // the open requests, oldest first
  // Keeping the sender here keeps the channel connected, so the system sees a pump that is still
  // running. The same holds for the listing below.
  struct Relay {
    pf::Sender<std::string> status;
    std::shared_ptr<relay::SharedRoom> room;
    online::StopFlag stop;
  };
  std::vector<Relay> relays;
  struct Listing {
    pf::Sender<std::string> status;
    online::StopFlag stop;
    online::RoomSource room;
    std::shared_ptr<online::ListingInfo> info;
  };
  std::vector<Listing> listings;
};

// A headless world with the resources the system reads; workers are recorded, and their
// results are sent by the test.
struct OnlineWorld {
  // The folder and environment guards stand before the world, so they are in force when it is
  // built and are undone only after it is destroyed. Both developer variables are cleared, or the
  // shell that runs the tests could change the results.
  settings_test::TempAppData appdata;
  settings_test::ScopedEnv devshot{"VANTORQUEL_DEVSHOT", std::nullopt};
  settings_test::ScopedEnv devscene{"VANTORQUEL_DEVSCENE", std::nullopt};
  engine::World w;
  std::shared_ptr<Started> started = std::make_shared<Started>();

  OnlineWorld() {
    w.init_resource<OnlineState>();
    w.init_resource<net::Net>();
    w.insert_resource(ui::default_ui_state({}));
    w.insert_resource(settings::default_settings());
    w.insert_resource(sim::Phase::Menu);
    w.init_resource<engine::Time>();
    w.init_resource<updater::UpdateUi>();
    w.insert_resource(ui::MapList{maps::builtin_maps()});
    online::OnlineWorkers workers;
    // The recorder holds its own reference to the record and leaves the state untouched, so to the
    // system it looks as if no check had been started.
    workers.update_check = [s = started](OnlineState&) { ++s->checks; };
    workers.update_download = [s = started](OnlineState&) { ++s->downloads; };
    workers.lobby_list = [s = started](pf::Sender<LobbyListResult> tx) {
      s->lists.push_back(std::move(tx));
    };
    workers.relay_host = [s = started](pf::Sender<std::string> status, net::EventSender,
                                       std::shared_ptr<relay::SharedRoom> room,
                                       online::StopFlag stop) {
      s->relays.push_back({std::move(status), std::move(room), std::move(stop)});
    };
    workers.listing = [s = started](pf::Sender<std::string> status, online::StopFlag stop,
                                    online::RoomSource room,
                                    std::shared_ptr<online::ListingInfo> info) {
      s->listings.push_back({std::move(status), std::move(stop), std::move(room), std::move(info)});
    };
    w.insert_resource(std::move(workers));
  }

  OnlineState& state() { return w.resource<OnlineState>(); }
  net::Net& net() { return w.resource<net::Net>(); }
  ui::UiState& ui() { return w.resource<ui::UiState>(); }
  settings::Settings& settings() { return w.resource<settings::Settings>(); }

  // Sets the time step and runs the system once; no other system runs, so whatever changes between
  // two frames comes from the test.
  void frame(float dt = 0.1f) {
    w.resource<engine::Time>().delta = dt;
    online::online_system(w);
  }
  void browse() {
    ui().menu_tab = 2;
    ui().net_page = 2;
  }
  // Answers the oldest open list request.
  void answer(LobbyListResult result) {
    // A failed ASSERT leaves only this function and not the test that called it, so the caller
    // runs on with the failure recorded.
    ASSERT_FALSE(started->lists.empty());
    started->lists.front().send(std::move(result));
    // Dropping the sender after the send is harmless: the result is already in the channel. It
    // also makes the size of the list the number of unanswered requests.
    started->lists.erase(started->lists.begin());
  }
};

TEST(OnlineSystem, StartupCheckOnceByTheSettingAndTheDeveloperEnvironment) {
  // The setting decides first: switched off, nothing checks. With it on, a set DEVSHOT suppresses
  // the check even when it is empty, unless a server is named as well.
  const struct {
    bool setting;
    std::optional<std::string> devshot, server;
    int checks;
  } cases[] = {
      {true, std::nullopt, std::nullopt, 1},
      {false, std::nullopt, std::nullopt, 0},
      {true, "", std::nullopt, 0},
      {true, "menu", std::nullopt, 0},
      {true, "", "http://127.0.0.1:1", 1},
      {false, "", "http://127.0.0.1:1", 0},
      {true, std::nullopt, "http://127.0.0.1:1", 1},
  };
  for (const auto& c : cases) {
    OnlineWorld ow;
    // Created after the world's own guards, these override them for one case and are undone first.
    settings_test::ScopedEnv shot("VANTORQUEL_DEVSHOT", c.devshot);
    settings_test::ScopedEnv server("VANTORQUEL_SERVER", c.server);
    ow.settings().update_check = c.setting;
    ow.frame();
    // The first frame settles the question for good and marks it done even if no check ran, so the
    // later switch has no effect.
    ow.settings().update_check = true;  // switched on later: no check from here
    ow.frame();
    EXPECT_EQ(ow.started->checks, c.checks)
        << c.setting << " " << c.devshot.value_or("-") << " " << c.server.value_or("-");
    EXPECT_TRUE(ow.state().startup_check_done);
  }
}

TEST(OnlineSystem, TheMenusHintFollowsOffersAndStaysAfterTheDownload) {
  OnlineWorld ow;
  // Puts a fresh channel into the state as a started check would, answers it and lets one frame
  // take the result.
  auto check = [&](online::UpdateCheckResult result) {
    auto [tx, rx] = pf::channel<online::UpdateCheckResult>();
    ow.state().update_check = std::move(rx);
    tx.send(std::move(result));
    ow.frame();
  };
  online::UpdateCheckResult offer{
      online::UpdateCheckResult::Kind::Offer,
      {"0.15.0", "Neue Karten", "vantorquel-update-0.15.0.zip", std::string(64, 'a'), 52428800},
      ""};
  check(offer);
  EXPECT_EQ(ow.net().update_offer, "0.15.0");
  EXPECT_EQ(ow.state().update_status, "Online verfügbar: Version 0.15.0 (52.4 MB) – Neue Karten");
  // A failed check says nothing about newer versions, so neither the offer nor the menu's hint is
  // withdrawn.
  check({online::UpdateCheckResult::Kind::Failed, {}, "weg"});
  EXPECT_EQ(ow.net().update_offer, "0.15.0");
  EXPECT_TRUE(ow.state().update_offer);

  // A verified download clears the offer but not the hint.
  auto [tx, rx] = pf::channel<online::DownloadResult>();
  ow.state().update_download =
      online::UpdateDownload{std::make_shared<online::DownloadProgress>(1000), std::move(rx)};
  ow.frame();
  EXPECT_EQ(ow.state().update_status, "Lade herunter … 100 %");
  tx.send({std::filesystem::path("/tmp/updates/vantorquel-update-0.15.0.zip"), ""});
  ow.frame();
  EXPECT_FALSE(ow.state().update_offer);
  EXPECT_EQ(ow.net().update_offer, "0.15.0");
  EXPECT_TRUE(ow.w.resource<updater::UpdateUi>().visible);

  // Only a check that finds nothing newer takes the hint away.
  check({online::UpdateCheckResult::Kind::NoNewer, {}, ""});
  EXPECT_EQ(ow.net().update_offer, std::nullopt);
  EXPECT_EQ(ow.state().update_status, "Online: keine neuere Version als 0.14.2.");
}

TEST(OnlineSystem, BrowsingPollsEveryFiveSecondsAndKeepsTheListOnFailure) {
  OnlineWorld ow;
  ow.frame();
  EXPECT_TRUE(ow.started->lists.empty()) << "not on the LAN browser";
  ow.browse();
  ow.frame();
  ASSERT_EQ(ow.started->lists.size(), 1u);
  // Eight seconds pass, more than the polling interval, but the unanswered request holds back the
  // next one.
  for (int i = 0; i < 80; ++i) ow.frame();
  EXPECT_EQ(ow.started->lists.size(), 1u) << "one request at a time";

  ow.answer({{InternetGame{kRoom, "Anna", "Karte", "0.14.2", 1, 4}}, std::nullopt});
  // A leftover text that the successful reply has to clear.
  ow.net().online_status = "alt";
  ow.frame();
  ASSERT_EQ(ow.net().found_online.size(), 1u);
  EXPECT_EQ(ow.net().found_online[0], (net::OnlineGame{kRoom, "Anna", "Karte", "0.14.2", 1, 4}));
  EXPECT_EQ(ow.net().online_status, "");
  ow.frame();
  EXPECT_EQ(ow.started->lists.size(), 1u) << "a late reply's successor starts at once";

  // The list itself is empty here, but with an error set it must not replace the games already
  // shown.
  ow.answer({{}, "Connection refused"});
  ow.frame();
  EXPECT_EQ(util::without_quote_marks(ow.net().online_status),
            "Internet-Lobby nicht erreichbar (Connection refused)");
  EXPECT_EQ(ow.net().found_online.size(), 1u);
  // These frames leave the time since the last request just under five seconds, and the four below
  // take it just past. The margin on both sides keeps float rounding out of the result.
  for (int i = 0; i < 47; ++i) ow.frame();
  EXPECT_EQ(ow.started->lists.size(), 0u);
  for (int i = 0; i < 4; ++i) ow.frame();
  EXPECT_EQ(ow.started->lists.size(), 1u) << "5 s after the previous request";
}

// The system's words in the status line are quoted and bounded with a sign; the line's own words
// stay.
TEST(OnlineSystem, AnUnreachableLobbyQuotesTheSystemsWordsBounded) {
  OnlineWorld ow;
  ow.browse();
  ow.frame();
  ASSERT_EQ(ow.started->lists.size(), 1u);
  // Longer than the limit of 64 characters, so the quote must end in the ellipsis while the
  // closing bracket of the line survives.
  const std::string words =
      "Failed to connect to vantorquel.example.org port 443 after 5001 ms: Couldn't connect to "
      "server";
  ow.answer({{}, words});
  ow.frame();
  EXPECT_EQ(util::quoted_runs(ow.net().online_status),
            (std::vector<util::TextRun>{{"Internet-Lobby nicht erreichbar (", false},
                                        {words.substr(0, 64) + "…", true},
                                        {")", false}}));
}

TEST(OnlineSystem, LeavingTheBrowserEmptiesTheListAndDropsALateReply) {
  OnlineWorld ow;
  ow.browse();
  ow.frame();
  ow.answer({{InternetGame{kRoom, "Anna", "Karte", "0.14.2", 1, 4}}, std::nullopt});
  ow.frame();
  ASSERT_EQ(ow.net().found_online.size(), 1u);
  // Five more seconds bring the next request, which is left open while the player walks away.
  for (int i = 0; i < 50; ++i) ow.frame();
  ASSERT_EQ(ow.started->lists.size(), 1u);

  // Another tab empties the list in the same frame, without waiting for the open request.
  ow.ui().menu_tab = 1;
  ow.frame();
  EXPECT_TRUE(ow.net().found_online.empty());
  ow.answer({{InternetGame{kRoom, "Ben", "Karte", "0.14.2", 1, 4}}, std::nullopt});
  ow.frame();
  EXPECT_TRUE(ow.net().found_online.empty()) << "dropped";
  // A reply that arrives while nobody browses is taken from the channel and thrown away, and the
  // request counts as finished.
  EXPECT_FALSE(ow.state().lobby_list);

  ow.browse();
  ow.frame();
  // Far less than five seconds have passed since the last request, so leaving must also have reset
  // the wait.
  EXPECT_EQ(ow.started->lists.size(), 1u) << "back: a request at once";

  // A request still in flight when the player comes back is used.
  ow.ui().menu_tab = 1;
  ow.frame();
  ow.browse();
  ow.frame();
  // This time no reply came in between, so the old request is still pending and no second one
  // starts beside it.
  EXPECT_EQ(ow.started->lists.size(), 1u);
  ow.answer({{InternetGame{kRoom, "Cleo", "Karte", "0.14.2", 1, 4}}, std::nullopt});
  ow.frame();
  ASSERT_EQ(ow.net().found_online.size(), 1u);
  EXPECT_EQ(ow.net().found_online[0].host, "Cleo");
}

TEST(OnlineSystem, WhoBrowses) {
  // Each refused row breaks a single condition. A guest without a seat still looks for a game, and
  // one with a slot does not; hosting, the other page and a running match end the browsing as
  // well.
  const struct {
    net::NetRole role;
    bool seated;
    std::uint8_t page;
    sim::Phase phase;
    bool requests;
  } cases[] = {
      {net::NetRole::Idle, false, 2, sim::Phase::Menu, true},
      {net::NetRole::GuestLobby, false, 2, sim::Phase::Menu, true},
      {net::NetRole::GuestLobby, true, 2, sim::Phase::Menu, false},
      {net::NetRole::HostLobby, false, 2, sim::Phase::Menu, false},
      {net::NetRole::Idle, false, 1, sim::Phase::Menu, false},
      {net::NetRole::Idle, false, 2, sim::Phase::Playing, false},
  };
  for (const auto& c : cases) {
    OnlineWorld ow;
    ow.ui().menu_tab = 2;
    ow.ui().net_page = c.page;
    ow.net().role = c.role;
    if (c.seated) ow.net().my_slot = 1;
    ow.w.resource<sim::Phase>() = c.phase;
    ow.frame();
    EXPECT_EQ(ow.started->lists.size(), c.requests ? 1u : 0u) << static_cast<int>(c.role);
  }
}

TEST(OnlineSystem, UpdatesSceneOpensTheDialogAndRetriesDownloadsAtMostEveryTwoSeconds) {
  OnlineWorld ow;
  settings_test::ScopedEnv scene("VANTORQUEL_DEVSCENE", "updates");
  // Switches the startup check off, so what follows is the work of the scene alone.
  ow.settings().update_check = false;
  ow.frame();
  EXPECT_TRUE(ow.w.resource<updater::UpdateUi>().visible);
  EXPECT_EQ(ow.started->downloads, 0) << "no offer yet";

  ow.state().update_offer =
      online::UpdateOffer{"0.15.0", "", "vantorquel-update-0.15.0.zip", std::string(64, 'a'), 10};
  ow.frame();
  EXPECT_EQ(ow.started->downloads, 1);
  // The recorder starts nothing, as after a failed download: the next try waits.
  for (int i = 0; i < 15; ++i) ow.frame();
  EXPECT_EQ(ow.started->downloads, 1);
  for (int i = 0; i < 10; ++i) ow.frame();
  EXPECT_EQ(ow.started->downloads, 2);

  // The offer is still in the state; the text of a finished download is what ends the retries,
  // even over five more seconds.
  ow.state().update_status = "Heruntergeladen und geprüft: x. Jetzt INSTALLIEREN drücken.";
  for (int i = 0; i < 50; ++i) ow.frame();
  EXPECT_EQ(ow.started->downloads, 2);
}

// A host's lobby as the menus keep it: the host, two computers, three open and two closed
// places.
void host_lobby(OnlineWorld& ow) {
  ow.net().role = net::NetRole::HostLobby;
  auto [tx, rx] = pf::channel<net::NetEvent>();
  // Without an event sender no room opens, as the table of roles further down shows.
  ow.net().event_sender = std::move(tx);
  ow.net().events = std::make_shared<net::Inbox<net::NetEvent>>(std::move(rx));
  std::vector<net::LobbySlot>& slots = ow.ui().lobby_slots;
  // Eight places, open unless changed below. The player and the two computers count as 3 players,
  // and the two closed places leave a maximum of 6.
  slots.assign(8, net::LobbySlot{});
  slots[0].kind = net::SlotKind::Player;
  slots[1].kind = slots[2].kind = net::SlotKind::Computer;
  slots[6].kind = slots[7].kind = net::SlotKind::Closed;
  ow.settings().lobby_listing = true;
  ow.settings().name = "Anna";
}

TEST(OnlineSystem, AHostInItsLobbyOpensARoomAndAnnouncesIt) {
  OnlineWorld ow;
  host_lobby(ow);
  ow.frame();
  ASSERT_EQ(ow.started->relays.size(), 1u);
  ASSERT_TRUE(ow.net().relay_host);
  EXPECT_EQ(ow.net().online_status, "Eröffne Raum auf dem Webserver …");
  ASSERT_EQ(ow.started->listings.size(), 1u);
  // The reference stays valid because no second listing is recorded in this test; another push
  // could move the elements.
  const auto& listing = ow.started->listings[0];
  EXPECT_EQ(listing.info->values,
            (online::ListingValues{
                "Anna", ui::selected_map(ow.ui(), ow.w.resource<ui::MapList>()).name, 3, 6}));
  // The listing announces the room the pump publishes, and nothing before.
  EXPECT_EQ(listing.room(), std::nullopt);
  ow.started->relays[0].room->set(kRoom);
  EXPECT_EQ(listing.room(), kRoom);

  // The last text of the pump, then of the listing, is the status line.
  ow.started->relays[0].status.send("Raum offen");
  ow.started->relays[0].status.send("Raum bereit");
  ow.frame();
  EXPECT_EQ(ow.net().online_status, "Raum bereit");
  ow.started->listings[0].status.send("Lobby lehnt ab (403): nein");
  ow.frame();
  EXPECT_EQ(ow.net().online_status, "Lobby lehnt ab (403): nein");

  // Changed slots or map reach the worker; one room and one listing all along.
  ow.ui().lobby_slots[3].kind = net::SlotKind::Player;
  ow.ui().map_index = 1;
  ow.frame();
  EXPECT_EQ(listing.info->values.players, 4u);
  EXPECT_EQ(listing.info->values.max, 6u);
  EXPECT_EQ(listing.info->values.map, ui::selected_map(ow.ui(), ow.w.resource<ui::MapList>()).name);
  EXPECT_EQ(ow.started->relays.size(), 1u);
  EXPECT_EQ(ow.started->listings.size(), 1u);

  // The match starts: the listing is withdrawn, the room stays for the relayed guests.
  ow.net().role = net::NetRole::HostMatch;
  ow.frame();
  // The listing's text must not outlive it, so the line changes to the one for a running match.
  // The pump keeps its stop flag clear, since guests still play through it.
  EXPECT_TRUE(listing.stop->load());
  EXPECT_FALSE(ow.state().listing);
  EXPECT_FALSE(ow.started->relays[0].stop->load());
  EXPECT_EQ(ow.net().online_status, "Partie läuft – Mitspieler über den Webserver verbunden.");
  // The pump's channel is still read during the match, so its news replaces that line.
  ow.started->relays[0].status.send("Verbindung zum Webserver verloren");
  ow.frame();
  EXPECT_EQ(ow.net().online_status, "Verbindung zum Webserver verloren");

  // The host role ends: the room goes, and with it the status line.
  ow.net().role = net::NetRole::Idle;
  ow.frame();
  EXPECT_TRUE(ow.started->relays[0].stop->load());
  EXPECT_FALSE(ow.net().relay_host);
  EXPECT_EQ(ow.net().online_status, "");
}

TEST(OnlineSystem, LeavingThroughTheNetworkEndsRoomListingAndTheirStatusLine) {
  // Left from the lobby while listed, and from the match the lobby started.
  for (const net::NetRole left_from : {net::NetRole::HostLobby, net::NetRole::HostMatch}) {
    OnlineWorld ow;
    host_lobby(ow);
    ow.frame();
    // Gives the line a text from the listing, the kind that would be stale once the host has left.
    ow.started->listings[0].status.send(std::string(online::kListedText));
    ow.frame();
    ASSERT_EQ(ow.net().online_status, online::kListedText);
    ow.net().role = left_from;
    ow.frame();

    net::net_disconnect(ow.net());
    // The line is already empty before the system runs again, and the frame after must not bring
    // the old text back.
    EXPECT_EQ(ow.net().online_status, "") << static_cast<int>(left_from);
    ow.frame();
    EXPECT_TRUE(ow.started->relays[0].stop->load());
    EXPECT_TRUE(ow.started->listings[0].stop->load());
    EXPECT_FALSE(ow.state().listing);
    EXPECT_EQ(ow.net().online_status, "") << static_cast<int>(left_from);

    // The next lobby, not shown on the internet, says nothing of the old listing.
    host_lobby(ow);
    ow.settings().lobby_listing = false;
    ow.frame();
    // Still the one pump from before: the new lobby has the setting off and opens none.
    EXPECT_EQ(ow.started->relays.size(), 1u);
    EXPECT_EQ(ow.net().online_status, "") << static_cast<int>(left_from);
  }
}

TEST(OnlineSystem, RoomsByRoleSettingAndEventSender) {
  // Only the first row meets all three conditions. The listing follows the room in every row, so
  // neither is started without the other.
  const struct {
    net::NetRole role;
    bool setting;
    bool sender;
    bool room;
  } cases[] = {
      {net::NetRole::HostLobby, true, true, true},
      {net::NetRole::HostLobby, false, true, false},
      {net::NetRole::HostLobby, true, false, false},
      {net::NetRole::HostMatch, true, true, false},  // a room opens only from the lobby
      {net::NetRole::GuestLobby, true, true, false},
      {net::NetRole::Idle, true, true, false},
  };
  for (const auto& c : cases) {
    OnlineWorld ow;
    host_lobby(ow);
    ow.net().role = c.role;
    ow.settings().lobby_listing = c.setting;
    if (!c.sender) ow.net().event_sender.reset();
    ow.frame();
    EXPECT_EQ(ow.started->relays.size(), c.room ? 1u : 0u) << static_cast<int>(c.role);
    EXPECT_EQ(ow.started->listings.size(), c.room ? 1u : 0u) << static_cast<int>(c.role);
  }
}

TEST(OnlineSystem, SwitchingTheSettingOffStopsRoomAndListingAndOnAgainOpensNewOnes) {
  OnlineWorld ow;
  host_lobby(ow);
  ow.frame();
  // Stands for a text the listing has left behind; switching off has to clear it along with both
  // workers.
  ow.net().online_status = "Im Internet gelistet";
  ow.settings().lobby_listing = false;
  ow.frame();
  EXPECT_TRUE(ow.started->relays[0].stop->load());
  EXPECT_TRUE(ow.started->listings[0].stop->load());
  EXPECT_FALSE(ow.net().relay_host);
  EXPECT_FALSE(ow.state().listing);
  EXPECT_EQ(ow.net().online_status, "");
  ow.settings().lobby_listing = true;
  ow.frame();
  EXPECT_EQ(ow.started->relays.size(), 2u);
  EXPECT_EQ(ow.started->listings.size(), 2u);
  // A new shared room and not the old one, so the second listing cannot announce the name of a
  // room that was given up.
  EXPECT_NE(ow.started->relays[1].room, ow.started->relays[0].room);
}

}  // namespace
