/*
 * Builds the menu's node tree and has the HUD's built; nothing here reacts to input. setup_ui
 * first stores the fonts and the minimap and preview images as resources, then calls
 * build_hud_layers and build_menu. The builders hang nodes under the parent they are given and
 * leave markers (UiNode, UiButton, UiText), often with an index, by which a node can be found
 * again. Pages and groups that depend on the state start with Display::None, so a new one stays
 * unseen until something handles its marker.
 */
#include <string>
#include <utility>

#include "campaign/campaign.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/ui.hpp"
#include "icons/icons.hpp"
#include "ui/colors.hpp"
#include "ui/hud.hpp"
#include "ui/node_tree.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace ui {
namespace {

using engine::Entity;
using engine::World;
using namespace engine::ui;
namespace pal = palette;
namespace ts = type_size;

Style column(float row_gap) {
  Style s;
  s.direction = FlexDirection::Column;
  s.row_gap = px(row_gap);
  return s;
}

Style row(float column_gap) {
  Style s;
  s.column_gap = px(column_gap);
  return s;
}

Style padded(float left_right, float top_bottom) {
  Style s;
  s.padding = xy(px(left_right), px(top_bottom));
  return s;
}

Style with_border(Style s, float width) {
  s.border = all(px(width));
  return s;
}

BorderColors border_of(Color c) {
  return border_all(c);
}

// A button filled with the accent and a bold ink label.
Entity filled_button(NodeTree& t, Entity parent, UiButton marker, Style style, std::string label,
                     float size) {
  const Entity b = t.button(parent, marker, style, pal::kAccent, border_of(kTransparent));
  t.text(b, std::move(label), t.bold, size, pal::kInk);
  return b;
}

// A panel-coloured button with a thin accent border.
Entity outlined_button(NodeTree& t, Entity parent, UiButton marker, Style style) {
  // Adds the border itself, so callers pass a style with padding alone. It makes no label; the
  // caller hangs one under the returned node.
  return t.button(parent, marker, with_border(style, 1), pal::kPanel,
                  border_of(pal::with_alpha(pal::kAccent, 0.6f)));
}

// Turns breaks into spaces one for one, so that the text wraps at the width of its card and not at
// the lines it was written in.
std::string without_line_breaks(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n') c = ' ';
  }
  return out;
}

// --- The menu layer

