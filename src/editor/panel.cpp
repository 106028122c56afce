#include "editor/panel.hpp"

#include <cmath>
#include <string>

#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "input/keyboard.hpp"
#include "input/orders.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "maps/map_files.hpp"
#include "maps/map_text.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/setup.hpp"
#include "ui/state.hpp"
#include "util/mathf.hpp"
#include "util/numfmt.hpp"
#include "util/unicode.hpp"

namespace editor {

namespace {

using engine::Entity;
using engine::World;
using namespace engine::ui;
using Kind = EBtn::Kind;

constexpr Color kOrange = color(1.0f, 0.54f, 0.12f);
constexpr Color kPanel = color(0.03f, 0.03f, 0.035f, 0.92f);
constexpr Color kCaption = color(0.7f, 0.68f, 0.64f);

constexpr Color orange(float alpha) {
  return color(kOrange.r, kOrange.g, kOrange.b, alpha);
}

// The column's forms, roomiest first. The column stands above the HUD's bottom panel, and a low
// window (in interface pixels) has no room there for the full column: its gaps and its buttons'
// paddings shrink, and in the lowest windows the tools, the mirror and the size button stand side
// by side as far as they fit. `tallest` is the form's height, in interface pixels, with its texts
// at their longest (a loaded map's name of 40 wide letters being edited, four-digit counts with the
// longest validation error, a status of seven lines); a form is taken only where the room above the
// bottom panel at its usual height holds that. So the form follows from the window's height and the
// interface scale alone: nothing the player types or causes, nor the drawn column itself, can
// change it, and it cannot flip back and forth between frames.
struct Form {
  float gap;        // between the column's children, and between its tools
  float padding_y;  // the column's own, above and below
  float button_y;   // every button's, above and below
  float name_y;     // the name field's, above and below
  float tool_x;     // a tool's, the mirror's and the size button's, left and right
  bool tools_flow;  // those side by side as far as they fit
  float tallest;
};
constexpr std::array<Form, 3> kForms = {{
    {7.0f, 12.0f, 6.0f, 5.0f, 10.0f, false, 772.0f},
    {2.0f, 8.0f, 3.0f, 3.0f, 10.0f, false, 608.0f},
    {2.0f, 8.0f, 3.0f, 3.0f, 5.0f, true, 506.0f},
}};
constexpr float kColumnTop = 50.0f;
constexpr float kColumnLeft = 10.0f;
constexpr float kColumnWidth = 270.0f;
constexpr float kColumnPaddingX = 12.0f;
// Between the column's foot and the bottom panel, as between the column and the window's edge.
constexpr float kClearance = 10.0f;

// A status names files and folders of the player's machine, and a deep folder would make it,
// and the column, as tall as it likes: it keeps at most this many lines at the column's width,
// and a longer one is cut and ends in "…". The longest the game's own words make (a save
// refused for a name of 30 wide letters) stays whole.
constexpr std::size_t kStatusLines = 7;

constexpr std::array<std::string_view, kToolCount> kToolLabels = {
    "Startpunkt", "Asteroidenfeld",      "Kleines Feld", "Reicher Ring",
    "Gasgeysir",  "Felswand (2 Klicks)", "Entfernen",
};

struct Sizes {
  float half;
  std::string_view label;
};
constexpr std::array<Sizes, 4> kSizes = {
    {{220.0f, "Klein"}, {300.0f, "Mittel"}, {420.0f, "Groß"}, {560.0f, "Riesig"}}};

float shown_half(float half_size) {
  return half_size > 1.0f ? half_size : 300.0f;
}

Text text_of(std::string_view s, FontId font, float size, Color c) {
  return Text(TextBlock{{TextSpan{std::string(s), font, size, c}}});
}

// A text with names the player or the file system chose, whose words may be wider than the
// column.
Text breaking_text(FontId font, float size, Color c) {
  TextBlock block{{TextSpan{"", font, size, c}}};
  block.break_words = true;
  return Text(std::move(block));
}

// The status as the column shows it, kept while the status and the scale stay.
struct ShownStatus {
  std::string status;
  float scale = 0.0f;
  std::string shown;
};

// `status` in the status line's font at the layout's `scale`, cut to the longest start (with
// "…") that keeps kStatusLines lines at the column's width.
std::string fitted_status(FontLibrary& fonts, const TextSpan& span, std::string_view status,
                          float scale) {
  const float width = (kColumnWidth - 2.0f * kColumnPaddingX - 2.0f) * scale;
  const auto fits = [&](const std::string& text) {
    TextBlock block{{TextSpan{text, span.font, span.size, span.color}}};
    block.break_words = true;
    return arrange_text(shape_text(fonts, block, scale), width, width).lines.size() <= kStatusLines;
  };
  const std::size_t length = util::code_point_count(status);
  const auto start = [&](std::size_t n) {
    return util::blanked_text(status, n) + (n < length ? "…" : "");
  };
  if (std::string whole = start(length); fits(whole)) return whole;
  std::size_t low = 0;        // a start of that many code points fits
  std::size_t high = length;  // one of that many does not
  while (high - low > 1) {
    const std::size_t mid = low + (high - low) / 2;
    (fits(start(mid)) ? low : high) = mid;
  }
  return start(low);
}

// The panel's node that holds the tools, the mirror and the size button.
struct ETools {};

const Form& form_for(const engine::ui::UiWindow& window, float ui_scale) {
  const float factor = window.scale_factor > 0.0f ? window.scale_factor : 1.0f;
  const float scale = clamp_used_ui_scale(ui_scale);
  const float room = input::usual_hud_strip(window.height / factor, scale).bottom / scale -
                     kColumnTop - kClearance;
  for (const Form& form : kForms) {
    if (form.tallest <= room) return form;
  }
  return kForms.back();
}

Style column_style(const Form& form, Display display) {
  Style s;
  s.position = PositionType::Absolute;
  s.inset.left = px(kColumnLeft);
  s.inset.top = px(kColumnTop);
  s.width = px(kColumnWidth);
  s.padding = xy(px(kColumnPaddingX), px(form.padding_y));
  s.border = all(px(1));
  s.direction = FlexDirection::Column;
  s.row_gap = px(form.gap);
  s.display = display;
  return s;
}

Style tools_style(const Form& form) {
  Style s;
  s.direction = form.tools_flow ? FlexDirection::Row : FlexDirection::Column;
  s.wrap = form.tools_flow ? FlexWrap::Wrap : FlexWrap::NoWrap;
  s.row_gap = px(form.gap);
  s.column_gap = px(form.gap);
  return s;
}

Style button_style(float padding_x, float padding_y, bool grow) {
  Style s;
  s.padding = xy(px(padding_x), px(padding_y));
  s.border = all(px(1));
  s.justify_content = Justify::Center;
  s.align_items = AlignItems::Center;
  s.grow = grow ? 1.0f : 0.0f;
  return s;
}

Style name_style(const Form& form) {
  Style s;
  s.padding = xy(px(8), px(form.name_y));
  s.border = all(px(1));
  return s;
}

// Assigns only a changed style, so that an unchanged form costs no new layout.
void restyle(Node& node, const Style& style) {
  if (!(static_cast<const Style&>(node) == style)) static_cast<Style&>(node) = style;
}

// Sets the form on every node whose style it decides, and shows or hides the column.
void apply_form(World& world, const Form& form, bool shown) {
  const Display display = shown ? Display::Flex : Display::None;
  for (auto [node, marker] : world.query<Node, const ERoot>()) {
    restyle(node, column_style(form, display));
  }
  if (!shown) return;
  for (auto [node, marker] : world.query<Node, const ETools>()) restyle(node, tools_style(form));
  for (auto [node, button] : world.query<Node, const EBtn>()) {
    if (button.kind == Kind::Name) {
      restyle(node, name_style(form));
    } else if (button.kind == Kind::Tool || button.kind == Kind::Mirror ||
               button.kind == Kind::Size) {
      restyle(node, button_style(form.tool_x, form.button_y, form.tools_flow));
    } else {
      restyle(node, button_style(10.0f, form.button_y, false));
    }
  }
}

Entity child(World& world, Entity parent, Entity e) {
  world.set_parent(e, parent);
  return e;
}

Style row(float gap) {
  Style s;
  s.direction = FlexDirection::Row;
  s.column_gap = px(gap);
  return s;
}

bool name_char(char32_t cp) {
  return util::is_alphanumeric(cp) || cp == U' ' || cp == U'-' || cp == U'_' || cp == U'.' ||
         cp == U'\'';
}

void append_name_char(std::string& name, char32_t cp) {
  if (util::code_point_count(name) < 30 && name_char(cp)) util::append_utf8(name, cp);
}

// The test match on the edited map: the player against one computer, the camera over the
// player's start point.
void start_test_match(World& world, EditorState& state, sim::GameRes& game) {
  const ui::UiState& ui_state = world.resource<ui::UiState>();
  const settings::Settings& s = world.resource<settings::Settings>();
  const std::uint8_t own = ui_state.own_faction;
  const std::uint8_t opponent = own == 1 ? 0 : 1;
  const std::vector<sim::PlayerSpec> players = {{"", 0, own, 0}, {"", 1, opponent, 1}};
  const double elapsed = world.resource<engine::Time>().elapsed;
  const std::uint64_t seed = util::sat_cast<std::uint64_t>(elapsed * 1'000'000.0) ^ 0x7e57u;
  sim::GameRes match = sim::new_game(players, s.ai, seed, state.map);
  sim::replace_match(game, std::move(static_cast<sim::MatchState&>(match)));
  game.names = {s.name, "Computer"};
  world.resource<input::InputState>() = input::InputState{};

  const util::Vec2 start = state.map.starts.front();
  const float length = std::sqrt(util::length_sq(start));
  const util::Vec2 focus = length > 0.0f ? start - start * (25.0f / length) : start;
  input::CamState& cam = world.resource<input::CamState>();
  cam.focus_x = focus.x;
  cam.focus_y = 0.0f;
  cam.focus_z = focus.z;
  cam.yaw = util::atan2_f(start.x, start.z);
  cam.pitch = 0.98f;
  cam.distance = 150.0f;
  cam.target_distance = 150.0f;
}

void reload_map_list(World& world) {
  world.resource<ui::MapList>().maps = maps::load_map_list();
}

void press(World& world, EditorState& state, sim::GameRes& game, const EBtn& button) {
  if (button.kind == Kind::Name) {
    state.name_editing = true;
    return;
  }
  state.name_editing = false;
  switch (button.kind) {
    case Kind::Tool:
      if (button.tool < kToolCount) state.tool = static_cast<EditorTool>(button.tool);
      state.wall_start.reset();
      break;
    case Kind::Mirror:
      state.mirror = !state.mirror;
      break;
    case Kind::Size: {
      const float next = next_size(state.map.half_size);
      state.map = maps::scale_map(state.map, next);
      state.status = "Größe: " + std::string(size_label(next));
      rebuild_editor_preview(state, game);
      break;
    }
    case Kind::New:
      state.map = maps::MapDef{};
      state.map.name = "Neue Karte";
      state.map.starts = {{-200.0f, -200.0f}, {200.0f, 200.0f}};
      state.status = "Neue, leere Karte.";
      rebuild_editor_preview(state, game);
      break;
    case Kind::Previous:
    case Kind::Next: {
      reload_map_list(world);
      const std::vector<maps::MapDef>& list = world.resource<ui::MapList>().maps;
      if (list.empty()) break;
      const std::uint64_t n = list.size();
      std::uint64_t& index = world.resource<ui::UiState>().map_index;
      index = button.kind == Kind::Previous ? (index % n + n - 1) % n : (index % n + 1) % n;
      state.map = maps::clone_map_record(list[index]);
      state.status = "Geladen: " + state.map.name;
      rebuild_editor_preview(state, game);
      break;
    }
    case Kind::Save: {
      const maps::SaveResult saved = maps::save_map_file(state.map);
      if (!saved.path) {
        state.status = saved.error;
        break;
      }
      reload_map_list(world);
      const std::vector<maps::MapDef>& list = world.resource<ui::MapList>().maps;
      std::uint64_t index = 0;
      for (std::uint64_t i = 0; i < list.size(); ++i) {
        if (list[i].name == state.map.name) {
          index = i;
          break;
        }
      }
      world.resource<ui::UiState>().map_index = index;
      const std::string file = saved.path->filename().string();
      state.status = "Gespeichert: " + ui::screen_text(file, 200);
      break;
    }
    case Kind::TestGame:
      if (const std::optional<std::string> error = maps::validate_map(state.map)) {
        state.status = *error;
      } else {
        start_test_match(world, state, game);
      }
      break;
    case Kind::Name:
      break;
  }
}

bool highlighted(const EBtn& button, const EditorState& state) {
  switch (button.kind) {
    case Kind::Name:
      return state.name_editing;
    case Kind::Tool:
      return static_cast<std::uint8_t>(state.tool) == button.tool;
    case Kind::Mirror:
      return state.mirror;
    default:
      return false;
  }
}

std::string counts_text(const maps::MapDef& map) {
  std::string text = "Startpunkte: " + std::to_string(map.starts.size()) +
                     "   Felder: " + std::to_string(map.fields.size()) +
                     "   Gas: " + std::to_string(map.gas.size()) +
                     "   Wände: " + std::to_string(map.walls.size());
  if (const std::optional<std::string> error = maps::validate_map(map)) {
    text += "\n⚠ " + *error;
  }
  return text;
}

void write_text(Text& text, std::string_view content) {
  if (!text.spans.empty()) ui::set_text_if_changed(text.spans[0].text, content);
}

}  // namespace

std::string_view size_label(float half_size) {
  const float h = shown_half(half_size);
  const Sizes* best = &kSizes[0];
  for (const Sizes& s : kSizes) {
    if (std::fabs(h - s.half) < std::fabs(h - best->half)) best = &s;
  }
  return best->label;
}

float next_size(float half_size) {
  const float h = shown_half(half_size);
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    if (std::fabs(h - kSizes[i].half) < 0.5f) return kSizes[(i + 1) % kSizes.size()].half;
  }
  return 300.0f;
}

