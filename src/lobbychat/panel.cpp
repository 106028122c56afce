// The panel on the LAN page, the counter of players online, and the two per-frame systems
// that drive them: the typing into the input field and the chat's requests and texts.

#include "engine/app/app.hpp"
#include "engine/platform/env.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "input/keyboard.hpp"
#include "lobbychat/lobbychat.hpp"
#include "net/state.hpp"
#include "online/web.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/state.hpp"
#include "util/unicode.hpp"

namespace lobbychat {

namespace {

using namespace engine::ui;
using engine::Entity;
using engine::World;

constexpr const char* kRegular = "fonts/DejaVuSans.ttf";
constexpr const char* kBold = "fonts/DejaVuSans-Bold.ttf";
constexpr Color kAccent{1.0f, 0.54f, 0.12f, 1.0f};
constexpr Color kAccentHalf{1.0f, 0.54f, 0.12f, 0.5f};
constexpr Color kCounter{0.45f, 1.0f, 0.55f, 1.0f};
constexpr Color kPanel{0.03f, 0.03f, 0.035f, 0.9f};
constexpr Color kLines{0.91f, 0.89f, 0.84f, 1.0f};
constexpr Color kField{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Color kSendLabel{0.08f, 0.03f, 0.0f, 1.0f};
constexpr int kZ = 5;

// Builds a text of exactly one span, the one `write_text` later replaces.
Text text_of(const std::string& text, FontId font, float size, Color colour, bool wrap = true) {
  TextBlock block{{TextSpan{text, font, size, colour}}};
  block.wrap = wrap;
  return Text(block);
}

// Returns the child so that a node can be spawned, attached and kept for its own children in one
// expression.
Entity child(World& world, Entity parent, Entity e) {
  world.set_parent(e, parent);
  return e;
}

}  // namespace

// Builds the counter and the panel once, both out of sight; `lobby_chat_system` shows and fills
// them, finding them by their marker components. It needs the `UiContext` resource and must run
// once only, since `only` finds nothing when a marker occurs twice.
void setup_lobby_chat(World& world) {
  UiContext& ctx = world.resource<UiContext>();
  const FontId regular = ctx.required_font(kRegular);
  const FontId bold = ctx.required_font(kBold);

  Style counter;
  counter.position = PositionType::Absolute;
  counter.inset.left = px(34);
  counter.inset.bottom = px(72);
  world.spawn(Node(counter), text_of("", bold, 13, kCounter), GlobalZIndex{kZ}, Visibility::Hidden,
              OnlineCounter{});

  Style panel;
  panel.display = Display::None;
  panel.position = PositionType::Absolute;
  panel.inset.right = px(24);
  panel.inset.bottom = px(20);
  panel.width = px(560);
  panel.direction = FlexDirection::Column;
  panel.row_gap = px(6);
  panel.padding = all(px(10));
  panel.border = all(px(1));
  const Entity root = world.spawn(Node(panel), BackgroundColor{kPanel}, BorderColor{kAccentHalf},
                                  GlobalZIndex{kZ}, ChatPanel{});

  child(world, root,
        world.spawn(Node(), text_of("LOBBY-CHAT · alle Spieler online", bold, 13, kAccent)));

  Style lines;
  // The minimum height keeps the list from shrinking when there are few messages.
  lines.min_height = px(119);
  lines.overflow_x = Overflow::Clip;
  lines.overflow_y = Overflow::Clip;
  // A line longer than the panel is cut at its edge instead of wrapping, so that seven lines
  // from other players can never make the panel taller than the screen.
  child(world, root,
        world.spawn(Node(lines), text_of("", regular, 13, kLines, false), ChatLines{}));

  Style row;
  row.direction = FlexDirection::Row;
  row.column_gap = px(8);
  const Entity input_row = child(world, root, world.spawn(Node(row)));

  Style field;
  field.grow = 1.0f;
  field.padding = xy(px(8), px(5));
  field.border = all(px(1));
  field.overflow_x = Overflow::Clip;
  field.overflow_y = Overflow::Clip;
  // The field is a button so that it has an interaction state, which `lobby_chat_input` reads to
  // tell whether a click landed on it.
  const Entity box = child(world, input_row,
                           world.spawn(Node(field), Button{}, BackgroundColor{kField},
                                       BorderColor{kAccentHalf}, ChatInputField{}));
  // One line: a long entry is cut by the field rather than making it taller.
  child(world, box, world.spawn(Node(), text_of("", regular, 14, kWhite, false), ChatInputText{}));

  Style send;
  send.padding = xy(px(14), px(5));
  const Entity button =
      child(world, input_row,
            world.spawn(Node(send), Button{}, BackgroundColor{kAccent}, ChatSendButton{}));
  child(world, button, world.spawn(Node(), text_of("SENDEN", bold, 13, kSendLabel)));
}

namespace {

void drop_last_char(std::string& text) {
  if (text.empty()) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character. For
  // "aä", the bytes 61 C3 A4, it moves from A4 to C3 and cuts there, leaving "a" and no half
  // character.
  std::size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  text.erase(last);
}

// The keys of one frame on a focused field; true when Enter asked to send.
bool type_keys(LobbyChat& chat, std::span<const engine::KeyEvent> events) {
  bool send = false;
  // The limit counts code points, not bytes, so an umlaut uses up one of the 200 places although
  // it takes two bytes.
  std::size_t count = util::code_point_count(chat.input_line);
  for (const engine::KeyEvent& event : events) {
    // Focus is tested for each event because Escape may drop it midway; the frame's later keys are
    // then ignored.
    if (!event.pressed || !chat.focused) continue;
    switch (event.key) {
      case engine::Key::Space:
        if (count < kInputChars) {
          chat.input_line.push_back(' ');
          ++count;
        }
        break;
      case engine::Key::Backspace:
        drop_last_char(chat.input_line);
        count = util::code_point_count(chat.input_line);
        break;
      case engine::Key::Enter:
        // Enter only raises the flag. The caller sends after all events of the frame have been
        // applied.
        send = true;
        break;
      case engine::Key::Escape:
        chat.focused = false;
        break;
      default:
        // `next_code_point` moves `pos` on, so the `continue` below skips a character without
        // stalling the loop. Control characters are dropped here, which keeps typed line breaks
        // out of the one-line field.
        for (std::size_t pos = 0; pos < event.typed.size();) {
          const char32_t cp = util::next_code_point(event.typed, pos);
          if (count >= kInputChars || util::is_control(cp)) continue;
          util::append_utf8(chat.input_line, cp);
          ++count;
        }
        break;
    }
  }
  return send;
}

bool hovered_or_pressed(const ButtonState* state) {
  return state != nullptr && state->state != Interaction::None;
}

}  // namespace

// Turns one frame's clicks and keys into focus changes, edits and at most one sent line. The click
// comes first, so keys of the same frame already follow the new focus; the button and Enter then
// meet in one `send` flag, so using both still sends once.
void lobby_chat_input(World& world) {
  LobbyChat& chat = world.resource<LobbyChat>();
  const engine::Input* input = world.try_resource<engine::Input>();
  input::keyboard_owner(world);  // decided before the click below moves the focus

  if (input != nullptr && input->mouse.just_pressed(engine::MouseButton::Left)) {
    bool over = false;
    for (auto [e, marker] : world.query<Entity, const ChatInputField>()) {
      over = over || hovered_or_pressed(world.get<ButtonState>(e));
    }
    // A left click anywhere else drops the focus, even one on the send button; the typed text
    // stays.
    chat.focused = over;
    // Focus alone is not enough to type: the keys below are read only when `keyboard_owner` names
    // the lobby chat.
    if (over) input::take_keyboard(world, input::KeyOwner::LobbyChat);
  }

  bool send = false;
  // Looks at changed interactions instead of the current state of the button, so holding it down
  // does not send on every frame.
  if (const auto* changes = world.try_resource<InteractionChanges>()) {
    for (const Entity e : changes->entities) {
      const ButtonState* state = world.get<ButtonState>(e);
      if (world.has<ChatSendButton>(e) && state != nullptr &&
          state->state == Interaction::Pressed) {
        send = true;
      }
    }
  }

  // Typing is handled even when the button already asked to send, so keys from that same frame
  // still get into the line. Without ownership `type_keys` is not called, and the keys are left to
  // others.
  if (input != nullptr && input::keyboard_owner(world) == input::KeyOwner::LobbyChat &&
      type_keys(chat, input->key_events)) {
    send = true;
  }
  if (!send) return;
  // A copy is needed here because the input line is cleared before the text is handed to the
  // worker.
  const std::string line(util::trim_white_space(chat.input_line));
  // Returning before the clear leaves a line of mere spaces in the field.
  if (line.empty()) return;
  chat.input_line.clear();
  const settings::Settings& s = world.resource<settings::Settings>();
  spawn_lobby_chat_send(chat, s.online_id, s.name, line);
}

namespace {

template <class Marker>
std::optional<Entity> only(World& world) {
  std::optional<Entity> found;
  for (auto [e, marker] : world.query<Entity, const Marker>()) {
    // A second match gives nothing at all, so callers never update an arbitrary one of several.
    if (found) return std::nullopt;
    found = e;
  }
  return found;
}

// Changes only the first span and only when the text differs; a text without spans is left alone.
void write_text(Text& text, const std::string& value) {
  if (text.spans.empty()) return;
  if (text.spans.front().text != value) text.spans.front().text = value;
}

std::string_view ort_of(sim::Phase phase, const net::Net* net) {
  // The phase is tested first, so a network match reports as a match and not as a lobby.
  if (phase != sim::Phase::Menu) return kOrtMatch;
  if (net != nullptr && net->role != net::NetRole::Idle) return kOrtLobby;
  return kOrtMenu;
}

}  // namespace

// Runs the timers and starts requests, takes in the replies, then brings the nodes up to date.
// Presence pings run whenever the chat is active, even during a match, while lines are read only
// while the panel is visible.
void lobby_chat_system(World& world) {
  LobbyChat& chat = world.resource<LobbyChat>();
  settings::Settings& s = world.resource<settings::Settings>();
  const sim::Phase phase = world.resource<sim::Phase>();
  const ui::UiState& state = world.resource<ui::UiState>();
  const net::Net* net = world.try_resource<net::Net>();
  const settings::SettingsOpen* open = world.try_resource<settings::SettingsOpen>();
  const float dt = world.resource<engine::Time>().delta;

  const bool active = s.lobby_chat && chat_allowed_by_environment();
  bool visible = false;
  // Zeroed timers make a chat that is switched on again ping at once, and read as soon as its
  // panel shows. Dropping the count keeps an outdated number from reappearing.
  if (!active) {
    chat.online_count.reset();
    chat.ping_timer = 0.0f;
    chat.poll_timer = 0.0f;
    chat.focused = false;
  } else {
    // A missing or short id is replaced and saved before the ping, so this request and later
    // sessions use the same one.
    if (s.online_id.size() < 16) {
      s.online_id = online::random_client_id();
      settings::save_settings(s);
    }
    chat.ping_timer -= dt;
    // The timer starts at 0, so the first active frame pings; after that it restarts from the full
    // 60 seconds.
    if (chat.ping_timer <= 0.0f) {
      chat.ping_timer = kPingSeconds;
      start_ping(chat, s.online_id, s.name, std::string(ort_of(phase, net)));
    }
    // A lobby's set-up fills the LAN page down to its lower right corner, where the panel
    // would lie over the map options; the players of a lobby talk in the game's own chat.
    const bool in_lobby = net != nullptr && net->role != net::NetRole::Idle;
    visible = phase == sim::Phase::Menu && state.menu_tab == ui::kLanTab && !in_lobby &&
              !(open != nullptr && open->open);
    if (!visible) {
      // Keeping the timer at zero while hidden makes the first visible frame start a read, unless
      // one is still in flight.
      chat.poll_timer = 0.0f;
      chat.focused = false;
    } else {
      if (!chat.devchat_sent) {
        if (std::optional<std::string> line = engine::platform::env_var("VANTORQUEL_DEVCHAT")) {
          // Set only once a line was found, so that line goes out a single time for this chat
          // state.
          chat.devchat_sent = true;
          spawn_lobby_chat_send(chat, s.online_id, s.name, std::move(*line));
        }
      }
      chat.poll_timer -= dt;
      if (chat.poll_timer <= 0.0f) {
        // The timer restarts even when a read is still in flight; that turn is skipped and the
        // next try comes 2.5 seconds later.
        chat.poll_timer = kPollSeconds;
        if (!chat.reading) {
          // Stays set until a `Lines` or `Error` message is handled.
          chat.reading = true;
          start_read(chat, chat.last_id);
        }
      }
    }
  }

  // Runs even when the chat is off or hidden, so late replies do not pile up in the channel.
  // Standing before the text updates, it lets new lines appear in this same frame.
  take_lobby_messages(chat);

  if (const std::optional<Entity> panel = only<ChatPanel>(world)) {
    Node* node = world.get<Node>(*panel);
    const Display display = visible ? Display::Flex : Display::None;
    if (node != nullptr && node->display != display) node->display = display;
  }

  if (const std::optional<Entity> counter = only<OnlineCounter>(world)) {
    // Unlike the panel, the counter shows on every menu page, but only once a count has arrived.
    // The test of `active` also hides a count from a late reply after the chat was switched off.
    const Visibility want = active && phase == sim::Phase::Menu && chat.online_count
                                ? Visibility::Inherited
                                : Visibility::Hidden;
    Visibility* vis = world.get<Visibility>(*counter);
    if (vis == nullptr) {
      world.insert(*counter, want);
    } else if (*vis != want) {
      *vis = want;
    }
    if (Text* text = world.get<Text>(*counter)) write_text(*text, counter_text(chat));
  }

  // A hidden panel keeps its old texts; they are refreshed in the same frame that shows it again.
  if (!visible) return;
  const std::string lines = lines_text(chat);
  for (auto [text, marker] : world.query<Text, const ChatLines>()) write_text(text, lines);
  const std::string typed = input_text(chat);
  for (auto [text, marker] : world.query<Text, const ChatInputText>()) write_text(text, typed);
  if (const std::optional<Entity> field = only<ChatInputField>(world)) {
    // The border turns from half-transparent accent to white while the field has focus.
    const BorderColors want = border_all(chat.focused ? kWhite : kAccentHalf);
    BorderColor* border = world.get<BorderColor>(*field);
    if (border != nullptr && border->colors != want) border->colors = want;
  }
}

}  // namespace lobbychat
