/*
 * Builds the interface of a running match as a tree of entities: the bars over units, the HUD with
 * its top bar, overlays and bottom panel, the end panel and the dialog for leaving.
 * build_hud_layers wraps the world and its fonts in one NodeTree and hands it to four builders,
 * each of which starts its own root. Nodes that change later carry a marker such as UiNode, UiImg,
 * TextKind or ButtonKind, and repeated ones also an index, which tells equal cells apart. The
 * texts and fills set here are only starting values. The font and minimap resources must be in the
 * world before the build starts.
 */
#include <string>
#include <utility>

#include "engine/ui/ui.hpp"
#include "input/hud_strip.hpp"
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

// Both sizes are in pixels. The other fields stay at their defaults, so callers go on to add
// margin, padding or position.
Style sized(float w, float h) {
  Style s;
  s.width = px(w);
  s.height = px(h);
  return s;
}
// Fills the parent's content box. The icons take it to fill their padded frames, and the hull and
// shield fills to start as full bars.
Style sized_pct() {
  Style s;
  s.width = pct(100);
  s.height = pct(100);
  return s;
}
// Shared by hud(), as the least height of the bottom panel, and by command_card(), which takes off
// the 1 px border. Change it here and both stay in step.
constexpr float kBottomPanelHeight = 220.0f;

Color accent_a(float a) {
  return pal::with_alpha(pal::kAccent, a);
}

// Makes the whole supply of bars up front. Each slot owns three tracks with one fill apiece, so
// the pool comes to 1 + 7 * kBarSlots entities, the layer included.
void bar_pool(NodeTree& h) {
  const Entity layer = h.add(Entity{}, Node(hidden(full_window())), UiNode{NodeKind::BarLayer});
  // Shield above hull above progress, so that the lowest shown track ends at the anchor.
  // The bars hang inside their units' pick circles: the pointer goes through them to the unit.
  constexpr std::pair<std::uint8_t, float> kTracks[] = {
      {kBarShield, 4.0f}, {kBarHull, 7.0f}, {kBarProgress, 5.0f}};
  // The slot number is repeated in BarSlot, BarTrack and BarFill; together with the kind it
  // identifies one fill among all the slots.
  for (std::uint64_t s = 0; s < kBarSlots; ++s) {
    Style slot;
    // Absolute slots don't push each other around in the layer. They have no place or width yet
    // and stay out of the layout until they are displayed.
    slot.position = PositionType::Absolute;
    slot.display = Display::None;
    slot.direction = FlexDirection::Column;
    slot.row_gap = px(1);
    const Entity e = h.add(layer, Node(slot), BarSlot{s});
    for (const auto& [kind, height] : kTracks) {
      Style track;
      track.width = pct(100);
      track.height = px(height);
      track.border = all(px(1));
      const Entity t =
          h.add(e, Node(track), BackgroundColor{color(0, 0, 0, 0.75f)},
                BorderColor{color(0, 0, 0, 0.9f)}, BarTrack{s, kind}, Pickable{false, false});
      // The fill is sized in percent of its track, so a change of the slot's width needs no change
      // here. It starts full and white.
      Style fill;
      fill.width = pct(100);
      fill.height = pct(100);
      h.add(t, Node(fill), BackgroundColor{pal::kWhite}, BarFill{s, kind}, Pickable{false, false});
    }
  }
}

