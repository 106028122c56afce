#pragma once
// Finished chat lines: slash commands that change the running match and the settings, and
// chat messages to the other players of a LAN match. Free of the engine.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chat/chat.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"

namespace chat {

struct CommandResult {
  bool error = false;
  std::string reply;
  friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

// What a finished line needs of the network: this machine's role (sim::kNetNone …
// sim::kNetGuestMatch) and a way to send a chat message (sender, text) to the host or the
// peers. Without `send` nothing leaves the machine.
struct ChatNet {
  std::uint8_t role = 0;
  std::function<void(std::string_view sender, std::string_view text)> send;
};

// A line the player finished (trimmed, not empty): a slash command, or a chat message.
void submit_chat_line(std::string_view line, ChatState& chat, sim::GameRes& game,
                      settings::Settings& settings, const ChatNet& net, float focus_x,
                      float focus_z);

// One command (the line without its "/") against the running match and the settings.
CommandResult run_chat_command(std::string_view command, sim::GameRes& game,
                               settings::Settings& settings, float focus_x, float focus_z);

// Argument `index` as a number ("," for the decimal point, "inf" and "nan" read too); the
// default when it is missing or no number.
float chat_arg_number(std::span<const std::string> args, std::size_t index, float fallback);

inline constexpr std::uint8_t kNoKind = 255;
inline constexpr std::uint8_t kNoFaction = 255;

// A ship kind by its word or, failing that, by the display name of a ship of any faction.
std::uint8_t parse_unit_type(std::string_view word);
std::uint8_t parse_faction(std::string_view word);

// The first player from `from` on, in ascending order, that is not `player`, is on another
// team and is not defeated; call again with the found index + 1 for the next.
std::optional<std::uint64_t> next_enemy_player(const sim::MatchState& game, std::uint64_t player,
                                               std::uint64_t from = 0);

// The first n characters of the text (all of it when shorter).
std::string take_chars(std::string_view text, std::size_t n);

// The five lines of "/hilfe".
std::string_view help_text();

}  // namespace chat
