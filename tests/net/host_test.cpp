/*
 * Puts a host's network frame through lobby, start, match and disconnect, and then checks the idle
 * role and LAN discovery. The tests share one pattern: build a Side, queue events as if
 * connections had sent them, run frame(), then check the Side's state and the messages read back
 * per connection. Queued events have no effect until a frame runs, and a read empties the queue,
 * so many tests read once to discard earlier traffic before they count. Slot 0 is the host, slot 1
 * starts as a computer, and guests are seated from slot 2 on.
 */
#include <gtest/gtest.h>

#include "net_fixture.hpp"
#include "sim/kinds.hpp"

namespace {

using namespace net_test;
using net::SlotKind;

// Connections 3, 4 and 5 land in slots 2, 3 and 4, so the number in a replaced name equals both
// the connection id and the one-based slot position. A blank name gets a numbered default, and a
// guest calling itself "Host" gets a suffix, so chat lines can't pass for the host's own.
TEST(HostLobby, SeatsGuestsUnderCleanNames) {
  Side host(NetRole::HostLobby);
  host.seat(3, "   ");
  host.seat(4, "Host");
  // Control characters are dropped from names altogether, whereas a line break in chat text turns
  // into a space.
  host.seat(5, "Bo\nb\x01");
  EXPECT_EQ(host.slots[2].name, "Mitspieler 3");
  EXPECT_EQ(host.slots[3].name, "Host (4)");
  EXPECT_EQ(host.slots[4].name, "Bob");
  EXPECT_EQ(host.slots[2].conn, 3u);
  // The team stays the slot's; the faction comes from the Hello.
  EXPECT_EQ(host.slots[2].team, 2);
  EXPECT_EQ(host.slots[2].kind, SlotKind::Player);
  // The host's own slot is filled from the name and faction that the Side hands over with the
  // frame.
  EXPECT_EQ(host.slots[0].name, "Anna");
  EXPECT_EQ(host.slots[0].faction, 1);
  ASSERT_FALSE(host.chat.empty());
  EXPECT_EQ(host.chat.front().first, "Mitspieler 3 ist der Lobby beigetreten.");
  EXPECT_EQ(host.chat.front().second, net::kNoticeColour);
}

TEST(HostLobby, SecondHelloOfASeatedPeerTakesNoSecondSlot) {
  Side host(NetRole::HostLobby);
  host.seat(1, "Bob");
  // 13 is the version the host accepts. The new name and faction must not overwrite the seat
  // either, which the "Bob" check below confirms.
  host.receive(1, msg::Hello{13, 2, "Bob2"});
  host.frame();
  int seats = 0;
  for (const auto& s : host.slots) seats += s.conn == 1u;
  EXPECT_EQ(seats, 1);
  EXPECT_EQ(host.slots[2].name, "Bob");
  EXPECT_EQ(host.slots[3].kind, SlotKind::Open);
}

TEST(HostLobby, HelloFromAnUnknownConnectionSeatsNobody) {
  Side host(NetRole::HostLobby);
  // No Connected event came first, so there is no peer to attach the Hello to and it must not
  // create one.
  host.receive(9, msg::Hello{13, 0, "Geist"});
  host.frame();
  EXPECT_EQ(host.slots[2].kind, SlotKind::Open);
}

// Both refusals send the reason as chat first and remove the peer in the same frame. The messages
// can still be read afterwards because the Side holds the receiving end of the queue.
TEST(HostLobby, RefusesFullLobbyAndOtherVersions) {
  Side host(NetRole::HostLobby);
  // Odd slots become computers and even ones closed, which leaves no Open slot. Neither kind may
  // give way to a guest.
  for (std::size_t i = 1; i < 8; ++i)
    host.slots[i].kind = i % 2 ? SlotKind::Computer : SlotKind::Closed;
  host.seat(1, "Bob");
  auto got = host.read(1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<msg::Chat>(got[0]).text, "Die Lobby ist voll.");
  EXPECT_TRUE(std::holds_alternative<msg::Bye>(got[1]));
  EXPECT_EQ(host.peer(1), nullptr);
  // A full lobby is told to the guest alone, while a version mismatch below also sets the host's
  // status line.
  EXPECT_TRUE(host.net.status.empty());

  // Another version: refused on the version byte, the rest of the body cut off.
  host.connect(2);
  // The body ends right after the version, so the host has to compare versions before it decodes
  // the rest. Otherwise this would count as a broken message and the guest would never learn the
  // reason.
  host.receive_bytes(2, {1, 12});
  host.frame();
  got = host.read(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<msg::Chat>(got[0]).text, "Andere Spielversion – bitte aktualisieren.");
  EXPECT_EQ(host.net.status, "Ein Mitspieler hat eine andere Spielversion.");
  EXPECT_EQ(host.peer(2), nullptr);
}

// Lobby state goes to seated guests only, and only in frames where it differs from what was sent
// before.
TEST(HostLobby, SlotChoiceAndBroadcastOnlyOnChange) {
  Side host(NetRole::HostLobby);
  host.connect(7);  // connected, never seated
  host.seat(1, "Bob");
  host.seat(2, "Cid");
  auto one = only<msg::LobbyState>(host.read(1));
  auto two = only<msg::LobbyState>(host.read(2));
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  // Bob also got states from before Cid joined, so only the last one counts. The value is the
  // zero-based slot index and differs per receiver.
  EXPECT_EQ(one.back().you, 2);
  EXPECT_EQ(two.back().you, 3);
  EXPECT_EQ(one.back().map_key, net::map_key_text(host.maps[0]));
  EXPECT_TRUE(host.read(7).empty());

  // Nothing changed since the last frame, so nothing may be sent.
  host.frame();
  EXPECT_TRUE(host.read(1).empty());

  // A team out of range is clamped, not refused: 200 becomes 7, and the faction in the same
  // message still applies.
  host.receive(1, msg::SlotChoice{200, 2});
  host.frame();
  EXPECT_EQ(host.slots[2].team, 7);
  EXPECT_EQ(host.slots[2].faction, 2);
  // One change makes one message per guest, and the guest who asked for it gets it too.
  EXPECT_EQ(only<msg::LobbyState>(host.read(2)).size(), 1u);
  EXPECT_EQ(only<msg::LobbyState>(host.read(1)).size(), 1u);

  host.map_index = 1;  // another map reaches every seated guest
  host.frame();
  EXPECT_EQ(only<msg::LobbyState>(host.read(1)).size(), 1u);
  EXPECT_EQ(only<msg::LobbyState>(host.read(2)).size(), 1u);
}

TEST(HostLobby, LeavingFreesTheSlotAndKeepsItsTeam) {
  Side host(NetRole::HostLobby);
  host.seat(1, "Bob");
  host.slots[2].team = 5;
  host.lost(1);
  // Losing an id without a peer must be harmless, since it is handled in the same frame as the
  // real loss.
  host.lost(42);  // nobody
  host.frame();
  EXPECT_EQ(host.slots[2].kind, SlotKind::Open);
  EXPECT_EQ(host.slots[2].conn, std::nullopt);
  EXPECT_EQ(host.slots[2].team, 5);
  EXPECT_EQ(host.chat.back().first, "Bob hat die Lobby verlassen.");
  EXPECT_TRUE(host.net.peers.empty());
}

TEST(HostLobby, ChatFromSeatedPeersOnlyUnderTheSeatName) {
  Side host(NetRole::HostLobby);
  host.connect(9);
  host.seat(1, "Bob");
  host.seat(2, "Cid");
  host.read(1);
  host.read(2);
  host.receive(9, msg::Chat{"Admin", "nicht gesetzt"});
  // The claimed sender is ignored in favour of the seat's name. The line break becomes a space,
  // giving 8 + 600 = 608 characters, which are cut to 500.
  host.receive(1, msg::Chat{"Admin", std::string("hallo\nda") + std::string(600, 'x')});
  host.frame();
  EXPECT_EQ(host.chat.back().first.rfind("Bob: hallo daxx", 0), 0u);
  EXPECT_EQ(host.chat.back().second, net::kPeerColour);
  const auto fwd = only<msg::Chat>(host.read(2));
  ASSERT_EQ(fwd.size(), 1u);
  EXPECT_EQ(fwd[0].sender, "Bob");
  EXPECT_EQ(fwd[0].text.size(), 500u);
  EXPECT_TRUE(only<msg::Chat>(host.read(1)).empty());  // not back to its author
  EXPECT_TRUE(host.read(9).empty());
}

// The limit for a connection without a Hello is ten seconds. The peer is created at 0.05; the
// second frame runs at 10.0, an age of 9.95, and the third at 10.25, an age of 10.2.
TEST(HostLobby, IdleConnectionsTimeOutAndReusedIdsEndTheOldPeer) {
  Side host(NetRole::HostLobby);
  host.connect(1);
  host.frame();
  host.now += 9.9;
  host.frame();
  EXPECT_NE(host.peer(1), nullptr);
  host.now += 0.2;
  host.frame();
  EXPECT_EQ(host.peer(1), nullptr);

  host.seat(2, "Bob");
  host.connect(2);  // the same id again: the old seat goes first
  host.frame();
  EXPECT_EQ(host.slots[2].kind, SlotKind::Open);
  ASSERT_NE(host.peer(2), nullptr);
  // The new connection starts unseated and needs its own Hello. It doesn't inherit Bob's seat.
  EXPECT_FALSE(host.peer(2)->active);
}

TEST(HostLobby, FailedKeepsTheHostsGame) {
  Side host(NetRole::HostLobby);
  // For a host a transport failure is only worth a status line. A guest, by contrast, falls back
  // to the idle role.
  host.events.send(net::event::Failed{"kaputt"});
  host.frame();
  EXPECT_EQ(host.net.role, NetRole::HostLobby);
  EXPECT_EQ(host.net.status, "kaputt");
}

TEST(HostLobby, RefusedStartIsNotRetried) {
  Side host(NetRole::HostLobby);
  // This removes the only opponent, so the start check fails. The request flag must be cleared
  // even then, or each following frame would try again.
  host.slots[1].kind = SlotKind::Open;
  host.start_requested = true;
  host.frame();
  EXPECT_EQ(host.net.status, "Mindestens ein Gegner wird gebraucht.");
  EXPECT_FALSE(host.start_requested);
  EXPECT_EQ(host.net.role, NetRole::HostLobby);
}

// A lobby with a seated guest on connection 1 and an unseated connection 5, started.
Side started_host() {
  Side host(NetRole::HostLobby);
  host.connect(5);
  host.seat(1, "Bob");
  // Discards the lobby states so that the next read begins with Start. Connection 5 needs no such
  // read, because unseated connections get no lobby state.
  host.read(1);
  host.start_requested = true;
  host.frame();
  return host;
}

// Start has to precede the first snapshot, because the guest needs the player list before it can
// place any state.
TEST(HostStart, StartThenSnapshotInTheSameFrame) {
  Side host = started_host();
  EXPECT_EQ(host.net.role, NetRole::HostMatch);
  EXPECT_EQ(host.net.status, "LAN-Spiel läuft (Host)");
  EXPECT_EQ(host.phase, sim::Phase::Playing);
  ASSERT_TRUE(host.camera.has_value());
  EXPECT_EQ(*host.camera, host.game.starts.front());
  const auto got = host.read(1);
  ASSERT_EQ(got.size(), 2u);
  const auto& start = std::get<msg::Start>(got[0]);
  EXPECT_TRUE(std::holds_alternative<msg::Snapshot>(got[1]));
  // Host, random computer, guest, in slot order.
  ASSERT_EQ(start.players.size(), 3u);
  // Slots 0 to 2 are all taken here, so slot index and player index are both 2.
  EXPECT_EQ(start.you, 2);
  EXPECT_TRUE(start.players[1].computer);
  EXPECT_EQ(start.players[2].name, "Bob");
  EXPECT_EQ(host.game.remote_humans, std::vector<std::uint64_t>{2});
  EXPECT_EQ(host.peer(1)->player, 2u);
  // The unseated connection got Bye and is gone.
  const auto five = host.read(5);
  ASSERT_EQ(five.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<msg::Bye>(five[0]));
  EXPECT_EQ(host.peer(5), nullptr);
  // The guest's welcome went out with the first snapshot.
  const auto& snap = std::get<msg::Snapshot>(got[1]);
  ASSERT_EQ(snap.body->notices.size(), 1u);
  EXPECT_EQ(snap.body->notices[0].rfind("LAN-Spiel mit Anna, ", 0), 0u);
  // A late connection is refused.
  host.connect(6);
  host.frame();
  const auto six = host.read(6);
  ASSERT_EQ(six.size(), 2u);
  EXPECT_EQ(std::get<msg::Chat>(six[0]).text, "Das Spiel läuft bereits.");
}

// The player is taken from the connection, not from the message: a guest can't order the host's
// ships, and connection 5, dropped at the start, can't order any.
TEST(HostMatch, CommandsApplyOnlyAsTheBoundPlayer) {
  Side host = started_host();
  std::vector<std::uint64_t> host_ships, guest_ships;
  for (std::uint64_t i = 0; i < host.game.objects.size(); ++i) {
    const auto& o = host.game.objects[i];
    if (o.kind != sim::kKindMiner) continue;
    if (o.owner == 0) host_ships.push_back(i);
    if (o.owner == 2) guest_ships.push_back(i);
  }
  // Both lists must hold something, or the comparisons would prove nothing and guest_ships[0]
  // would be out of bounds.
  ASSERT_FALSE(host_ships.empty());
  ASSERT_FALSE(guest_ships.empty());
  const sim::GameRes before = host.game;
  host.receive(1, msg::Command{sim::CommandRecord{host_ships, sim::cmd::Move{{0, 0}, 0}}});
  host.receive(5, msg::Command{sim::CommandRecord{guest_ships, sim::cmd::Move{{0, 0}, 0}}});
  host.frame(0.0f);
  EXPECT_EQ(host.game.objects, before.objects);
  // The same order as before, now from the connection bound to player 2, so it has to take effect.
  host.receive(1, msg::Command{sim::CommandRecord{guest_ships, sim::cmd::Move{{0, 0}, 0}}});
  host.frame(0.0f);
  EXPECT_NE(host.game.objects[guest_ships[0]].order, before.objects[guest_ships[0]].order);
}

// Nine frames of 0.02 make 0.18 seconds and three passes, so quick frames share a snapshot. Four
// frames of 0.2 make four passes: a long frame sends one and doesn't catch up on the time it
// spans.
TEST(HostMatch, SnapshotCadence) {
  struct Case {
    float dt;
    int frames;
    int passes;
  };
  for (const Case c : {Case{0.02f, 9, 3}, Case{0.2f, 4, 4}}) {
    Side host = started_host();
    // The frame that started the match already sent a pass, which must not be counted.
    host.sent_passes.clear();
    for (int i = 0; i < c.frames; ++i) host.frame(c.dt);
    EXPECT_EQ(static_cast<int>(host.sent_passes.size()), c.passes) << c.dt;
  }
}

// Each frame of 0.1 is long enough for one pass. Whatever a pass delivers must not turn up again
// in the next.
TEST(HostMatch, EffectsMessagesAndStatistics) {
  Side host = started_host();
  host.read(1);
  host.game.effects.push_back(sim::effect::Hit{0, {1, 2, 3}, 1.0f});
  host.game.effects.push_back(sim::effect::Marker{{1, 2, 3}, {1, 1, 1}});
  sim::push_player_message(host.game, 2, "für Bob");
  sim::push_player_message(host.game, 0, "für Anna");
  host.game.stats[2].kills = 7;
  host.frame(0.1f);
  // The test clears the effects itself, but the notices are taken out of the game by the pass that
  // carries them.
  host.game.effects.clear();
  host.frame(0.1f);
  const auto snaps = only<msg::Snapshot>(host.read(1));
  ASSERT_EQ(snaps.size(), 2u);
  ASSERT_EQ(snaps[0].body->effects.size(), 1u);  // no marker
  EXPECT_TRUE(snaps[1].body->effects.empty());
  EXPECT_EQ(snaps[0].body->notices, std::vector<std::string>{"für Bob"});
  EXPECT_TRUE(snaps[1].body->notices.empty());
  EXPECT_EQ(snaps[0].body->stats.kills, 7u);
  // Only messages for remote players leave the host's list. Anna's stays, since the host shows it
  // locally.
  int for_bob = 0, for_anna = 0;
  for (const auto& m : host.game.messages) {
    for_bob += m.player == 2;
    for_anna += m.text == "für Anna";
  }
  EXPECT_EQ(for_bob, 0);
  EXPECT_EQ(for_anna, 1);
}

// A lobby with Bob on connection 1 and Cid on connection 2, started, their queues read.
Side started_pair() {
  // Bob gets player 2 and Cid player 3, after the host and the default computer.
  Side host(NetRole::HostLobby);
  host.seat(1, "Bob");
  host.seat(2, "Cid");
  host.start_requested = true;
  host.frame();
  host.read(1);
  host.read(2);
  return host;
}

TEST(HostMatch, LeaverIsTakenOverByTheComputer) {
  Side host = started_pair();
  // Copied now because the peer, and its player with it, is gone after the next frame.
  const std::uint64_t bob = *host.peer(1)->player;
  host.lost(1);
  host.frame(0.0f);
  EXPECT_TRUE(host.game.players[bob].computer);
  EXPECT_TRUE(host.game.computers_active);
  // The AI list is indexed by player, so it must cover all players before the takeover writes
  // Bob's entry.
  EXPECT_EQ(host.game.ai.size(), host.game.players.size());
  EXPECT_EQ(host.game.ai[bob].attack_threshold, 10u);
  EXPECT_EQ(std::count(host.game.remote_humans.begin(), host.game.remote_humans.end(), bob), 0);
  const auto told = only<msg::Chat>(host.read(2));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].sender, "Host");
  EXPECT_EQ(told[0].text, "Bob hat das Spiel verlassen – der Computer übernimmt.");

  // A defeated leaver is not revived, but still announced.
  const std::uint64_t cid = *host.peer(2)->player;
  host.game.players[cid].defeated = true;
  // The 3 is a marker: a takeover would reset it to 10, as it did for Bob.
  host.game.ai[cid].attack_threshold = 3;
  host.lost(2);
  host.frame(0.0f);
  EXPECT_FALSE(host.game.players[cid].computer);
  EXPECT_EQ(host.game.ai[cid].attack_threshold, 3u);
  EXPECT_TRUE(host.game.remote_humans.empty());
  bool announced = false;
  // No guest is left to receive chat, so the announcement is looked for in the host's own
  // messages.
  for (const auto& m : host.game.messages) announced |= m.text.rfind("Cid hat das Spiel", 0) == 0;
  EXPECT_TRUE(announced);
}

