/*
 * Runs the menu's per-frame update and reads back what it wrote into the tree. A test sets the
 * phase, the menu state, the settings or the game in a MenuWorld, calls frame with a NetView that
 * plays the network's part, and then looks up texts, colours and visibility by kind and index.
 * Nothing changes in the tree until frame is called, so every change of state needs another frame
 * before it can be checked. The last test adds the layout step, which must follow the frame
 * because it shapes the texts.
 */
#include <gtest/gtest.h>

#include "menu_world.hpp"
#include "settings/key_bindings.hpp"
#include "ui/colors.hpp"
#include "util/unicode.hpp"

namespace {

using menus_test::MenuWorld;
using namespace ui;
using net::NetRole;
using net::SlotKind;
using sim::Phase;

engine::ui::Color rgb(float r, float g, float b) {
  return {r, g, b, 1.0f};
}
// Colours are compared exactly, so these must be the very float values the menu uses; a rounded
// one would fail.
const engine::ui::Color kTextDefault = rgb(0.91f, 0.89f, 0.84f);
const engine::ui::Color kDim = rgb(0.62f, 0.6f, 0.56f);

TEST(OverlayVisibility, FollowsPhaseParkedMatchFlagsAndRole) {
  struct Case {
    // What the world is given before the frame. parked is a match set aside, which the menu offers
    // to resume.
    Phase phase;
    bool parked, help, leave, paused, mission;
    NetRole role;
    // Expected: menu, hud/bars, end, resume, leave confirmation, help (the pause banner and
    // objective box are the HUD's and not spawned yet).
    bool menu, hud, end, resume, confirm, help_shown;
    // The update also writes to the game and the menu state, so both are checked afterwards. A
    // parked match is gone after a frame in Playing but kept in Over. An open leave question is
    // cleared in a plain match, kept and shown for a mission in a guest's match, and kept but not
    // shown once the match is over.
    bool parked_after, leave_after;
  } cases[] = {
      {Phase::Menu, false, false, false, false, false, NetRole::Idle,  //
       true, false, false, false, false, false, false, false},
      {Phase::Menu, true, true, false, false, false, NetRole::Idle,  // help shows in the menu
       true, false, false, true, false, true, true, false},
      {Phase::Playing, true, false, false, true, false, NetRole::Idle,  // parked match dropped
       false, true, false, false, false, false, false, false},
      {Phase::Playing, false, false, true, false, false, NetRole::Idle,  // flag cleared
       false, true, false, false, false, false, false, false},
      {Phase::Playing, false, false, true, false, true, NetRole::GuestMatch, false, true, false,
       false, true, false, false, true},
      {Phase::Over, false, false, true, true, false, NetRole::HostMatch,  // not while over
       false, true, true, false, false, false, false, true},
      {Phase::Over, true, false, false, false, false, NetRole::Idle,  // only Playing drops it
       false, true, true, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    // A fresh world for each case, since the frame itself changes the state it reads.
    MenuWorld m;
    m.phase(c.phase);
    auto& game = m.w.resource<sim::GameRes>();
    if (c.parked) game.set_aside = sim::SetAside{};
    if (c.mission) game.mission = sim::MissionScript{};
    m.w.resource<sim::Paused>().paused = c.paused;
    m.state().help_open = c.help;
    m.state().leave_confirm_open = c.leave;
    NetView net;
    net.role = c.role;
    m.frame(net);
    EXPECT_EQ(m.shown(NodeKind::MenuRoot), c.menu);
    EXPECT_EQ(m.shown(NodeKind::HudRoot), c.hud);
    EXPECT_EQ(m.shown(NodeKind::BarLayer), c.hud);
    EXPECT_EQ(m.shown(NodeKind::EndPanel), c.end);
    EXPECT_EQ(m.shown(NodeKind::ResumeEntry), c.resume);
    EXPECT_EQ(m.shown(NodeKind::LeaveConfirm), c.confirm);
    EXPECT_EQ(game.set_aside.has_value(), c.parked_after);
    EXPECT_EQ(m.state().leave_confirm_open, c.leave_after);
    (void)c.help_shown;
  }
}

TEST(OverlayVisibility, WithoutIconsNothingChanges) {
  // This world has had its icons removed, and without them the update must do nothing at all. In
  // Playing it would otherwise hide the menu, show the HUD, drop the parked match and fill in the
  // version line.
  MenuWorld m(false);
  m.phase(Phase::Playing);
  m.w.resource<sim::GameRes>().set_aside = sim::SetAside{};
  m.frame();
  EXPECT_TRUE(m.shown(NodeKind::MenuRoot));
  EXPECT_FALSE(m.shown(NodeKind::HudRoot));
  EXPECT_TRUE(m.w.resource<sim::GameRes>().set_aside.has_value());
  EXPECT_EQ(m.text(TextKind::VersionLine), "");
}

TEST(MenuPages, SinglePlayerSlotsWithoutNetwork) {
  MenuWorld m;
  // Slot 0 must show this faction, Guardians, although the slot itself still holds 1.
  m.state().own_faction = 2;
  m.state().lobby_slots[2].kind = SlotKind::Computer;
  // A random slot reads Zufall, as slot 1 does, whatever faction it holds. The flag must be off
  // for the faction set below to be shown.
  m.state().lobby_slots[2].random = false;
  m.state().lobby_slots[2].faction = 0;
  m.state().lobby_slots[3].kind = SlotKind::Closed;
  m.frame();

  EXPECT_EQ(m.text(TextKind::TabTitle), "EINZELSPIELER");
  EXPECT_TRUE(m.shown(NodeKind::SlotList));
  EXPECT_TRUE(m.shown(NodeKind::MapChoice));
  EXPECT_FALSE(m.shown(NodeKind::NetworkOnly));
  EXPECT_FALSE(m.shown(NodeKind::TabPage, 0));
  // Closed and free slots keep their rows; only their buttons and colours differ.
  for (std::uint64_t s = 0; s < 8; ++s) EXPECT_TRUE(m.shown(NodeKind::SlotRow, s));

  struct Row {
    std::uint64_t slot;
    std::string name, kind, faction, team;
    engine::ui::Color name_colour, faction_colour, team_colour;
    // The local player cannot change the kind of the own slot. For closed and free slots the
    // faction and team are still written, but their buttons are hidden.
    bool kind_button, faction_button;
  } rows[] = {
      {0, "Testerin (du)", "Mitspieler", "Guardians", "Team 1", kTextDefault,
       rgb(0.3f, 0.76f, 1.0f), rgb(0.35f, 0.75f, 1.0f), false, true},
      {1, "Computer 1", "Computer", "Zufall", "Team 2", kTextDefault, kTextDefault,
       rgb(1.0f, 0.32f, 0.30f), true, true},
      {2, "Computer 2", "Computer", "Menschen", "Team 3", kTextDefault, rgb(1.0f, 0.54f, 0.12f),
       rgb(1.0f, 0.80f, 0.20f), true, true},
      {3, "– geschlossen –", "Geschlossen", "Skarrniden", "Team 4", kDim, rgb(0.3f, 1.0f, 0.6f),
       rgb(0.75f, 0.42f, 1.0f), true, false},
      {4, "– frei –", "+ Gegner", "Skarrniden", "Team 5", kDim, rgb(0.3f, 1.0f, 0.6f),
       rgb(0.35f, 1.0f, 0.55f), true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.slot);
    EXPECT_EQ(m.text(TextKind::SlotNameText, r.slot), r.name);
    EXPECT_EQ(m.text(TextKind::SlotKindText, r.slot), r.kind);
    EXPECT_EQ(m.text(TextKind::SlotFactionText, r.slot), r.faction);
    EXPECT_EQ(m.text(TextKind::SlotTeamText, r.slot), r.team);
    EXPECT_EQ(m.text_colour(TextKind::SlotNameText, r.slot), r.name_colour);
    EXPECT_EQ(m.text_colour(TextKind::SlotFactionText, r.slot), r.faction_colour);
    EXPECT_EQ(m.text_colour(TextKind::SlotTeamText, r.slot), r.team_colour);
    EXPECT_EQ(m.button_visible(ButtonKind::SlotKindButton, r.slot), r.kind_button);
    EXPECT_EQ(m.button_visible(ButtonKind::SlotFactionButton, r.slot), r.faction_button);
    // The team button follows the same rule as the faction button, so one expectation serves both.
    EXPECT_EQ(m.button_visible(ButtonKind::SlotTeamButton, r.slot), r.faction_button);
  }
  // Occupied slots show their team's colour in the strip, the others a faint white.
  for (auto [node, bg] : m.w.query<const UiNode, const engine::ui::BackgroundColor>()) {
    if (node.kind != NodeKind::SlotStrip) continue;
    if (node.index == 1) {
      EXPECT_EQ(bg.color, ui_color(team_color(1)));
    }
    if (node.index == 4) {
      EXPECT_EQ(bg.color, (engine::ui::Color{1, 1, 1, 0.08f}));
    }
  }
}

TEST(MenuPages, TitlesTextsAndLinesByTabAndRole) {
  NetView idle;
  NetView host;
  host.role = NetRole::HostLobby;
  NetView guest;
  guest.role = NetRole::GuestLobby;
  guest.my_slot = 2;
  guest.lobby_slots = default_ui_state({}).lobby_slots;
  guest.lobby_slots[0].name = "Hostin";
  guest.lobby_slots[2].kind = SlotKind::Player;
  guest.lobby_slots[2].name = "Gast";
  guest.lobby_slots[2].faction = 2;
  // The host sends the name and the size with a bar between them. Here the size is no number,
  // which the guest must survive.
  guest.lobby_map = "Zwillingsringe|abc";
  // Copied once the guest is complete, so it differs only in having no slot: the host's lobby is
  // known, but no seat in it is given.
  NetView unseated = guest;
  unseated.my_slot.reset();

  struct Case {
    std::uint8_t tab;
    const NetView* net;
    std::string title, leave;
    // On the LAN tab the slots appear only to a host or a seated guest, and the map choice only to
    // the host. The no-network part depends on the role alone, not on the tab.
    bool slot_list, host_only, no_network, network_only, map_choice;
  } cases[] = {
      {0, &idle, "KAMPAGNE", "TRENNEN", false, false, true, false, false},
      {7, &idle, "KAMPAGNE", "TRENNEN", false, false, true, false, false},
      {2, &idle, "LAN-SPIEL", "TRENNEN", false, false, true, false, false},
      {2, &host, "LAN-SPIEL · DEINE LOBBY", "LOBBY SCHLIESSEN", true, true, false, true, true},
      {2, &guest, "LAN-SPIEL · LOBBY", "TRENNEN", true, false, false, true, false},
      {2, &unseated, "LAN-SPIEL", "TRENNEN", false, false, false, true, false},
      {3, &idle, "STEUERUNG", "TRENNEN", false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " " + std::to_string(c.tab));
    MenuWorld m;
    m.state().menu_tab = c.tab;
    m.frame(*c.net);
    EXPECT_EQ(m.text(TextKind::TabTitle), c.title);
    EXPECT_EQ(m.text(TextKind::LeaveLabel), c.leave);
    EXPECT_EQ(m.shown(NodeKind::SlotList), c.slot_list);
    EXPECT_EQ(m.shown(NodeKind::HostOnly), c.host_only);
    EXPECT_EQ(m.shown(NodeKind::NoNetwork), c.no_network);
    EXPECT_EQ(m.shown(NodeKind::NetworkOnly), c.network_only);
    EXPECT_EQ(m.shown(NodeKind::MapChoice), c.map_choice);
    // Tab 7 gets the title of the campaign, but no page matches it, so all three must stay hidden.
    for (std::uint64_t page : {0, 2, 3}) EXPECT_EQ(m.shown(NodeKind::TabPage, page), page == c.tab);
  }

  // The open slot reads differently on the LAN tab.
  MenuWorld lan;
  // The host's role is given as well, since without a lobby the LAN tab has no slot list to show.
  lan.state().menu_tab = 2;
  lan.frame(host);
  EXPECT_EQ(lan.text(TextKind::SlotNameText, 4), "– wartet auf Mitspieler –");
  EXPECT_EQ(lan.text(TextKind::SlotKindText, 4), "Offen");
  EXPECT_EQ(lan.text(TextKind::TabText),
            "Mitspieler treten offenen Plätzen bei. Freie Plätze kannst du mit Computergegnern "
            "füllen oder schließen.");

  // A seated guest sees the host's slots, its own among them, and the host's map name with
  // the size of an unreadable number.
  MenuWorld g;
  g.state().menu_tab = 2;
  // The guest's own choice is 0, while the host's slot holds 2. The slot must read Guardians,
  // which proves that the host's list wins.
  g.state().own_faction = 0;
  g.frame(guest);
  EXPECT_EQ(g.text(TextKind::SlotNameText, 0), "Hostin");
  EXPECT_EQ(g.text(TextKind::SlotNameText, 2), "Gast (du)");
  EXPECT_EQ(g.text(TextKind::SlotFactionText, 2), "Guardians");
  EXPECT_EQ(g.text(TextKind::SlotFactionText, 0), "Skarrniden");
  // The check before the start concerns the host, so a guest gets no line.
  EXPECT_EQ(g.text(TextKind::StartCheck), "");
  EXPECT_EQ(g.text(TextKind::MapLabel), "Karte: Zwillingsringe");
  EXPECT_EQ(g.text(TextKind::SizeLabel), "Größe: Klein");
  EXPECT_EQ(g.text(TextKind::TabText),
            "Wähle deine Fraktion und dein Team – der Host startet das Spiel.");
  // Only its own faction and team buttons are usable.
  for (auto [b, border] : g.w.query<const UiButton, const engine::ui::BorderColor>()) {
    if (b.kind != ButtonKind::SlotTeamButton && b.kind != ButtonKind::SlotKindButton) continue;
    // In a guest's lobby only the team button of its own slot 2 is usable, and no kind button is,
    // not even its own. Usable buttons are told by the stronger border, 0.55 against 0.08.
    const bool usable = b.kind == ButtonKind::SlotTeamButton && b.index == 2;
    EXPECT_EQ(border.colors.left.a, usable ? 0.55f : 0.08f) << int(b.kind) << " " << b.index;
  }
}

TEST(MenuPages, StatusAndOptionLines) {
  MenuWorld m;
  // Five occupied slots, all on one team, on a map with four start points.
  maps::MapDef four = m.w.resource<MapList>().maps[0];
  // The map is brought to known values, so that the lines about it can be expected whole whatever
  // the built-in map holds.
  four.starts.resize(4);
  four.walls.clear();
  four.description = "Vier";
  m.w.resource<MapList>().maps[0] = four;
  // Five participants in one team break two rules at once: they lack a second team, and they
  // exceed the four start points. Both notices must appear, joined in one line.
  for (std::size_t s = 0; s < 5; ++s) {
    m.state().lobby_slots[s].kind = s == 0 ? SlotKind::Player : SlotKind::Computer;
    m.state().lobby_slots[s].team = 3;
  }
  auto& ai = m.w.resource<settings::Settings>().ai;
  ai = settings::ai_preset(settings::AiPreset::Normal);
  // One switch away from the preset is enough: the settings no longer equal a preset, and the line
  // says so instead of naming the nearest.
  ai.defend = false;
  NetView net;
  net.update_offer = "0.15.0";
  // The line break must become a space, as the status has a single line.
  net.status = "Verbunden\nmit Host";
  net.online_status = "Lobby: 3 Spiele";
  m.frame(net);
  EXPECT_EQ(m.text(TextKind::StartCheck),
            "Alle Spieler sind im selben Team – mindestens zwei Teams nötig.  ·  Die Karte hat nur "
            "4 Startpunkte – weitere Spieler starten ohne eigenes Rohstofffeld.");
  EXPECT_EQ(m.text(TextKind::AiLevel), "Computer-KI: Benutzerdefiniert");
  EXPECT_EQ(m.text(TextKind::UpdatesLabel), "UPDATES  ● 0.15.0");
  EXPECT_EQ(m.text_colour(TextKind::UpdatesLabel), rgb(1.0f, 0.54f, 0.12f));
  // The expected text holds the version and the platform, so it has to be changed along with the
  // version.
  EXPECT_EQ(m.text(TextKind::VersionLine), "Version 0.14.2 · linux");
  EXPECT_EQ(m.text(TextKind::MapInfo), "Vier  ·  4 Startpunkte");
  EXPECT_EQ(m.text(TextKind::NetStatus), "Verbunden mit Host");
  EXPECT_EQ(m.text(TextKind::InternetStatus), "");  // not on the LAN tab
  // The address from the start of the menu, with the underscore as the cursor behind it.
  EXPECT_EQ(m.text(TextKind::AddressField), "192.168._");
  EXPECT_EQ(m.text(TextKind::InternetLabel), "Im Internet anzeigen: Aus");

  // The second half goes on in the same world, so it also shows that the first frame's notices are
  // taken back: without the offer the label loses its mark and its colour.
  m.state().menu_tab = 2;
  m.w.resource<settings::Settings>().ai = settings::ai_preset(settings::AiPreset::Schwer);
  m.w.resource<settings::Settings>().lobby_listing = true;
  net.update_offer.reset();
  net.found_lan = {{"192.168.0.9", "", 0.0f}};
  m.frame(net);
  EXPECT_EQ(m.text(TextKind::InternetStatus), "Lobby: 3 Spiele");
  EXPECT_EQ(m.text(TextKind::AiLevel), "Computer-KI: Schwer");
  EXPECT_EQ(m.text(TextKind::InternetLabel), "Im Internet anzeigen: An");
  EXPECT_EQ(m.text(TextKind::UpdatesLabel), "UPDATES");
  EXPECT_EQ(m.text_colour(TextKind::UpdatesLabel), kTextDefault);
  EXPECT_EQ(m.text(TextKind::FoundGame, 0), "LAN: Spiel bei 192.168.0.9 beitreten");
  // One game was found, so the second row must be empty and hidden.
  EXPECT_EQ(m.text(TextKind::FoundGame, 1), "");
  EXPECT_TRUE(m.button_visible(ButtonKind::JoinFound, 0));
  EXPECT_FALSE(m.button_visible(ButtonKind::JoinFound, 1));
  EXPECT_TRUE(m.shown(NodeKind::LanBrowser) == false);  // net page 0
  // The LAN tab alone does not open the browser; it also needs this page.
  m.state().net_page = 2;
  m.frame(net);
  EXPECT_TRUE(m.shown(NodeKind::LanBrowser));
}

// The status lines show the game's own words whole, whatever system or server text they quote:
// the quote is a span of its own, in the line's look, that gives way to the room the line has;
// the marks around it are not shown.
TEST(MenuPages, StatusLinesShowTheGamesOwnWordsWholeAndTheQuoteGivesWay) {
  MenuWorld m;
  m.phase(sim::Phase::Menu);
  // The internet line stays empty on the other tabs, so only here can both lines be checked
  // together.
  m.state().menu_tab = 2;
  using Spans = std::vector<std::pair<std::string, bool>>;
  // Each status is followed by the spans it must become, as text and whether the span gives way.
  // The hundred W are cut to 64 and an ellipsis, while the words around the quote stay whole. An
  // empty status still leaves one empty span.
  const std::pair<std::string, Spans> cases[] = {
      {"Port 47810 ist belegt (" + util::quoted_text("Address already in use") +
           "). Läuft das Spiel schon als Host?",
       {{"Port 47810 ist belegt (", false},
        {"Address already in use", true},
        {"). Läuft das Spiel schon als Host?", false}}},
      {"Webserver antwortet nicht (" + util::quoted_text(std::string(100, 'W')) +
           ") – versuche weiter …",
       {{"Webserver antwortet nicht (", false},
        {std::string(64, 'W') + "…", true},
        {") – versuche weiter …", false}}},
      {"Verbunden\nmit Host", {{"Verbunden mit Host", false}}},
      {"", {{"", false}}},
  };
  for (const auto& [status, want] : cases) {
    NetView net;
    net.status = status;
    net.online_status = status;
    m.frame(net);
    for (const TextKind kind : {TextKind::NetStatus, TextKind::InternetStatus}) {
      const std::vector<engine::ui::TextSpan> spans = m.spans(kind);
      Spans got;
      for (const engine::ui::TextSpan& span : spans) {
        got.emplace_back(span.text, span.gives_way);
        // The quote must not stand out: font, size and colour equal those of the first span.
        EXPECT_EQ(span.font, spans.front().font);
        EXPECT_EQ(span.size, spans.front().size);
        EXPECT_EQ(span.color, spans.front().color);
      }
      EXPECT_EQ(got, want) << status;
    }
  }
}

TEST(MenuPages, SizeLineNamesTheNearestSize) {
  struct Case {
    // A chosen size comes before the listed one: 220 reads Klein although the map has 560. Without
    // a choice the listed size is named and marked with (Karte), and a listed 1 counts as 300,
    // which is Mittel.
    std::optional<float> map_size;
    float listed;
    std::string want;
  } cases[] = {
      {std::nullopt, 300.0f, "Größe: Mittel (Karte)"},
      {420.0f, 300.0f, "Größe: Groß"},
      {360.0f, 300.0f, "Größe: Mittel"},
      {260.0f, 300.0f, "Größe: Klein"},
      {500.0f, 300.0f, "Größe: Riesig"},
      {std::nullopt, 1.0f, "Größe: Mittel (Karte)"},
      {220.0f, 560.0f, "Größe: Klein"},
  };
  for (const Case& c : cases) {
    MenuWorld m;
    // The first map is changed because it is the one selected at the start.
    m.w.resource<MapList>().maps[0].half_size = c.listed;
    m.state().map_size = c.map_size;
    m.frame();
    EXPECT_EQ(m.text(TextKind::SizeLabel), c.want);
  }
}

TEST(MenuPages, ControlsLineShowsTheBoundLetters) {
  MenuWorld m;
  // The bindings are global and do not belong to this world, so they must be set before the frame
  // that writes the line.
  settings::set_key_binding({settings::KeyTag::Attack}, U'G');
  m.state().menu_tab = 3;
  m.frame();
  // Reset as soon as the text is written, so that later tests find the usual letters. The line
  // checked below is already in the tree and keeps its G.
  settings::reset_key_bindings();
  EXPECT_EQ(m.text(TextKind::ControlsLine),
            "Linksklick/Ziehen: auswählen · Rechtsklick: bewegen, angreifen, abbauen, Sammelpunkt "
            "· G + Klick: Angriffsbewegung · X Stopp · H Halten\nWASD / Pfeiltasten / "
            "Bildschirmrand: Kamera · Q/E: drehen · Mausrad: Zoom · Strg+1–9 Gruppe speichern · "
            "1–9 wählen · Leertaste: zur Auswahl · I Pause");
}

TEST(MenuPages, ButtonStylesFollowTheChoiceAndThePointer) {
  MenuWorld m;
  m.state().own_faction = 1;
  m.frame();
  for (auto [b, e, bg, border] :
       m.w.query<const UiButton, engine::Entity, const engine::ui::BackgroundColor,
                 const engine::ui::BorderColor>()) {
    if (b.kind == ButtonKind::Tab) {
      // Tab 1 is the one selected at the start, hence the stronger background and the visible
      // border.
      EXPECT_EQ(bg.color.a, b.index == 1 ? 0.16f : 0.03f);
      EXPECT_EQ(border.colors.left.a, b.index == 1 ? 1.0f : 0.0f);
    }
    if (b.kind == ButtonKind::PickFaction) {
      const engine::ui::Color want =
          b.index == 1 ? ui_color(faction_colors[1]) : engine::ui::Color{1, 1, 1, 0.15f};
      EXPECT_EQ(border.colors.top, want);
    }
  }
  // A hovered tab: border opaque, background 0.08 more; a pressed one 0.16 more, capped.
  for (auto [b, e] : m.w.query<const UiButton, engine::Entity>()) {
    if (b.kind == ButtonKind::Tab && b.index == 0) {
      // The pointer's state is put on the buttons by hand, as no pointer runs in this world. One
      // tab is unselected and the other selected, so the addition is seen on both backgrounds.
      m.w.insert(e, engine::ui::ButtonState{engine::ui::Interaction::Hovered});
    }
    if (b.kind == ButtonKind::Tab && b.index == 1) {
      m.w.insert(e, engine::ui::ButtonState{engine::ui::Interaction::Pressed});
    }
  }
  m.frame();
  for (auto [b, bg, border] : m.w.query<const UiButton, const engine::ui::BackgroundColor,
                                        const engine::ui::BorderColor>()) {
    if (b.kind != ButtonKind::Tab || b.index > 1) continue;
    // 0.03 + 0.08 = 0.11 for the hovered tab and 0.16 + 0.16 = 0.32 for the pressed one. Sums of
    // floats may differ in the last digits, so the comparison allows for that.
    EXPECT_FLOAT_EQ(bg.color.a, b.index == 0 ? 0.03f + 0.08f : 0.16f + 0.16f);
    EXPECT_EQ(border.colors.left.a, 1.0f);
  }
  // 0.95 + 0.16 would be 1.11, which shows the cap at 1. Without interaction the look must come
  // back unchanged.
  const ButtonLook solid{{1, 1, 1, 0.95f}, engine::ui::border_all({1, 1, 1, 0.2f})};
  EXPECT_EQ(interaction_look(solid, engine::ui::Interaction::Pressed).background.a, 1.0f);
  EXPECT_EQ(interaction_look(solid, engine::ui::Interaction::None), solid);
}

TEST(MenuPages, AnUnchangedFrameShapesNoText) {
  MenuWorld m;
  m.frame();
  m.layout();
  auto& doc = m.w.resource<engine::ui::UiContext>().document();
  // The first layout has to shape the texts, which proves that the counter works before a zero is
  // expected of it.
  EXPECT_GT(doc.shaped_last_update(), 20u);
  m.frame();
  m.layout();
  // The update runs in full again, but must leave equal texts untouched. If it rewrote them as
  // changed, every frame would pay for shaping them again.
  EXPECT_EQ(doc.shaped_last_update(), 0u);
  // A change of tab reshapes only what it changes.
  m.state().menu_tab = 0;
  m.frame();
  m.layout();
  EXPECT_GT(doc.shaped_last_update(), 0u);
  // A loose upper bound, so that a few more texts on a page do not break the test while a
  // reshaping on a large scale does.
  EXPECT_LT(doc.shaped_last_update(), 40u);
}

}  // namespace
