// The chat's keyboard: opening, editing, clipboard, recall, completion and submission.
#include <algorithm>

#include "chat/editing.hpp"
#include "chat/systems.hpp"
#include "engine/app/app.hpp"
#include "engine/window/window_resources.hpp"
#include "input/keyboard.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "util/unicode.hpp"

namespace chat {

namespace {

using engine::Key;
using engine::KeyCode;

// Shift held: the move extends the selection from where the cursor was; without Shift the
// move drops it.
void move_cursor(ChatState& chat, std::size_t to, bool shift) {
  const std::size_t from = clamped_cursor(chat);
  if (shift && !chat.anchor) chat.anchor = from;
  chat.cursor = std::min(to, util::code_point_count(chat.input));
  if (!shift) chat.anchor.reset();
}

// Control+C and Control+X: only a non-empty selection goes to the clipboard.
void copy_selection(engine::World& world, ChatState& chat, bool cut) {
  const std::string text = selected_text(chat);
  if (text.empty()) return;
  if (!engine::set_clipboard_text(world, text)) {
    push_chat_text(chat, "Zwischenablage nicht verfügbar.", kErrorColour);
    return;
  }
  if (cut) delete_selection(chat);
}

void paste(engine::World& world, ChatState& chat) {
  const std::optional<std::string> text = engine::clipboard_text(world);
  if (!text) {
    push_chat_text(chat, "Zwischenablage enthält keinen Text.", kErrorColour);
    return;
  }
  insert_text(chat, *text);
}

void control_key(engine::World& world, ChatState& chat, const engine::KeyEvent& event, bool shift) {
  switch (event.code) {
    case KeyCode::KeyA:
      chat.anchor = 0;
      chat.cursor = util::code_point_count(chat.input);
      break;
    case KeyCode::KeyC:
      copy_selection(world, chat, false);
      break;
    case KeyCode::KeyX:
      copy_selection(world, chat, true);
      break;
    case KeyCode::KeyV:
      paste(world, chat);
      break;
    case KeyCode::Backspace:
      if (!delete_selection(chat)) erase_chars(chat, word_start_left(chat), clamped_cursor(chat));
      break;
    case KeyCode::ArrowLeft:
      move_cursor(chat, word_start_left(chat), shift);
      break;
    case KeyCode::ArrowRight:
      move_cursor(chat, word_end_right(chat), shift);
      break;
    default:
      break;
  }
}

void submit(engine::World& world, ChatState& chat) {
  const std::string line = take_line(chat);
  if (line.empty()) return;
  const Focus focus = camera_focus(world);
  submit_chat_line(line, chat, world.resource<sim::GameRes>(), world.resource<settings::Settings>(),
                   chat_net(world), focus.x, focus.z);
}

void plain_key(engine::World& world, ChatState& chat, const engine::KeyEvent& event, bool shift) {
  if (event.code != KeyCode::Tab) chat.completion.reset();
  const std::size_t c = clamped_cursor(chat);
  const std::size_t count = util::code_point_count(chat.input);
  const std::optional<std::size_t> a = clamped_anchor(chat);
  const bool selected = a && *a != c;
  switch (event.key) {
    case Key::Character: {
      // What the key typed (capitals, AltGr, dead keys), else the key's own character.
      const std::string& typed = event.typed.empty() ? event.text : event.typed;
      if (!typed.empty()) insert_text(chat, typed);
      break;
    }
    case Key::Space:
      insert_text(chat, " ");
      break;
    case Key::Enter:
      submit(world, chat);
      break;
    case Key::Tab:
      complete(chat, shift);
      break;
    case Key::Escape:
      if (selected) {
        chat.anchor.reset();
      } else {
        set_input_text(chat, {});
        chat.open = false;
      }
      break;
    case Key::Backspace:
      if (!delete_selection(chat) && c > 0) erase_chars(chat, c - 1, c);
      break;
    case Key::Delete:
      if (!delete_selection(chat) && c < count) erase_chars(chat, c, c + 1);
      break;
    case Key::ArrowLeft:
      if (!shift && selected) {
        chat.cursor = std::min(*a, c);
        chat.anchor.reset();
      } else {
        move_cursor(chat, c > 0 ? c - 1 : 0, shift);
      }
      break;
    case Key::ArrowRight:
      if (!shift && selected) {
        chat.cursor = std::max(*a, c);
        chat.anchor.reset();
      } else {
        move_cursor(chat, std::min(c + 1, count), shift);
      }
      break;
    case Key::Home:
      move_cursor(chat, 0, shift);
      break;
    case Key::End:
      move_cursor(chat, count, shift);
      break;
    case Key::ArrowUp:
      recall_older(chat);
      break;
    case Key::ArrowDown:
      recall_newer(chat);
      break;
    default:
      break;
  }
}

}  // namespace

void handle_chat_key(engine::World& world, ChatState& chat, const engine::KeyEvent& event,
                     KeyContext held) {
  if (!event.pressed) return;
  if (!chat.open) {
    if (event.code == KeyCode::Enter || event.code == KeyCode::NumpadEnter) open_chat(chat);
    return;
  }
  if (held.control) {
    control_key(world, chat, event, held.shift);
  } else {
    plain_key(world, chat, event, held.shift);
  }
}

void chat_keys(engine::World& world) {
  ChatState& chat = world.resource<ChatState>();
  if (const engine::Time* time = world.try_resource<engine::Time>()) chat.now = time->elapsed;
  // The line is open only while it has the keyboard; closed, it hears the game's keys for the
  // Enter that opens it.
  const input::KeyOwner owner = input::keyboard_owner(world);
  if (world.resource<sim::Phase>() == sim::Phase::Menu ||
      (owner != input::KeyOwner::Chat && owner != input::KeyOwner::Game)) {
    chat.open = false;
    return;
  }
  const engine::Input* input = world.try_resource<engine::Input>();
  if (!input) return;
  // AltGr reaches us as Control with the right Alt on some systems; the characters it types
  // ("@", "€", "{" on a German keyboard) are typing, not shortcuts.
  const bool control =
      (input->keys.pressed(KeyCode::ControlLeft) || input->keys.pressed(KeyCode::ControlRight)) &&
      !input->keys.pressed(KeyCode::AltRight);
  const KeyContext held{
      control, input->keys.pressed(KeyCode::ShiftLeft) || input->keys.pressed(KeyCode::ShiftRight)};
  // A line open at any moment of the frame, opened, typed in or closed, has all of the frame's
  // keys: none of them is a hotkey as well.
  bool had_keys = chat.open;
  for (const engine::KeyEvent& event : input->key_events) {
    handle_chat_key(world, chat, event, held);
    had_keys = had_keys || chat.open;
  }
  if (had_keys) input::take_keyboard(world, input::KeyOwner::Chat);
}

}  // namespace chat