// While the backlog stays over the cap, passes skip this guest. The next two frames come 9.1 and
// 10.2 seconds after the first skipped pass; the guest survives the first and is dropped by the
// second.
TEST(HostMatch, SlowReaderIsSkippedThenDropped) {
  Side host = started_host();
  host.read(1);
  // Fill the queue beyond the cap without anyone reading it.
  const net::NetPeer* peer = host.peer(1);
  ASSERT_NE(peer, nullptr);
  peer->sender.send(net::Bytes(net::kQueueCap + 1, 0));
  sim::push_player_message(host.game, 2, "wartet");
  host.frame(0.1f);
  // Kept for a later pass.
  EXPECT_EQ(std::count_if(host.game.messages.begin(), host.game.messages.end(),
                          [](const sim::PlayerMessage& m) { return m.text == "wartet"; }),
            1);
  host.now += 9.0;
  host.frame(0.1f);
  ASSERT_NE(host.peer(1), nullptr);
  host.now += 1.0;
  host.frame(0.1f);
  EXPECT_EQ(host.peer(1), nullptr);
  EXPECT_TRUE(host.game.players[2].computer);
}

TEST(HostChat, ForwardingSkipsAGuestOverItsQueueCap) {
  Side host = started_pair();
  // Puts Cid just over the cap. The line must still reach the host's own chat while his backlog
  // stays the same to the byte, so one slow guest neither blocks chat nor grows his queue.
  host.peer(2)->sender.send(net::Bytes(net::kQueueCap + 1, 0));
  const std::uint64_t before = host.peer(2)->sender.backlog_bytes();
  host.receive(1, msg::Chat{"Bob", "hallo"});
  host.frame(0.0f);
  EXPECT_EQ(host.chat.back().first, "Bob: hallo");
  EXPECT_EQ(host.peer(2)->sender.backlog_bytes(), before);
}

