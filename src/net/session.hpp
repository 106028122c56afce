#pragma once
// Entering and leaving network roles, the lobby's start rules, and the frame of the network
// system with everything it reads and writes of the modules around it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_def.hpp"
#include "net/state.hpp"
#include "settings/settings.hpp"
#include "sim/command.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"

namespace net {

inline constexpr std::uint8_t kProtocolVersion = 13;

// --- Start rules

// One occupied slot prepared for the match start.
struct LobbyPlayer {
  std::uint64_t slot = 0;
  std::string name;
  std::optional<std::uint32_t> conn;
  bool random = false;
  std::uint8_t faction = 0;
  SlotKind kind = SlotKind::Player;
  std::uint8_t team = 0;
  friend bool operator==(const LobbyPlayer&, const LobbyPlayer&) = default;
};

// The occupied slots in slot order; random computers draw their faction from a 64-bit LCG
// seeded with `seed`, one step each.
std::vector<LobbyPlayer> lobby_players_for_game(const std::vector<LobbySlot>& slots,
                                                std::uint64_t seed);
std::vector<sim::PlayerSpec> lobby_player_list(const std::vector<LobbyPlayer>& players);

// The seed of a host's match start: the clock's seconds in microseconds, saturated, XOR 0x5EED.
std::uint64_t start_seed(double seconds);

// --- Chat lines the network adds

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
inline constexpr Rgba kNoticeColour{1.0f, 0.85f, 0.45f, 1.0f};
inline constexpr Rgba kPeerColour{0.55f, 0.85f, 1.0f, 1.0f};
inline constexpr Rgba kErrorColour{1.0f, 0.45f, 0.4f, 1.0f};
using ChatSink = std::function<void(std::string text, Rgba colour)>;

// --- Hosting, joining, leaving

struct Ports {
  std::uint16_t tcp = LAN_TCP_PORT;  // 0: any free port (tests, tools)
  engine::platform::SocketAddr beacon_to = engine::platform::SocketAddr::broadcast(LAN_BEACON_PORT);
  // Where the UDP socket that finds the own address is connected; nothing is sent there. Any
  // address outside the local network serves; tests and tools keep to loopback.
  engine::platform::SocketAddr ip_probe{0x08080808u, 80};  // 8.8.8.8
};

// Opens a lobby on this machine: the listener, the accept loop and the beacon.
void host_lan_lobby(Net& net, std::string_view info, Ports ports = {});
// Connects to a host by typed address (IPv4, a bracketed or plain IPv6, or a host name).
void join_host(Net& net, std::string_view address, std::uint16_t port = LAN_TCP_PORT);
// Joins a game through a room of the web server's relay; the relay thread reports like a LAN
// connection to the host (id 0).
void join_via_webserver(Net& net, std::string_view room);
// The typed text without blanks around it and without its brackets.
std::string clean_address(std::string_view text);
// The advice when the lobby's port cannot be opened, with the system's reason quoted (bounded).
std::string port_taken_text(std::uint16_t port, std::string_view reason);

// Leaves the current role: Bye to the other side, stop flags set, channels released, the
// relay room closed.
void net_disconnect(Net& net);
void stop_lan_search(Net& net);
// Starts the LAN listener that fills found_lan.
void start_lan_search(Net& net, std::uint16_t port = LAN_BEACON_PORT);

// Reaction to the end of connection `conn`; `bye` when the other side said goodbye.
void handle_disconnect(Net& net, sim::GameRes& game, std::vector<LobbySlot>& slots,
                       const ChatSink& chat, sim::Phase phase, std::uint32_t conn, bool bye);

// --- The frame

// What the network system reads and writes besides Net and the match: the lobby of the menus,
// the local command queue, the chat, the camera and the maps.
struct FrameIo {
  sim::GameRes* game = nullptr;
  sim::Phase* phase = nullptr;
  sim::Paused* paused = nullptr;
  std::vector<LobbySlot>* slots = nullptr;  // the host's lobby
  bool* start_requested = nullptr;
  std::uint8_t own_faction = 0;
  std::string player_name;
  sim::AiSettings ai;
  std::vector<sim::CommandRecord> commands;  // the local player's, taken from the input queue
  std::function<maps::MapDef()> selected_map;
  std::vector<maps::MapDef>* map_list = nullptr;
  std::filesystem::path maps_folder;
  ChatSink chat;
  std::function<void(util::Vec2)> match_started;  // resets input, places the camera here
  float frame_seconds = 0.0f;
  double now = 0.0;
  // Observers for tools and tests: the peer-independent bytes of a sent snapshot pass, and
  // the guest's match right after a snapshot was applied.
  std::function<void(const Bytes& shared)> snapshot_sent;
  std::function<void(const sim::MatchState& match, const net_proto::SnapshotBody& body)>
      snapshot_applied;
  // A guest's command, applied as its player.
  std::function<void(std::uint64_t player)> command_applied;
};

void net_frame(Net& net, FrameIo& io);

// The caps of the host's guards.
inline constexpr double kHelloTimeout = 10.0;
inline constexpr std::uint64_t kQueueCap = 16ull << 20;
inline constexpr double kOverCapTimeout = 10.0;
// What the host handles of one guest's connection in one frame; the rest waits for the next
// frame. At least one frame is handled, however large. A guest handles all of its host's.
inline constexpr std::size_t kFramesPerPeer = 64;
inline constexpr std::size_t kBytesPerPeer = 1 << 20;
// A guest's chat: a burst of up to kChatBurst lines, then kChatRate lines a second. Lines
// beyond are dropped and counted; the count falls by kChatRate a second, and at
// kChatFloodLimit the guest is disconnected with kChatFloodText. Typing never comes near.
inline constexpr float kChatBurst = 10.0f;
inline constexpr float kChatRate = 2.0f;
inline constexpr float kChatFloodLimit = 20.0f;
inline constexpr char kChatFloodText[] =
    "Zu viele Chatnachrichten – die Verbindung wurde getrennt.";
inline constexpr std::size_t kMaxFoundLan = 32;
inline constexpr float kFoundExpiry = 4.0f;
inline constexpr float kSnapshotInterval = 0.05f;
inline constexpr float kFogInterval = 0.15f;

// --- Pieces of the frame, exposed for tests

std::uint64_t map_fingerprint(const maps::MapDef& map);
// "{name}|{half}" of the lobby broadcast.
std::string map_key_text(const maps::MapDef& map);
// A guest's copy of a snapshot: replaces, appends, prunes the selection, refreshes the fog.
void apply_snapshot(sim::GameRes& game, net_proto::SnapshotBody body);
// Ships and shots along their last velocity; the fog every 0.15 s.
void guest_motion(sim::GameRes& game, float dt);
// A peer's text for the screen: control characters as blanks, at most `cap` characters
// (`ui::screen_text`).
std::string clean_peer_text(std::string_view text, std::size_t cap);

}  // namespace net
