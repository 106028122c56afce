/*
 * Runs the guest's side of a network game from the lobby to the end of the connection. Most tests
 * queue messages as if the host had sent them, run one network frame, and then look at the game
 * state, the status line, the chat and what went back to the host. A Start message takes the guest
 * from the lobby into the match, and snapshots then overwrite its state while local motion fills
 * the time between them. One test replaces the queued messages with a real socket and reader
 * thread to check how much the guest takes in at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/platform/result.hpp"
#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "net_fixture.hpp"
#include "sim/kinds.hpp"
#include "support/bounded_child.hpp"

namespace {

using namespace net_test;

// The map travels as text, as it would in a file. you is not checked against n, so a test can name
// a player who is not in the list. Factions repeat after three: entry 3 has faction 0 again.
msg::Start start_of(std::uint8_t you, std::size_t n, const maps::MapDef& map) {
  msg::Start s;
  s.you = you;
  for (std::size_t i = 0; i < n; ++i) {
    s.players.push_back(msg::StartEntry{static_cast<std::uint8_t>(i % 3),
                                        static_cast<std::uint8_t>(i), i == 1,
                                        "Spieler " + std::to_string(i)});
  }
  s.map_text = maps::write_map_file(map);
  return s;
}

// The path depends on the seed and the test's name alone, so two of these alive at once in one
// test would share a folder.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    path = std::filesystem::temp_directory_path() /
           ("vq-net-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was broken off may have left files here, and they would count as saved maps.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

TEST(GuestLobby, HelloOnConnectAndLobbyMirror) {
  Side guest(NetRole::GuestLobby);
  // The guest speaks first: the event of the connection alone makes it send its Hello.
  guest.events.send(net::event::Connected{0, std::nullopt});
  guest.frame();
  const auto sent = guest.read_host();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<msg::Hello>(sent[0]), (msg::Hello{13, 1, "Anna"}));
  EXPECT_EQ(guest.net.status, "Verbunden – melde an …");

  msg::LobbyState ls;
  ls.you = 2;
  // The first name holds a line break, which must be gone before it is shown. The second slot's
  // kind, 9, is unknown and is treated as open.
  ls.slots = {msg::LobbyEntry{1, 0, 0, "Ho\nst", false}, msg::LobbyEntry{9, 1, 1, "", true},
              msg::LobbyEntry{1, 2, 2, "Anna", false}};
  ls.map_key = "Nebelsee|300";
  guest.receive(0, ls);
  guest.frame();
  EXPECT_EQ(guest.net.my_slot, 2u);
  ASSERT_EQ(guest.net.lobby_slots.size(), 3u);
  EXPECT_EQ(guest.net.lobby_slots[0].name, "Host");
  EXPECT_EQ(guest.net.lobby_slots[1].kind, net::SlotKind::Open);
  EXPECT_EQ(guest.net.lobby_map, "Nebelsee|300");
  EXPECT_EQ(guest.net.status, "In der Lobby – der Host startet das Spiel.");

  ls.you = 3;  // not below the slot count
  guest.receive(0, ls);
  guest.frame();
  // With three slots the valid numbers are 0 to 2. The old value 2 must be cleared and not kept,
  // or the guest would show another player's slot as its own.
  EXPECT_EQ(guest.net.my_slot, std::nullopt);
}

TEST(GuestStart, BuildsTheMatchFromTheStart) {
  Side guest(NetRole::GuestLobby);
  TempFolder folder;
  guest.maps_folder = folder.path;
  maps::MapDef map = guest.maps[0];
  // Two start points for four players: the guest has to derive the rest itself.
  map.starts.resize(2);
  // The guest owns the same map, so nothing is saved and no chat line is due.
  guest.maps[0] = map;
  // Player 5 of 4 does not exist; the number is limited to the last index, 3.
  guest.receive(0, start_of(5, 4, map));
  guest.frame();
  EXPECT_EQ(guest.net.role, NetRole::GuestMatch);
  EXPECT_EQ(guest.net.status, "LAN-Spiel läuft (Client)");
  EXPECT_EQ(guest.game.local_player, 3u);
  ASSERT_EQ(guest.game.players.size(), 4u);
  EXPECT_EQ(guest.game.players[2].faction, 2);
  // Money comes with the snapshots, so the guest begins with none.
  EXPECT_EQ(guest.game.players[2].money, 0.0f);
  EXPECT_EQ(guest.game.stats.size(), 4u);
  ASSERT_EQ(guest.game.starts.size(), 4u);
  const float half = maps::effective_half_size(map);
  // Player 3 is beyond the map's two points. His start is computed from the first point, his index
  // and the map's half size, and must equal the host's result.
  EXPECT_EQ(guest.game.starts[3],
            maps::derived_start_point(map.starts[0].x, map.starts[0].z, 3, half));
  EXPECT_EQ(guest.camera, guest.game.starts[3]);
  ASSERT_EQ(guest.game.messages.size(), 1u);
  // The list names the opponents and leaves out the local player, Spieler 3.
  EXPECT_EQ(guest.game.messages[0].text,
            "LAN-Spiel mit Spieler 0, Spieler 1, Spieler 2 gestartet – viel Erfolg!");
  EXPECT_EQ(guest.phase, sim::Phase::Playing);
  // A second Start in the match is ignored.
  const std::uint32_t counter = guest.game.match_counter;
  // Another player number and another count: had it been accepted, the match would have been
  // rebuilt and the counter raised.
  guest.receive(0, start_of(0, 2, map));
  guest.frame();
  EXPECT_EQ(guest.game.match_counter, counter);
}

TEST(GuestStart, UnreadableOrInvalidMapsGiveTheEmptyMapState) {
  maps::MapDef broken = maps::builtin_maps()[0];
  broken.starts.clear();  // parses, but fails validation
  // Two ways to fail: text that does not parse, and text that parses into a map without start
  // points.
  for (const std::string& text :
       {std::string("kein map text \x01"), maps::write_map_file(broken)}) {
    Side guest(NetRole::GuestLobby);
    msg::Start s = start_of(0, 2, broken);
    s.map_text = text;
    guest.receive(0, s);
    guest.frame();
    // The match begins even so, with an empty map name, no start points and the camera at a fixed
    // position.
    EXPECT_EQ(guest.net.role, NetRole::GuestMatch);
    EXPECT_TRUE(guest.game.map_name.empty());
    EXPECT_TRUE(guest.game.starts.empty());
    EXPECT_EQ(guest.camera, (util::Vec2{-215.0f, -215.0f}));
  }
}

TEST(GuestStart, NoEntriesGiveAnEmptyMatch) {
  Side guest(NetRole::GuestLobby);
  msg::Start s = start_of(4, 0, maps::builtin_maps()[0]);
  guest.receive(0, s);
  guest.frame();
  // With no players there is no last index to limit 4 to, so the local player becomes 0. One stats
  // entry is still made, so that looking up the local player's stats stays within the list.
  EXPECT_EQ(guest.game.local_player, 0u);
  EXPECT_TRUE(guest.game.players.empty());
  EXPECT_EQ(guest.game.stats.size(), 1u);
}

TEST(GuestStart, MapAdoption) {
  const maps::MapDef base = maps::builtin_maps()[1];
  maps::MapDef other = base;
  other.name = "Fremdkarte";
  maps::MapDef changed = base;
  changed.description = "anders";
  // local is the one map the guest owns and host the one it is sent. saved tells whether a file
  // must appear, chat whether a line must be shown.
  struct Case {
    const char* what;
    maps::MapDef local;
    maps::MapDef host;
    bool saved;
    bool chat;
  };
  // Maps are compared by content as well as by name. A scaled copy still counts as known. An equal
  // name with other content is a conflict: it is reported but not saved. A new name is saved and
  // reported.
  const std::vector<Case> cases = {
      {"known", base, base, false, false},
      {"known after scaling", base, maps::scale_map(base, 500.0f), false, false},
      {"same name, other content", base, changed, false, true},
      {"new", other, base, true, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    Side guest(NetRole::GuestLobby);
    guest.maps_folder = folder.path;
    guest.maps = {c.local};
    guest.receive(0, start_of(1, 2, c.host));
    guest.frame();
    const auto stem = maps::map_file_stem(c.host.name);
    EXPECT_EQ(std::filesystem::exists(folder.path / (stem + ".vqmap")), c.saved) << c.what;
    EXPECT_EQ(!guest.chat.empty(), c.chat) << c.what;
    // The host's map is played in all four cases, whether or not it was saved.
    EXPECT_EQ(guest.game.map_name, c.host.name) << c.what;
    // True for the name conflict alone, which has a chat line but no file.
    if (c.chat && !c.saved) {
      EXPECT_EQ(guest.chat.back().first,
                "Karte „" + c.host.name +
                    "“ konnte nicht gespeichert werden: eine andere Karte dieses Namens ist schon "
                    "vorhanden")
          << c.what;
    }
  }

  // A file of that stem is never overwritten.
  TempFolder folder;
  // The guest's list is empty below, so comparing maps finds no conflict; the file on disk is what
  // must stop the saving.
  const std::string stem = maps::map_file_stem(base.name);
  {
    std::FILE* f = std::fopen((folder.path / (stem + ".vqmap")).c_str(), "w");
    std::fputs("nicht anfassen", f);
    std::fclose(f);
  }
  Side guest(NetRole::GuestLobby);
  guest.maps_folder = folder.path;
  guest.maps = {};
  guest.receive(0, start_of(1, 2, base));
  guest.frame();
  std::FILE* f = std::fopen((folder.path / (stem + ".vqmap")).c_str(), "r");
  // Zeroed, so a failed read leaves an empty text, which does not match.
  char buf[32] = {};
  std::fgets(buf, sizeof buf, f);
  std::fclose(f);
  EXPECT_STREQ(buf, "nicht anfassen");
}

// A host's map that cannot be saved (here: a maps folder the player may not search) is reported
// in the chat, and the match starts all the same. The guest runs in a child, as an ordinary user
// even under root, so that a network frame that never ends fails the test.
TEST(GuestStart, AMapThatCannotBeSavedIsReported) {
  const maps::MapDef map = maps::builtin_maps()[1];
  TempFolder folder;
  // The lambda gives back one text with all that is to be checked, and the comparison happens out
  // here. No result means that the child ran out of time.
  const std::optional<std::string> result = vq_test::run_in_child(
      [&] {
        // Without the execute bit no file in the folder can be opened or created, which gives
        // EACCES.
        std::filesystem::permissions(
            folder.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Root passes permission checks, so the save would succeed. If the rights cannot be
        // dropped, the text returned here makes the comparison below fail.
        if (!vq_test::leave_root()) return std::string("nicht vorbereitet");
        Side guest(NetRole::GuestLobby);
        guest.maps_folder = folder.path;
        guest.maps = {};
        guest.receive(0, start_of(1, 2, map));
        guest.frame();
        std::string seen = guest.game.map_name + "|" + std::to_string(guest.maps.size());
        for (const auto& [line, colour] : guest.chat) seen += "|" + line;
        return seen;
      },
      std::chrono::seconds(30));
  // Restored before the folder's destructor runs, which has to search the folder to empty it.
  std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
  ASSERT_TRUE(result) << "the network frame did not return";
  // The guest's map list was emptied before the frame, yet its size equals the number of built-in
  // maps: a failed save still ends with the list filled again.
  EXPECT_EQ(*result, map.name + "|" + std::to_string(maps::builtin_maps().size()) + "|Karte „" +
                         map.name +
                         "“ konnte nicht gespeichert werden: Speichern fehlgeschlagen: " +
                         engine::platform::os_error_text(EACCES));
}

// A guest in a match of two players, local player 1, with a ship, a structure and a launched
// drone of its own.
struct Match {
  Side guest{NetRole::GuestLobby};
  Match() {
    // The Start is handled here, so a test begins inside the match.
    guest.receive(0, start_of(1, 2, maps::builtin_maps()[0]));
    guest.frame();
  }
  static net_proto::SnapshotBody body(float time) {
    net_proto::SnapshotBody b;
    b.time = time;
    // Must equal the number of players in the Start, or the guest drops the snapshot.
    b.players.resize(2);
    // The order fixes the indices the tests use: 0 is the scout, 1 the shipyard, 2 the drone.
    for (sim::ObjectKind k : {sim::kKindScout, sim::kKindShipyard, sim::kKindDrone}) {
      sim::SimObject o;
      o.alive = true;
      o.owner = 1;
      o.kind = k;
      // The shipyard and the drone get a velocity too, so that the motion test can show it is not
      // applied to them.
      o.vel = {10.0f, -10.0f};
      if (k == sim::kKindDrone) o.carrier = 0;
      b.objects.push_back(o);
    }
    sim::Shot s;
    s.dir = {1.0f, 0.0f, 0.0f};
    s.speed = 100.0f;
    b.shots.push_back(s);
    return b;
  }
};

TEST(GuestSnapshots, ApplyPrunesSelectionExtendsStatsKeepsEffects) {
  Match m;
  // Emptied to show that a snapshot extends the list as far as the local player's entry.
  m.guest.game.stats.clear();
  // Three objects exist, so 7 is out of range. Index 1 is dead in both snapshots, which leaves 0
  // and 2.
  m.guest.game.selection = {0, 1, 2, 7};
  net_proto::SnapshotBody one = Match::body(1.0f);
  one.objects[1].alive = false;  // the selected shipyard died
  one.effects.push_back(sim::effect::Hit{0, {1, 1, 1}, 1.0f});
  one.notices = {"Hallo"};
  one.stats.kills = 4;
  // Both snapshots are handled in the same frame: the later one decides the state, but effects and
  // notices of the first must not be lost.
  net_proto::SnapshotBody two = Match::body(1.05f);
  two.objects[1].alive = false;
  two.effects.push_back(sim::effect::Hit{1, {2, 2, 2}, 1.0f});
  m.guest.receive(0, msg::Snapshot{one});
  m.guest.receive(0, msg::Snapshot{two});
  net_proto::SnapshotBody wrong = Match::body(9.0f);
  wrong.players.resize(3);  // not the Start's players
  m.guest.receive(0, msg::Snapshot{wrong});
  // No time passes, so the clock is exactly the last snapshot's and no local motion is mixed in.
  // The rejected snapshot would have set it to 9.
  m.guest.frame(0.0f);
  EXPECT_EQ(m.guest.game.time, 1.05f);
  EXPECT_EQ(m.guest.game.selection, (std::vector<std::uint64_t>{0, 2}));
  // The snapshot's objects arrive unmarked, so the mark has to be set again from the selection.
  EXPECT_TRUE(m.guest.game.objects[0].selected);
  EXPECT_EQ(m.guest.game.effects.size(), 2u);
  ASSERT_EQ(m.guest.game.stats.size(), 2u);
  // Stats are replaced and not added up: the 4 kills of the first snapshot are gone.
  EXPECT_EQ(m.guest.game.stats[1].kills, 0u);  // the second snapshot's
  int hallo = 0;
  for (const auto& msg_ : m.guest.game.messages) hallo += msg_.text == "Hallo";
  EXPECT_EQ(hallo, 1);
}

TEST(GuestSnapshots, EverythingTheHostSentIsAppliedInOrderInOneFrame) {
  // Neither large snapshots nor a burst of small ones (a relay delivers what piled up during a
  // stall at once, and its frames carry no allowance) may be left for later frames: a guest
  // that applies fewer than its host sends falls further behind with every frame.
  struct Case {
    const char* what;
    std::size_t snapshots;
    std::size_t objects;  // besides the three of Match::body
  };
  const Case cases[] = {
      {"five snapshots of a late big match", 5, 5000},
      {"a burst of small snapshots", 3 * net::kFramesPerPeer, 0},
  };
  for (const Case& c : cases) {
    Match m;
    std::size_t total = 0;
    for (std::size_t i = 0; i < c.snapshots; ++i) {
      // The time doubles as a serial number: snapshot i carries i + 1.
      net_proto::SnapshotBody b = Match::body(static_cast<float>(i + 1));
      b.objects.resize(b.objects.size() + c.objects, b.objects[0]);
      net::Bytes bytes = net_proto::encode_net_message(msg::Snapshot{std::move(b)});
      if (c.objects > 0) {
        ASSERT_GT(bytes.size(), 512u * 1024u) << c.what;
      }
      total += bytes.size();
      m.guest.receive_bytes(0, std::move(bytes));
    }
    // Sent last, so its arrival shows that the chat was not held back behind the snapshots.
    m.guest.receive(0, msg::Chat{"Host", "danach"});
    // More than a host lets one of its guests have in a frame.
    ASSERT_TRUE(total > net::kBytesPerPeer || c.snapshots > net::kFramesPerPeer) << c.what;

    std::vector<float> applied;
    net::FrameIo f = m.guest.io(0.0f);
    // Called for each snapshot applied. The state after the frame would show the last one alone
    // and hide any that were skipped.
    f.snapshot_applied = [&applied](const sim::MatchState& match, const net_proto::SnapshotBody&) {
      applied.push_back(match.time);
    };
    net::net_frame(m.guest.net, f);

    std::vector<float> sent(c.snapshots);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<float>(i + 1);
    // Comparing the whole lists covers loss, repetition and order at once. Whole numbers this
    // small are exact as floats.
    EXPECT_EQ(applied, sent) << c.what;
    EXPECT_EQ(m.guest.game.objects.size(), 3 + c.objects) << c.what;
    EXPECT_TRUE(!m.guest.chat.empty() && m.guest.chat.back().first == "Host: danach") << c.what;
    // Nothing was put aside for a later frame.
    EXPECT_TRUE(m.guest.net.held.empty()) << c.what;
  }
}

TEST(GuestSnapshots, AHostSendingWithoutPauseIsReadOnlyAsFastAsItsGuestHandles) {
  // The real reader over loopback, and a host that writes valid snapshots as fast as its socket
  // takes them. Before each of its frames the guest lets its reader take in all it may. What
  // the guest holds unhandled, and what one frame handles, stay within the guest's allowance
  // however far the host runs ahead; every snapshot is still applied, in order.
  namespace pf = engine::platform;
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* what;
    std::size_t snapshots;
    std::size_t objects;  // besides the three of Match::body
  };
  const Case cases[] = {
      {"small snapshots", 3 * net::kToHostFrames, 0},
      {"snapshots over 512 KiB", 48, 5000},
  };
  for (const Case& c : cases) {
    Match m;
    std::vector<net::Bytes> snapshots;
    // The allowance counts each frame with its overhead, not its bytes alone, so many tiny frames
    // are not free.
    std::size_t cost = 0;  // what the largest counts against the allowance
    for (std::size_t i = 0; i < c.snapshots; ++i) {
      net_proto::SnapshotBody b = Match::body(static_cast<float>(i + 1));
      b.objects.resize(b.objects.size() + c.objects, b.objects[0]);
      snapshots.push_back(net_proto::encode_net_message(msg::Snapshot{std::move(b)}));
      cost = std::max(cost, snapshots.back().size() + net::kFrameOverhead);
    }
    if (c.objects > 0) {
      ASSERT_GT(cost, 512u * 1024u) << c.what;
    }
    // What the guest may hold, in snapshots, and the host sends several times that.
    const std::size_t room = std::min(net::kToHostFrames, net::kToHostInbound / cost);
    // With room for fewer than two snapshots the bounds below would say little about reading
    // ahead.
    ASSERT_GE(room, 2u) << c.what;
    ASSERT_GE(c.snapshots, 3 * room) << c.what;

    auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
    ASSERT_TRUE(listener.ok());
    auto joined = pf::TcpStream::connect(*listener->local_addr(), 2000ms);
    ASSERT_TRUE(joined.ok());
    auto accepted = listener->accept(2000ms);
    ASSERT_TRUE(accepted.ok());
    pf::TcpStream& host_side = accepted->first;
    // If the guest stops reading, the blocked write fails after this time and the host's thread
    // can be joined.
    ASSERT_TRUE(host_side.set_write_timeout(10'000ms).ok());
    // Shared with the reader thread. It counts what has been read but not yet handled, and a
    // reader at its limit waits.
    std::shared_ptr<net::InboundGate> gate = net::InboundGate::to_host();
    net::OutgoingQueue to_host = net::make_outgoing_queue();
    net::start_connection_threads(std::move(*joined), 0, m.guest.events,
                                  std::move(to_host.receiver), net::Side::Joined, {}, gate);
    std::atomic<std::size_t> written{0};
    // A thread of its own, because writing blocks once the socket's buffers are full, while the
    // guest's frames run on this thread.
    std::thread host([&] {
      for (const net::Bytes& s : snapshots) {
        if (!net::write_frame(host_side, s).ok()) break;
        ++written;
      }
    });

    std::vector<float> applied;
    std::size_t most_held = 0;
    std::size_t most_in_a_frame = 0;
    const Clock::time_point until = Clock::now() + 60s;
    while (applied.size() < snapshots.size() && Clock::now() < until) {
      // The reader has taken in all it may once it holds a full allowance, or all that is left.
      const std::size_t full = std::min(room, snapshots.size() - applied.size()) * cost;
      // The wait counts on snapshots of equal size: a smaller one would leave the count below full
      // until the deadline.
      while (gate->pending_bytes() < full && Clock::now() < until) {
        std::this_thread::sleep_for(1ms);
      }
      // Measured just before the frame, when the most is waiting.
      most_held = std::max(most_held, gate->pending_bytes());
      const std::size_t before = applied.size();
      net::FrameIo f = m.guest.io(0.05f);
      f.snapshot_applied = [&applied](const sim::MatchState& match,
                                      const net_proto::SnapshotBody&) {
        applied.push_back(match.time);
      };
      net::net_frame(m.guest.net, f);
      most_in_a_frame = std::max(most_in_a_frame, applied.size() - before);
    }
    // Drops the sending end of the guest's outgoing queue, which no longer has anything to carry.
    to_host.sender = {};
    host.join();

    // Two bounds: what lies unhandled in memory, and how much work a single frame can be given.
    EXPECT_LE(most_held, room * cost) << c.what;
    EXPECT_LE(most_in_a_frame, room) << c.what;
    EXPECT_EQ(written.load(), snapshots.size()) << c.what;
    ASSERT_EQ(applied.size(), snapshots.size()) << c.what;
    // Stops at the first wrong number, as one gap would shift all that follow.
    for (std::size_t i = 0; i < applied.size(); ++i) {
      ASSERT_EQ(applied[i], static_cast<float>(i + 1)) << c.what << " " << i;
    }
  }
}

TEST(GuestSnapshots, MotionMovesShipsAndShotsOnly) {
  Match m;
  m.guest.receive(0, msg::Snapshot{Match::body(1.0f)});
  // Applies the snapshot without moving anything, so the next frame's 0.1 s is the whole motion.
  m.guest.frame(0.0f);
  m.guest.frame(0.1f);
  const auto& o = m.guest.game.objects;
  // 10 · 0.1 = 1. The second velocity component acts on z: -10 · 0.1 = -1.
  EXPECT_FLOAT_EQ(o[0].pos.x, 1.0f);
  EXPECT_FLOAT_EQ(o[0].pos.z, -1.0f);
  EXPECT_EQ(o[1].pos, util::Vec2{});
  EXPECT_EQ(o[2].pos, util::Vec2{});
  // Direction times speed times time: 1 · 100 · 0.1 = 10.
  EXPECT_FLOAT_EQ(m.guest.game.shots[0].pos.x, 10.0f);
  EXPECT_FLOAT_EQ(m.guest.game.time, 1.1f);
  // Over: no local time, but a snapshot still sets it.
  m.guest.phase = sim::Phase::Over;
  m.guest.frame(0.1f);
  EXPECT_FLOAT_EQ(m.guest.game.time, 1.1f);
  m.guest.receive(0, msg::Snapshot{Match::body(3.0f)});
  m.guest.frame(0.1f);
  // 3.0 and not 3.1: the snapshot sets the clock, and the frame's 0.1 s is not added once the
  // match is over.
  EXPECT_FLOAT_EQ(m.guest.game.time, 3.0f);
}

TEST(GuestSnapshots, CommandsGoToTheHostAndLossIsNoVictory) {
  Match m;
  // Empties what the guest has sent so far, so the next read counts new messages alone.
  m.guest.read_host();
  m.guest.phase = sim::Phase::Over;
  m.guest.commands.push_back(sim::CommandRecord{{0}, sim::cmd::Stop{}});
  m.guest.frame();
  // The command goes out although the phase is Over: the guest passes it on and leaves the
  // decision to the host.
  EXPECT_EQ(only<msg::Command>(m.guest.read_host()).size(), 1u);

  m.guest.phase = sim::Phase::Playing;
  m.guest.lost(0);
  m.guest.frame();
  EXPECT_EQ(m.guest.net.role, NetRole::Idle);
  EXPECT_EQ(m.guest.net.status, "Verbindung getrennt.");
  // A broken connection must not count as a win for the player who remains, so the result names no
  // winner.
  EXPECT_EQ(m.guest.game.result, sim::kNoWinner);
  EXPECT_EQ(m.guest.game.messages.back().text, "Die Verbindung zum Host ist abgerissen.");
}

TEST(GuestChat, ShownNotForwardedColouredBySender) {
  Side guest(NetRole::GuestLobby);
  // The text is cut to 4000 characters. With the prefix "Host: ", which has 6, the line is 4006
  // long.
  guest.receive(0, msg::Chat{"Host", std::string(5000, 'a')});
  // Same letters in lower case: the sender's name is compared exactly, so this line gets the
  // colour of an ordinary player.
  guest.receive(0, msg::Chat{"host", "klein"});
  guest.receive(0, msg::Bye{});
  guest.frame();
  ASSERT_EQ(guest.chat.size(), 2u);
  EXPECT_EQ(guest.chat[0].first.size(), 6u + 4000u);
  EXPECT_EQ(guest.chat[0].second, net::kNoticeColour);
  EXPECT_EQ(guest.chat[1].second, net::kPeerColour);
  EXPECT_EQ(guest.net.status, "Der Host hat die Verbindung beendet.");
  // Passing chat on to others is not the guest's part; sending it back would make the host receive
  // its own lines.
  EXPECT_FALSE(has<msg::Chat>(guest.read_host()));
}

}  // namespace
