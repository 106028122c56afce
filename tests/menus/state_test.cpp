/*
 * Tests the rules behind the menu that need no world: plain functions that turn a UiState, a map
 * list, the campaign progress, a NetView or the lobby's slots into a value. They settle which map
 * is chosen and at what size, which mission is open, how the menu starts, how found games read and
 * why a lobby may not start. Several tests walk a table of cases, so that a further rule can be
 * added as a row.
 */
#include "ui/state.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "campaign/campaign.hpp"
#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "net/lobby.hpp"
#include "util/unicode.hpp"

namespace {

using namespace ui;

// Two start points on a diagonal are enough to show scaling, as the first one's x reveals the
// factor.
maps::MapDef square_map(std::string name, float half) {
  maps::MapDef m;
  m.name = std::move(name);
  m.half_size = half;
  m.starts = {{-100.0f, -100.0f}, {100.0f, 100.0f}};
  return m;
}

TEST(SelectedMap, IndexSizeAndFallback) {
  const MapList list{{square_map("Eins", 300.0f), square_map("Klein", 1.0f)}};
  struct Case {
    std::uint64_t index;
    std::optional<float> size;
    std::string name;
    float half;     // stored half-size of the result
    float first_x;  // the first start point's x
  } cases[] = {
      {0, std::nullopt, "Eins", 300.0f, -100.0f},
      {0, 300.4f, "Eins", 300.0f, -100.0f},  // within 0.5: unscaled
      {0, 420.0f, "Eins", 420.0f, -140.0f},  // scaled
      {1, 300.3f, "Klein", 1.0f, -100.0f},   // a stored 1 counts as 300
      {1, 600.0f, "Klein", 600.0f, -200.0f},
  };
  for (const Case& c : cases) {
    UiState state = default_ui_state({});
    state.map_index = c.index;
    state.map_size = c.size;
    // The factor is the wanted size over the stored one: 420 / 300 = 1.4 moves -100 to -140. A
    // stored 1 is taken as 300, so 600 / 300 = 2 moves it to -200. With a difference within 0.5
    // the map comes back as stored, even with its 1.
    const maps::MapDef got = selected_map(state, list);
    EXPECT_EQ(got.name, c.name);
    EXPECT_FLOAT_EQ(got.half_size, c.half) << c.name;
    EXPECT_FLOAT_EQ(got.starts[0].x, c.first_x) << c.name;
  }
  UiState beyond = default_ui_state({});
  // The list holds indices 0 and 1. One past its end gives the first built-in map, not an entry of
  // the list.
  beyond.map_index = 2;
  EXPECT_EQ(selected_map(beyond, list).name, maps::builtin_maps().front().name);
}

TEST(FirstOpenMission, WalksTheCampaignClampedToTheTable) {
  const auto table = campaign::campaign_table();
  // The sizes are unsigned: an empty table or an empty last campaign would wrap to a huge index
  // here.
  const std::uint64_t last_c = table.size() - 1;
  const std::uint64_t last_m = table[last_c].missions.size() - 1;
  campaign::Progress all_of_last;
  for (std::uint64_t i = 0; i < table[last_c].missions.size(); ++i) {
    all_of_last.insert(campaign::mission_id(table[last_c], i));
  }
  const campaign::Progress first_two = {campaign::mission_id(table[0], 0),
                                        campaign::mission_id(table[0], 1)};
  // A won later mission without its predecessor opens nothing before it.
  const campaign::Progress gap = {campaign::mission_id(table[0], 2)};
  struct Case {
    campaign::Progress done;
    std::uint64_t campaign;
    std::pair<std::uint64_t, std::uint64_t> want;
  } cases[] = {
      {{}, 0, {0, 0}},
      {first_two, 0, {0, 2}},
      {gap, 0, {0, 0}},
      {{}, 99, {last_c, 0}},
      {all_of_last, last_c, {last_c, last_m}},
  };
  // The first mission not yet won is the open one: with 0 and 1 won it is 2. When all are won the
  // choice stays on the last, and a campaign index of 99 is brought back to the last campaign.
  for (const Case& c : cases) EXPECT_EQ(first_open_mission(c.done, c.campaign), c.want);

  // The progress passed in is kept in the state and also decides the mission selected at the
  // start.
  const UiState state = default_ui_state(first_two);
  EXPECT_EQ(state.campaign_index, 0u);
  EXPECT_EQ(state.mission_index, 2u);
  EXPECT_EQ(state.campaign_done, first_two);
}

TEST(DefaultUiState, EightSlotsTheLocalPlayerAndOneRandomComputer) {
  const UiState s = default_ui_state({});
  ASSERT_EQ(s.lobby_slots.size(), 8u);
  EXPECT_EQ(s.lobby_slots[0].kind, net::SlotKind::Player);
  // The optional tells connection 0, the local player's, apart from no connection at all.
  EXPECT_EQ(s.lobby_slots[0].conn, std::optional<std::uint32_t>(0));
  EXPECT_FALSE(s.lobby_slots[0].random);
  EXPECT_EQ(s.lobby_slots[1].kind, net::SlotKind::Computer);
  EXPECT_TRUE(s.lobby_slots[1].random);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s.lobby_slots[i].team, i);
    EXPECT_EQ(s.lobby_slots[i].faction, 1);
    if (i >= 2) {
      EXPECT_EQ(s.lobby_slots[i].kind, net::SlotKind::Open);
    }
    if (i >= 1) {
      EXPECT_FALSE(s.lobby_slots[i].conn.has_value());
    }
  }
  EXPECT_EQ(s.host_address, "192.168.");
  EXPECT_EQ(s.menu_tab, 1);
  // Without a network the local player's faction is taken from here, not from slot 0, whose own
  // field stays at 1.
  EXPECT_EQ(s.own_faction, 0);
  // No value means that the chosen map keeps its own size.
  EXPECT_FALSE(s.map_size.has_value());
}