void build_side_panel(NodeTree& t, Entity root) {
  Style panel = column(6);
  panel.width = px(340);
  panel.height = pct(100);
  panel.padding = {px(34), px(26), px(40), px(24)};
  panel.shrink = 0;
  panel.border = {px(0), px(1), px(0), px(0)};
  const Entity side = t.add(root, Node(panel), BackgroundColor{color(0.02f, 0.02f, 0.025f, 0.9f)},
                            BorderColor{border_of(pal::with_alpha(pal::kAccent, 0.45f))});

  // The program's name in two halves of five letters, as large as the panel's content width
  // takes it: it does not wrap.
  t.add(side, Node(Style{}),
        Text(TextBlock{{TextSpan{"VANTO", t.bold, ts::k36, pal::kWhite},
                        TextSpan{"RQUEL", t.bold, ts::k36, pal::kAccent}},
                       TextJustify::Left,
                       false}));
  Style subtitle;
  subtitle.margin.bottom = px(34);
  t.text(side, "ECHTZEIT-STRATEGIE IM KRIEG UM DIE GALAXIS", t.regular, ts::k11_5,
         color(1.0f, 0.7f, 0.45f), subtitle);

  Style resume;
  resume.width = pct(100);
  resume.margin.bottom = px(14);
  resume.display = Display::None;
  // The marker sits on a wrapper around the button. Switching the wrapper's display takes the 14
  // pixels of margin along, so the panel shows no gap while the entry is hidden.
  const Entity resume_entry = t.add(side, Node(resume), UiNode{NodeKind::ResumeEntry});
  Style resume_button;
  resume_button.width = pct(100);
  resume_button.padding = {px(18), px(12), px(12), px(12)};
  filled_button(t, resume_entry, {ButtonKind::ResumeMatch}, resume_button, "▶ ZURÜCK ZUM SPIEL",
                ts::k18);

  struct Entry {
    const char* label;
    UiButton marker;
  };
  // The number after Tab is the page: 0, 2 and 3 match the TabPage nodes built below, while no
  // TabPage is built for tab 1. Renumbering an entry means renumbering its page too. The order of
  // the array is the order on screen.
  const Entry entries[] = {
      {"KAMPAGNE", {ButtonKind::Tab, 0}},        {"EINZELSPIELER", {ButtonKind::Tab, 1}},
      {"LAN-SPIEL", {ButtonKind::Tab, 2}},       {"MODELLSCHAU", {ButtonKind::ModelShow}},
      {"KARTENEDITOR", {ButtonKind::MapEditor}}, {"EINSTELLUNGEN", {ButtonKind::OpenSettings}},
      {"STEUERUNG", {ButtonKind::Tab, 3}},       {"UPDATES", {ButtonKind::Updates}},
      {"BEENDEN", {ButtonKind::Quit}},
  };
  Style entry_style;
  entry_style.width = pct(100);
  entry_style.padding = {px(18), px(12), px(12), px(12)};
  // The 4 pixels are reserved from the start, so the label does not shift when the edge becomes
  // visible.
  entry_style.border = {px(4), px(0), px(0), px(0)};
  entry_style.justify_content = Justify::Start;
  for (const Entry& entry : entries) {
    // The left edge is the accent, invisible until the entry is hovered or chosen.
    const Entity b = t.button(side, entry.marker, entry_style, white_a(0.03f),
                              border_of(pal::with_alpha(pal::kAccent, 0.0f)));
    const Entity label = t.text(b, entry.label, t.bold, ts::k18, pal::kText);
    // Only this label gets a marker by which it can be rewritten; the other entries keep the text
    // of the table.
    if (entry.marker.kind == ButtonKind::Updates) t.w.insert(label, UiText{TextKind::UpdatesLabel});
  }

  Style spacer;
  // Takes the height left over in the panel and so pushes the credit and version lines to the
  // bottom.
  spacer.grow = 1;
  t.add(side, Node(spacer));
  t.text(side, "Ein Spiel des Vantorquel-Teams · Schrift: DejaVu", t.regular, ts::k10,
         white_a(0.4f));
  t.marked_text(side, {TextKind::VersionLine}, "", t.regular, ts::k10_5, white_a(0.45f));
}