// The resources and the clock are centred in the bar, while the match line and the buttons are
// absolute at its two ends. Being out of the flow, those two can't shift the centre when their
// texts grow.
void top_bar(NodeTree& h, Entity root) {
  Style bar;
  bar.position = PositionType::Absolute;
  bar.inset.left = px(0);
  bar.inset.top = px(0);
  bar.width = pct(100);
  bar.height = px(40);
  bar.align_items = AlignItems::Center;
  bar.justify_content = Justify::Center;
  bar.column_gap = px(34);
  bar.border.bottom = px(1);
  // Width and colour are both set for the bottom edge alone, which leaves a single line between
  // the bar and the battlefield.
  BorderColors border{};
  border.bottom = accent_a(0.5f);
  const Entity top = h.add(root, Node(bar), BackgroundColor{pal::kPanel}, BorderColor{border},
                           input::HudBar{input::HudBar::Edge::Top});

  Style line;
  line.position = PositionType::Absolute;
  line.inset.left = px(14);
  h.marked_text(top, {TextKind::MatchLine}, "", h.bold, ts::k14, pal::kAccent, line);

  Style group;
  group.column_gap = px(8);
  group.align_items = AlignItems::Center;
  // The names are marked texts like the values, and start empty because the words for the
  // resources depend on the faction. The word for the clock is the same for everyone and needs no
  // marker.
  const std::pair<TextKind, TextKind> groups[] = {{TextKind::MoneyName, TextKind::MoneyValue},
                                                  {TextKind::GasName, TextKind::GasValue},
                                                  {TextKind::SupplyName, TextKind::SupplyValue}};
  for (const auto& [name, value] : groups) {
    const Entity g = h.add(top, Node(group));
    h.marked_text(g, {name}, "", h.regular, ts::k13, pal::kMuted);
    h.marked_text(g, {value}, "0", h.bold, ts::k17, pal::kAccent);
  }
  const Entity clock = h.add(top, Node(group));
  h.text(clock, "Zeit", h.regular, ts::k13, pal::kMuted);
  h.marked_text(clock, {TextKind::Clock}, "00:00", h.bold, ts::k17, pal::kAccent);

  // Pinned by its right edge, so the row grows to the left when a label gets longer.
  Style buttons;
  buttons.position = PositionType::Absolute;
  buttons.inset.right = px(10);
  buttons.column_gap = px(6);
  const Entity row = h.add(top, Node(buttons));
  const std::pair<const char*, ButtonKind> labels[] = {{"MENÜ", ButtonKind::GameMenu},
                                                       {"OPTIONEN", ButtonKind::OpenSettings},
                                                       {"HILFE", ButtonKind::ToggleHelp},
                                                       {"PAUSE", ButtonKind::TogglePause}};
  // One style serves all four buttons. The space between them comes from the row's column_gap, not
  // from a margin.
  Style b;
  b.padding = xy(px(10), px(5));
  b.border = all(px(1));
  for (const auto& [label, kind] : labels) {
    const Entity e = h.button(row, {kind}, b, pal::kPanel, border_all(accent_a(0.6f)));
    h.text(e, label, h.bold, ts::k12, pal::kAccent);
  }
}

// Hangs five independent nodes on the HUD root, each placed absolutely so that none moves another.
// The help panel, the pause banner and the drag box start with Display::None; the objective and
// the message line start displayed with empty texts.
void overlays(NodeTree& h, Entity root) {
  Style box;
  box.position = PositionType::Absolute;
  box.inset.left = px(10);
  // The top bar is 40 px high, so 48 leaves a gap of 8 px below it. The help panel uses the same
  // offset on the right.
  box.inset.top = px(48);
  box.max_width = px(420);
  box.padding = xy(px(10), px(6));
  box.border.left = px(3);
  BorderColors left{};
  left.left = pal::kAccent;
  const Entity objective = h.add(root, Node(box), BackgroundColor{color(0, 0, 0, 0.55f)},
                                 BorderColor{left}, UiNode{NodeKind::ObjectiveBox});
  h.marked_text(objective, {TextKind::Objective}, "", h.bold, ts::k13, color(1.0f, 0.88f, 0.6f));

  // The row spans the window and centres its child, so a message of any length stays in the middle
  // without its width being known.
  Style message;
  message.position = PositionType::Absolute;
  message.inset.top = px(54);
  message.width = pct(100);
  message.justify_content = Justify::Center;
  const Entity line = h.add(root, Node(message));
  h.marked_text(line, {TextKind::MessageLine}, "", h.bold, ts::k16, pal::kWarm);

  Style help;
  help.position = PositionType::Absolute;
  help.inset.right = px(10);
  help.inset.top = px(48);
  // A fixed width gives the long help text a measure to wrap at; the height follows from the text.
  help.width = px(380);
  help.padding = all(px(14));
  help.border = all(px(1));
  help.display = Display::None;
  const Entity panel = h.add(root, Node(help), BackgroundColor{pal::kPanel},
                             BorderColor{accent_a(0.6f)}, UiNode{NodeKind::HelpPanel});
  h.text(panel, std::string(kHelpText), h.regular, ts::k14, pal::kText);

  Style pause;
  pause.position = PositionType::Absolute;
  pause.inset.top = pct(40);
  pause.width = pct(100);
  pause.justify_content = Justify::Center;
  pause.display = Display::None;
  const Entity banner = h.add(root, Node(pause), UiNode{NodeKind::PauseOverlay});
  h.text(banner, "PAUSE", h.bold, ts::k48, pal::kAccent);

  // No inset or size is given, since both depend on the drag. Whoever displays the box has to set
  // them too.
  Style drag;
  drag.position = PositionType::Absolute;
  drag.border = all(px(1));
  drag.display = Display::None;
  h.add(root, Node(drag), BackgroundColor{color(0.5f, 1.0f, 0.6f, 0.08f)},
        BorderColor{color(0.5f, 1.0f, 0.6f)}, UiNode{NodeKind::DragBox});
}