TEST(HostChat, LinesOverTheRateAreDroppedAndAFlooderLosesItsSeat) {
  Side host = started_pair();
  // Each call drains the queue, so it counts only the lines since the previous call.
  auto lines_for_cid = [&host] { return only<msg::Chat>(host.read(2)).size(); };
  // A burst of kChatBurst passes, the rest is dropped; Bob keeps his seat.
  for (int i = 0; i < 15; ++i) host.receive(1, msg::Chat{"Bob", "eins"});
  host.frame(0.0f);
  EXPECT_EQ(lines_for_cid(), static_cast<std::size_t>(net::kChatBurst));
  ASSERT_NE(host.peer(1), nullptr);
  // A second later the limit has room for kChatRate more.
  host.now += 1.0;
  for (int i = 0; i < 5; ++i) host.receive(1, msg::Chat{"Bob", "zwei"});
  host.frame(0.0f);
  EXPECT_EQ(lines_for_cid(), static_cast<std::size_t>(net::kChatRate));
  ASSERT_NE(host.peer(1), nullptr);
  // Far over the limit: Bob is told why and disconnected, the computer takes his ships.
  const std::uint64_t bob = *host.peer(1)->player;
  for (int i = 0; i < 30; ++i) host.receive(1, msg::Chat{"Bob", "drei"});
  host.frame(0.0f);
  EXPECT_EQ(host.peer(1), nullptr);
  // Bob's queue also holds what he was sent earlier, so the reason and the Bye are found from the
  // end.
  const auto told = host.read(1);
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(std::get<msg::Chat>(told[told.size() - 2]).text, net::kChatFloodText);
  EXPECT_TRUE(std::holds_alternative<msg::Bye>(told.back()));
  EXPECT_TRUE(host.game.players[bob].computer);
  // Cid, whose queue got no flood, is still seated and still hears the host.
  ASSERT_NE(host.peer(2), nullptr);
  EXPECT_EQ(only<msg::Chat>(host.read(2)).back().text,
            "Bob hat das Spiel verlassen – der Computer übernimmt.");
}