bool click_reaches_map(float x, float y, const input::HudStrip& strip, float scale) {
  // The drawn column takes the pointer itself (`editor_mouse` asks the interface first); this
  // corner is the panel's place as the editor has always kept it free of clicks.
  if (x < 294.0f * scale && y < 740.0f * scale) return false;  // the panel
  return !(y < strip.top || y > strip.bottom);                 // the game's bars
}

Entity editor_button(World& world, FontId bold, Entity parent, std::string_view label, EBtn button,
                     std::optional<std::uint8_t> slot) {
  const Form& full = kForms.front();
  const Entity node =
      child(world, parent,
            world.spawn(Node(button_style(10.0f, full.button_y, false)), Button{},
                        BackgroundColor{kPanel}, BorderColor{orange(0.55f)}, button));
  const Entity text =
      child(world, node, world.spawn(Node(Style{}), text_of(label, bold, 13, kOrange)));
  if (slot) world.insert(text, EText{*slot});
  return node;
}

void setup_editor_ui(World& world) {
  UiContext& ctx = world.resource<UiContext>();
  const FontId bold = ctx.required_font("fonts/DejaVuSans-Bold.ttf");
  const FontId regular = ctx.required_font("fonts/DejaVuSans.ttf");

  const Form& full = kForms.front();
  const Entity root = world.spawn(Node(column_style(full, Display::None)), BackgroundColor{kPanel},
                                  BorderColor{orange(1.0f)}, GlobalZIndex{30}, ERoot{});
  const auto text = [&](std::string_view s, FontId font, float size, Color c) {
    return child(world, root, world.spawn(Node(Style{}), text_of(s, font, size, c)));
  };

  text("KARTENEDITOR", bold, 20, kOrange);
  text("Name", regular, 12, kCaption);
  const Entity name = child(
      world, root,
      world.spawn(Node(name_style(full)), Button{}, BackgroundColor{color(0.0f, 0.0f, 0.0f, 0.6f)},
                  BorderColor{orange(0.8f)}, EBtn{Kind::Name, 0}));
  child(world, name, world.spawn(Node(Style{}), breaking_text(bold, 14, kWhite), EText{0}));
  text("Werkzeug", regular, 12, kCaption);
  const Entity tools = child(world, root, world.spawn(Node(tools_style(full)), ETools{}));
  for (std::uint8_t tool = 0; tool < kToolCount; ++tool) {
    editor_button(world, bold, tools, kToolLabels[tool], EBtn{Kind::Tool, tool});
  }
  editor_button(world, bold, tools, "", EBtn{Kind::Mirror, 0}, 1);
  editor_button(world, bold, tools, "", EBtn{Kind::Size, 0}, 2);
  world.insert(text("", regular, 12, color(0.85f, 0.83f, 0.78f)), EText{3});
  const Entity maps_row = child(world, root, world.spawn(Node(row(6))));
  editor_button(world, bold, maps_row, "◀", EBtn{Kind::Previous, 0});
  editor_button(world, bold, maps_row, "LADEN", EBtn{Kind::Next, 0});
  editor_button(world, bold, maps_row, "NEU", EBtn{Kind::New, 0});
  const Entity save_row = child(world, root, world.spawn(Node(row(6))));
  editor_button(world, bold, save_row, "SPEICHERN", EBtn{Kind::Save, 0});
  editor_button(world, bold, save_row, "TESTSPIEL", EBtn{Kind::TestGame, 0});
  child(world, root,
        world.spawn(Node(Style{}), breaking_text(bold, 12, color(1.0f, 0.85f, 0.5f)), EText{4}));
  text("Linksklick: setzen · Rechtsklick: entfernen\nKamera wie im Spiel · zurück über MENÜ",
       regular, 11, color(0.6f, 0.58f, 0.55f));
}