// Stacks header, bars, body text, selection grid and production queue in that order. Grid cells
// and queue cells are made in full number and hidden, so showing a selection only means switching
// nodes on and filling them.
void selection_panel(NodeTree& h, Entity bottom) {
  Style panel;
  panel.grow = 1;
  // A flex item doesn't shrink below its content by default. With a least width of 0 this panel
  // can give way in a narrow window, while the minimap and the command card keep their widths.
  panel.min_width = px(0);
  panel.padding = all(px(12));
  panel.direction = FlexDirection::Column;
  panel.row_gap = px(4);
  panel.overflow_x = panel.overflow_y = Overflow::Clip;
  // Overrides the End alignment of the bottom panel, so this part fills the full height when the
  // panel is raised.
  panel.align_self = AlignSelf::Stretch;
  const Entity p = h.add(bottom, Node(panel));

  Style header;
  header.column_gap = px(12);
  header.align_items = AlignItems::Center;
  const Entity head = h.add(p, Node(header));
  Style portrait = sized(56, 56);
  // Keeps the portrait square when a long title wants the room.
  portrait.shrink = 0;
  h.add(head, Node(portrait), ImageNode{}, UiImg{ImgKind::Portrait});
  Style names;
  names.direction = FlexDirection::Column;
  const Entity col = h.add(head, Node(names));
  h.marked_text(col, {TextKind::PanelTitle}, "", h.bold, ts::k19, pal::kAccent);
  h.marked_text(col, {TextKind::PanelSubtitle}, "", h.regular, ts::k13, pal::kMuted);

  Style bars;
  bars.width = pct(100);
  bars.direction = FlexDirection::Column;
  bars.row_gap = px(3);
  // Both tracks sit in one marked block, so that hull and shield can be shown or hidden together.
  const Entity block = h.add(p, Node(bars), UiNode{NodeKind::PanelBars});
  Style hull_track;
  hull_track.width = pct(100);
  hull_track.height = px(7);
  const Entity hull = h.add(block, Node(hull_track), BackgroundColor{white_a(0.1f)});
  h.add(hull, Node(sized_pct()), BackgroundColor{color(0.36f, 1.0f, 0.54f)},
        UiNode{NodeKind::HullFill});
  // A copy of the hull track that differs only in height; a change of the hull's width carries
  // over.
  Style shield_track = hull_track;
  shield_track.height = px(4);
  const Entity shield = h.add(block, Node(shield_track), BackgroundColor{white_a(0.1f)});
  h.add(shield, Node(sized_pct()), BackgroundColor{pal::kAccent}, UiNode{NodeKind::ShieldFill});

  h.marked_text(p, {TextKind::PanelBody}, "", h.regular, ts::k14, pal::kText);

  Style grid;
  // Counting 42 px as a cell's outer size, sixteen cells and fifteen gaps of 4 px take 732 px. A
  // seventeenth would need 778, so a row holds sixteen.
  grid.max_width = px(736);
  grid.margin.top = px(2);
  grid.wrap = FlexWrap::Wrap;
  grid.row_gap = grid.column_gap = px(4);
  grid.display = Display::None;
  const Entity rows = h.add(p, Node(grid), UiNode{NodeKind::RowGrid});
  for (std::uint64_t r = 0; r < kPanelRows; ++r) {
    Style cell = sized(42, 42);
    // The order is left, right, top, bottom. The 8 px at the bottom keep the icon clear of the
    // hull strip, which covers the span from 2 to 6 px above the lower edge.
    cell.padding = {px(4), px(4), px(3), px(8)};
    cell.border = all(px(1));
    cell.display = Display::None;
    const Entity b = h.button(rows, {ButtonKind::SelectRow, r}, cell, white_a(0.05f),
                              border_all(accent_a(0.45f)));
    // The button already carries SelectRow for clicks; this second marker on the same entity is
    // for display. Both must hold the same r, or a click would pick another row than the one
    // shown.
    h.w.insert(b, UiNode{NodeKind::SelectionRow, r});
    h.add(b, Node(sized_pct()), ImageNode{}, UiImg{ImgKind::RowIcon, r});
    // The width is the cell's 42 px less two borders of 1 px and an inset of 3 px on either side:
    // 42 - 2 - 6 = 34.
    Style strip = sized(34, 4);
    strip.position = PositionType::Absolute;
    strip.inset.left = px(3);
    strip.inset.bottom = px(2);
    const Entity s = h.add(b, Node(strip), BackgroundColor{white_a(0.15f)});
    h.add(s, Node(sized_pct()), BackgroundColor{color(0.36f, 1.0f, 0.54f)},
          UiNode{NodeKind::RowHullFill, r});
  }

  Style queue;
  queue.margin.top = px(4);
  queue.column_gap = px(6);
  const Entity q = h.add(p, Node(queue));
  for (std::uint64_t c = 0; c < kQueueCells; ++c) {
    // A cell is a framed icon with a progress track of the same 44 px width below it. Hiding the
    // cell takes both away and closes the gap in the row.
    Style cell;
    cell.direction = FlexDirection::Column;
    cell.row_gap = px(3);
    cell.display = Display::None;
    const Entity e = h.add(q, Node(cell), UiNode{NodeKind::QueueSlot, c});
    Style frame = sized(44, 44);
    frame.padding = all(px(4));
    frame.border = all(px(1));
    const Entity f =
        h.add(e, Node(frame), BackgroundColor{white_a(0.05f)}, BorderColor{accent_a(0.5f)});
    h.add(f, Node(sized_pct()), ImageNode{}, UiImg{ImgKind::QueueIcon, c});
    const Entity track = h.add(e, Node(sized(44, 5)), BackgroundColor{white_a(0.12f)});
    Style fill;
    // Progress starts at nothing, unlike the hull and shield fills, which start full.
    fill.width = pct(0);
    fill.height = pct(100);
    h.add(track, Node(fill), BackgroundColor{pal::kAccent}, UiNode{NodeKind::QueueFill, c});
  }
}

