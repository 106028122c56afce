// Entering a match from the menu, parking it, resuming it and leaving it.
#include <gtest/gtest.h>

#include "action_world.hpp"
#include "campaign/campaign.hpp"
#include "campaign/progress.hpp"
#include "editor/editor.hpp"
#include "ui/state.hpp"

namespace {

using menus_test::ActionWorld;
using net::NetRole;
using net::SlotKind;
using ui::ButtonKind;

// The network state of the lobby a hosted game left behind: a guest, a closed and a
// computer slot.
void with_guests(ActionWorld& a) {
  // The three slots are changed in place in the menu's own list, so this has to run before the
  // press under test.
  auto& slots = a.state().lobby_slots;
  slots[1] = {"", std::nullopt, true, 0, SlotKind::Computer, 1};
  slots[2] = {"Gast", 3u, false, 2, SlotKind::Player, 2};
  slots[3] = {"", std::nullopt, false, 0, SlotKind::Closed, 3};
}

// The computer stays, the guest's slot opens but keeps faction 2 and team 2, and the closed slot
// opens as well.
void expect_guests_freed(ActionWorld& a) {
  const auto& slots = a.state().lobby_slots;
  EXPECT_EQ(slots[1].kind, SlotKind::Computer);
  EXPECT_EQ(slots[2], (net::LobbySlot{"", std::nullopt, false, 2, SlotKind::Open, 2}));
  EXPECT_EQ(slots[3].kind, SlotKind::Open);
}

TEST(Matches, SingleMatchStartsOnTheChosenMapOnlyFromItsTab) {
  ActionWorld a;
  a.at_time(3.5);
  a.state().menu_tab = 0;
  // A full copy of the game, so that any change made by the refused press shows up, not just one
  // of the phase.
  const sim::GameRes untouched = a.game();
  a.press(ButtonKind::StartGame);
  EXPECT_EQ(a.game(), untouched);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);

  a.state().menu_tab = 1;
  a.state().map_index = 2;
  a.state().own_faction = 1;
  // This line and the next two plant leftovers that starting a match has to clear: an old message,
  // a pause and an armed attack.
  a.state().message_line = "alt";
  a.w.resource<sim::Paused>().paused = true;
  a.w.resource<input::InputState>().attack_armed = true;
  a.press(ButtonKind::StartGame);
  EXPECT_EQ(a.phase(), sim::Phase::Playing);
  EXPECT_FALSE(a.w.resource<sim::Paused>().paused);
  // The whole input state is compared with a fresh one, so a field added later has to be reset as
  // well.
  EXPECT_EQ(a.w.resource<input::InputState>(), input::InputState{});
  const sim::GameRes& g = a.game();
  EXPECT_EQ(g.map_name, ui::selected_map(a.state(), a.w.resource<ui::MapList>()).name);
  EXPECT_EQ(g.match_counter, untouched.match_counter + 1);
  EXPECT_FALSE(g.menu_battle);
  ASSERT_EQ(g.players.size(), 2u);
  EXPECT_EQ(g.players[0].faction, 1);
  EXPECT_EQ(g.names[0], "Testerin");
  EXPECT_TRUE(g.players[1].computer);
  EXPECT_EQ(a.state().message_line, "");
  // The camera looks at the own start point from nearer the centre.
  const input::CamState& cam = a.w.resource<input::CamState>();
  EXPECT_EQ(cam.distance, 150.0f);
  // The focus is moved from the start point towards the centre, so the test only bounds the
  // distance instead of naming a point.
  EXPECT_LT(std::hypot(cam.focus_x - g.starts[0].x, cam.focus_z - g.starts[0].z), 26.0f);
}

TEST(Matches, ARefusedLobbyStartsNothingButHasLeftTheNetworkAndTakenTheOwnSlot) {
  ActionWorld a;
  with_guests(a);
  auto& slots = a.state().lobby_slots;
  // With no opposing team the lobby is refused. By then the button has already left the network
  // and written the own faction and name to slot 0, and the refusal does not undo that.
  for (auto& s : slots) s.team = 0;  // everybody in one team
  a.state().own_faction = 2;
  a.state().net_page = 2;
  const sim::GameRes untouched = a.game();
  a.press(ButtonKind::StartGame);
  EXPECT_EQ(a.game(), untouched);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);
  EXPECT_EQ(a.state().net_page, 0);
  EXPECT_EQ(slots[0].faction, 2);
  EXPECT_EQ(slots[0].name, "Testerin");
  EXPECT_EQ(slots[2].kind, SlotKind::Open);
}

