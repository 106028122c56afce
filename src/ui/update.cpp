/*
 * Brings the spawned node trees in line with the state of the current frame. `ui_update_with`
 * first shows or hides the large layers for the phase, then runs either the menu job or `hud_job`.
 * The menu job gathers one `MenuFrame` and hands it to a pass over the buttons, one over the nodes
 * and one over the texts, so that all three agree on the seat, the slots and the found games.
 * Nodes are found by their marker components; none are created or removed here.
 */
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "icons/icons.hpp"
#include "net/state.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/colors.hpp"
#include "ui/hud.hpp"
#include "ui/menu_text.hpp"
#include "ui/ui.hpp"
#include "util/unicode.hpp"

namespace ui {

// Copies what the menu needs out of the network resource, or gives a default view when there is
// none. The menu code below reads the network through this view alone, so `ui_update_with` works
// the same with a view built by hand.
NetView net_view(engine::World& world) {
  const net::Net* net = world.try_resource<net::Net>();
  if (net == nullptr) return {};
  NetView view;
  view.role = net->role;
  view.status = net->status;
  view.lobby_slots = net->lobby_slots;
  view.lobby_map = net->lobby_map;
  view.my_slot = net->my_slot;
  view.found_lan = net->found_lan;
  view.found_online = net->found_online;
  view.online_status = net->online_status;
  view.update_offer = net->update_offer;
  return view;
}

namespace {

using engine::Opt;
using engine::World;
using engine::ui::BackgroundColor;
using engine::ui::BorderColor;
using engine::ui::BorderColors;
using engine::ui::ButtonState;
using engine::ui::Color;
using engine::ui::Display;
using engine::ui::Interaction;
using engine::ui::Node;
using engine::ui::Text;
using engine::ui::Visibility;
using net::NetRole;
using net::SlotKind;
namespace pal = palette;

// Compares before it writes, so a node that already has the wanted display is left untouched.
void set_display(Node& node, bool shown) {
  const Display want = shown ? Display::Flex : Display::None;
  if (node.display != want) node.display = want;
}

// Takes a pointer because the button query asks for the component as optional; a button without
// one is skipped. A shown button gets `Inherited`, so it still follows its parent.
void set_visibility(Visibility* vis, bool shown) {
  if (!vis) return;
  const Visibility want = shown ? Visibility::Inherited : Visibility::Hidden;
  if (*vis != want) *vis = want;
}

// The lobby roles do not count: a host still in the lobby gives false.
bool in_network_match(NetRole role) {
  return role == NetRole::HostMatch || role == NetRole::GuestMatch;
}

// The list names the exceptions, so a new `ButtonKind` counts as a menu button and is recoloured
// by `menu_buttons` until it is added here.
bool is_menu_button(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::CardSlot:
    case ButtonKind::EndContinue:
    case ButtonKind::ToggleHelp:
    case ButtonKind::TogglePause:
    case ButtonKind::LeaveCancel:
    case ButtonKind::LeaveMatch:
    case ButtonKind::SelectRow:
    case ButtonKind::GameMenu:
      return false;
    default:
      return true;
  }
}

// Shown on every frame of every phase.
void overlay_visibility(World& w, sim::Phase phase, bool paused, const sim::GameRes& game,
                        const UiState& state, NetRole role) {
  const bool menu = phase == sim::Phase::Menu;
  for (auto [node, marker] : w.query<Node, const UiNode>()) {
    switch (marker.kind) {
      // Tied to "not in the menu" and not to `Playing`, so the HUD stays up behind the end panel
      // when the phase is `Over`.
      case NodeKind::HudRoot:
      case NodeKind::BarLayer:
        set_display(node, !menu);
        break;
      case NodeKind::MenuRoot:
        set_display(node, menu);
        break;
      case NodeKind::EndPanel:
        set_display(node, phase == sim::Phase::Over);
        break;
      case NodeKind::ResumeEntry:
        set_display(node, menu && game.set_aside.has_value());
        break;
      case NodeKind::LeaveConfirm:
        set_display(node, phase == sim::Phase::Playing && state.leave_confirm_open &&
                              in_network_match(role));
        break;
      case NodeKind::PauseOverlay:
        set_display(node, paused && phase == sim::Phase::Playing);
        break;
      case NodeKind::HelpPanel:
        // Looks at the flag alone: unlike its neighbours, the help panel does not depend on the
        // phase.
        set_display(node, state.help_open);
        break;
      case NodeKind::ObjectiveBox:
        set_display(node, phase == sim::Phase::Playing && game.mission.has_value());
        break;
      // The kinds of the menu pages are left to `menu_nodes`. The two switches share no kind, so
      // neither pass undoes the other's work.
      default:
        break;
    }
  }
}

// Everything the menu job derives once per frame.
struct MenuFrame {
  // The references and pointers borrow from the world, the view and the campaign table, so a frame
  // must not be kept beyond the `menu_job` call that built it.
  const NetView& net;
  const UiState& state;
  const settings::Settings* settings;
  const MapList* list;
  bool guest = false;
  // Either the host's slots from the view or this machine's own. It is null until `menu_job` sets
  // it, and `slot()` and the slot rows use it without a test.
  const std::vector<net::LobbySlot>* shown = nullptr;
  // The local user's slot: 0 unless seated as a guest, then the number from the network view,
  // which may be absent.
  std::optional<std::uint64_t> own;
  bool lobby_visible = false;
  std::vector<FoundGameRow> rows;
  const std::vector<campaign::CampaignDef>& campaigns;