TEST(FoundGames, LanRowsFirstAtMostEightAndVersionSuffix) {
  NetView net;
  net.found_lan = {{"192.168.1.5", "Anna · Zwillingsringe", 1.0f},
                   {"192.168.1.6", "", 1.0f},
                   {"10.0.0.7", "Bob", 1.0f}};
  // 0.14.21 and 0.14 share their beginning with 0.14.2, so a comparison by prefix would wrongly
  // let them pass as fitting.
  const char* versions[] = {"0.14.2", "0.14.21", "0.14", "1.0", "", "0.14.2 ", "0.14.2"};
  // With three LAN rows ahead, five of these seven fit into the eight rows. The index doubles as
  // the number of players, and the second game has no map name, which must read as a question
  // mark.
  for (int i = 0; i < 7; ++i) {
    net.found_online.push_back({"raum" + std::to_string(i), "Host" + std::to_string(i),
                                i == 1 ? "" : "Karte", versions[i], static_cast<std::uint64_t>(i),
                                8});
  }
  const std::vector<FoundGameRow> rows = found_games_text(net);
  ASSERT_EQ(rows.size(), 8u);
  // Words from the network stand between quote marks that are not shown, and these are taken out
  // before comparing. The second LAN row quotes nothing and is compared as it is.
  EXPECT_EQ(util::without_quote_marks(rows[0].label),
            "LAN: Spiel von Anna · Zwillingsringe (192.168.1.5) beitreten");
  EXPECT_EQ(rows[0].address, "192.168.1.5");
  // A LAN row carries an address and a port, an internet row its room, with the address empty and
  // the port 0.
  EXPECT_EQ(rows[0].port, 47810);
  EXPECT_FALSE(rows[0].room.has_value());
  EXPECT_EQ(rows[1].label, "LAN: Spiel bei 192.168.1.6 beitreten");
  EXPECT_EQ(util::without_quote_marks(rows[3].label), "Internet: Host0 · Karte · 0/8 Spieler");
  EXPECT_EQ(rows[3].room, std::optional<std::string>("raum0"));
  EXPECT_EQ(rows[3].address, "");
  EXPECT_EQ(rows[3].port, 0);
  EXPECT_EQ(util::without_quote_marks(rows[4].label),
            "Internet: Host1 · ? · 1/8 Spieler · Version 0.14.21 (passt nicht)");
  EXPECT_EQ(util::without_quote_marks(rows[5].label),
            "Internet: Host2 · Karte · 2/8 Spieler · Version 0.14 (passt nicht)");
  EXPECT_EQ(rows[7].room, std::optional<std::string>("raum4"));  // the first five internet games
}

