#include "online_system/online_system.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "engine/app/app.hpp"
#include "engine/platform/env.hpp"
#include "net/state.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"
#include "updater/online_check.hpp"

namespace online {

namespace pf = engine::platform;
using engine::World;

namespace {

// A worker that cannot start is a broken machine, not a network failure.
template <class F, class... Args>
void detach(F body, Args&&... args) {
  try {
    std::thread(body, std::forward<Args>(args)...).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "online: no worker thread: %s\n", e.what());
    std::abort();
  }
}

}  // namespace

OnlineWorkers thread_workers() {
  OnlineWorkers w;
  w.update_check = updater::spawn_update_check;
  w.update_download = updater::spawn_update_download;
  w.lobby_list = [](pf::Sender<LobbyListResult> tx) { detach(lobby_list_thread, std::move(tx)); };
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
    f.net.online_status = "Internet-Lobby nicht erreichbar (" + *got.value->error + ")";
    return;
  }
  f.net.found_online.clear();
  for (const InternetGame& g : got.value->games) f.net.found_online.push_back(shown_game(g));
  f.net.online_status.clear();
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
}

}  // namespace online
