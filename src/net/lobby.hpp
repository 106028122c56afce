#pragma once
// The lobby as the menus and the network share it: the network roles, the eight places of a
// lobby, the hosts heard on the local network and the games listed on the internet, and the rule
// that decides whether a lobby may start a match.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

// This machine's part in a network game; the numbers are those of sim::kNet….
enum class NetRole : std::uint8_t {
  Idle = 0,
  HostLobby = 1,
  HostMatch = 2,
  GuestLobby = 3,
  GuestMatch = 4,
};

enum class SlotKind : std::uint8_t {
  Open = 0,      // a free place
  Player = 1,    // a human: the host or a guest
  Computer = 2,  // a computer player
  Closed = 3,    // kept free: a hosted lobby seats no guest there
};

struct LobbySlot {
  std::string name;                   // empty for computers and free places
  std::optional<std::uint32_t> conn;  // the human's connection; 0 is the host itself
  bool random = false;                // a computer's faction is drawn at the start
  std::uint8_t faction = 0;
  SlotKind kind = SlotKind::Open;
  std::uint8_t team = 0;  // equal numbers are allies
  friend bool operator==(const LobbySlot&, const LobbySlot&) = default;
};

// Only players and computers take part in a match.
constexpr bool occupied(const LobbySlot& slot) {
  return slot.kind == SlotKind::Player || slot.kind == SlotKind::Computer;
}

// A host heard on the local network.
struct FoundGame {
  std::string addr;  // the beacon sender's IP address, without port
  std::string info;  // the host's player name and lobby map
  float last_seen = 0.0f;
  friend bool operator==(const FoundGame&, const FoundGame&) = default;
};

// A game of the internet lobby, as the web server lists it; the online system fills the list.
struct OnlineGame {
  std::string room;
  std::string host;
  std::string map;
  std::string version;
  std::uint64_t players = 0;
  std::uint64_t max_players = 0;
  friend bool operator==(const OnlineGame&, const OnlineGame&) = default;
};

// Why the slots may not start a match, in German for the lobby page; nothing when they may.
std::optional<std::string> check_lobby_start(const std::vector<LobbySlot>& slots);

}  // namespace net