void build_campaign_page(NodeTree& t, Entity content) {
  Style page = hidden(column(14));
  const Entity p = t.add(content, Node(page), UiNode{NodeKind::TabPage, 0});
  const Entity cards = t.add(p, Node(row(12)));
  const std::vector<campaign::CampaignDef> table = campaign::campaign_table();
  // c and m are positions in campaign_table(), and the markers carry them as they are. UiState's
  // campaign_index and mission_index count in the same table, so the page must not sort or filter
  // it.
  for (std::uint64_t c = 0; c < table.size(); ++c) {
    const campaign::CampaignDef& camp = table[c];
    const Rgb fc = faction_color(camp.faction);
    Style card = column(5);
    card.width = px(300);
    card.padding = all(px(12));
    card.border = all(px(1));
    const Entity card_e = t.add(cards, Node(card), BackgroundColor{pal::kPanel},
                                BorderColor{border_of(ui_color(fc, 0.6f))});
    Style header = row(10);
    header.margin.bottom = px(4);
    header.align_items = AlignItems::Center;
    const Entity head = t.add(card_e, Node(header));
    Style emblem;
    emblem.width = px(34);
    emblem.height = px(34);
    emblem.shrink = 0;
    // The node gets no picture here, since the icons may not have been drawn yet; CardEmblem notes
    // which faction's emblem belongs in it.
    t.add(head, Node(emblem), ImageNode{}, CardEmblem{camp.faction});
    const Entity names = t.add(head, Node(column(0)));
    // A faction number past the table gives no name instead of a read beyond its end.
    const std::string_view faction =
        camp.faction < kFactionTexts.size() ? kFactionTexts[camp.faction].name : "";
    t.text(names, std::string(faction), t.bold, ts::k16, ui_color(fc));
    t.marked_text(names, {TextKind::CampaignBlurb, c}, camp.title, t.regular, ts::k12, pal::kMuted);
    for (std::uint64_t m = 0; m < camp.missions.size(); ++m) {
      const Entity b =
          t.button(card_e, {ButtonKind::PickMission, c, m}, with_border(padded(10, 7), 1),
                   white_a(0.03f), border_of(white_a(0.1f)));
      t.marked_text(b, {TextKind::MissionLabel, c, m}, "", t.regular, ts::k14, pal::kText);
    }
  }

  Style box = column(8);
  // One box serves all missions, which is why its text markers carry no index. 924 pixels is the
  // width of three 300-pixel cards with two gaps of 12.
  box.max_width = px(924);
  box.padding = all(px(14));
  box.border = all(px(1));
  const Entity mission = t.add(p, Node(box), BackgroundColor{pal::kPanel},
                               BorderColor{border_of(pal::with_alpha(pal::kAccent, 0.4f))});
  t.marked_text(mission, {TextKind::MissionTitle}, "", t.bold, ts::k20, pal::kAccent);
  t.marked_text(mission, {TextKind::MissionBriefing}, "", t.regular, ts::k14, pal::kText);
  t.marked_text(mission, {TextKind::MissionFacts}, "", t.regular, ts::k13,
                color(1.0f, 0.82f, 0.5f));
  Style buttons;
  buttons.margin.top = px(6);
  const Entity button_row = t.add(mission, Node(buttons));
  filled_button(t, button_row, {ButtonKind::StartMission}, padded(40, 12), "MISSION STARTEN",
                ts::k18);
}

void build_lan_page(NodeTree& t, Entity content) {
  const Entity p = t.add(content, Node(hidden(column(10))), UiNode{NodeKind::TabPage, 2});
  // NoNetwork, HostOnly and LanBrowser each mark a whole group, to be shown or hidden as one. The
  // two status texts hang directly under the page, so they do not vanish with a group.
  const Entity no_net = t.add(p, Node(row(12)), UiNode{NodeKind::NoNetwork});
  filled_button(t, no_net, {ButtonKind::HostLan}, padded(30, 12), "SPIEL ERÖFFNEN", ts::k17);
  filled_button(t, no_net, {ButtonKind::SearchLan}, padded(30, 12), "SPIEL SUCHEN", ts::k17);
  t.marked_text(p, {TextKind::NetStatus}, "", t.bold, ts::k15, pal::kWarm);

  Style host_row = row(12);
  host_row.align_items = AlignItems::Center;
  const Entity host = t.add(p, Node(host_row), UiNode{NodeKind::HostOnly});
  const Entity toggle = outlined_button(t, host, {ButtonKind::InternetToggle}, padded(16, 11));
  t.marked_text(toggle, {TextKind::InternetLabel}, "", t.bold, ts::k15, pal::kText);
  t.marked_text(p, {TextKind::InternetStatus}, "", t.regular, ts::k13, color(0.75f, 0.8f, 0.9f));

  Style browser = column(6);
  browser.align_items = AlignItems::Start;
  const Entity list = t.add(p, Node(browser), UiNode{NodeKind::LanBrowser});
  t.text(list, "Gefundene Spiele (LAN und Internet):", t.regular, ts::k13, pal::kMuted);
  // The rows are made once, for the most entries found_games_text can return; j ties a button to
  // its label. They start with Visibility::Hidden, a component apart from the style's display, so
  // showing a row means changing that component.
  for (std::uint64_t j = 0; j < kFoundGameRows; ++j) {
    const Entity b = outlined_button(t, list, {ButtonKind::JoinFound, j}, padded(14, 6));
    t.w.insert(b, Visibility::Hidden);
    t.marked_text(b, {TextKind::FoundGame, j}, "", t.bold, ts::k14, pal::kText);
  }
  Style address_row = row(10);
  address_row.align_items = AlignItems::Center;
  const Entity address = t.add(list, Node(address_row));
  t.text(address, "IP des Hosts:", t.regular, ts::k14, pal::kMuted);
  Style field = with_border(padded(10, 6), 1);
  field.min_width = px(180);
  const Entity box = t.add(address, Node(field), BackgroundColor{color(0, 0, 0, 0.6f)},
                           BorderColor{border_of(pal::with_alpha(pal::kAccent, 0.8f))});
  t.marked_text(box, {TextKind::AddressField}, "", t.bold, ts::k15, pal::kWhite);
  filled_button(t, address, {ButtonKind::Connect}, padded(30, 12), "VERBINDEN", ts::k17);
}