  // Null for an index past the shown list: with eight slots, 7 gives a slot and 8 gives null.
  // Callers have to test the result.
  const net::LobbySlot* slot(std::uint64_t s) const {
    return s < shown->size() ? &(*shown)[s] : nullptr;
  }
  // The values are given by position, so their order must match the fields of `SlotView`. The name
  // is a view into the settings, or empty when there are none.
  SlotView slot_view() const {
    return {shown,
            own,
            guest,
            state.menu_tab == 2,
            state.own_faction,
            settings ? std::string_view(settings->name) : std::string_view()};
  }
  // Null when either index lies outside its table. A non-null result therefore also proves that
  // `campaign_index` is valid, which `menu_texts` relies on.
  const campaign::CampaignMission* selected_mission() const {
    if (state.campaign_index >= campaigns.size()) return nullptr;
    const campaign::CampaignDef& c = campaigns[state.campaign_index];
    return state.mission_index < c.missions.size() ? &c.missions[state.mission_index] : nullptr;
  }
};

// Whether the local user may press a slot button.
bool slot_button_usable(const MenuFrame& f, ButtonKind kind, std::uint64_t s) {
  // A guest may change the faction and team of the own seat and nothing else. An absent `own`
  // equals no slot number, so without a seat the answer is false throughout.
  if (f.guest) {
    return f.own == s &&
           (kind == ButtonKind::SlotFactionButton || kind == ButtonKind::SlotTeamButton);
  }
  const net::LobbySlot* slot = f.slot(s);
  switch (kind) {
    case ButtonKind::SlotKindButton:
      // A slot taken by a player cannot be switched to another kind, and neither can one beyond
      // the list.
      return slot && slot->kind != SlotKind::Player;
    case ButtonKind::SlotFactionButton:
      // The faction can be set for computers and for slot 0, the local player. With a computer in
      // slot 2 and a joined player in slot 3, the button is usable on 2 but not on 3.
      return slot && (slot->kind == SlotKind::Computer || s == 0);
    default:
      return true;
  }
}

// Works out each menu button's colours from its base look, then its kind and the state, then the
// pointer. `slot_button_usable` affects nothing but the border here.
void menu_buttons(World& w, const MenuFrame& f) {
  const UiState& state = f.state;
  for (auto [button, bg, border, base, vis, interaction] :
       w.query<const UiButton, BackgroundColor, BorderColor, const BaseLook, Opt<Visibility>,
               Opt<const ButtonState>>()) {
    if (!is_menu_button(button.kind)) continue;
    // Starts from the stored base look, not from the colours now on the button; otherwise the
    // hover or press effect of one frame would be built upon in the next.
    ButtonLook look{base.background, base.border};
    switch (button.kind) {
      case ButtonKind::PickFaction:
        look.border = engine::ui::border_all(button.index == state.own_faction
                                                 ? ui_color(faction_color(button.index))
                                                 : pal::with_alpha(pal::kWhite, 0.15f));
        break;
      case ButtonKind::Tab:
        if (button.index == state.menu_tab) {
          look.background = pal::with_alpha(pal::kOrange, 0.16f);
          look.border = engine::ui::border_all(pal::kOrange);
        } else {
          look.background = pal::with_alpha(pal::kWhite, 0.03f);
          look.border = engine::ui::border_all(pal::with_alpha(pal::kOrange, 0.0f));
        }
        break;
      case ButtonKind::PickMission: {
        // Both indices must match, since mission numbers repeat from one campaign to the next.
        const bool selected =
            button.index == state.campaign_index && button.index2 == state.mission_index;
        if (selected && button.index < f.campaigns.size()) {
          const Rgb fc = faction_color(f.campaigns[button.index].faction);
          look.background = ui_color(fc, 0.16f);
          look.border = engine::ui::border_all(ui_color(fc, 1.0f));
        } else {
          // The range test comes first because `&&` stops there, so the campaign is not read for
          // an index beyond the table. A locked mission gets a fainter border, 0.05 against 0.12.
          const bool open = button.index < f.campaigns.size() &&
                            campaign::mission_unlocked(f.campaigns[button.index], button.index2,
                                                       state.campaign_done);
          look.background = pal::with_alpha(pal::kWhite, 0.03f);
          look.border = engine::ui::border_all(pal::with_alpha(pal::kWhite, open ? 0.12f : 0.05f));
        }
        break;
      }
      case ButtonKind::JoinFound:
        // The button index is the row index: with three games found, buttons 0 to 2 show and the
        // rest are hidden. The `FoundGame` texts use the same rows.
        set_visibility(vis, button.index < f.rows.size());
        break;
      case ButtonKind::SlotKindButton:
      case ButtonKind::SlotFactionButton:
      case ButtonKind::SlotTeamButton: {
        const std::uint64_t s = button.index;
        if (button.kind == ButtonKind::SlotKindButton) {
          // Slot 0 has no kind button, whoever is looking; for a host or single player it is the
          // own seat.
          set_visibility(vis, s != 0);
        } else {
          const net::LobbySlot* slot = f.slot(s);
          // Faction and team mean something only for an occupied slot, so these buttons vanish on
          // open and closed ones.
          set_visibility(vis, slot && net::occupied(*slot));
        }
        look.border = engine::ui::border_all(slot_button_usable(f, button.kind, s)
                                                 ? Color{1.0f, 0.54f, 0.12f, 0.55f}
                                                 : pal::with_alpha(pal::kWhite, 0.08f));
        break;
      }
      default:
        break;
    }
    // Comes after the switch so that hovering and pressing act on the final look of every kind. A
    // button without a `ButtonState` is treated as not touched.
    look = interaction_look(look, interaction ? interaction->state : Interaction::None);
    bg.color = look.background;
    border.colors = look.border;
  }
}

// Shows the parts of the menu pages that depend on the tab, the network role and the slots. It
// runs in the menu phase only, so these nodes keep their last state during a match.
void menu_nodes(World& w, const MenuFrame& f) {
  const UiState& state = f.state;
  const NetRole role = f.net.role;
  for (auto [node, marker, bg] : w.query<Node, const UiNode, Opt<BackgroundColor>>()) {
    switch (marker.kind) {
      case NodeKind::LanBrowser:
        set_display(node, lan_browser_shown(state, role, f.guest));
        break;
      case NodeKind::HostOnly:
        set_display(node, role == NetRole::HostLobby);
        break;
      case NodeKind::TabPage:
        set_display(node, marker.index == state.menu_tab);
        break;
      case NodeKind::NoNetwork:
        set_display(node, role == NetRole::Idle);
        break;
      case NodeKind::SlotList:
        set_display(node, f.lobby_visible);
        break;
      case NodeKind::SlotRow:
        // The rows follow the length of the shown list, so a guest sees as many as the host's list
        // has.
        set_display(node, marker.index < f.shown->size());
        break;
      case NodeKind::MapChoice:
        // A host passes this test on any tab. A guest passes it on the single player tab but not
        // on the LAN tab, where the host's map counts.
        set_display(node, state.menu_tab == 1 || role == NetRole::HostLobby);
        break;
      case NodeKind::NetworkOnly:
        set_display(node, state.menu_tab == 2 && role != NetRole::Idle);
        break;
      case NodeKind::SlotStrip:
        // The background is optional in the query, so a strip without one is passed over. An empty
        // or missing slot gets a faint white in place of a team colour.
        if (bg) {
          const net::LobbySlot* slot = f.slot(marker.index);
          bg->color = slot && net::occupied(*slot) ? ui_color(team_color(slot->team))
                                                   : pal::with_alpha(pal::kWhite, 0.08f);
        }
        break;
      default:
        break;
    }
  }
}

// Tab 0 and any value without a case give the campaign title. On the LAN tab the host is tested
// before the guest.
std::string tab_title(const MenuFrame& f) {
  switch (f.state.menu_tab) {
    case 1:
      return "EINZELSPIELER";
    case 2:
      if (f.net.role == NetRole::HostLobby) return "LAN-SPIEL · DEINE LOBBY";
      if (f.guest) return "LAN-SPIEL · LOBBY";
      return "LAN-SPIEL";
    case 3:
      return "STEUERUNG";
    default:
      return "KAMPAGNE";
  }
}

// Branches exactly as `tab_title` does, so that heading and explanation describe the same
// situation; a new tab or role needs a case in both.
std::string tab_text(const MenuFrame& f) {
  switch (f.state.menu_tab) {
    case 1:
      return "Wähle deine Fraktion und bis zu sieben Computergegner. Gleiches Team = verbündet "
             "(gemeinsame Sicht).";
    case 2:
      if (f.net.role == NetRole::HostLobby) {
        return "Mitspieler treten offenen Plätzen bei. Freie Plätze kannst du mit Computergegnern "
               "füllen oder schließen.";
      }
      if (f.guest) return "Wähle deine Fraktion und dein Team – der Host startet das Spiel.";
      return "Bis zu acht Spieler im lokalen Netz, Computergegner füllen freie Plätze.";
    case 3:
      return "Alle Tasten lassen sich unter EINSTELLUNGEN ändern.";
    default:
      return "Drei Feldzüge, je fünf Missionen. Jede gewonnene Mission schaltet die nächste frei "
             "– und neue Schiffe, Gebäude und Forschungen.";
  }
}

// Collects the map's name, the size in play and the size in this machine's list. `size_label` gets
// both sizes: a map listed at half size 100 and played at 150 gives `listed` 100 and `shown` 150.
MapLine map_line(const MenuFrame& f) {
  MapLine line;
  const std::vector<maps::MapDef> none;
  const std::vector<maps::MapDef>& list = f.list ? f.list->maps : none;
  if (f.guest) {
    // A guest's own selection does not count: name and size come from the host's lobby text, and
    // the name is cleaned because another machine wrote it.
    const LobbyMapText text = parse_lobby_map(f.net.lobby_map);
    line.name = screen_text(text.name);
    line.shown = text.half_size;
  } else {
    // Without a list an empty one stands in, so every index lies beyond it and the first built-in
    // map is used. The result is returned by value and does not depend on that temporary.
    const maps::MapDef map = selected_map(f.state, f.list ? *f.list : MapList{});
    line.name = map.name;
    line.shown = maps::effective_half_size(map);
  }
  // A map that is missing from the local list, as a host's own map can be, keeps this value, so
  // the two sizes are equal.
  line.listed = line.shown;
  for (const maps::MapDef& m : list) {
    if (m.name == line.name) {
      line.listed = maps::effective_half_size(m);
      // The first match wins. With two maps of one name, the built-in one stands earlier in the
      // list and supplies the size.
      break;
    }
  }
  return line;
}

// Null when there is no list or no map of that name; the result goes to `map_info` as it is. The
// pointer reaches into the list and is good only while the list is unchanged.
const maps::MapDef* listed_map(const MenuFrame& f, std::string_view name) {
  if (!f.list) return nullptr;
  for (const maps::MapDef& m : f.list->maps) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// Replaces the text of the first span and leaves its font, size and colour alone. A node without
// spans gets one first.
void write(Text& text, const std::string& content) {
  if (text.spans.empty()) text.spans.emplace_back();
  set_text_if_changed(text.spans[0].text, content);
}

// A status line or a found game's row is the game's own words, whole, and what they quote from
// outside as a span that gives way to the room the line has, so that no such quote widens the
// page or pushes its buttons down; all of it in the node's font, size and colour. The quote was
// bounded where it was quoted; only control characters are blanked here.
void write_quoting(Text& text, std::string_view status) {
  if (text.spans.empty()) text.spans.emplace_back();
  // A copy, because the spans it is taken from are replaced below. Every new span takes its font,
  // size and colour.
  const engine::ui::TextSpan look = text.spans.front();
  std::vector<engine::ui::TextSpan> spans;
  for (const util::TextRun& run : util::quoted_runs(status)) {
    // The cap is the run's length in bytes, which is never less than its number of characters, so
    // nothing is cut: "ü" has two bytes but one character.
    spans.push_back(
        {screen_text(run.text, run.text.size()), look.font, look.size, look.color, run.quoted});
  }
  // An empty status still leaves one span, because the next call reads the font, size and colour
  // from the first.
  if (spans.empty()) spans.push_back({"", look.font, look.size, look.color});
  if (text.spans != spans) text.spans = std::move(spans);
}

// Colours the first span only, which is the whole text after `write`. Called before `write` on a
// node without spans, it would do nothing.
void colour(Text& text, Color c) {
  if (!text.spans.empty()) text.spans[0].color = c;
}

void menu_texts(World& w, const MenuFrame& f) {
  const UiState& state = f.state;
  // Worked out once, since the map label, the map info and the size label all need it.
  const MapLine line = map_line(f);
  const SlotView slots = f.slot_view();
  const campaign::CampaignDef* camp =
      state.campaign_index < f.campaigns.size() ? &f.campaigns[state.campaign_index] : nullptr;
  // Guards each `*camp` below: when it is true, `camp` is not null and the mission index is in
  // range.
  const bool has_mission = f.selected_mission() != nullptr;
  const std::vector<maps::MapDef> no_maps;
  const std::vector<maps::MapDef>& maps_list = f.list ? f.list->maps : no_maps;
  // The lines that cost a search or a few allocations are built only when a node asks.
  for (auto [text, marker] : w.query<Text, const UiText>()) {
    switch (marker.kind) {
      case TextKind::AiLevel:
        write(text,
              "Computer-KI: " + std::string(f.settings ? ai_level_name(f.settings->ai) : "Normal"));
        break;
      case TextKind::UpdatesLabel:
        if (f.net.update_offer) {
          write(text, "UPDATES  ● " + screen_text(*f.net.update_offer));
          colour(text, pal::kOrange);
        } else {
          write(text, "UPDATES");
          // The colour stays in the span from frame to frame, so it has to be set back when the
          // offer goes away.
          colour(text, pal::kText);
        }
        break;
      case TextKind::ControlsLine:
        write(text, controls_line());
        break;
      case TextKind::MapLabel:
        write(text, "Karte: " + line.name);
        break;
      case TextKind::VersionLine:
        write(text, "Version " + std::string(kVersion) + " · " + std::string(kPlatformWord));
        break;
      case TextKind::TabTitle:
        write(text, tab_title(f));
        break;
      case TextKind::TabText:
        write(text, tab_text(f));
        break;
      case TextKind::MapInfo:
        write(text, map_info(listed_map(f, line.name)));
        break;
      case TextKind::SizeLabel:
        write(text, size_label(line));
        break;
      case TextKind::MissionLabel:
        // A label whose campaign is not in the table keeps the text and colour it had.
        if (marker.index < f.campaigns.size()) {
          const campaign::CampaignDef& c = f.campaigns[marker.index];
          write(text, mission_label(c, marker.index2, state.campaign_done));
          switch (mission_mark(c, marker.index2, state.campaign_done)) {
            case MissionMark::Done:
              colour(text, pal::kDoneGreen);
              break;
            case MissionMark::Locked:
              colour(text, pal::kLocked);
              break;
            case MissionMark::Open:
              colour(text, pal::kText);
              break;
          }
        }
        break;
      case TextKind::MissionTitle:
        write(text, has_mission ? mission_title(*camp, state.mission_index) : "");
        break;
      case TextKind::MissionBriefing:
        write(text, has_mission ? mission_briefing(*camp, state.mission_index) : "");
        break;
      case TextKind::MissionFacts:
        write(text, has_mission
                        ? mission_facts(*camp, state.mission_index, state.campaign_done, maps_list)
                        : "");
        break;
      case TextKind::NetStatus:
        write_quoting(text, f.net.status);
        break;
      case TextKind::AddressField:
        write(text, state.host_address + "_");
        break;
      case TextKind::FoundGame:
        // Rows past the last game are emptied, while `menu_buttons` hides their buttons by the
        // same index.
        write_quoting(text, marker.index < f.rows.size() ? f.rows[marker.index].label : "");
        break;
      case TextKind::InternetLabel:
        write(text, f.settings && f.settings->lobby_listing ? "Im Internet anzeigen: An"
                                                            : "Im Internet anzeigen: Aus");
        break;
      case TextKind::InternetStatus:
        write_quoting(text, state.menu_tab == 2 ? f.net.online_status : "");
        break;
      case TextKind::StartCheck:
        // A guest cannot start the match and gets an empty line. For everybody else the map is
        // passed as null when the list is missing or the index lies beyond it.
        write(text, f.guest ? ""
                            : lobby_status_line(state.lobby_slots,
                                                f.list && state.map_index < f.list->maps.size()
                                                    ? &f.list->maps[state.map_index]
                                                    : nullptr));
        break;
      case TextKind::LeaveLabel:
        write(text, f.net.role == NetRole::HostLobby ? "LOBBY SCHLIESSEN" : "TRENNEN");
        break;
      case TextKind::SlotNameText: {
        write(text, slot_name_text(slots, marker.index));
        const net::LobbySlot* slot = f.slot(marker.index);
        colour(text, slot && net::occupied(*slot) ? pal::kText : pal::kTextDim);
        break;
      }
      case TextKind::SlotKindText:
        write(text, slot_kind_text(slots, marker.index));
        break;
      case TextKind::SlotFactionText: {
        write(text, slot_faction_text(slots, marker.index));
        // Absent when the slot has no faction to show; the text then takes the plain colour.
        const std::optional<std::uint8_t> faction = slot_shown_faction(slots, marker.index);
        colour(text, faction ? ui_color(faction_color(*faction)) : pal::kText);
        break;
      }
      case TextKind::SlotTeamText: {
        write(text, slot_team_text(slots, marker.index));
        const net::LobbySlot* slot = f.slot(marker.index);
        // Any slot in the list lends its team colour, even an unoccupied one, unlike the strip in
        // `menu_nodes`.
        colour(text, slot ? ui_color(team_color(slot->team)) : pal::kText);
        break;
      }
      default:
        break;
    }
  }
}

void menu_job(World& w, const NetView& net, const UiState& state) {
  const icons::Icons& icon_store = w.resource<icons::Icons>();
  // 1 Faction emblems.
  for (auto [image, emblem] :
       w.query<engine::ui::ImageNode, const CardEmblem, engine::Without<UiImg>>()) {
    engine::Handle<engine::Image> want =
        icons::icon(icon_store, icons::IconKey::Emblem(emblem.faction));
    // Image and tint are set together and only when the handle differs, so an emblem that already
    // has its image is not touched again.
    if (!(image.image == want)) {
      image.image = std::move(want);
      image.tint = ui_color(faction_color(emblem.faction));
    }
  }

  // 2 Shown slots, own slot, the lobby-visible flag and the found games.
  static const std::vector<campaign::CampaignDef> kCampaigns = campaign::campaign_table();
  // The values from `false` to `{}` merely fill the positions; the lines below set the real ones
  // before any pass reads the frame.
  MenuFrame f{net,
              state,
              w.try_resource<settings::Settings>(),
              w.try_resource<MapList>(),
              false,
              nullptr,
              std::nullopt,
              false,
              {},
              kCampaigns};
  // Must come first: the shown slots, the own slot and the lobby flag all depend on it.
  f.guest = seated_guest(net);
  f.shown = f.guest ? &net.lobby_slots : &state.lobby_slots;
  f.own = f.guest ? net.my_slot : std::optional<std::uint64_t>(0);
  f.lobby_visible =
      state.menu_tab == 1 || (state.menu_tab == 2 && (net.role == NetRole::HostLobby || f.guest));
  // Built once before the passes, so that a row's button and its label always refer to the same
  // game.
  f.rows = found_games_text(net);

  // 3, 4 Button styles; 5 and 8 the status line and the texts; 6 the nodes and strips.
  menu_buttons(w, f);
  menu_nodes(w, f);
  menu_texts(w, f);
}

}  // namespace

void ui_update(World& world) {
  ui_update_with(world, net_view(world));
}

void ui_update_with(World& w, const NetView& net) {
  // `menu_job` fetches the icons without a test, so nothing at all is updated until they exist.
  if (!w.has_resource<icons::Icons>()) return;
  sim::GameRes& game = w.resource<sim::GameRes>();
  UiState& state = w.resource<UiState>();
  const sim::Phase phase = w.resource<sim::Phase>();
  const sim::Paused* paused = w.try_resource<sim::Paused>();

  // A match that was set aside is gone once another one is played.
  if (phase == sim::Phase::Playing && game.set_aside) game.set_aside.reset();
  // Closes the question as soon as the network match is over. Left set, it would reappear at once
  // in the next one.
  if (!in_network_match(net.role)) state.leave_confirm_open = false;
  // Runs before both returns below, because a change of phase has to hide the layer of the phase
  // just left.
  overlay_visibility(w, phase, paused && paused->paused, game, state, net.role);

  if (phase == sim::Phase::Menu) {
    menu_job(w, net, state);
    return;
  }
  // Without players there is nothing to fill the HUD with, though its root is already shown.
  if (game.players.empty()) return;
  const engine::Time* time = w.try_resource<engine::Time>();
  // Without a clock the step is 0, so no time passes for the HUD.
  hud_job(w, time ? time->delta : 0.0f);
}

}  // namespace ui