void editor_keys(World& world) {
  EditorState& state = world.resource<EditorState>();
  if (!world.resource<sim::GameRes>().editor_preview) {
    state.name_editing = false;
    return;
  }
  // Under the settings window the field keeps its focus but types nothing.
  const engine::Input* input = world.try_resource<engine::Input>();
  if (!input || input::keyboard_owner(world) != input::KeyOwner::EditorName) return;
  for (const engine::KeyEvent& event : input->key_events) {
    if (!event.pressed) continue;
    switch (event.key) {
      case engine::Key::Character: {
        // What the key typed (capitals, umlauts, dead keys), else the key's own character.
        const std::string& typed = event.typed.empty() ? event.text : event.typed;
        for (std::size_t pos = 0; pos < typed.size();) {
          append_name_char(state.map.name, util::next_code_point(typed, pos));
        }
        break;
      }
      case engine::Key::Space:
        append_name_char(state.map.name, U' ');
        break;
      case engine::Key::Backspace:
        util::drop_last_code_point(state.map.name);
        break;
      case engine::Key::Enter:
      case engine::Key::Escape:
        state.name_editing = false;
        return;  // the rest of the frame's keys are no longer the name's
      default:
        break;
    }
  }
}

void editor_buttons(World& world) {
  sim::GameRes& game = world.resource<sim::GameRes>();
  if (!game.editor_preview) return;
  EditorState& state = world.resource<EditorState>();
  for (const Entity e : world.resource<InteractionChanges>().entities) {
    const EBtn* button = world.get<EBtn>(e);
    const ButtonState* pressed = world.get<ButtonState>(e);
    if (!button || !pressed || pressed->state != Interaction::Pressed) continue;
    press(world, state, game, *button);
    if (!game.editor_preview) return;  // the test match closed the editor
  }
}