void build_controls_page(NodeTree& t, Entity content) {
  // The first text has a marker and can change while the program runs; the help text is fixed and
  // keeps its own line breaks. The limit of 900 pixels stops the lines from stretching across a
  // wide window.
  Style page = hidden(column(14));
  page.max_width = px(900);
  const Entity p = t.add(content, Node(page), UiNode{NodeKind::TabPage, 3});
  t.marked_text(p, {TextKind::ControlsLine}, "", t.regular, ts::k15, pal::kText);
  t.text(p, std::string(kHelpText), t.regular, ts::k14, pal::kMuted);
}

void build_setup_block(NodeTree& t, Entity content, const engine::Handle<engine::Image>& preview) {
  // Two columns side by side: the faction cards keep their width, and the players' column, with
  // min_width 0, gives way when the window is narrow.
  Style block = hidden(row(28));
  block.align_items = AlignItems::Start;
  const Entity set_up = t.add(content, Node(block), UiNode{NodeKind::SlotList});

  Style factions = column(10);
  factions.shrink = 0;
  const Entity faction_col = t.add(set_up, Node(factions));
  t.text(faction_col, "DEINE FRAKTION", t.bold, ts::k13, pal::kMuted);
  const Entity faction_list = t.add(faction_col, Node(column(10)));
  // f is both the position in kFactionTexts and the faction number that the markers carry. It is a
  // byte, so the table has to stay below 256 entries for the loop to end.
  for (std::uint8_t f = 0; f < kFactionTexts.size(); ++f) {
    Style card = row(12);
    card.width = px(250);
    card.padding = all(px(12));
    card.border = all(px(2));
    const Entity b = t.button(faction_list, {ButtonKind::PickFaction, f}, card, pal::kPanel,
                              border_of(white_a(0.15f)));
    t.w.insert(b, UiNode{NodeKind::FactionCard, f});
    Style emblem;
    emblem.width = px(46);
    emblem.height = px(46);
    t.add(b, Node(emblem), ImageNode{}, CardEmblem{f});
    Style texts = column(3);
    // In a flex row a child is by default not made narrower than its content needs; 0 lifts that,
    // so the texts wrap inside the 250-pixel card.
    texts.min_width = px(0);
    const Entity col = t.add(b, Node(texts));
    t.text(col, std::string(kFactionTexts[f].name), t.bold, ts::k18, ui_color(faction_color(f)));
    t.text(col, std::string(kFactionTexts[f].motto), t.regular, ts::k10_5, pal::kMuted);
    t.text(col, without_line_breaks(kFactionTexts[f].description), t.regular, ts::k12, pal::kText);
  }

  Style players = column(10);
  players.min_width = px(0);
  const Entity player_col = t.add(set_up, Node(players));
  t.text(player_col, "SPIELER", t.bold, ts::k13, pal::kMuted);
  Style slot_box = column(4);
  slot_box.max_width = px(780);
  slot_box.padding = all(px(8));
  slot_box.border = all(px(1));
  const Entity slots = t.add(player_col, Node(slot_box), BackgroundColor{pal::kPanel},
                             BorderColor{border_of(pal::with_alpha(pal::kAccent, 0.35f))});
  // Every lobby slot has its row, open ones too, and s is the slot index that the markers of the
  // row carry.
  for (std::uint64_t s = 0; s < kLobbySlots; ++s) {
    Style slot_row = row(8);
    slot_row.align_items = AlignItems::Center;
    const Entity r = t.add(slots, Node(slot_row), UiNode{NodeKind::SlotRow, s});
    Style strip;
    strip.width = px(14);
    strip.height = px(14);
    strip.margin.right = px(4);
    t.add(r, Node(strip), BackgroundColor{pal::kWhite}, UiNode{NodeKind::SlotStrip, s});
    Style name;
    // The fixed width lines up the buttons of all rows, and clipping keeps a long player name from
    // running into them.
    name.width = px(230);
    name.overflow_x = name.overflow_y = Overflow::Clip;
    const Entity name_box = t.add(r, Node(name));
    t.marked_text(name_box, {TextKind::SlotNameText, s}, "", t.bold, ts::k15, pal::kText);
    const std::pair<ButtonKind, TextKind> buttons[] = {
        {ButtonKind::SlotKindButton, TextKind::SlotKindText},
        {ButtonKind::SlotFactionButton, TextKind::SlotFactionText},
        {ButtonKind::SlotTeamButton, TextKind::SlotTeamText},
    };
    // widths goes with buttons by position: entry i of both belongs to the same button, and the
    // loop's 3 has to follow when either grows.
    const float widths[] = {150, 150, 110};
    for (int i = 0; i < 3; ++i) {
      Style bs = with_border(padded(10, 5), 1);
      bs.width = px(widths[i]);
      const Entity b = t.button(r, {buttons[i].first, s}, bs, white_a(0.04f),
                                border_of(pal::with_alpha(pal::kAccent, 0.5f)));
      t.w.insert(b, Visibility::Inherited);
      t.marked_text(b, {buttons[i].second, s}, "", t.regular, ts::k14, pal::kText);
    }
  }

  Style map_row = row(14);
  map_row.max_width = px(780);
  map_row.margin.top = px(6);
  const Entity map = t.add(player_col, Node(map_row));
  Style image;
  // Laid out at the size of the painted image, so the picture is not stretched. map_preview_with
  // repaints the image behind this handle, so the node itself needs no update.
  image.width = px(kPreviewSize);
  image.height = px(kPreviewSize);
  image.shrink = 0;
  t.add(map, Node(image), ImageNode{preview, kWhite});
  Style options_col = column(10);
  options_col.min_width = px(0);
  const Entity options = t.add(map, Node(options_col));
  Style option_row;
  option_row.row_gap = px(8);
  option_row.column_gap = px(12);
  option_row.wrap = FlexWrap::Wrap;
  option_row.align_items = AlignItems::Center;
  const Entity opts = t.add(options, Node(option_row));
  const std::pair<ButtonKind, TextKind> cycles[] = {
      {ButtonKind::CycleMap, TextKind::MapLabel},
      {ButtonKind::CycleSize, TextKind::SizeLabel},
      {ButtonKind::CycleAi, TextKind::AiLevel},
  };
  for (const auto& [button, text] : cycles) {
    const Entity b = outlined_button(t, opts, {button}, padded(16, 11));
    t.marked_text(b, {text}, "", t.bold, ts::k15, pal::kText);
  }
  t.marked_text(options, {TextKind::MapInfo}, "", t.regular, ts::k13, color(0.8f, 0.78f, 0.74f));
  t.marked_text(options, {TextKind::StartCheck}, "", t.bold, ts::k14, color(1.0f, 0.6f, 0.4f));
}

