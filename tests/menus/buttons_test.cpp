// The menu and HUD buttons: what each press, hover and leave does, by role and phase.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "action_world.hpp"
#include "engine/app/app.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"

namespace {

using menus_test::ActionWorld;
using net::NetRole;
using net::SlotKind;
using ui::ButtonKind;

// Either dialog on its own must block the buttons, so the body runs once with the settings open
// and once with the update window visible. Blocked presses are dropped, not queued, whereas the
// join request survives until a frame runs with both dialogs closed.
TEST(Buttons, NothingHappensWhileADialogIsOpenAndTheJoinRequestWaits) {
  for (const bool settings_dialog : {true, false}) {
    SCOPED_TRACE(settings_dialog ? "settings" : "updates");
    ActionWorld a;
    if (settings_dialog) {
      a.w.resource<settings::SettingsOpen>().open = true;
    } else {
      a.w.resource<updater::UpdateUi>().visible = true;
    }
    a.state().join_requested = true;
    // A copy, not a reference, because the tab is compared with its value from before the presses.
    const ui::UiState before = a.state();
    a.press(ButtonKind::Tab, 3);
    a.press(ButtonKind::ToggleHelp);
    a.press(ButtonKind::Quit);
    EXPECT_EQ(a.state().menu_tab, before.menu_tab);
    EXPECT_FALSE(a.state().help_open);
    EXPECT_TRUE(a.state().join_requested);
    EXPECT_FALSE(a.w.resource<engine::AppExit>().requested);

    a.w.resource<settings::SettingsOpen>().open = false;
    a.w.resource<updater::UpdateUi>().visible = false;
    // This frame carries no press, so the waiting join request is taken up by the frame itself and
    // not by a button.
    a.idle_frame();
    EXPECT_FALSE(a.state().join_requested);
    // The same press that was dropped above now works, which shows that the dialog was what held
    // it back.
    a.press(ButtonKind::Tab, 3);
    EXPECT_EQ(a.state().menu_tab, 3);
  }
}

// The size cycles from none through 220, 300, 420 and 560 back to none. A size close to a step
// counts as that step: 299.6 is taken as 300 and goes on to 420. Sizes such as 221 or 350 match no
// step and fall back to none.
TEST(Buttons, MapSizeSteps) {
  struct Case {
    std::optional<float> from;
    std::optional<float> to;
  };
  const Case cases[] = {
      {std::nullopt, 220.0f}, {220.0f, 300.0f},       {300.0f, 420.0f}, {420.0f, 560.0f},
      {560.0f, std::nullopt}, {350.0f, std::nullopt}, {299.6f, 420.0f}, {221.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    ActionWorld a;
    a.state().map_size = c.from;
    a.press(ButtonKind::CycleSize);
    // The -1 only stands for an empty size in the failure message.
    EXPECT_EQ(a.state().map_size, c.to) << (c.from ? *c.from : -1.0f);
  }
}

TEST(Buttons, SlotKindStepsByRole) {
  struct Case {
    NetRole role;
    std::vector<SlotKind> walk;  // the kinds of slot 3 after each press, from Open
  };
  // With no network a slot alternates between Computer and Open. A host also passes through
  // Closed, and for both guest roles the press leaves the slot Open.
  const Case cases[] = {
      {NetRole::Idle, {SlotKind::Computer, SlotKind::Open, SlotKind::Computer, SlotKind::Open}},
      {NetRole::HostLobby, {SlotKind::Computer, SlotKind::Closed, SlotKind::Open}},
      {NetRole::GuestLobby, {SlotKind::Open, SlotKind::Open}},
      {NetRole::GuestMatch, {SlotKind::Open}},
  };
  for (const Case& c : cases) {
    ActionWorld a;
    a.net.role = c.role;
    // Each walk is written from Open, so a different starting kind would make the expectations
    // below meaningless.
    ASSERT_EQ(a.state().lobby_slots[3].kind, SlotKind::Open);
    // The presses add up in one world: each expected kind is reached from the one before it.
    for (const SlotKind expected : c.walk) {
      a.press(ButtonKind::SlotKindButton, 3);
      EXPECT_EQ(a.state().lobby_slots[3].kind, expected) << int(c.role);
    }
    // The own slot and a human's slot keep their kind; a slot beyond the list is ignored.
    a.state().lobby_slots[4].kind = SlotKind::Player;
    // Taken after slot 4 became a human's, so that one comparison covers all three presses, and
    // every field of the slots rather than just the kind.
    const std::vector<net::LobbySlot> before = a.state().lobby_slots;
    a.press(ButtonKind::SlotKindButton, 0);
    a.press(ButtonKind::SlotKindButton, 4);
    a.press(ButtonKind::SlotKindButton, 8);
    EXPECT_EQ(a.state().lobby_slots, before);
  }
}

TEST(Buttons, AGuestChangesNothingOfTheLobbyAndOnlyAsksForItsOwnSlot) {
  ActionWorld a;
  a.net.role = NetRole::GuestLobby;
  a.net.my_slot = 2;
  // Only the network's list is filled here and gets team 5 for slot 2. The menu's own list is a
  // separate one, and the comparisons below are made on that.
  a.net.lobby_slots = ui::default_lobby_slots();
  a.net.lobby_slots[2].team = 5;
  const ui::UiState before = a.state();
  a.press(ButtonKind::CycleMap);
  a.press(ButtonKind::CycleSize);
  a.press(ButtonKind::SlotKindButton, 2);
  a.press(ButtonKind::SlotTeamButton, 2);
  a.press(ButtonKind::SlotTeamButton, 1);
  a.press(ButtonKind::SlotFactionButton, 1);
  EXPECT_EQ(a.state().map_index, before.map_index);
  EXPECT_EQ(a.state().map_size, before.map_size);
  EXPECT_EQ(a.state().lobby_slots, before.lobby_slots);
  EXPECT_EQ(a.state().own_faction, before.own_faction);
  // The faction of the own slot steps locally (and is asked of the host); the slots stay.
  a.press(ButtonKind::SlotFactionButton, 2);
  EXPECT_EQ(a.state().own_faction, 1);
  EXPECT_EQ(a.state().lobby_slots, before.lobby_slots);
}

TEST(Buttons, SlotFactionAndTeamOutsideAGuestLobby) {
  ActionWorld a;
  // A reference to the live list, so the result of each press can be read through it without
  // fetching the list again.
  std::vector<net::LobbySlot>& slots = a.state().lobby_slots;
  slots[1] = {"", std::nullopt, false, 0, SlotKind::Computer, 1};
  // A computer walks 0 → 1 → 2 → random (keeping 2) → 0.
  const std::pair<std::uint8_t, bool> walk[] = {{1, false}, {2, false}, {2, true}, {0, false}};
  // Faction 2 appears twice in the walk, and only the random flag tells the two steps apart. The
  // fourth press has to clear the flag and also return to 0, not go on from the 2 that was kept.
  for (const auto& [faction, random] : walk) {
    a.press(ButtonKind::SlotFactionButton, 1);
    EXPECT_EQ(slots[1].faction, faction);
    EXPECT_EQ(slots[1].random, random);
  }
  // Slot 0 is the own faction; an open slot does not react to the faction button.
  a.press(ButtonKind::SlotFactionButton, 0);
  EXPECT_EQ(a.state().own_faction, 1);
  EXPECT_EQ(slots[0].faction, 1);
  // A copy is needed here, since a reference would compare the slot with itself.
  const net::LobbySlot open = slots[5];
  a.press(ButtonKind::SlotFactionButton, 5);
  EXPECT_EQ(slots[5], open);
  // Teams go round modulo 8 on any slot.
  slots[5].team = 7;
  // The step is 7 + 1 = 8, and 8 modulo 8 is 0. The slot is still open, so the team button works
  // where the faction button just did nothing.
  a.press(ButtonKind::SlotTeamButton, 5);
  EXPECT_EQ(slots[5].team, 0);
  // PickFaction sets the faction it is given instead of stepping, and slot 0 has to follow the own
  // faction here as well.
  a.press(ButtonKind::PickFaction, 2);
  EXPECT_EQ(a.state().own_faction, 2);
  EXPECT_EQ(slots[0].faction, 2);
}

TEST(Buttons, PauseTogglesOnlyInALocalMatch) {
  struct Case {
    sim::Phase phase;
    NetRole role;
    bool paused_after;
    bool notice;
  };
  // The pause needs both the Playing phase and the Idle role. In a network match the press leaves
  // a notice instead, and in the menu or after the end it does nothing at all.
  const Case cases[] = {
      {sim::Phase::Playing, NetRole::Idle, true, false},
      {sim::Phase::Playing, NetRole::HostMatch, false, true},
      {sim::Phase::Playing, NetRole::GuestMatch, false, true},
      {sim::Phase::Menu, NetRole::Idle, false, false},
      {sim::Phase::Over, NetRole::Idle, false, false},
  };
  for (const Case& c : cases) {
    ActionWorld a;
    // No match has been started in this world, so the players are put in by hand.
    a.game().players.resize(2);
    a.set_phase(c.phase);
    a.net.role = c.role;
    a.press(ButtonKind::TogglePause);
    EXPECT_EQ(a.w.resource<sim::Paused>().paused, c.paused_after) << int(c.role);
    // The check for an empty list has to come first, because back() on an empty vector is
    // undefined.
    const bool noticed = !a.game().messages.empty() &&
                         a.game().messages.back().text == ui::kNoLanPause &&
                         a.game().messages.back().player == 0;
    EXPECT_EQ(noticed, c.notice) << int(c.role);
  }
}

// Four ships of the local player: objects 0 and 2 of kind 2, 1 of kind 4, 3 dead.
ActionWorld& with_selection(ActionWorld& a) {
  sim::GameRes& g = a.game();
  g.players.resize(2);
  for (const sim::ObjectKind kind : {2, 4, 2, 2}) sim::spawn_ship(g, 0, 0, kind, 0.0f, 0.0f);
  // The dead object stays in the selection and in the panel rows, so that a test can click on a
  // row whose object is gone.
  g.objects[3].alive = false;
  g.selection = {0, 1, 2, 3};
  for (auto& o : g.objects) o.selected = true;
  a.state().panel_rows = {0, 1, 2, 3};
  // A value other than 0, so that a click that resets the timer can be told from one that is
  // ignored.
  a.state().hud_refresh_timer = 0.4f;
  return a;
}

TEST(Buttons, SelectionRowsWithShiftAndCtrl) {
  struct Case {
    const char* name;
    bool shift;
    bool ctrl;
    std::uint64_t row;
    std::vector<std::uint64_t> selection;
  };
  // A click that acts also drops the dead object 3. Shift on row 0 turns {0, 1, 2, 3} into {1, 2},
  // and Ctrl on row 2 keeps {0, 2} although object 3 is of the same kind. With both keys held
  // Shift wins: row 2 goes and {0, 1} remain.
  const Case cases[] = {
      {"plain click", false, false, 1, {1}},
      {"shift removes the clicked object", true, false, 0, {1, 2}},
      {"ctrl keeps the clicked kind", false, true, 2, {0, 2}},
      {"shift and ctrl remove", true, true, 2, {0, 1}},
      {"a dead row does nothing", false, false, 3, {0, 1, 2, 3}},
      {"a row beyond the list does nothing", false, false, 9, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    ActionWorld a;
    with_selection(a);
    a.hold(engine::KeyCode::ShiftRight, c.shift);
    a.hold(engine::KeyCode::ControlLeft, c.ctrl);
    a.press(ButtonKind::SelectRow, c.row);
    EXPECT_EQ(a.game().selection, c.selection) << c.name;
    // Rows 0 to 2 hold live objects, row 3 is the dead one and row 9 does not exist, so a row
    // below 3 is one that acts.
    const bool acted = c.row < 3;
    EXPECT_EQ(a.state().hud_refresh_timer, acted ? 0.0f : 0.4f) << c.name;
    // The selected flag of each object has to agree with the selection list. Object 3 was flagged
    // by with_selection and must lose the flag too. Ignored rows skip the loop, as nothing changes
    // for them.
    for (std::uint64_t i = 0; acted && i < 4; ++i) {
      const bool in = std::find(c.selection.begin(), c.selection.end(), i) != c.selection.end();
      EXPECT_EQ(a.game().objects[i].selected, in) << c.name << " object " << i;
    }
  }
}

TEST(Buttons, TooltipsOfCardSlotsAndSelectionRows) {
  ActionWorld a;
  with_selection(a);
  input::CardEntry entry;
  entry.blank = false;
  entry.tooltip = "Abfangjäger bauen";
  a.state().card_slots = {entry, input::CardEntry{}};

  a.hover(ButtonKind::CardSlot, 0);
  EXPECT_EQ(a.state().tooltip, "Abfangjäger bauen");
  a.hover(ButtonKind::CardSlot, 1);  // a blank
  EXPECT_EQ(a.state().tooltip, "");
  // Old text is put in first, since the tooltip is already empty and clearing it would not show.
  a.state().tooltip = "alt";
  a.hover(ButtonKind::CardSlot, 7);  // beyond the card
  EXPECT_EQ(a.state().tooltip, "");

  a.hover(ButtonKind::SelectRow, 1);
  // Row 1 shows object 1, which is of kind 4 and faction 0.
  const std::string name(sim::kind_name(0, 4));
  EXPECT_EQ(a.state().tooltip, name +
                                   " – Klick: nur diese Einheit · Umschalt+Klick: abwählen · "
                                   "Strg+Klick: alle " +
                                   name);
  const std::string kept = a.state().tooltip;
  // A dead row leaves the old tooltip standing, unlike a blank card slot, which clears it. Leaving
  // the dead row still clears it.
  a.hover(ButtonKind::SelectRow, 3);  // dead
  EXPECT_EQ(a.state().tooltip, kept);
  a.leave(ButtonKind::SelectRow, 3);
  EXPECT_EQ(a.state().tooltip, "");
  a.state().tooltip = "alt";
  a.leave(ButtonKind::CardSlot, 0);
  EXPECT_EQ(a.state().tooltip, "");
  // Other buttons leave the tooltip alone.
  a.state().tooltip = "alt";
  a.leave(ButtonKind::Tab, 1);
  a.hover(ButtonKind::Tab, 1);
  EXPECT_EQ(a.state().tooltip, "alt");

  // A pressed card slot hands its entry to the input; a blank one does not.
  a.press(ButtonKind::CardSlot, 1);
  // The blank slot is pressed first: once slot 0 has handed over its entry, pending_card would no
  // longer be blank.
  EXPECT_TRUE(a.w.resource<input::InputState>().pending_card.blank);
  a.press(ButtonKind::CardSlot, 0);
  EXPECT_EQ(a.w.resource<input::InputState>().pending_card, entry);
}

TEST(Buttons, ComputerPresetCyclesAndIsSaved) {
  ActionWorld a;
  settings::Settings& s = a.w.resource<settings::Settings>();
  // Values that match no preset make the first press land on Leicht; from there the walk goes on
  // to Normal and Schwer and round again.
  s.ai.army_max = 77;  // no preset
  const settings::AiPreset walk[] = {settings::AiPreset::Leicht, settings::AiPreset::Normal,
                                     settings::AiPreset::Schwer, settings::AiPreset::Leicht};
  for (const settings::AiPreset p : walk) {
    a.press(ButtonKind::CycleAi);
    EXPECT_EQ(s.ai, settings::ai_preset(p));
    // Loading the settings again after each press shows that the press itself saved them, with no
    // separate save step.
    EXPECT_EQ(settings::load_settings().ai, s.ai);
  }
  a.press(ButtonKind::InternetToggle);
  EXPECT_TRUE(s.lobby_listing);
  EXPECT_TRUE(settings::load_settings().lobby_listing);
}

TEST(Buttons, TabsReadTheCampaignAgainAndLeaveTheNetwork) {
  ActionWorld a;
  // The win is recorded after the world was set up, so it can only reach campaign_done if the tab
  // press reads the progress again.
  campaign::record_won_mission("menschen-1");
  a.press(ButtonKind::Tab, 0);
  EXPECT_EQ(a.state().menu_tab, 0);
  EXPECT_TRUE(a.state().campaign_done.contains("menschen-1"));

  // While hosting, the LAN tab keeps the lobby; any other tab leaves it and frees the guests.
  a.net.role = NetRole::HostLobby;
  a.state().net_page = 1;
  a.state().lobby_slots[2] = {"Gast", 4u, false, 1, SlotKind::Player, 2};
  a.press(ButtonKind::Tab, 2);
  EXPECT_EQ(a.state().net_page, 1);
  EXPECT_EQ(a.state().lobby_slots[2].kind, SlotKind::Player);
  a.press(ButtonKind::Tab, 1);
  EXPECT_EQ(a.state().net_page, 0);
  EXPECT_EQ(a.state().menu_tab, 1);
  // Freeing a guest's slot removes the name and the second field and sets it to Open, while
  // faction 1 and team 2 stay as the guest left them.
  EXPECT_EQ(a.state().lobby_slots[2],
            (net::LobbySlot{"", std::nullopt, false, 1, SlotKind::Open, 2}));
}

TEST(Buttons, LanButtonsMoveTheMenuState) {
  ActionWorld a;
  a.press(ButtonKind::SearchLan);
  // Page 2 belongs to the search, page 1 to hosting, and leaving the network goes back to page 0.
  EXPECT_EQ(a.state().net_page, 2);
  // A found row's address is taken as found; a row beyond the list does nothing.
  a.net.found_lan = {{"10.0.0.7", "Ada · Orbit", 0.0f}};
  // The address must still be the initial one after this press, so the row beyond the list is
  // tried before the valid one.
  a.press(ButtonKind::JoinFound, 3);
  EXPECT_EQ(a.state().host_address, "192.168.");
  a.press(ButtonKind::JoinFound, 0);
  EXPECT_EQ(a.state().host_address, "10.0.0.7");
  // Closed beforehand, to show that hosting opens the slot again.
  a.state().lobby_slots[3].kind = SlotKind::Closed;
  a.press(ButtonKind::HostLan);
  EXPECT_EQ(a.state().net_page, 1);
  EXPECT_EQ(a.state().lobby_slots[3].kind, SlotKind::Open);
  a.net.role = NetRole::HostLobby;
  a.press(ButtonKind::StartGame);
  // For a host the button only files a request: the phase is still Menu after the press, and no
  // match has begun.
  EXPECT_TRUE(a.state().start_requested);
  EXPECT_EQ(a.phase(), sim::Phase::Menu);
  a.press(ButtonKind::LeaveNetwork);
  EXPECT_EQ(a.state().net_page, 0);
}

TEST(Buttons, SmallTogglesAndQuit) {
  ActionWorld a;
  a.press(ButtonKind::ToggleHelp);
  EXPECT_TRUE(a.state().help_open);
  a.press(ButtonKind::OpenSettings);
  EXPECT_TRUE(a.w.resource<settings::SettingsOpen>().open);
  // Closed by hand, because an open settings dialog would swallow every press that follows.
  a.w.resource<settings::SettingsOpen>().open = false;
  a.press(ButtonKind::PickMission, 2, 3);
  EXPECT_EQ(a.state().campaign_index, 2u);
  EXPECT_EQ(a.state().mission_index, 3u);
  a.state().leave_confirm_open = true;
  a.press(ButtonKind::LeaveCancel);
  EXPECT_FALSE(a.state().leave_confirm_open);
  const std::size_t maps = a.w.resource<ui::MapList>().maps.size();
  // Starting at the last map makes one step wrap round to 0. The list must not be empty, or maps -
  // 1 would underflow.
  a.state().map_index = maps - 1;
  a.press(ButtonKind::CycleMap);
  EXPECT_EQ(a.state().map_index, 0u);
  a.press(ButtonKind::Updates);
  EXPECT_TRUE(a.w.resource<updater::UpdateUi>().visible);
  // The update window blocks presses just as the settings do, so Quit would be ignored without
  // this line.
  a.w.resource<updater::UpdateUi>().visible = false;
  a.press(ButtonKind::Quit);
  EXPECT_TRUE(a.w.resource<engine::AppExit>().requested);
}

}  // namespace
