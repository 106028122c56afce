#pragma once
// The lobby chat's side of the web server: the reply format of presence and read requests,
// and the three workers that each make one request and post one message to the chat's
// channel. Workers share nothing with the game but that channel.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/channel.hpp"

namespace lobbychat {

struct LobbyLine {
  std::string name;
  std::string text;  // may hold tabs as received
  std::uint64_t id = 0;
  friend bool operator==(const LobbyLine&, const LobbyLine&) = default;
};

struct LobbyReply {
  std::optional<std::uint32_t> online_count;
  std::vector<LobbyLine> lines;
  friend bool operator==(const LobbyReply&, const LobbyReply&) = default;
};

struct LobbyMsg {
  struct Online {
    std::uint32_t count = 0;
  };
  struct Lines {
    std::vector<LobbyLine> lines;
    std::optional<std::uint32_t> count;
  };
  struct Sent {};
  struct Error {
    std::string text;
  };
  std::variant<Online, Lines, Sent, Error> value;
};

using LobbySender = engine::platform::Sender<LobbyMsg>;

// "online=N" lines carry the count (the last one decides, a bad one clears it); every other
// line is a message of four TAB-separated fields: number, an ignored field, name, text (which
// keeps any further tabs). Other lines are skipped.
LobbyReply parse_lobby_response(std::string_view body);

// Where the player is, for the presence request.
inline constexpr std::string_view kOrtMenu = "menue";
inline constexpr std::string_view kOrtLobby = "lobby";
inline constexpr std::string_view kOrtMatch = "spiel";

// The worker bodies; the addresses are built on server_base_url.
void lobby_chat_send_thread(LobbySender sender, std::string id, std::string name, std::string line);
void lobby_chat_ping_thread(LobbySender sender, std::string id, std::string name, std::string ort);
void lobby_chat_read_thread(LobbySender sender, std::uint64_t seit);

}  // namespace lobbychat