void build_bottom_row(NodeTree& t, Entity content) {
  Style bottom = row(12);
  bottom.margin.top = px(6);
  const Entity r = t.add(content, Node(bottom));
  // Start and leave stand in wrappers of their own, both hidden at first, so that each can be
  // shown without the other.
  const Entity start = t.add(r, Node(hidden(Style{})), UiNode{NodeKind::MapChoice});
  filled_button(t, start, {ButtonKind::StartGame}, padded(44, 14), "SPIEL STARTEN", ts::k19);
  const Entity leave = t.add(r, Node(hidden(Style{})), UiNode{NodeKind::NetworkOnly});
  const Entity b = outlined_button(t, leave, {ButtonKind::LeaveNetwork}, padded(16, 11));
  t.marked_text(b, {TextKind::LeaveLabel}, "", t.bold, ts::k15, pal::kText);
}

// The content area's pages: tab title and text, campaign, LAN, controls, the set-up block and
// the start row.
void build_menu_pages(NodeTree& t, Entity content, const engine::Handle<engine::Image>& preview) {
  // The order of these calls is the order down the page. Hidden pages take no room, so the visible
  // one follows directly under the title and text, with the start row last.
  t.marked_text(content, {TextKind::TabTitle}, "", t.bold, ts::k30, pal::kAccent);
  t.marked_text(content, {TextKind::TabText}, "", t.regular, ts::k14, pal::kMuted);
  build_campaign_page(t, content);
  build_lan_page(t, content);
  build_controls_page(t, content);
  build_setup_block(t, content, preview);
  build_bottom_row(t, content);
}