TEST(HostFrame, EachConnectionGetsABoundedShareOfAFrame) {
  Side host = started_pair();
  const std::uint64_t bob = *host.peer(1)->player;
  const std::uint64_t cid = *host.peer(2)->player;
  // A command without ships changes nothing in the game but is still reported as applied, which
  // makes it countable.
  const msg::Command stop{sim::CommandRecord{{}, sim::cmd::Stop{}}};
  for (int i = 0; i < 100; ++i) host.receive(1, stop);
  host.lost(1);  // after his commands: handled after them, whenever that is
  host.receive(2, stop);
  host.frame(0.0f);
  auto count = [&host](std::uint64_t p) {
    return std::count(host.applied.begin(), host.applied.end(), p);
  };
  // With a bounded share, Bob's other commands wait for the next frame, and so does his
  // disconnect. Handling the loss early would throw away commands he had already sent.
  EXPECT_EQ(count(bob), static_cast<std::ptrdiff_t>(net::kFramesPerPeer));
  EXPECT_EQ(count(cid), 1);  // not stuck behind Bob's pile
  EXPECT_NE(host.peer(1), nullptr);
  host.frame(0.0f);
  // The count runs over both frames, so 100 means none was lost or applied twice.
  EXPECT_EQ(count(bob), 100);
  EXPECT_EQ(host.peer(1), nullptr);
}

