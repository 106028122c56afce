#pragma once
// The per-frame system that ties the game to the web server: the start-up update check and the
// update results, the internet game list while the player browses the LAN page, and for a host
// with the internet lobby switched on the relay room and the announcement of its game. It never
// waits on the network: every request runs on a worker that it starts and whose results it
// takes from channels without blocking.
#include <functional>
#include <memory>
#include <string>

#include "engine/ecs/world.hpp"
#include "engine/platform/channel.hpp"
#include "net/transport.hpp"
#include "online/lobby.hpp"
#include "online/state.hpp"
#include "relay/shared_room.hpp"

namespace online {

// How the system starts its workers; by default the real ones on threads of their own. Tests
// insert this resource with their own.
struct OnlineWorkers {
  std::function<void(OnlineState&)> update_check;     // starts a check unless one runs
  std::function<void(OnlineState&)> update_download;  // starts the offer's download
  std::function<void(engine::platform::Sender<LobbyListResult>)> lobby_list;
  // The relay host pump: its status texts, the network's events, its room and stop flag.
  std::function<void(engine::platform::Sender<std::string>, net::EventSender,
                     std::shared_ptr<relay::SharedRoom>, StopFlag)>
      relay_host;
  // The listing worker: its status texts, stop flag, the room to announce and the values.
  std::function<void(engine::platform::Sender<std::string>, StopFlag, RoomSource,
                     std::shared_ptr<ListingInfo>)>
      listing;
};
OnlineWorkers thread_workers();

inline constexpr float kLobbyPollSeconds = 5.0f;
inline constexpr float kDownloadRetrySeconds = 2.0f;
inline constexpr const char* kOpeningRoom = "Eröffne Raum auf dem Webserver …";
inline constexpr const char* kMatchRelayed =
    "Partie läuft – Mitspieler über den Webserver verbunden.";

// Every frame, before the menu texts are written.
void online_system(engine::World& world);

}  // namespace online