void build_menu(NodeTree& t, const engine::Handle<engine::Image>& preview) {
  // A null parent makes add() skip set_parent, so the menu becomes a root of its own. The side
  // panel has a fixed width and the content area grows into the rest.
  const Entity root = t.add(Entity{}, Node(full_window()), BackgroundColor{color(0, 0, 0, 0.35f)},
                            UiNode{NodeKind::MenuRoot});
  build_side_panel(t, root);
  Style area = column(14);
  area.height = pct(100);
  area.grow = 1;
  area.padding = {px(48), px(40), px(44), px(28)};
  area.overflow_x = area.overflow_y = Overflow::Clip;
  const Entity content = t.add(root, Node(area), BackgroundColor{color(0, 0, 0, 0.42f)});
  build_menu_pages(t, content, preview);
}

}  // namespace

void setup_ui(World& world) {
  // UiContext and the image assets must already be resources of the world. Only the regular font
  // is required; without the bold one, bold texts are drawn in the regular font.
  UiContext& ctx = world.resource<UiContext>();
  const FontId regular = ctx.required_font("fonts/DejaVuSans.ttf");
  const FontId bold = ctx.font("fonts/DejaVuSans-Bold.ttf").font.value_or(regular);

  auto& images = world.resource<engine::Assets<engine::Image>>();
  MinimapImg minimap{images.add(
      engine::solid_image(kMinimapSize, kMinimapSize, engine::ImageFormat::Rgba8Srgb, 0, 0, 0, 0))};
  MapPreviewImg preview{
      images.add(engine::solid_image(kPreviewSize, kPreviewSize, engine::ImageFormat::Rgba8Srgb, 0,
                                     0, 0, 255)),
      ""};
  // Copied before the next lines move preview into the world, because the menu needs the handle
  // afterwards.
  const engine::Handle<engine::Image> preview_image = preview.image;
  world.insert_resource(std::move(minimap));
  world.insert_resource(std::move(preview));
  world.insert_resource(UiFonts{regular, bold});

  // The menus show faction emblems, and the world's start-up draws the icons with the models;
  // until a world module provides them, draw them here so that the menu is complete. The
  // world's own store replaces this one when it comes later.
  world.commands().add([](World& w) {
    // The check runs when the command is applied, not when it is queued, so icons inserted in
    // between are kept.
    if (w.has_resource<icons::Icons>()) return;
    w.insert_resource(icons::draw_icons(w.resource<engine::Assets<engine::Image>>()));
  });

  NodeTree t{world, bold, regular};
  // The four in-game layers, hidden: the unit bars, the HUD, the end panel and the leave
  // confirmation above everything.
  build_hud_layers(world);
  build_menu(t, preview_image);
}

}  // namespace ui
