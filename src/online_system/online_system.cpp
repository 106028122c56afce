#include "online_system/online_system.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/app/app.hpp"
#include "engine/platform/env.hpp"
#include "net/state.hpp"
#include "online/worker.hpp"
#include "relay/pump.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"
#include "updater/online_check.hpp"
#include "util/unicode.hpp"

namespace online {

namespace pf = engine::platform;
using engine::World;

OnlineWorkers thread_workers() {
  OnlineWorkers w;
  w.update_check = updater::spawn_update_check;
  w.update_download = updater::spawn_update_download;
  w.lobby_list = [](pf::Sender<LobbyListResult> tx) {
    online::detach_worker("online", lobby_list_thread, std::move(tx));
  };
  w.relay_host = [](pf::Sender<std::string> status, net::EventSender events,
                    std::shared_ptr<relay::SharedRoom> room, StopFlag stop) {
    if (!relay::spawn_relay_host(std::move(status), std::move(events), std::move(room),
                                 std::move(stop))) {
      std::fprintf(stderr, "online: no worker thread for the relay room\n");
      std::abort();
    }
  };
  w.listing = [](pf::Sender<std::string> status, StopFlag stop, RoomSource room,
                 std::shared_ptr<ListingInfo> info) {
    online::detach_worker(
        "online",
        [](pf::Sender<std::string> s, StopFlag f, RoomSource r, std::shared_ptr<ListingInfo> i) {
          lobby_listing_thread(std::move(s), std::move(f), std::move(r), std::move(i));
        },
        std::move(status), std::move(stop), std::move(room), std::move(info));
  };
  return w;
}

namespace {

// What one run reads besides the state it writes.
struct Frame {
  OnlineState& state;
  net::Net& net;
  const ui::UiState& ui;
  const settings::Settings& settings;
  sim::Phase phase;
  float dt;
  updater::UpdateUi& dialog;
  const ui::MapList& maps;
  const OnlineWorkers& workers;
};

// 1: the update check at start, once, unless the developer mode runs without its own server.
void startup_check(Frame& f) {
  if (f.state.startup_check_done) return;
  f.state.startup_check_done = true;
  const bool devshot = pf::env_var("VANTORQUEL_DEVSHOT").has_value();
  const bool server = pf::env_var("VANTORQUEL_SERVER").has_value();
  if (f.settings.update_check && (!devshot || server)) f.workers.update_check(f.state);
}

// 2: the developer scene "updates" opens the dialog and downloads the offer as soon as it
// arrives; after a failure it tries again, but not more often than every 2 s.
void updates_scene(Frame& f) {
  if (pf::env_var("VANTORQUEL_DEVSCENE") != "updates") return;
  if (f.state.download_retry_timer > 0.0f) f.state.download_retry_timer -= f.dt;
  if (!f.dialog.visible && !f.state.update_download) updater::no_update_message(f.dialog);
  if (f.state.update_offer && !f.state.update_download &&
      !f.state.update_status.starts_with("Heruntergeladen") &&
      f.state.download_retry_timer <= 0.0f) {
    f.state.download_retry_timer = kDownloadRetrySeconds;
    f.workers.update_download(f.state);
  }
}

// 3 and 4: the check's and the download's results, and the menu's hint of a newer version.
void update_results(Frame& f) {
  updater::take_update_results(f.state, f.dialog);
  if (f.net.update_offer != f.state.update_hint) f.net.update_offer = f.state.update_hint;
}

net::OnlineGame shown_game(const InternetGame& g) {
  return {g.room, g.name, g.map, g.version, g.players, g.max};
}

// 5: the internet game list, fresh every 5 s while the player browses the LAN page.
void internet_list(Frame& f) {
  const bool browsing =
      f.phase == sim::Phase::Menu && f.ui.menu_tab == 2 && f.ui.net_page == 2 &&
      (f.net.role == net::NetRole::Idle || f.net.role == net::NetRole::GuestLobby) &&
      !f.net.my_slot;
  if (browsing) {
    f.state.lobby_poll_timer -= f.dt;
    if (f.state.lobby_poll_timer <= 0.0f && !f.state.lobby_list) {
      f.state.lobby_poll_timer = kLobbyPollSeconds;
      auto [tx, rx] = pf::channel<LobbyListResult>();
      f.state.lobby_list = std::move(rx);
      f.workers.lobby_list(std::move(tx));
    }
  } else {
    f.state.lobby_poll_timer = 0.0f;
    f.net.found_online.clear();
  }
  if (!f.state.lobby_list) return;
  pf::TryRecv<LobbyListResult> got = f.state.lobby_list->try_recv();
  if (got.status == pf::RecvStatus::Disconnected) {
    // A worker never ends without its result; should it, the next request may start.
    f.state.lobby_list.reset();
    return;
  }
  if (!got.value) return;
  f.state.lobby_list.reset();
  if (!browsing) return;  // the player left the browser meanwhile
  if (got.value->error) {
    f.net.online_status =
        "Internet-Lobby nicht erreichbar (" + util::quoted_text(*got.value->error) + ")";
    return;
  }
  f.net.found_online.clear();
  for (const InternetGame& g : got.value->games) f.net.found_online.push_back(shown_game(g));
  f.net.online_status.clear();
}

StopFlag new_stop_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

bool hosting(net::NetRole role) {
  return role == net::NetRole::HostLobby || role == net::NetRole::HostMatch;
}

// Every text waiting now; the last one is the status line.
void take_texts(pf::Receiver<std::string>& status, std::string& line) {
  for (;;) {
    pf::TryRecv<std::string> got = status.try_recv();
    if (!got.value) return;
    line = std::move(*got.value);
  }
}

// 6: the relay room of a host with the internet lobby on, opened from the lobby and kept
// through the match; stopped when the setting goes off or the host role ends.
void relay_room(Frame& f) {
  if (f.settings.lobby_listing && hosting(f.net.role)) {
    if (f.net.role == net::NetRole::HostLobby && !f.net.relay_host && f.net.event_sender) {
      StopFlag stop = new_stop_flag();
      auto room = std::make_shared<relay::SharedRoom>();
      auto [tx, rx] = pf::channel<std::string>();
      f.workers.relay_host(std::move(tx), *f.net.event_sender, room, stop);
      f.net.relay_host = net::RelayHostHandle{
          stop, room, std::make_shared<net::Inbox<std::string>>(std::move(rx))};
      f.net.online_status = kOpeningRoom;
    }
    if (f.net.relay_host && f.net.relay_host->status) {
      for (std::string& text : f.net.relay_host->status->drain()) {
        f.net.online_status = std::move(text);
      }
    }
    return;
  }
  net::close_relay_room(f.net);
}

ListingValues listing_values(const Frame& f) {
  ListingValues v;
  v.name = f.settings.name;
  v.map = ui::selected_map(f.ui, f.maps).name;
  std::uint32_t open = 0;
  for (const net::LobbySlot& slot : f.ui.lobby_slots) {
    if (net::occupied(slot)) ++v.players;
    if (slot.kind == net::SlotKind::Open) ++open;
  }
  v.max = v.players + open;
  return v;
}

// 7: the announcement of a host's lobby while its relay room is open; withdrawn when the
// match starts or the lobby ends.
void listing(Frame& f) {
  if (f.net.role == net::NetRole::HostLobby && f.net.relay_host && f.net.relay_host->room) {
    const ListingValues now = listing_values(f);
    if (!f.state.listing) {
      auto info = std::make_shared<ListingInfo>();
      info->values = now;
      StopFlag stop = new_stop_flag();
      auto [tx, rx] = pf::channel<std::string>();
      RoomSource room = [shared = f.net.relay_host->room] { return shared->get(); };
      f.workers.listing(std::move(tx), stop, std::move(room), info);
      f.state.listing = ListingHandle{std::move(info), std::move(stop), std::move(rx)};
    } else {
      std::lock_guard lock(f.state.listing->info->mutex);
      if (f.state.listing->info->values != now) f.state.listing->info->values = now;
    }
    take_texts(f.state.listing->status, f.net.online_status);
    return;
  }
  if (!f.state.listing) return;
  f.state.listing->stop->store(true);
  if (f.net.role == net::NetRole::HostMatch && f.net.relay_host)
    f.net.online_status = kMatchRelayed;
  f.state.listing.reset();
}

}  // namespace

void online_system(World& world) {
  const OnlineWorkers* injected = world.try_resource<OnlineWorkers>();
  static const OnlineWorkers real = thread_workers();
  const OnlineWorkers& workers = injected != nullptr ? *injected : real;
  Frame f{world.resource<OnlineState>(),
          world.resource<net::Net>(),
          world.resource<ui::UiState>(),
          world.resource<settings::Settings>(),
          world.resource<sim::Phase>(),
          world.resource<engine::Time>().delta,
          world.resource<updater::UpdateUi>(),
          world.resource<ui::MapList>(),
          workers};
  startup_check(f);
  updates_scene(f);
  update_results(f);
  internet_list(f);
  relay_room(f);
  listing(f);
}

}  // namespace online
