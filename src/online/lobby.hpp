#pragma once
// The internet lobby: the list of games hosted through the relay, and the announcement of this
// host's own game while its relay room is open. Both run on worker threads of their own; the
// online system starts them and takes their results and texts from channels.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/channel.hpp"
#include "engine/platform/http.hpp"
#include "online/web.hpp"

namespace online {

// One game of the lobby list. Name and map are cleaned for the screen (control characters
// become blanks) and capped; the room is kept byte for byte, it only ever goes back to the
// server, percent-encoded.
struct InternetGame {
  std::string room;  // exactly kRoomBytes bytes
  std::string name;
  std::string map;
  std::string version;  // without blanks at either end
  std::uint32_t players = 0;
  std::uint32_t max = 0;
  friend bool operator==(const InternetGame&, const InternetGame&) = default;
};

inline constexpr std::size_t kRoomBytes = 16;
// Other clients fill the list, so it is bounded in every dimension before it is shown.
inline constexpr std::size_t kMaxListedGames = 100;

// The next line of the list that describes a game: at least seven TAB-separated fields, the
// second exactly kRoomBytes long. Lines that do not are skipped; nothing at the end.
std::optional<InternetGame> parse_tab_record(ReplyLines& lines);

// Every game of a list reply, in order, at most kMaxListedGames.
std::vector<InternetGame> parse_lobby_list(std::string_view body);

struct LobbyListResult {
  std::vector<InternetGame> games;
  std::optional<std::string> error;  // when the list could not be fetched
};

// Fetches "{base}/api/lobby.php?a=list".
LobbyListResult fetch_lobby_list(const std::string& base);

// The worker's body: one fetch from server_base_url, one result, then it ends.
void lobby_list_thread(engine::platform::Sender<LobbyListResult> result);

// What the listing announces; the online system keeps it current.
struct ListingValues {
  std::string name;
  std::string map;
  std::uint32_t players = 0;
  std::uint32_t max = 0;
  friend bool operator==(const ListingValues&, const ListingValues&) = default;
};

struct ListingInfo {
  std::mutex mutex;
  ListingValues values;
};

// The relay room to announce, or nothing while none is open.
using RoomSource = std::function<std::optional<std::string>()>;

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// The pace of the announcements: `unlisted` after an attempt until one was accepted, `listed`
// afterwards, waited in steps of `step` so that a stop is seen soon.
struct ListingTiming {
  std::chrono::milliseconds unlisted{400};
  std::chrono::milliseconds listed{10000};
  std::chrono::milliseconds step{200};
};

inline constexpr std::string_view kListedText =
    "Im Internet gelistet – Mitspieler treten über den Webserver bei (keine Portfreigabe "
    "nötig).";

// The status text for one announcement's outcome.
std::string listing_status_text(const engine::platform::HttpResult& result);

// The worker's body: announces the game under a new identity while a room is open, until the
// stop flag is set or nobody reads its texts any more; withdraws it if it was ever listed.
void lobby_listing_thread(engine::platform::Sender<std::string> status, StopFlag stop,
                          RoomSource room, std::shared_ptr<ListingInfo> info,
                          ListingTiming timing = {});

}  // namespace online
