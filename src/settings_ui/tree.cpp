// The window's node tree, built once at start and never despawned.
#include <string>

#include "engine/ui/ui.hpp"
#include "settings_ui/look.hpp"
#include "settings_ui/settings_ui.hpp"

namespace settings {

namespace {

using namespace engine::ui;
using engine::Entity;
using engine::World;
using Tag = SBtn::Tag;

// Copies the characters into a single span in a single block, so the view passed in need not
// outlive the call.
Text text_of(std::string_view s, FontId font, float size, Color c) {
  return Text(TextBlock{{TextSpan{std::string(s), font, size, c}}});
}

// Returns the child itself, so a spawn can be nested in the call and its result used as the parent
// of the next level.
Entity child(World& world, Entity parent, Entity e) {
  world.set_parent(e, parent);
  return e;
}

// Callers that pass an empty string keep the returned entity and insert an SText on it. That
// component names what the text stands for, by tag and number.
Entity text_node(World& world, Entity parent, std::string_view s, FontId font, float size, Color c,
                 Style style = {}) {
  return child(world, parent, world.spawn(Node(style), text_of(s, font, size, c)));
}

Style column(float gap) {
  Style s;
  s.direction = FlexDirection::Column;
  s.row_gap = px(gap);
  return s;
}

Style row_line(float gap) {
  Style s;
  s.direction = FlexDirection::Row;
  s.align_items = AlignItems::Center;
  s.column_gap = px(gap);
  return s;
}

// Only page 0 starts visible; the others get Display::None and so take no room in the panel's
// column. The growth of 1 lets the visible page take the free height, which keeps the bottom line
// at the lower edge. SNode carries the page's tab number.
Entity page(World& world, Entity root, std::uint32_t tab) {
  Style s = column(8);
  s.grow = 1.0f;
  if (tab != 0) s.display = Display::None;
  return child(world, root, world.spawn(Node(s), SNode{tab}));
}

// The slot indexes KEY_ACTIONS directly, so it must be a valid position in that table.
// SpaceBetween pushes the action's name to the left edge and the key to the right edge of the 280
// wide button.
void key_entry(World& world, Entity parent, SettingsFonts fonts, std::uint32_t slot) {
  Style s = row_line(8);
  s.width = px(280);
  s.justify_content = Justify::SpaceBetween;
  s.padding = xy(px(8), px(1));
  s.border = all(px(1));
  const Entity button = child(world, parent,
                              world.spawn(Node(s), Button{}, BackgroundColor{look::kPanel},
                                          BorderColor{look::orange(0.6f)}, SBtn{Tag::Key, slot}));
  text_node(world, button, key_action_label(KEY_ACTIONS[slot]), fonts.regular, 13, look::kLabel);
  const Entity key = text_node(world, button, "", fonts.bold, 13, look::kOrange);
  // The text carries the same slot as the button around it, so a click and the shown key refer to
  // the same action.
  world.insert(key, SText{SText::Tag::Key, slot});
}

}  // namespace

// The size is fixed and shrink is 0, so the button stays 30 by 28 even when its line runs short of
// room.
Entity settings_arrow_button(World& world, Entity parent, FontId bold, std::string_view glyph,
                             SBtn btn) {
  Style s;
  s.width = px(30);
  s.height = px(28);
  s.justify_content = Justify::Center;
  s.align_items = AlignItems::Center;
  s.border = all(px(1));
  s.shrink = 0.0f;
  const Entity button = child(world, parent,
                              world.spawn(Node(s), Button{}, BackgroundColor{look::kPanel},
                                          BorderColor{look::orange(0.6f)}, btn));
  text_node(world, button, glyph, bold, 14, look::kOrange);
  return button;
}

// Has no fixed size: the padding around the text decides it. With highlight the fill is orange and
// the text dark, without it the fill is the panel colour and the text orange.
Entity settings_label(World& world, Entity parent, FontId bold, std::string_view text, SBtn btn,
                      bool highlight) {
  Style s;
  s.padding = xy(px(16), px(7));
  s.border = all(px(1));
  s.justify_content = Justify::Center;
  s.align_items = AlignItems::Center;
  const Entity button = child(
      world, parent,
      world.spawn(Node(s), Button{}, BackgroundColor{highlight ? look::kOrange : look::kPanel},
                  BorderColor{look::orange(0.7f)}, btn));
  text_node(world, button, text, bold, 15, highlight ? look::kDarkText : look::kOrange);
  return button;
}

// Lays out name, minus, value and plus from left to right. The fixed widths make the arrows of all
// rows line up: 260 + 30 + 230 + 30 plus three gaps of 8 is 574, which fits the 860 wide panel.
void settings_row(World& world, Entity parent, SettingsFonts fonts, std::uint32_t row) {
  const Entity line = child(world, parent, world.spawn(Node(row_line(8))));
  Style label;
  label.width = px(260);
  text_node(world, line, settings_row_label(row), fonts.regular, 15, look::kLabel, label);
  settings_arrow_button(world, line, fonts.bold, "◀", SBtn{Tag::Minus, row});
  Style value;
  value.width = px(230);
  const Entity text = world.spawn(Node(value), text_of("", fonts.bold, 15, look::kOrange),
                                  SText{SText::Tag::Row, row});
  // text_of sets only the spans, so the centring is set on the component after the spawn. It
  // centres the value inside its 230 wide node, whatever the length of the text.
  world.get<Text>(text)->justify = TextJustify::Center;
  // Attached between the two arrow calls, so the value is added to the line after the minus button
  // and before the plus button.
  child(world, line, text);
  settings_arrow_button(world, line, fonts.bold, "▶", SBtn{Tag::Plus, row});
}

// Needs the UiContext resource in the world, since both fonts are asked from it before anything is
// spawned. Parents are spawned before their children, as each child is attached at once.
void setup_settings_ui(World& world) {
  UiContext& ctx = world.resource<UiContext>();
  const SettingsFonts fonts{ctx.required_font(std::string(look::kRegularFont)),
                            ctx.required_font(std::string(look::kBoldFont))};

  // The backdrop lies outside the normal layout flow and covers the full width and height. It dims
  // what is behind it with half-transparent black and centres the panel.
  Style layer;
  layer.display = Display::None;
  layer.position = PositionType::Absolute;
  layer.inset = {px(0), kAuto, px(0), kAuto};
  layer.width = pct(100);
  layer.height = pct(100);
  layer.justify_content = Justify::Center;
  layer.align_items = AlignItems::Center;
  const Entity backdrop = world.spawn(Node(layer), BackgroundColor{color(0, 0, 0, 0.5f)},
                                      GlobalZIndex{look::kLayerZ}, SLayer{});

  // 1. The panel.
  Style panel = column(14);
  // The panel is hidden on its own as well as through the backdrop, so both must be switched on
  // before the window can be seen.
  panel.display = Display::None;
  panel.width = px(860);
  // Short pages still get a panel 560 high, while a longer page may stretch it.
  panel.min_height = px(560);
  panel.padding = all(px(26));
  panel.border = all(px(1));
  const Entity root = child(
      world, backdrop,
      world.spawn(Node(panel), BackgroundColor{look::kPanel}, BorderColor{look::kOrange}, SNode{}));

  // 2. Title.
  text_node(world, root, "EINSTELLUNGEN", fonts.bold, 30, look::kOrange);

  // 3. Tabs.
  const Entity tabs = child(world, root, world.spawn(Node(row_line(8))));
  // The position in this list is the tab number. It goes into the button's SBtn and must match the
  // number given to page() below, so STEUERUNG at position 3 belongs to the page built with 3.
  constexpr std::string_view kTabs[kSettingsTabCount] = {"SPIELER", "COMPUTERGEGNER", "GRAFIK",
                                                         "STEUERUNG", "IMPORT / EXPORT"};
  for (std::uint32_t n = 0; n < kSettingsTabCount; ++n) {
    Style s;
    s.padding = xy(px(16), px(8));
    s.border = all(px(1));
    const Entity tab = child(world, tabs,
                             world.spawn(Node(s), Button{}, BackgroundColor{look::kPanel},
                                         BorderColor{look::orange(0.5f)}, SBtn{Tag::Tab, n}));
    text_node(world, tab, kTabs[n], fonts.bold, 14, look::kOrange);
  }

  // 4. Player.
  const Entity player = page(world, root, 0);
  {
    const Entity line = child(world, player, world.spawn(Node(row_line(8))));
    Style label;
    label.width = px(260);
    text_node(world, line, "Spielername", fonts.regular, 15, look::kLabel, label);
    Style field;
    field.width = px(310);
    field.padding = xy(px(10), px(5));
    field.border = all(px(1));
    // The name field is a button too, with its text as a child. The text starts empty and is
    // marked with the Name tag.
    const Entity name =
        child(world, line,
              world.spawn(Node(field), Button{}, BackgroundColor{color(0.0f, 0.0f, 0.0f, 0.5f)},
                          BorderColor{look::orange(0.8f)}, SBtn{Tag::Name, 0}));
    const Entity text = text_node(world, name, "", fonts.regular, 15, look::kWhite);
    world.insert(text, SText{SText::Tag::Name, 0});
  }
  // The numbers are row numbers as settings_row_label takes them, and their order here is the
  // order on the page.
  for (std::uint32_t row : {8u, 15u, 16u, 18u, 19u}) settings_row(world, player, fonts, row);
  text_node(world, player,
            "Der Name wird im LAN-Spiel dem Mitspieler angezeigt.\nDas Spieltempo gilt nur gegen "
            "den Computer; im LAN-Spiel läuft es immer mit 100 %.",
            fonts.regular, 13, look::kGrey);

  // 5. Computer opponents.
  const Entity computer = page(world, root, 1);
  // The end is included: rows 0 to 7, eight in all.
  for (std::uint32_t row = 0; row <= 7; ++row) settings_row(world, computer, fonts, row);
  text_node(world, computer,
            "„Passiv“ greift nie selbst an und verteidigt nur die eigene Basis.\nÄnderungen "
            "gelten sofort, auch in einer laufenden Partie.",
            fonts.regular, 13, look::kGrey);

  // 6. Graphics.
  const Entity graphics = page(world, root, 2);
  // Again with the end included: rows 9 to 14. Row 8 belongs to the player page.
  for (std::uint32_t row = 9; row <= 14; ++row) settings_row(world, graphics, fonts, row);
  text_node(world, graphics,
            "Schatten kosten am meisten Leistung. Ohne VSync läuft das Spiel so schnell wie "
            "möglich.",
            fonts.regular, 13, look::kGrey);

  // 7. Controls: the key list in two columns.
  const Entity controls = page(world, root, 3);
  {
    // row_line centres its children vertically. The two columns can differ in length, so they are
    // aligned at the top instead.
    Style cols = row_line(24);
    cols.align_items = AlignItems::Start;
    const Entity columns = child(world, controls, world.spawn(Node(cols)));
    const Entity left = child(world, columns, world.spawn(Node(column(2))));
    const Entity right = child(world, columns, world.spawn(Node(column(2))));
    // Slots 0 to 15 go to the left column and those from 16 on to the right, so further actions
    // lengthen the right column only.
    for (std::uint32_t slot = 0; slot < kKeyActionCount; ++slot) {
      key_entry(world, slot < 16 ? left : right, fonts, slot);
    }
    const Entity help = text_node(world, controls, "", fonts.regular, 13, look::kGrey);
    world.insert(help, SText{SText::Tag::KeyHelp, 0});
  }

  // 8. Import and export.
  const Entity models = page(world, root, 4);
  text_node(world, models,
            "Alle Schiffs- und Gebäudemodelle lassen sich als STL-Dateien exportieren, z. B. für "
            "Blender oder den 3D-Druck, und eigene Modelle wieder importieren.",
            fonts.regular, 14, look::kLabel);
  {
    const Entity line = child(world, models, world.spawn(Node(row_line(10))));
    settings_label(world, line, fonts.bold, "MODELLE EXPORTIEREN", SBtn{Tag::Model, kModelExport},
                   true);
    settings_label(world, line, fonts.bold, "MODELLE IMPORTIEREN", SBtn{Tag::Model, kModelImport},
                   true);
    settings_label(world, line, fonts.bold, "ORDNER ÖFFNEN", SBtn{Tag::Model, kModelOpenFolder},
                   false);
  }
  settings_row(world, models, fonts, kRowImportedModels);
  // The folder text and the status text below start empty and are found again through their SText
  // tags.
  const Entity folders = text_node(world, models, "", fonts.regular, 13, look::kGrey);
  world.insert(folders, SText{SText::Tag::Folders, 0});
  const Entity status = text_node(world, models, "", fonts.regular, 14, look::kOrange);
  world.insert(status, SText{SText::Tag::ModelStatus, 0});

  // 9. The bottom line.
  Style bottom = row_line(10);
  // Moves the two buttons to the right end of the line. The line is attached to the panel after
  // all pages, which puts it below whichever page is visible.
  bottom.justify_content = Justify::End;
  const Entity line = child(world, root, world.spawn(Node(bottom)));
  settings_label(world, line, fonts.bold, "STANDARD", SBtn{Tag::Standard, 0}, false);
  settings_label(world, line, fonts.bold, "SCHLIESSEN", SBtn{Tag::Close, 0}, true);
}

}  // namespace settings