// Lays out one line for the tooltip and below it kCardSlots buttons. The index k is shared by a
// button, its hotkey, icon, label and cost, and has to match the position in the list that
// card_slots_of returns.
void command_card(NodeTree& h, Entity bottom) {
  Style card;
  // With 8 px of padding on both sides 828 px remain for the grid. Each button takes
  // kCardButtonWidth plus 4 px of margin, so changing either width can change how many fit in a
  // row.
  card.width = px(844);
  card.padding = all(px(8));
  card.direction = FlexDirection::Column;
  card.shrink = 0;
  // As tall as the foot of the bottom panel under its top border, so that its buttons keep their
  // places when the panel stands taller.
  card.min_height = px(kBottomPanelHeight - 1.0f);
  const Entity c = h.add(bottom, Node(card));
  Style tip;
  // The line keeps its height while the tooltip is empty; otherwise the buttons would jump
  // whenever a text appears.
  tip.height = px(16);
  h.marked_text(c, {TextKind::Tooltip}, "", h.regular, ts::k12, pal::kWarm, tip);
  Style grid;
  grid.wrap = FlexWrap::Wrap;
  const Entity g = h.add(c, Node(grid));
  for (std::uint64_t k = 0; k < kCardSlots; ++k) {
    Style b = sized(kCardButtonWidth, kCardButtonHeight);
    b.margin = all(px(2));
    b.padding = {px(kCardPadLeft), px(kCardPadRight), px(4), px(4)};
    b.border = all(px(kCardBorder));
    b.column_gap = px(kCardIconGap);
    b.align_items = AlignItems::Center;
    b.justify_content = Justify::Start;
    const Entity e =
        h.button(g, {ButtonKind::CardSlot, k}, b, white_a(0.04f), border_all(accent_a(0.45f)));
    // Hidden keeps the button's place in the layout, where Display::None would let the later
    // buttons move up. Empty slots thus leave the others where they are.
    h.w.insert(e, Visibility::Hidden);
    Style hotkey;
    // Out of the flow, so the hotkey sits in the corner and takes no width from icon and label.
    hotkey.position = PositionType::Absolute;
    hotkey.inset.right = px(4);
    hotkey.inset.top = px(2);
    h.marked_text(e, {TextKind::CardHotkey, k}, "", h.bold, ts::k10, pal::kAccent, hotkey);
    Style icon = sized(kCardIcon, kCardIcon);
    icon.shrink = 0;
    h.add(e, Node(icon), ImageNode{}, UiImg{ImgKind::CardIcon, k});
    Style texts;
    texts.grow = 1;
    // Lets a long label wrap within what the icon leaves over, instead of widening the column past
    // the button.
    texts.min_width = px(0);
    texts.direction = FlexDirection::Column;
    texts.align_items = AlignItems::Start;
    const Entity col = h.add(e, Node(texts));
    h.marked_text(col, {TextKind::CardLabel, k}, "", h.bold, kCardLabelSize, pal::kText);
    h.marked_text(col, {TextKind::CardCost, k}, "", h.regular, kCardCostSize, kCostGold);
  }
}