TEST(Matches, ParkResumeAndParkAgainKeepsTheNewest) {
  ActionWorld a;
  a.press(ButtonKind::StartGame);
  a.game().time = 61.0f;
  input::CamState& cam = a.w.resource<input::CamState>();
  cam.focus_x = 12.0f;
  cam.yaw = 0.7f;
  cam.distance = 200.0f;
  cam.target_distance = 180.0f;
  a.state().help_open = true;
  // The copy keeps only the MatchState part of the game. match_counter is compared on its own,
  // because it goes on rising while the match comes back unchanged.
  const sim::MatchState played = a.game();
  const std::uint32_t counter = a.game().match_counter;

  a.press(ButtonKind::GameMenu);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);
  EXPECT_FALSE(a.state().help_open);
  EXPECT_TRUE(a.game().menu_battle);
  // The battle behind the menu counts as a match of its own: parking raises the counter by one,
  // and resuming raises it again, to counter + 2.
  EXPECT_EQ(a.game().match_counter, counter + 1);
  ASSERT_TRUE(a.game().set_aside.has_value());
  EXPECT_EQ(a.game().set_aside->match, played);
  EXPECT_EQ(a.game().set_aside->cam_distance, 200.0f);

  // cam refers to the world's camera, so this wipes the live one. The values checked after
  // resuming can then only come from the parked match.
  cam = input::CamState{};
  a.press(ButtonKind::ResumeMatch);
  EXPECT_EQ(a.phase(), sim::Phase::Playing);
  EXPECT_FALSE(a.game().set_aside.has_value());
  EXPECT_EQ(static_cast<const sim::MatchState&>(a.game()), played);
  EXPECT_EQ(a.game().match_counter, counter + 2);
  EXPECT_EQ(cam.focus_x, 12.0f);
  EXPECT_EQ(cam.yaw, 0.7f);
  // The target becomes the parked distance of 200, not the old target of 180, so the camera does
  // not go on zooming after the resume.
  EXPECT_EQ(cam.target_distance, 200.0f);

  a.game().time = 75.0f;
  a.press(ButtonKind::GameMenu);
  ASSERT_TRUE(a.game().set_aside.has_value());
  // 75 and not 61: the second parking holds the match as it was played on, not the first copy.
  EXPECT_EQ(a.game().set_aside->match.time, 75.0f);
  // Resuming twice resumes once.
  a.press(ButtonKind::ResumeMatch);
  const sim::GameRes resumed = a.game();
  // The first resume emptied set_aside, so there is nothing left to bring back and the running
  // match must stay untouched.
  a.press(ButtonKind::ResumeMatch);
  EXPECT_EQ(a.game(), resumed);
}

TEST(Matches, GameMenuInADecidedMatchLeavesAndInANetworkMatchAsks) {
  ActionWorld a;
  a.press(ButtonKind::StartGame);
  // The role is set after the start, so that the match begins as a local one and only the menu
  // button sees a network match.
  a.net.role = NetRole::HostMatch;
  const sim::GameRes playing = a.game();
  a.press(ButtonKind::GameMenu);
  EXPECT_TRUE(a.state().leave_confirm_open);
  // Asking must not touch the match; it goes on behind the question until LeaveMatch is pressed.
  EXPECT_EQ(a.game(), playing);
  a.press(ButtonKind::LeaveMatch);
  EXPECT_FALSE(a.state().leave_confirm_open);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);
  EXPECT_TRUE(a.game().menu_battle);

  a.net.role = NetRole::Idle;
  a.press(ButtonKind::StartGame);
  a.game().result = 1;
  a.set_phase(sim::Phase::Over);
  a.press(ButtonKind::GameMenu);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);
  EXPECT_TRUE(a.game().menu_battle);
  // A decided match is dropped rather than parked, so there is nothing to resume.
  EXPECT_FALSE(a.game().set_aside.has_value());
}

