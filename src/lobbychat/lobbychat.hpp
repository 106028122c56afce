#pragma once
// The lobby chat: players online and short lines to all of them, through the web server. The
// resource holds the chat's state and the receiving end of its workers' channel; the panel on
// the LAN page shows the newest lines and takes typed ones, and a counter on every menu page
// shows how many players are online.
//
// Start-up: setup_lobby_chat. Per frame: lobby_chat_input, then lobby_chat_system, both before
// ui::ip_typing, which types nothing while the chat's field has the keyboard.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/world.hpp"
#include "lobbychat/protocol.hpp"

namespace lobbychat {

// How the workers start: detached threads when a function is empty; tests put in their own.
struct ChatWorkers {
  std::function<void(LobbySender, std::string id, std::string name, std::string line)> send;
  std::function<void(LobbySender, std::string id, std::string name, std::string ort)> ping;
  std::function<void(LobbySender, std::uint64_t seit)> read;
};

struct LobbyChat {
  std::optional<engine::platform::Receiver<LobbyMsg>> receiver;
  std::optional<LobbySender> sender;
  std::vector<LobbyLine> lines;  // oldest first, cleaned for the screen
  std::string input_line;
  std::string error_text;  // of the last failed request
  std::optional<std::uint32_t> online_count;
  std::uint64_t last_id = 0;
  float ping_timer = 0.0f;  // seconds
  float poll_timer = 0.0f;
  bool focused = false;  // the input field has the keyboard
  bool reading = false;  // a read request is in flight
  bool devchat_sent = false;
  ChatWorkers workers;
};

inline constexpr std::size_t kKeptLines = 50;
inline constexpr std::size_t kShownLines = 7;
inline constexpr std::size_t kInputChars = 200;
inline constexpr float kPingSeconds = 60.0f;
inline constexpr float kPollSeconds = 2.5f;

// Markers of the panel's nodes.
struct ChatPanel {};
struct ChatLines {};
struct ChatInputField {};
struct ChatInputText {};
struct ChatSendButton {};
struct OnlineCounter {};

// A sending end of the chat's channel, made together with the receiving end on first use.
LobbySender lobby_chat_sender(LobbyChat& chat);

// Sends one line for everyone on a worker of its own.
void spawn_lobby_chat_send(LobbyChat& chat, std::string id, std::string name, std::string line);

// A presence request with the `ort` word, and a read of the lines after `seit`.
void start_ping(LobbyChat& chat, std::string id, std::string name, std::string ort);
void start_read(LobbyChat& chat, std::uint64_t seit);

// Handles the workers' messages waiting now, in arrival order.
void take_lobby_messages(LobbyChat& chat);

// The panel's texts.
std::string lines_text(const LobbyChat& chat);
std::string input_text(const LobbyChat& chat);
std::string counter_text(const LobbyChat& chat);

// Whether the developer mode of the environment leaves the chat on: not when
// VANTORQUEL_DEVSHOT is set without VANTORQUEL_SERVER.
bool chat_allowed_by_environment();

void setup_lobby_chat(engine::World& world);
void lobby_chat_input(engine::World& world);
void lobby_chat_system(engine::World& world);

}  // namespace lobbychat