// Puts the top bar, the overlays and the bottom panel under one root, so that showing or hiding
// HudRoot acts on all of them. The unit bars and the two dialogs have roots of their own and
// aren't affected.
void hud(NodeTree& h) {
  const Entity root = h.add(Entity{}, Node(hidden(full_window())), UiNode{NodeKind::HudRoot});
  top_bar(h, root);
  overlays(h, root);
  Style bottom;
  bottom.position = PositionType::Absolute;
  bottom.inset.left = px(0);
  bottom.inset.bottom = px(0);
  bottom.width = pct(100);
  // A selection that says more than the usual height holds (a waiting queue in a narrow window,
  // a lab's list of research) raises the whole panel, so that its queue and pictures stay in the
  // window; the minimap and the command card keep their places at the foot.
  bottom.min_height = px(kBottomPanelHeight);
  // When the selection panel raises the height, End holds the two fixed neighbours at the lower
  // edge.
  bottom.align_items = AlignItems::End;
  bottom.border.top = px(1);
  BorderColors top{};
  top.top = accent_a(0.5f);
  const Entity panel = h.add(root, Node(bottom), BackgroundColor{pal::kPanel}, BorderColor{top},
                             input::HudBar{input::HudBar::Edge::Bottom});
  Style minimap = sized(200, 200);
  minimap.margin = all(px(10));
  minimap.shrink = 0;
  // The image is read from the resource once, at build time. The minimap is added first because
  // the order of the children is their order from left to right.
  h.add(panel, Node(minimap), ImageNode{h.w.resource<MinimapImg>().image, kWhite});
  selection_panel(h, panel);
  command_card(h, panel);
}