// Closing the session tells seated guests only, unlike a match start, which also sends Bye to
// unseated connections.
TEST(NetDisconnect, ByeToActivePeersOnly) {
  Side host(NetRole::HostLobby);
  host.connect(5);
  host.seat(1, "Bob");
  host.frame();
  host.read(1);
  host.read(5);
  net::net_disconnect(host.net);
  EXPECT_EQ(host.net.role, NetRole::Idle);
  EXPECT_TRUE(host.net.peers.empty());
  EXPECT_FALSE(host.net.events);
  const auto one = host.read(1);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<msg::Bye>(one[0]));
  EXPECT_TRUE(host.read(5).empty());
}

TEST(IdleRole, LocalCommandsOnlyWhilePlaying) {
  Side idle(NetRole::Idle);
  idle.game = sim::new_game({{"A", 0, 0, 0}, {"B", 1, 1, 1}}, {}, 3, maps::builtin_maps()[0]);
  std::vector<std::uint64_t> mine;
  for (std::uint64_t i = 0; i < idle.game.objects.size(); ++i) {
    if (idle.game.objects[i].owner == 0 && idle.game.objects[i].kind == sim::kKindMiner)
      mine.push_back(i);
  }
  const sim::CommandRecord move{mine, sim::cmd::Move{{0, 0}, 0}};
  const auto before = idle.game.objects;
  idle.commands.push_back(move);
  // The Side hands its commands over and empties its list each frame, so one that took effect in
  // the second frame could only have been kept by the session.
  idle.frame();
  EXPECT_EQ(idle.game.objects, before);  // in the menu: dropped
  idle.phase = sim::Phase::Playing;
  idle.frame();
  EXPECT_EQ(idle.game.objects, before);  // not kept for later
  idle.commands.push_back(move);
  idle.frame();
  EXPECT_NE(idle.game.objects, before);
}

TEST(Discovery, FoundHostsAreKeptCappedAndExpire) {
  Side s(NetRole::Idle);
  auto [tx, rx] = engine::platform::channel<net::FoundHost>();
  // The test puts its own channel in place of the one a LAN search would feed.
  s.net.discovery = std::make_shared<net::Inbox<net::FoundHost>>(std::move(rx));
  tx.send({"10.0.0.1", "alt"});
  tx.send({"10.0.0.1", "neu\n"});
  // Two reports from one address share an entry and the later text wins, so these 40 make 41
  // hosts, of which 32 are kept.
  for (int i = 0; i < 40; ++i) tx.send({"10.1.0." + std::to_string(i), "x"});
  s.frame();
  ASSERT_EQ(s.net.found_lan.size(), 32u);
  EXPECT_EQ(s.net.found_lan[0].info, "neu ");
  // An entry not reported again is still listed after 3.9 seconds and gone after 4.1.
  s.frame(3.9f);
  EXPECT_EQ(s.net.found_lan.size(), 32u);
  s.frame(0.2f);
  EXPECT_TRUE(s.net.found_lan.empty());
}

}  // namespace