void editor_mouse(World& world) {
  sim::GameRes& game = world.resource<sim::GameRes>();
  if (world.resource<sim::Phase>() != sim::Phase::Playing || !game.editor_preview) return;
  if (const auto* open = world.try_resource<settings::SettingsOpen>(); open && open->open) return;
  const engine::Input* input = world.try_resource<engine::Input>();
  const engine::PrimaryWindow* window = world.try_resource<engine::PrimaryWindow>();
  if (!input || !window || !input->cursor_inside) return;
  const bool right = input->mouse.just_pressed(engine::MouseButton::Right);
  const bool left = input->mouse.just_pressed(engine::MouseButton::Left);
  if (!right && !left) return;

  const float scale_factor = window->scale_factor > 0.0f ? window->scale_factor : 1.0f;
  const input::Point2 cursor{input->cursor_x / scale_factor, input->cursor_y / scale_factor};
  const float ui_scale = world.resource<UiScale>().value;
  const input::HudStrip strip = input::drawn_hud_strip(world, window->logical_height());
  if (!click_reaches_map(cursor.x, cursor.y, strip, ui_scale)) return;
  if (pointer_over_ui(world)) return;
  const std::optional<input::View> view = input::main_view(world, *window);
  if (!view) return;
  const std::optional<util::Vec2> ground = input::cursor_ground_point(*view, cursor);
  if (!ground) return;

  EditorState& state = world.resource<EditorState>();
  const float limit = state.map.half_size > 1.0f ? state.map.half_size - 12.0f : 288.0f;
  if (std::fabs(ground->x) > limit || std::fabs(ground->z) > limit) {
    state.status = "Außerhalb der Karte.";
    return;
  }
  state.name_editing = false;
  if (right) {
    state.wall_start.reset();
    editor_erase_mirrored(state, ground->x, ground->z);
  } else {
    editor_place(state, ground->x, ground->z);
  }
  state.status = state.wall_start ? "Felswand: Endpunkt anklicken." : "";
  rebuild_editor_preview(state, game);
}

