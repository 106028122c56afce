// The window's keyboard, its buttons, and its texts, colours and pages.
#include <string>

#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "input/keyboard.hpp"
#include "net/net.hpp"
#include "settings_ui/look.hpp"
#include "settings_ui/settings_ui.hpp"
#include "sim/step.hpp"
#include "stl/stl.hpp"
#include "util/unicode.hpp"

namespace settings {

namespace {

using namespace engine::ui;
using engine::World;
using Tag = SBtn::Tag;

// "SCHLIESSEN" and Escape: the name made final, the window closed, the file written.
void close_window(World& world) {
  SettingsUi& ui = world.resource<SettingsUi>();
  // Key capture and name editing end here, so the next opening starts with neither active.
  ui.capture.reset();
  ui.editing_name = false;
  Settings& s = world.resource<Settings>();
  settle_player_name(s);
  // Only the flag changes here. settings_ui_update runs later in the frame, sees that it differs
  // from was_open and lets settings_pause_rule resume a match the window had paused.
  world.resource<SettingsOpen>().open = false;
  // Saved last, so the file gets the settled name. A failed write is only logged and the window
  // stays closed; the record is passed mutable because saving also clears its keep_old_file mark.
  save_settings(s);
}

// The limit counts code points, not bytes, so "ä" uses one place although it takes two bytes. At
// the limit further characters are dropped and the name stays as it is.
void append_name_char(std::string& name, char32_t cp) {
  if (util::code_point_count(name) >= kPlayerNameMax || !is_name_char(cp)) return;
  util::append_utf8(name, cp);
}

// The letter "A"–"Z" of a physical key: the key's position on a US layout decides.
std::optional<char32_t> letter_of(engine::KeyCode code) {
  const auto c = static_cast<int>(code);
  const auto a = static_cast<int>(engine::KeyCode::KeyA);
  const auto z = static_cast<int>(engine::KeyCode::KeyZ);
  // The range test and the subtraction need KeyA to KeyZ to be consecutive in the enum: KeyC lies
  // 2 after KeyA and gives U'C'. On a German keyboard the key labelled Z sits at KeyY and
  // therefore gives U'Y'.
  if (c < a || c > z) return std::nullopt;
  return static_cast<char32_t>(U'A' + (c - a));
}

// The one way a text of the window changes: compared first, written only when it differs, so
// an idle window shapes nothing.
void put_text(Text& text, std::string_view want, Color colour) {
  // The text must have at least one span, which the caller checks; only the first is ever written.
  // The characters are copied into it, so the caller may refill its buffer for the next text.
  TextSpan& span = text.spans.front();
  if (span.text != want) span.text.assign(want);
  if (span.color != colour) span.color = colour;
}

void put_display(Node& node, bool shown) {
  const Display want = shown ? Display::Flex : Display::None;
  if (node.display != want) node.display = want;
}

void put_background(BackgroundColor& bg, Color c) {
  if (bg.color != c) bg.color = c;
}

void put_border(BorderColor& border, Color c) {
  if (border.colors != border_all(c)) border.colors = border_all(c);
}

// Paths are bytes; the screen shows what is not UTF-8 as U+FFFD.
std::string shown_path(const std::filesystem::path& path) {
  const std::string bytes = path.string();
  std::string out;
  out.reserve(bytes.size());
  // No increment in the loop header: next_code_point moves pos past what it has read.
  for (std::size_t pos = 0; pos < bytes.size();) {
    util::append_utf8(out, util::next_code_point(bytes, pos));
  }
  return out;
}

constexpr std::string_view kKeyHelp =
    "Eintrag anklicken, dann einen Buchstaben drücken (Esc bricht ab). Pfeiltasten bewegen die "
    "Kamera immer.\nBau- und Produktionstasten dürfen sich überschneiden, weil sie je nach "
    "Auswahl gelten.";
// Starts with a line break because it is appended to kKeyHelp, as kFolderHelp is to the two folder
// lines.
constexpr std::string_view kKeyHelpConflict = "\nRot markierte Tasten sind doppelt belegt.";
constexpr std::string_view kFolderHelp =
    "\nDateinamen wie beim Export, z. B. menschen_kampfschiff.stl (Liste in LIESMICH.txt)."
    "\nEinheit: 1 = 1 Spieleinheit, Z nach oben, Bug nach −Y. Farben werden den Materialien "
    "zugeordnet.\nImportierte Modelle sind starr (keine beweglichen Teile); zu große oder "
    "kleine werden auf Originalgröße gebracht.";

// What settings_ui_update keeps between frames: a text buffer reused for the wanted texts, and
// the folder text, read when the window opens.
struct UpdateLocal {
  std::string buffer;
  // Empty means "read again": opening the window clears it, and the next text pass fills it.
  std::string folders;
};

}  // namespace

// Each press goes to exactly one mode: a running capture first, then the name edit, then the
// window itself. The mode is tested anew for each event, so two Escape presses in one frame during
// a capture first cancel it and then close the window.
void settings_keys(World& world) {
  // Asked first, also while the window is closed: the owner of the frame's keys is decided
  // before the window's buttons may close it.
  const input::KeyOwner owner = input::keyboard_owner(world);
  if (!world.resource<SettingsOpen>().open || owner != input::KeyOwner::Settings) return;
  const engine::Input* input = world.try_resource<engine::Input>();
  if (!input) return;
  SettingsUi& ui = world.resource<SettingsUi>();
  Settings& s = world.resource<Settings>();
  for (const engine::KeyEvent& event : input->key_events) {
    if (!event.pressed) continue;
    if (ui.capture) {
      if (event.key == engine::Key::Escape || event.code == engine::KeyCode::Escape) {
        ui.capture.reset();
      } else if (const auto letter = letter_of(event.code)) {
        // The binding goes into the key table, not into Settings, and holds at once; it reaches
        // the file when the window closes. A key that is neither Escape nor a letter leaves the
        // capture waiting.
        set_key_binding(*ui.capture, *letter);
        ui.capture.reset();
      }
    } else if (ui.editing_name) {
      switch (event.key) {
        case engine::Key::Character: {
          // What the key typed (capitals, dead keys), else the key's own character.
          const std::string& typed = event.typed.empty() ? event.text : event.typed;
          // One press may deliver several code points; each is checked on its own, so a text that
          // is too long is cut at the limit instead of being refused whole.
          for (std::size_t pos = 0; pos < typed.size();) {
            append_name_char(s.name, util::next_code_point(typed, pos));
          }
          break;
        }
        case engine::Key::Space:
          append_name_char(s.name, U' ');
          break;
        case engine::Key::Backspace:
          // Removes a whole code point, so a multi-byte character never leaves a broken UTF-8
          // tail.
          util::drop_last_code_point(s.name);
          break;
        case engine::Key::Enter:
        case engine::Key::Escape:
          // Both keys only end the edit. The name was changed in place with every press, so Escape
          // does not bring the old one back.
          ui.editing_name = false;
          break;
        default:
          break;
      }
    } else if (event.key == engine::Key::Escape) {
      close_window(world);
      return;  // the window is closed: the rest of the frame's keys are not its own
    }
  }
}

void settings_buttons(World& world) {
  if (!world.resource<SettingsOpen>().open) return;
  const auto& changes = world.resource<InteractionChanges>().entities;
  if (changes.empty()) return;
  SettingsUi& ui = world.resource<SettingsUi>();
  Settings& s = world.resource<Settings>();
  bool close = false;
  for (const engine::Entity e : changes) {
    const SBtn* btn = world.get<SBtn>(e);
    const ButtonState* state = world.get<ButtonState>(e);
    // Acts only on an entity that is listed as changed and is now pressed; a release or a hover
    // does nothing.
    if (!btn || !state || state->state != Interaction::Pressed) continue;
    if (btn->tag == Tag::Name) {
      // Capture and name edit exclude each other. settings_keys asks for the capture first, so one
      // left running would swallow the keys meant for the name.
      ui.capture.reset();
      ui.editing_name = true;
      continue;
    }
    ui.editing_name = false;
    if (btn->tag == Tag::Key) {
      // Clicking another key entry while a capture runs moves the capture to that entry.
      if (btn->value < kKeyActionCount) ui.capture = KEY_ACTIONS[btn->value];
      continue;
    }
    ui.capture.reset();
    switch (btn->tag) {
      case Tag::Tab:
        if (btn->value < kSettingsTabCount) ui.tab = btn->value;
        break;
      case Tag::Minus:
        step_settings_row(btn->value, s, -1);
        break;
      case Tag::Plus:
        step_settings_row(btn->value, s, +1);
        break;
      case Tag::Standard:
        // Resets the page shown at this moment, including a tab change handled earlier in this
        // loop.
        reset_settings_tab(s, ui.tab);
        break;
      case Tag::Close:
        close = true;
        break;
      case Tag::Model:
        // Only stored here, narrowed to 8 bits, so request values must stay within 0 to 255.
        ui.model_request = static_cast<std::uint8_t>(btn->value);
        break;
      default:
        break;
    }
  }
  // After the loop: a step pressed in the same frame still reaches the saved file.
  if (close) close_window(world);
}

void settings_pause_rule(SettingsUi& ui, bool open, sim::Phase phase, sim::Paused& paused,
                         std::uint8_t net_role) {
  // Acts only on a change between open and closed, so calling it every frame is harmless and a
  // pause changed while the window stays open is left alone.
  if (open == ui.was_open) return;
  ui.was_open = open;
  if (open) {
    const bool network_match = net_role == sim::kNetHostMatch || net_role == sim::kNetGuestMatch;
    // If the match is already paused, paused_by_settings stays false, and closing the window then
    // leaves that pause in place.
    if (phase == sim::Phase::Playing && !network_match && !paused.paused) {
      paused.paused = true;
      ui.paused_by_settings = true;
    }
  } else if (ui.paused_by_settings) {
    // Cleared before the phase is tested: if the match ended while the window was open, the mark
    // must not resume a later one.
    ui.paused_by_settings = false;
    if (phase == sim::Phase::Playing) paused.paused = false;
  }
}

void settings_ui_update(World& world) {
  const bool open = world.resource<SettingsOpen>().open;
  SettingsUi& ui = world.resource<SettingsUi>();
  UpdateLocal& local = world.local<UpdateLocal>();

  // 1. Pausing.
  if (open != ui.was_open) {
    if (open) local.folders.clear();
    // Closed from outside (a menu): a capture or a name edit ends with the window all the same.
    if (!open) {
      ui.capture.reset();
      ui.editing_name = false;
    }
    const sim::Phase* phase = world.try_resource<sim::Phase>();
    sim::Paused* paused = world.try_resource<sim::Paused>();
    if (phase && paused) {
      settings_pause_rule(ui, open, *phase, *paused, net::net_role(world));
    } else {
      // Without a phase or pause state the change must still be recorded. Otherwise every open
      // frame would count as a fresh opening and clear the folder text again.
      ui.was_open = open;
    }
  }

  // 2. Visibility, also while closed.
  for (Node& node : world.query<engine::With<SLayer>, Node>()) put_display(node, open);
  for (auto [snode, node] : world.query<const SNode, Node>()) {
    // Pages follow the chosen tab even while the window is closed; hiding the root is what hides
    // them then.
    put_display(node, snode.tab ? *snode.tab == ui.tab : open);
  }
  if (!open) return;

  // 3. Texts.
  const Settings& s = world.resource<Settings>();
  const std::array<char32_t, kKeyActionCount> keys = bound_keys();
  const std::array<bool, kKeyActionCount> conflicts = key_conflicts();
  bool any_conflict = false;
  for (bool c : conflicts) any_conflict = any_conflict || c;
  if (local.folders.empty()) {
    local.folders = "Export: " + shown_path(stl::export_folder()) +
                    "\nImport: " + shown_path(stl::import_folder());
    local.folders += kFolderHelp;
  }
  std::string& buffer = local.buffer;
  for (auto [stext, text] : world.query<const SText, Text>()) {
    if (text.spans.empty()) continue;
    // Needed for the key texts, which append to the buffer; the other cases assign it whole.
    buffer.clear();
    switch (stext.tag) {
      case SText::Tag::Row:
        buffer = settings_row_text(stext.value, s);
        put_text(text, buffer, look::kOrange);
        break;
      case SText::Tag::Key: {
        const std::uint32_t slot = stext.value;
        if (slot >= kKeyActionCount) break;
        const bool capturing = ui.capture && *ui.capture == KEY_ACTIONS[slot];
        if (capturing) {
          buffer = "Taste …";
        } else {
          util::append_utf8(buffer, keys[slot]);
        }
        put_text(text, buffer,
                 capturing ? look::kWhite : (conflicts[slot] ? look::kRed : look::kOrange));
        break;
      }
      case SText::Tag::Name:
        buffer = s.name;
        // The underscore is a cursor for display only and never enters the stored name.
        if (ui.editing_name) buffer += '_';
        put_text(text, buffer, look::kWhite);
        break;
      case SText::Tag::KeyHelp:
        buffer = kKeyHelp;
        if (any_conflict) buffer += kKeyHelpConflict;
        put_text(text, buffer, any_conflict ? look::kRed : look::kGrey);
        break;
      case SText::Tag::ModelStatus:
        put_text(text, ui.status, look::kOrange);
        break;
      case SText::Tag::Folders:
        put_text(text, local.folders, look::kGrey);
        break;
    }
  }

  // 4. Button colours.
  for (auto [btn, bg, border] : world.query<const SBtn, BackgroundColor, BorderColor>()) {
    switch (btn.tag) {
      case Tag::Tab: {
        const bool current = btn.value == ui.tab;
        put_background(bg, current ? look::orange(0.25f) : look::kPanel);
        put_border(border, look::orange(current ? 1.0f : 0.4f));
        break;
      }
      case Tag::Key: {
        const bool capturing =
            btn.value < kKeyActionCount && ui.capture && *ui.capture == KEY_ACTIONS[btn.value];
        put_border(border, capturing ? look::kWhite : look::orange(0.6f));
        break;
      }
      case Tag::Name:
        put_border(border, ui.editing_name ? look::kWhite : look::orange(0.8f));
        break;
      default:
        break;
    }
  }
}

}  // namespace settings
