/*
 * Checks the pure rules behind the lobby, with no network frame or Side: whether a lobby may
 * start, how its slots become players and a seed, and how typed or received text is cleaned. Each
 * test calls one or two functions with fixed input and compares the exact result, so changed
 * wording, draw order or rounding shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/session.hpp"
#include "ui/state.hpp"

namespace {

using net::LobbySlot;
using net::SlotKind;

// Leaves connection and name at their defaults, since these rules look only at kind, team and
// faction.
LobbySlot slot(SlotKind kind, std::uint8_t team, bool random = false, std::uint8_t faction = 0) {
  LobbySlot s;
  s.kind = kind;
  s.team = team;
  s.random = random;
  s.faction = faction;
  return s;
}

TEST(LobbyRules, StartCheck) {
  const std::string alone = "Mindestens ein Gegner wird gebraucht.";
  const std::string one_team = "Alle Spieler sind im selben Team – mindestens zwei Teams nötig.";
  struct Case {
    std::vector<LobbySlot> slots;
    std::optional<std::string> expected;
  };
  // Open and closed slots count neither as opponents nor as teams, and an empty list is treated
  // like a lone player. The missing opponent is reported ahead of the shared team.
  const std::vector<Case> cases = {
      {{slot(SlotKind::Player, 0), slot(SlotKind::Open, 1), slot(SlotKind::Closed, 2)}, alone},
      {{slot(SlotKind::Player, 0), slot(SlotKind::Computer, 0)}, one_team},
      {ui::default_lobby_slots(), std::nullopt},
      {{slot(SlotKind::Player, 3), slot(SlotKind::Open, 0), slot(SlotKind::Player, 4)},
       std::nullopt},
      {{}, alone},
  };
  for (const Case& c : cases) EXPECT_EQ(net::check_lobby_start(c.slots), c.expected);
}

TEST(LobbyRules, OnlyRandomComputersDraw) {
  // Seed 0: the first random computer gets 2, the second 0; a fixed computer and a human
  // with the random flag keep their own factions and use up no draw.
  const std::vector<LobbySlot> slots = {
      slot(SlotKind::Player, 0, true, 1), slot(SlotKind::Computer, 1, false, 1),
      slot(SlotKind::Open, 2, true, 1),   slot(SlotKind::Computer, 3, true, 1),
      slot(SlotKind::Closed, 4, true, 1), slot(SlotKind::Computer, 5, true, 1)};
  const std::vector<net::LobbyPlayer> players = net::lobby_players_for_game(slots, 0);
  ASSERT_EQ(players.size(), 4u);
  // Open and closed slots are left out, so player and slot numbers drift apart: player 2 comes
  // from slot 3.
  const std::vector<std::uint64_t> slot_of = {0, 1, 3, 5};
  const std::vector<std::uint8_t> factions = {1, 1, 2, 0};
  for (std::size_t i = 0; i < players.size(); ++i) {
    EXPECT_EQ(players[i].slot, slot_of[i]);
    EXPECT_EQ(players[i].faction, factions[i]);
    EXPECT_EQ(players[i].team, slots[slot_of[i]].team);
  }
  const std::vector<sim::PlayerSpec> players_out = net::lobby_player_list(players);
  ASSERT_EQ(players_out.size(), 4u);
  EXPECT_EQ(players_out[0].computer, 0);
  EXPECT_EQ(players_out[3].computer, 1);
  EXPECT_EQ(players_out[3].faction, 0);
}

// The time becomes whole microseconds and is then XORed with 0x5EED: 2.5 gives 2,500,000. Zero,
// negative and NaN times count as 0, and a huge one saturates, because converting such values
// directly to an integer would be undefined.
TEST(LobbyRules, StartSeed) {
  EXPECT_EQ(net::start_seed(0.0), 0x5EEDu);
  EXPECT_EQ(net::start_seed(-3.0), 0x5EEDu);
  EXPECT_EQ(net::start_seed(std::nan("")), 0x5EEDu);
  EXPECT_EQ(net::start_seed(1e300), std::numeric_limits<std::uint64_t>::max() ^ 0x5EEDu);
  EXPECT_EQ(net::start_seed(2.5), 2'500'000u ^ 0x5EEDu);
  EXPECT_NE(net::start_seed(2.5), net::start_seed(2.6));
}

TEST(LobbyRules, AddressCleaning) {
  EXPECT_EQ(net::clean_address("  192.168.1.20 \t"), "192.168.1.20");
  EXPECT_EQ(net::clean_address("[::1]"), "::1");
  // Brackets are stripped repeatedly, and the spaces around them first.
  EXPECT_EQ(net::clean_address(" [[fe80::2]] "), "fe80::2");
}

TEST(LobbyRules, PeerTextCleaning) {
  EXPECT_EQ(net::clean_peer_text("a\tb\nc\rd", 100), "a b c d");
  // The two escaped bytes are one control character in UTF-8 and become a single space.
  EXPECT_EQ(net::clean_peer_text("äöü\xC2\x85x", 100), "äöü x");
  // The limit counts characters, not bytes: "äö" takes four bytes.
  EXPECT_EQ(net::clean_peer_text("äöüß", 2), "äö");
}

TEST(LobbyRules, MapKey) {
  maps::MapDef m;
  m.name = "Nebelsee";
  EXPECT_EQ(net::map_key_text(m), "Nebelsee|300");
  // The key drops the fraction, so 450.4 reads as 450.
  m.half_size = 450.4f;
  EXPECT_EQ(net::map_key_text(m), "Nebelsee|450");
}

}  // namespace