void editor_ui(World& world) {
  const sim::GameRes& game = world.resource<sim::GameRes>();
  const bool shown = world.resource<sim::Phase>() == sim::Phase::Playing && game.editor_preview;
  const UiWindow& window = world.resource<UiWindow>();
  const float ui_scale = world.resource<UiScale>().value;
  apply_form(world, form_for(window, ui_scale), shown);
  if (!shown) return;
  FontLibrary& fonts = world.resource<UiContext>().fonts();
  const float layout_scale = clamp_used_ui_scale(ui_scale) * window.scale_factor;

  const EditorState& state = world.resource<EditorState>();
  const maps::MapDef& map = state.map;
  const float half = map.half_size > 1.0f ? map.half_size : 300.0f;
  for (auto [text, slot] : world.query<Text, const EText>()) {
    switch (slot.slot) {
      case 0:
        write_text(text, map.name + (state.name_editing ? "_" : ""));
        break;
      case 1:
        write_text(text, state.mirror ? "Spiegeln: An" : "Spiegeln: Aus");
        break;
      case 2:
        write_text(text, "Größe: " + std::string(size_label(map.half_size)) + " (" +
                             util::fixed(2.0f * half, 0) + ")");
        break;
      case 3:
        write_text(text, counts_text(map));
        break;
      case 4: {
        ShownStatus& shown = world.local<ShownStatus>();
        if (shown.status != state.status || shown.scale != layout_scale) {
          shown = {state.status, layout_scale,
                   text.spans.empty()
                       ? state.status
                       : fitted_status(fonts, text.spans[0], state.status, layout_scale)};
        }
        write_text(text, shown.shown);
        break;
      }
      default:
        break;
    }
  }
  for (auto [button, background, border] :
       world.query<const EBtn, BackgroundColor, BorderColor>()) {
    const bool on = highlighted(button, state);
    background.color = on ? orange(0.25f) : kPanel;
    border = BorderColor{orange(on ? 1.0f : 0.55f)};
  }
}

}  // namespace editor