TEST(FoundGames, TextsFromOtherMachinesAreCleanedAndCut) {
  NetView net;
  // Control characters become spaces, one for each character and not for each byte: the two bytes
  // after Karte are a single character and leave one space.
  net.found_lan = {{"1.2.3.4\n", "Böse\x1b[2J\tName" + std::string(100, 'x'), 0.0f}};
  net.found_online = {{"r", "Gast\x7f", "Karte\xc2\x85", "0.14.2", 1, 2}};
  const std::vector<FoundGameRow> rows = found_games_text(net);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].address, "1.2.3.4 ");
  // The other machine's words are quoted: cut with a sign, and marked so that they give way on
  // the button.
  const std::string info = "Böse [2J Name" + std::string(64 - 13, 'x') + "…";
  // The cleaned beginning has 13 characters, with ö counted once, so 51 x fill the limit of 64.
  // The ellipsis comes on top of that.
  EXPECT_EQ(rows[0].label, "LAN: Spiel von \u2068" + info + "\u2069 (1.2.3.4 ) beitreten");
  EXPECT_EQ(util::without_quote_marks(rows[1].label), "Internet: Gast  · Karte  · 1/2 Spieler");
  // The cut goes by characters, not bytes, and this function adds no ellipsis.
  EXPECT_EQ(screen_text("äöü", 2), "äö");
}

TEST(SetTextIfChanged, LeavesAnEqualTextUntouched) {
  std::string t = "Karte";
  const char* before = t.data();
  // The result tells the caller whether the text was replaced.
  EXPECT_FALSE(set_text_if_changed(t, "Karte"));
  EXPECT_EQ(t.data(), before);
  EXPECT_TRUE(set_text_if_changed(t, "Größe"));
  EXPECT_EQ(t, "Größe");
}

TEST(LobbyStart, RefusalsByParticipantsAndTeams) {
  using net::SlotKind;
  auto slot = [](SlotKind kind, std::uint8_t team) {
    net::LobbySlot s;
    s.kind = kind;
    s.team = team;
    return s;
  };
  const std::string alone = "Mindestens ein Gegner wird gebraucht.";
  const std::string one_team = "Alle Spieler sind im selben Team – mindestens zwei Teams nötig.";
  struct Case {
    std::vector<net::LobbySlot> slots;
    std::optional<std::string> want;
  } cases[] = {
      {{slot(SlotKind::Player, 0), slot(SlotKind::Open, 1), slot(SlotKind::Closed, 2)}, alone},
      {{slot(SlotKind::Player, 0), slot(SlotKind::Computer, 0)}, one_team},
      {{slot(SlotKind::Player, 3), slot(SlotKind::Open, 1), slot(SlotKind::Player, 4)},
       std::nullopt},
      {default_ui_state({}).lobby_slots, std::nullopt},
      {{}, alone},
  };
  // Only players and computers take part, so the team of an open or closed slot never counts as
  // the second one. A lone participant is also in a single team, but gets the message about the
  // missing opponent, as does an empty lobby.
  for (const Case& c : cases) EXPECT_EQ(net::check_lobby_start(c.slots), c.want);
}

}  // namespace
