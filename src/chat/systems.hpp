#pragma once
// The chat in the running game: the keyboard system that edits the input line and submits
// it, and the overlay in the lower left with the newest eight lines and the input box.
//
// Start-up: setup_chat. Per frame, in the second chain after settings::apply_settings:
// chat_keys, then chat_ui, so a key press shows in the same frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/chat.hpp"
#include "chat/commands.hpp"
#include "engine/ecs/world.hpp"
#include "engine/window/input.hpp"

namespace chat {

// --- Components of the overlay

struct ChatLineText {
  std::uint32_t index = 0;  // slot 0 … 7, 0 at the top
};
struct ChatInputBox {};
// The input box's one text: "Chat: " and the three parts of the line, spans 1 to 3.
struct ChatInputText {};

inline constexpr std::size_t kOverlayLines = 8;

// --- Systems

void setup_chat(engine::World& world);
void chat_keys(engine::World& world);
void chat_ui(engine::World& world);

// --- What the keyboard system reads of its neighbours

// The camera's focus on the ground, about which spawned ships are placed.
struct Focus {
  float x = 0.0f;
  float z = 0.0f;
};
Focus camera_focus(engine::World& world);
// The network role and the sending of chat messages.
ChatNet chat_net(engine::World& world);

// One key event on an open or closed chat, as chat_keys handles it.
struct KeyContext {
  bool control = false;
  bool shift = false;
};
void handle_chat_key(engine::World& world, ChatState& chat, const engine::KeyEvent& event,
                     KeyContext held);

// --- The overlay's rules

// The alpha of a line of `age` seconds: 1 while the chat is open or up to 10 s, then fading
// to 0 at 12 s.
float line_alpha(float age, bool open);
// Whether a line of that age is shown at all.
bool line_visible(float age, bool open);

// The three parts of the input line around the blinking cursor glyph: before the selection,
// the selection, after it.
struct InputParts {
  std::string before;
  std::string selected;
  std::string after;
};
InputParts input_parts(const ChatState& chat);

}  // namespace chat