Style centred_root() {
  Style s = hidden(full_window());
  s.justify_content = Justify::Center;
  s.align_items = AlignItems::Center;
  return s;
}

// Padding and gap are in pixels. The border has a width but no colour here; the caller adds a
// BorderColor to the node.
Style panel_box(float padding, float gap) {
  Style s;
  s.padding = all(px(padding));
  s.direction = FlexDirection::Column;
  s.row_gap = px(gap);
  s.align_items = AlignItems::Center;
  s.border = all(px(1));
  return s;
}

void end_panel(NodeTree& h) {
  const Entity root = h.add(Entity{}, Node(centred_root()), BackgroundColor{color(0, 0, 0, 0.65f)},
                            UiNode{NodeKind::EndPanel});
  const Entity p =
      h.add(root, Node(panel_box(36, 16)), BackgroundColor{pal::kPanel}, BorderColor{pal::kAccent});
  // The word is a starting value: end_title supplies either this one or the one for a defeat.
  h.marked_text(p, {TextKind::EndTitle}, "SIEG", h.bold, ts::k52, pal::kAccent);
  h.marked_text(p, {TextKind::EndStats}, "", h.regular, ts::k17, pal::kText);
  Style b;
  b.padding = xy(px(30), px(12));
  // The style sets no border width and the button call wants border colours, hence the transparent
  // ones.
  const Entity e =
      h.button(p, {ButtonKind::EndContinue}, b, pal::kAccent, border_all(kTransparent));
  h.text(e, "NEUE MISSION", h.bold, ts::k17, pal::kInk);
}

// Asks before the player leaves a network match. Its GlobalZIndex of 40 lifts it above roots
// without one, such as the HUD and the end panel built here.
void leave_confirm(NodeTree& h) {
  const Entity root = h.add(Entity{}, Node(centred_root()), BackgroundColor{color(0, 0, 0, 0.55f)},
                            GlobalZIndex{40}, UiNode{NodeKind::LeaveConfirm});
  const Entity p =
      h.add(root, Node(panel_box(30, 14)), BackgroundColor{pal::kPanel}, BorderColor{pal::kAccent});
  h.text(p, "NETZWERKSPIEL", h.bold, ts::k30, pal::kAccent);
  h.text(p,
         "Die Partie läuft für die anderen Spieler weiter.\nVerlässt du sie, bist du nicht mehr "
         "dabei.",
         h.regular, ts::k16, pal::kText, {}, TextJustify::Center);
  Style row;
  row.column_gap = px(14);
  const Entity buttons = h.add(p, Node(row));
  Style b;
  b.padding = xy(px(30), px(12));
  const Entity stay =
      h.button(buttons, {ButtonKind::LeaveCancel}, b, pal::kAccent, border_all(kTransparent));
  h.text(stay, "ZURÜCK ZUM SPIEL", h.bold, ts::k17, pal::kInk);
  // Same padding as the button for staying, plus an outline. The accent fill marks staying as the
  // main choice.
  Style outlined = b;
  outlined.border = all(px(1));
  const Entity leave = h.button(buttons, {ButtonKind::LeaveMatch}, outlined, pal::kPanel,
                                border_all(accent_a(0.7f)));
  h.text(leave, "SPIEL VERLASSEN", h.bold, ts::k17, pal::kAccent);
}

}  // namespace

// Call it once per world: every call adds a further full set of trees. Both UiFonts and MinimapImg
// must already be there, as the builders read them directly.
void build_hud_layers(World& world) {
  const UiFonts& fonts = world.resource<UiFonts>();
  NodeTree h{world, fonts.bold, fonts.regular};
  bar_pool(h);
  hud(h);
  end_panel(h);
  leave_confirm(h);
}

}  // namespace ui