TEST(Matches, LeavingAMissionSelectsTheNextOpenOne) {
  struct Case {
    const char* name;
    bool won;
    std::uint64_t next;
  };
  for (const Case c : {Case{"won", true, 1}, Case{"lost", false, 0}}) {
    ActionWorld a;
    a.state().campaign_index = 0;
    a.state().mission_index = 0;
    // Another tab than the campaign's, so that the jump to tab 0 on leaving becomes visible.
    a.state().menu_tab = 2;
    a.press(ButtonKind::StartMission);
    ASSERT_EQ(a.phase(), sim::Phase::Playing) << c.name;
    ASSERT_TRUE(a.game().mission.has_value());
    // The end-of-match system records a win before the player leaves.
    const campaign::CampaignDef first = campaign::campaign_table()[0];
    // The choice of the next mission rests on the recorded progress. With the win stored the
    // selection moves from 0 to 1; without it mission 0 stays selected for another try.
    if (c.won) campaign::record_won_mission(campaign::mission_id(first, 0));
    a.set_phase(sim::Phase::Over);
    a.press(ButtonKind::EndContinue);
    EXPECT_EQ(a.phase(), sim::Phase::Menu) << c.name;
    EXPECT_EQ(a.state().menu_tab, 0) << c.name;
    EXPECT_EQ(a.state().campaign_index, 0u) << c.name;
    EXPECT_EQ(a.state().mission_index, c.next) << c.name;
  }
}

TEST(Matches, ALockedMissionDoesNotStart) {
  ActionWorld a;
  // Mission 3 opens only once mission 2 is won, and here nothing is won.
  a.state().mission_index = 3;
  const sim::GameRes untouched = a.game();
  a.press(ButtonKind::StartMission);
  // The second try names a campaign beyond the table. One comparison at the end covers both
  // presses.
  a.state().campaign_index = 9;
  a.state().mission_index = 0;
  a.press(ButtonKind::StartMission);
  EXPECT_EQ(a.game(), untouched);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);
}

TEST(Matches, EditorOnAnIndexOutsideTheListGetsAnEmptyMap) {
  ActionWorld a;
  a.state().map_index = 999;
  a.press(ButtonKind::MapEditor);
  EXPECT_EQ(a.phase(), sim::Phase::Playing);
  const editor::EditorState& ed = a.w.resource<editor::EditorState>();
  // The editor's map keeps half-size 0, but the game around it gets 300, so the view still has an
  // area to work with.
  EXPECT_EQ(ed.map.half_size, 0.0f);
  EXPECT_TRUE(ed.map.starts.empty());
  EXPECT_EQ(a.game().half_size, 300.0f);
  EXPECT_EQ(a.w.resource<input::CamState>().pitch, 1.25f);
  EXPECT_EQ(a.w.resource<input::CamState>().target_distance, 420.0f);

  ActionWorld b;
  b.state().map_index = 1;
  b.press(ButtonKind::MapEditor);
  // With a valid index the editor starts from the listed map, equal in every field.
  EXPECT_EQ(b.w.resource<editor::EditorState>().map, b.w.resource<ui::MapList>().maps[1]);
}

TEST(Matches, EveryEntryAndTheLeaveFreeTheGuestSlots) {
  const ButtonKind entries[] = {ButtonKind::ModelShow, ButtonKind::MapEditor, ButtonKind::StartGame,
                                ButtonKind::StartMission, ButtonKind::EndContinue};
  for (const ButtonKind kind : entries) {
    ActionWorld a;
    with_guests(a);
    a.state().net_page = 1;
    a.press(kind);
    // Names the button in the failures reported from inside expect_guests_freed, which could not
    // be told apart otherwise.
    SCOPED_TRACE(int(kind));
    expect_guests_freed(a);
    EXPECT_EQ(a.state().net_page, 0);
    // EndContinue is the one button of the five that leads back to the menu; the others enter a
    // match.
    const bool into_match = kind != ButtonKind::EndContinue;
    EXPECT_EQ(a.phase(), into_match ? sim::Phase::Playing : sim::Phase::Menu);
  }
}

}  // namespace
