// Plays one side of a LAN match without a window: the game's own app with its resources and
// its network, simulation and computer-player systems, driven frame by frame. Two of these on
// one machine prove that a guest's copy of the match follows the host's.
//
//   vq-lan host [--port P] [--map NAME] [--seed S] [--minutes M] [--pace X] [--computers K]
//               [--guests N] [--online]
//   vq-lan join ADDRESS [--port P] [--script NAME]
//   vq-lan join-online [--script NAME]
//   vq-lan junk ADDRESS [--port P]    (connections that send garbage, then end)
//   vq-lan flood ADDRESS [--port P]   (a hundred connections, Hello spam, a bodiless header)
//   vq-lan chat ADDRESS [--port P]    (a seated guest that floods chat from the match start)
//   vq-lan idle ADDRESS [--port P]    (24 silent connections, reopened as soon as closed, until
//                                      the host is gone)
//   vq-lan big ADDRESS [--port P]     (twelve connections that each send a 64 MiB frame)
//
// Both print one line per snapshot sent or applied, "snapshot t={time} digest={16 hex}", the
// digest being FNV-1a over the snapshot's peer-independent bytes. With --online the host also
// offers its lobby through the web server of VANTORQUEL_SERVER (a relay room announced in the
// internet lobby), and join-online browses that lobby and joins its first game through the
// relay; both print the online status line whenever it changes. Without these the tool makes
// no web request. The host waits for --guests seated guests (default 1) before it starts and
// ends with a line of measurements: its longest match frame in wall time (and when it was,
// and how many took 100 ms or more) and in the CPU time of its thread, its memory when the
// lobby opened, at most while the lobby was open and at most overall, and the guests still
// seated; a second line splits the match frames' CPU time at the first departure of a seated
// guest: the slowest frame that began with every guest of the start there and the slowest one
// after (0 where there was none). A guest prints how long it took to get a lobby seat and
// ends with the longest gap between two snapshots. Both end with the most interface quads one
// frame left (the drawing of one frame, not of all). Not part of the game.
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ai/ai.hpp"
#include "engine/app/app.hpp"
#include "engine/platform/env.hpp"
#include "engine/render/components.hpp"
#include "input/state.hpp"
#include "main/app.hpp"
#include "maps/builtin.hpp"
#include "maps/map_files.hpp"
#include "net/net_system.hpp"
#include "net/session.hpp"
#include "net/state.hpp"
#include "net_proto/messages.hpp"
#include "settings/settings.hpp"
#include "sim/kinds.hpp"
#include "sim/rng.hpp"
#include "ui/state.hpp"
#include "util/hash.hpp"
#include "util/unicode.hpp"

namespace {

constexpr float kFrame = 0.05f;
// Bounds of the waits for the other side, in seconds of wall time.
constexpr double kWaitForPeer = 60.0;
constexpr double kSilentHost = 30.0;

struct Options {
  std::string mode;
  std::string address;
  std::uint16_t port = net::LAN_TCP_PORT;
  std::string map;
  std::uint64_t seed = 1;
  double minutes = 3.0;
  double pace = 1.0;
  int computers = 0;
  std::string script = "standard";
  bool online = false;
  int guests = 1;
};

[[noreturn]] void finish(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // The connection workers are detached and may still hold their sockets; the process ends
  // without waiting for them.
  std::_Exit(code);
}

// Status texts mark what they quote from outside for the screen; the console gets the words.
[[noreturn]] void fail(const std::string& text) {
  std::printf("fehler: %s\n", util::without_quote_marks(text).c_str());
  finish(1);
}

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options o;
  o.mode = argv[1];
  int i = 2;
  if (o.mode == "join" || o.mode == "junk" || o.mode == "flood" || o.mode == "chat" ||
      o.mode == "idle" || o.mode == "big") {
    if (argc < 3) return std::nullopt;
    o.address = argv[2];
    i = 3;
  } else if (o.mode != "host" && o.mode != "join-online") {
    return std::nullopt;
  }
  for (; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--online" && o.mode == "host") {
      o.online = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const char* v = argv[++i];
    char* end = nullptr;
    if (a == "--port") {
      const unsigned long p = std::strtoul(v, &end, 10);
      if (*end || p > 65535) return std::nullopt;
      o.port = static_cast<std::uint16_t>(p);
    } else if (a == "--map") {
      o.map = v;
    } else if (a == "--seed") {
      o.seed = std::strtoull(v, &end, 10);
      if (*end) return std::nullopt;
    } else if (a == "--minutes") {
      o.minutes = std::strtod(v, &end);
      if (*end || !(o.minutes > 0.0)) return std::nullopt;
    } else if (a == "--pace") {
      o.pace = std::strtod(v, &end);
      if (*end || !(o.pace > 0.0)) return std::nullopt;
    } else if (a == "--computers") {
      o.computers = static_cast<int>(std::strtol(v, &end, 10));
      if (*end || o.computers < 0 || o.computers > 6) return std::nullopt;
    } else if (a == "--guests") {
      o.guests = static_cast<int>(std::strtol(v, &end, 10));
      if (*end || o.guests < 1 || o.guests > 7) return std::nullopt;
    } else if (a == "--script") {
      o.script = v;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

std::string hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

std::string digest_of(const net::Bytes& bytes) {
  return hex16(
      util::fnv1a64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::string result_text(const sim::MatchState& m) {
  if (!m.result || *m.result == sim::kNoWinner) return "none";
  return std::to_string(*m.result);
}

std::optional<util::Vec2> miner_mean(const sim::MatchState& m, std::uint64_t player) {
  double x = 0, z = 0;
  int n = 0;
  for (const sim::SimObject& o : m.objects) {
    if (o.alive && o.owner == player && o.kind == sim::kKindMiner) {
      x += o.pos.x;
      z += o.pos.z;
      ++n;
    }
  }
  if (n == 0) return std::nullopt;
  return util::Vec2{static_cast<float>(x / n), static_cast<float>(z / n)};
}

std::string vec_text(std::optional<util::Vec2> v) {
  if (!v) return "keine";
  char buf[64];
  std::snprintf(buf, sizeof buf, "Vec2(%.1f, %.1f)", static_cast<double>(v->x),
                static_cast<double>(v->z));
  return buf;
}

std::vector<std::uint64_t> own_objects(const sim::MatchState& m, bool (*pick)(sim::ObjectKind)) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = 0; i < m.objects.size(); ++i) {
    const sim::SimObject& o = m.objects[i];
    if (o.alive && o.owner == m.local_player && pick(o.kind)) out.push_back(i);
  }
  return out;
}

void build(engine::App& app, const Options& o, const std::string& name) {
  ai::install_ai();
  shell::build_app(app, {.seed = o.seed, .window = false});
  settings::Settings& s = app.world().resource<settings::Settings>();
  s.name = name;
  s.speed = 1.0f;
  // A tool reaches no web server of its own accord: no update check, no lobby chat.
  s.update_check = false;
  s.lobby_chat = false;
}

// The online modes talk to the server the caller names, never to the game's own.
void require_server() {
  if (!engine::platform::env_var("VANTORQUEL_SERVER")) fail("VANTORQUEL_SERVER ist nicht gesetzt");
}

// Prints the online status line when it changed since the last call.
void report_online(const net::Net& net, std::string& shown) {
  if (net.online_status == shown) return;
  shown = net.online_status;
  std::printf("online: %s\n", util::without_quote_marks(shown).c_str());
  std::fflush(stdout);
}

// Without a window no frame is drawn: what the world view and the renderer take from every
// frame would pile up (the match's effects, the interface's quads). Returns how many quads the
// frame left, for the check that they stay one frame's worth.
std::size_t end_headless_frame(engine::App& app) {
  app.world().resource<sim::GameRes>().effects.clear();
  engine::Overlay* overlay = app.world().try_resource<engine::Overlay>();
  if (!overlay) return 0;
  const std::size_t quads = overlay->quads.size();
  overlay->quads.clear();
  return quads;
}

// The process's resident memory in MB, from /proc/self/status; 0 where there is none.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0.0;
}

// The CPU time of the calling thread in seconds: the work of a frame, without the time the
// thread waited for a core on a busy machine.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void pace_sleep(std::chrono::steady_clock::time_point& next, double seconds) {
  next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
  std::this_thread::sleep_until(next);
}

int run_host(const Options& o) {
  if (o.online) require_server();
  engine::App app;
  build(app, o, "Testhost");
  engine::World& w = app.world();
  // The online system opens a relay room for the lobby and announces it while it is open.
  if (o.online) w.resource<settings::Settings>().lobby_listing = true;
  ui::UiState& lobby = w.resource<ui::UiState>();
  const ui::MapList& list = w.resource<ui::MapList>();
  if (!o.map.empty()) {
    bool found = false;
    for (std::size_t i = 0; i < list.maps.size(); ++i) {
      if (list.maps[i].name == o.map) {
        lobby.map_index = i;
        found = true;
        break;
      }
    }
    if (!found) fail("Karte nicht gefunden: " + o.map);
  }
  for (std::size_t i = 1; i < lobby.lobby_slots.size(); ++i) {
    net::LobbySlot& s = lobby.lobby_slots[i];
    s = net::LobbySlot{};
    s.team = static_cast<std::uint8_t>(i);
    if (static_cast<int>(i) <= o.computers) {
      s.kind = net::SlotKind::Computer;
      s.random = true;
    }
  }
  net::Net& net = w.resource<net::Net>();
  const maps::MapDef map = ui::selected_map(lobby, list);
  // The beacon goes to loopback only; nothing of this tool leaves the machine.
  net::host_lan_lobby(
      net, "Testhost · " + map.name,
      net::Ports{o.port,
                 engine::platform::SocketAddr::loopback(
                     o.port == 0 ? net::LAN_BEACON_PORT : static_cast<std::uint16_t>(o.port + 1)),
                 engine::platform::SocketAddr::loopback(80)});
  if (net.role != net::NetRole::HostLobby) fail(net.status);
  // The first frames load what the app keeps for the whole run; the memory measured in the
  // lobby starts after them.
  for (int i = 0; i < 10; ++i) {
    app.update(kFrame);
    end_headless_frame(app);
  }
  std::printf("lobby offen auf Port %u\n", static_cast<unsigned>(net.listen_port));
  std::fflush(stdout);
  const double rss_open = resident_mb();
  double rss_lobby = rss_open, rss_max = rss_open, frame_max_ms = 0.0;
  float frame_max_at = 0.0f;
  double frame_cpu_max_ms = 0.0;
  std::size_t overlay_max = 0;
  // The frames of the match split at the first departure of a seated guest (the frame of the
  // departure counted before it), for a comparison within the run.
  double cpu_max_all_there_ms = 0.0, cpu_max_after_ms = 0.0;
  std::size_t seated_at_start = 0;
  int frames_over_100ms = 0;
  bool first_match_frame = true;

  // When the guest's first order arrived; its miners are reported then and 5 s later.
  std::optional<float> ordered_at;
  w.insert_resource(net::NetHooks{[&w](const net::Bytes& shared) {
                                    std::printf(
                                        "snapshot t=%.2f digest=%s\n",
                                        static_cast<double>(w.resource<sim::GameRes>().time),
                                        digest_of(shared).c_str());
                                  },
                                  {},
                                  [&w, &ordered_at](std::uint64_t player) {
                                    if (ordered_at) return;
                                    const sim::GameRes& game = w.resource<sim::GameRes>();
                                    ordered_at = game.time;
                                    std::printf("befehl empfangen, Bergbauschiffe bei %s\n",
                                                vec_text(miner_mean(game, player)).c_str());
                                  }});

  const auto wall_start = std::chrono::steady_clock::now();
  auto next = wall_start;
  std::optional<std::uint64_t> guest_player;
  bool printed_later = false;
  std::string online_shown;
  for (;;) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    if (net.role == net::NetRole::HostLobby) {
      if (wall > kWaitForPeer) fail("kein Mitspieler innerhalb von 60 s");
      int seated = 0;
      for (const net::LobbySlot& s : lobby.lobby_slots) {
        seated += s.kind == net::SlotKind::Player && s.conn && *s.conn != 0;
      }
      if (seated >= o.guests) {
        lobby.start_requested = true;
        seated_at_start = static_cast<std::size_t>(seated);
      }
    }
    const bool in_match = net.role == net::NetRole::HostMatch;
    std::size_t seated_before = 0;
    for (const net::NetPeer& p : net.peers) seated_before += p.player.has_value();
    const auto frame_start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    app.update(kFrame);
    const double cpu_ms = (thread_cpu_seconds() - cpu_start) * 1000.0;
    // A frame in which a guest is cut off still carried what it sent.
    if (in_match) {
      double& split = seated_before < seated_at_start ? cpu_max_after_ms : cpu_max_all_there_ms;
      split = std::max(split, cpu_ms);
    }
    // The start frame builds the match; every later one is a frame of play.
    if (in_match && !first_match_frame) {
      const double ms = seconds_since(frame_start) * 1000.0;
      if (ms > frame_max_ms) {
        frame_max_ms = ms;
        frame_max_at = w.resource<sim::GameRes>().time;
      }
      frames_over_100ms += ms >= 100.0;
      frame_cpu_max_ms = std::max(frame_cpu_max_ms, cpu_ms);
    }
    if (in_match) first_match_frame = false;
    overlay_max = std::max(overlay_max, end_headless_frame(app));
    const double rss = resident_mb();
    rss_max = std::max(rss_max, rss);
    if (net.role == net::NetRole::HostLobby) rss_lobby = std::max(rss_lobby, rss);
    if (o.online) report_online(net, online_shown);
    const sim::GameRes& game = w.resource<sim::GameRes>();
    if (net.role == net::NetRole::HostMatch) {
      if (!guest_player) {
        for (const net::NetPeer& p : net.peers) {
          if (p.player) guest_player = p.player;
        }
        if (!guest_player) fail("der Mitspieler ist nicht mehr da");
      }
      if (!printed_later && ordered_at && game.time >= *ordered_at + 5.0f) {
        std::printf("nach 5 s: Bergbauschiffe bei %s\n",
                    vec_text(miner_mean(game, *guest_player)).c_str());
        printed_later = true;
      }
      if (game.time >= o.minutes * 60.0) break;
    } else if (net.role != net::NetRole::HostLobby) {
      fail(net.status);
    }
    pace_sleep(next, kFrame / o.pace);
  }
  const sim::GameRes& game = w.resource<sim::GameRes>();
  std::printf("ende t=%.2f ergebnis=%s\n", static_cast<double>(game.time),
              result_text(game).c_str());
  int seated = 0;
  for (const net::NetPeer& p : net.peers) seated += p.player.has_value();
  std::printf(
      "messung: frame_max_ms=%.1f frame_max_t=%.2f frames_ab_100ms=%d frame_cpu_max_ms=%.1f "
      "rss_open_mb=%.1f rss_lobby_mb=%.1f rss_max_mb=%.1f gaeste=%d\n",
      frame_max_ms, static_cast<double>(frame_max_at), frames_over_100ms, frame_cpu_max_ms,
      rss_open, rss_lobby, rss_max, seated);
  std::printf("messung: cpu_max_alle_da_ms=%.1f cpu_max_danach_ms=%.1f\n", cpu_max_all_there_ms,
              cpu_max_after_ms);
  std::printf("messung: overlay_quads_max=%zu\n", overlay_max);
  // The relay pump holds the room until it has sent its leave, which may wait for an exchange
  // still under way: without it the guest only learns of the end from the host's silence.
  std::weak_ptr<relay::SharedRoom> pump_room;
  if (net.relay_host) pump_room = net.relay_host->room;
  net::net_disconnect(net);
  for (int i = 0; i < 3000 && !pump_room.expired(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The writers still deliver the Bye.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  finish(0);
}

// The guest's orders: miners to the centre at once, then every few seconds an attack-move, a
// mining order or a production order, chosen by the script's seed. The miners are reported when
// the host's snapshots first show them under the order and 5 s later, with no other order in
// between: through a busy relay an order can take seconds to arrive, while the miners keep on
// their way to the ore.
struct Script {
  sim::Rng rng;
  std::optional<float> moved_at;
  std::optional<float> arrived_at;
  bool reported = false;
  float next_order = 8.0f;
};

bool is_miner(sim::ObjectKind k) {
  return k == sim::kKindMiner;
}
bool is_fighter(sim::ObjectKind k) {
  return k != sim::kKindMiner && k != sim::kKindDrone && !sim::is_structure(k);
}
bool is_main_base(sim::ObjectKind k) {
  return k == sim::kKindMainBase;
}

bool miners_ordered_to_centre(const sim::MatchState& m) {
  for (const sim::SimObject& o : m.objects) {
    if (!o.alive || o.owner != m.local_player || o.kind != sim::kKindMiner) continue;
    // Each ship of a group gets its own point of the formation around the centre.
    if (std::holds_alternative<sim::order::Move>(o.order)) return true;
  }
  return false;
}

void run_script(Script& s, const sim::MatchState& m, input::InputState& local) {
  if (!s.moved_at) {
    std::vector<std::uint64_t> miners = own_objects(m, is_miner);
    if (miners.empty()) return;
    local.queue.push_back(sim::CommandRecord{miners, sim::cmd::Move{{0.0f, 0.0f}, 0}});
    s.moved_at = m.time;
    std::printf("befehl gesendet, Bergbauschiffe bei %s\n",
                vec_text(miner_mean(m, m.local_player)).c_str());
    return;
  }
  if (!s.arrived_at && miners_ordered_to_centre(m)) {
    s.arrived_at = m.time;
    std::printf("befehl angekommen, Bergbauschiffe bei %s\n",
                vec_text(miner_mean(m, m.local_player)).c_str());
  }
  if (!s.reported && s.arrived_at && m.time >= *s.arrived_at + 5.0f) {
    std::printf("nach 5 s: Bergbauschiffe bei %s\n",
                vec_text(miner_mean(m, m.local_player)).c_str());
    s.reported = true;
  }
  if (!s.reported || m.time < s.next_order) return;
  s.next_order = m.time + 3.0f + static_cast<float>(sim::rng_next(s.rng) % 4);
  switch (sim::rng_next(s.rng) % 3) {
    case 0: {
      std::vector<std::uint64_t> fighters = own_objects(m, is_fighter);
      if (fighters.empty()) break;
      util::Vec2 at{0.0f, 0.0f};
      for (std::uint64_t p = 0; p < m.starts.size(); ++p) {
        if (p != m.local_player) at = m.starts[p];
      }
      local.queue.push_back(sim::CommandRecord{fighters, sim::cmd::Move{at, 1}});
      break;
    }
    case 1: {
      std::vector<std::uint64_t> miners = own_objects(m, is_miner);
      if (!miners.empty())
        local.queue.push_back(sim::CommandRecord{miners, sim::cmd::MineNearest{}});
      break;
    }
    default: {
      std::vector<std::uint64_t> bases = own_objects(m, is_main_base);
      if (!bases.empty()) {
        local.queue.push_back(sim::CommandRecord{bases, sim::cmd::Produce{sim::kKindMiner}});
      }
      break;
    }
  }
}

// Plays the guest's side from a join until the match ends; `rejoin` tries again when a host
// whose slots are full turned the guest away.
int play_guest(engine::App& app, const Options& o, const std::function<void(net::Net&)>& rejoin) {
  engine::World& w = app.world();
  input::InputState& local = w.resource<input::InputState>();
  net::Net& net = w.resource<net::Net>();
  bool applied_any = false;
  w.insert_resource(
      net::NetHooks{{},
                    [&applied_any](const sim::MatchState& m, const net_proto::SnapshotBody& body) {
                      net_proto::SnapshotView view = net_proto::view_of(m);
                      view.effects = body.effects;
                      std::printf("snapshot t=%.2f digest=%s\n", static_cast<double>(m.time),
                                  digest_of(net_proto::encode_snapshot_shared(view)).c_str());
                      applied_any = true;
                    },
                    {}});
  // The first frames load what the app keeps; the join is timed from after them.
  for (int i = 0; i < 10; ++i) {
    app.update(kFrame);
    end_headless_frame(app);
  }
  rejoin(net);
  if (net.role != net::NetRole::GuestLobby) fail(net.status);

  Script script;
  sim::rng_seed(script.rng, util::fnv1a64(o.script));
  const auto wall_start = std::chrono::steady_clock::now();
  auto last_frame = wall_start;
  auto last_snapshot = wall_start;
  bool in_match = false;
  bool seated = false;
  double gap_max = 0.0;
  std::size_t overlay_max = 0;
  std::string status_shown;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto now = std::chrono::steady_clock::now();
    const float delta = std::chrono::duration<float>(now - last_frame).count();
    last_frame = now;
    applied_any = false;
    app.update(delta);
    overlay_max = std::max(overlay_max, end_headless_frame(app));
    const double wall = std::chrono::duration<double>(now - wall_start).count();
    if (!in_match && net.status != status_shown) {
      status_shown = net.status;
      std::printf("status %.2f s: %s\n", wall, util::without_quote_marks(status_shown).c_str());
    }
    if (!seated && net.my_slot) {
      seated = true;
      std::printf("in der Lobby nach %.2f s\n", wall);
    }
    if (applied_any) {
      // Gaps count from the first snapshot on; the wait for the start is not one.
      if (in_match) {
        gap_max = std::max(gap_max, std::chrono::duration<double>(now - last_snapshot).count());
      }
      last_snapshot = now;
    }
    const sim::GameRes& game = w.resource<sim::GameRes>();
    if (net.role == net::NetRole::GuestMatch) {
      in_match = true;
      if (applied_any) run_script(script, game, local);
      if (std::chrono::duration<double>(now - last_snapshot).count() > kSilentHost) {
        fail("der Host schweigt seit 30 s");
      }
    } else if (net.role == net::NetRole::Idle) {
      if (in_match) break;
      // A host whose connection slots are full closes a new connection at once; try again.
      if (wall > kWaitForPeer) fail(net.status);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rejoin(net);
      if (net.role != net::NetRole::GuestLobby) fail(net.status);
    } else if (wall > kWaitForPeer) {
      fail("kein Spielstart innerhalb von 60 s: " + net.status);
    }
  }
  const sim::GameRes& game = w.resource<sim::GameRes>();
  std::printf("ende t=%.2f ergebnis=%s\n", static_cast<double>(game.time),
              result_text(game).c_str());
  std::printf("messung: snapshot_luecke_max_s=%.2f\n", gap_max);
  std::printf("messung: overlay_quads_max=%zu\n", overlay_max);
  net::net_disconnect(net);
  // A relay pump still sends its leave.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  finish(0);
}

int run_join(const Options& o) {
  engine::App app;
  build(app, o, "Testgast");
  return play_guest(app, o, [&o](net::Net& net) { net::join_host(net, o.address, o.port); });
}

// Browses the internet lobby as the LAN page does until a game is listed, then joins the first
// one through the relay.
int run_join_online(const Options& o) {
  require_server();
  engine::App app;
  build(app, o, "Testgast");
  engine::World& w = app.world();
  ui::UiState& page = w.resource<ui::UiState>();
  page.menu_tab = 2;
  page.net_page = 2;
  net::Net& net = w.resource<net::Net>();
  const auto wall_start = std::chrono::steady_clock::now();
  std::string online_shown;
  while (net.found_online.empty()) {
    if (std::chrono::steady_clock::now() - wall_start >
        std::chrono::duration<double>(kWaitForPeer)) {
      fail("kein Internet-Spiel innerhalb von 60 s: " + net.online_status);
    }
    app.update(kFrame);
    end_headless_frame(app);
    report_online(net, online_shown);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const net::OnlineGame game = net.found_online.front();
  std::printf("internet-spiel von %s auf %s\n", game.host.c_str(), game.map.c_str());
  return play_guest(app, o, [room = game.room](net::Net& n) { net::join_via_webserver(n, room); });
}

engine::platform::SocketAddr target(const Options& o) {
  std::optional<engine::platform::SocketAddr> a =
      engine::platform::SocketAddr::parse(net::clean_address(o.address), o.port);
  if (!a) fail("Ungültige Adresse: " + o.address);
  a->port = o.port;
  return *a;
}

void put_frame(engine::platform::TcpStream& s, std::uint32_t length, const net::Bytes& body) {
  net::Bytes out = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                    static_cast<std::uint8_t>(length >> 16),
                    static_cast<std::uint8_t>(length >> 24)};
  out.insert(out.end(), body.begin(), body.end());
  (void)s.write_all(out);
}

// Two hundred short connections, each with a few frames of garbage: random payloads, the
// kinds 0 and 9, cut messages and a header over the frame limit. Never a Hello, so nothing
// of it can take a seat.
int run_junk(const Options& o) {
  const engine::platform::SocketAddr to = target(o);
  sim::Rng rng;
  sim::rng_seed(rng, 99);
  int connected = 0;
  for (int i = 0; i < 200; ++i) {
    auto s = engine::platform::TcpStream::connect(to, std::chrono::milliseconds(500));
    if (!s) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    ++connected;
    for (int f = 0; f < 4; ++f) {
      net::Bytes b(sim::rng_next(rng) % 200);
      for (auto& x : b) x = static_cast<std::uint8_t>(sim::rng_next(rng));
      if (!b.empty() && b[0] == net_proto::kKindHello) b[0] = 9;
      put_frame(*s, static_cast<std::uint32_t>(b.size()), b);
    }
    put_frame(*s, 4, {0, 1, 2, 3});
    put_frame(*s, 2, {9, 9});
    net::Bytes cut = net_proto::encode_net_message(net_proto::msg::Chat{"x", "abcdef"});
    put_frame(*s, static_cast<std::uint32_t>(cut.size()), net::Bytes(cut.begin(), cut.end() - 3));
    if (i % 10 == 0) put_frame(*s, 0x4000001u, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("junk: %d Verbindungen\n", connected);
  finish(0);
}

// A hundred connections at once (the host keeps sixteen), Hello spam of another version on
// one, a header of 64 MiB without its body on another; all held for three seconds.
int run_flood(const Options& o) {
  const engine::platform::SocketAddr to = target(o);
  std::vector<engine::platform::TcpStream> held;
  for (int i = 0; i < 100; ++i) {
    auto s = engine::platform::TcpStream::connect(to, std::chrono::milliseconds(500));
    if (s) held.push_back(std::move(*s));
  }
  if (held.size() >= 2) {
    const net::Bytes hello = net_proto::encode_net_message(net_proto::msg::Hello{12, 0, "Flut"});
    for (int i = 0; i < 2000; ++i)
      put_frame(held[0], static_cast<std::uint32_t>(hello.size()), hello);
    put_frame(held[1], 0x4000000u, {});
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::printf("flood: %zu Verbindungen\n", held.size());
  finish(0);
}

// A guest that takes its seat and, once the match has started, sends chat lines as fast as
// the host takes them, for at most 30 s. A second thread reads what the host sends: the
// host's notices are printed, and the end of the connection ends the flood.
int run_chat(const Options& o) {
  const engine::platform::SocketAddr to = target(o);
  auto s = engine::platform::TcpStream::connect(to, std::chrono::milliseconds(2000));
  if (!s) fail("Keine Verbindung: " + s.error().text);
  auto r = s->try_clone();
  if (!r) fail(r.error().text);
  const net::Bytes hello =
      net_proto::encode_net_message(net_proto::msg::Hello{net::kProtocolVersion, 0, "Flutgast"});
  if (!net::write_frame(*s, hello)) fail("Hello nicht gesendet");
  std::atomic<bool> started{false}, closed{false};
  std::thread reader([&started, &closed, rs = std::move(*r)]() mutable {
    net::Bytes frame;
    while (net::read_frame(rs, frame)) {
      auto m = net_proto::decode_net_message(frame);
      if (!m) continue;
      if (std::holds_alternative<net_proto::msg::Start>(*m)) started = true;
      if (auto* c = std::get_if<net_proto::msg::Chat>(&*m); c && c->sender == "Host") {
        std::printf("chat: Host: %s\n", c->text.c_str());
        std::fflush(stdout);
      }
    }
    closed = true;
  });
  const auto begin = std::chrono::steady_clock::now();
  while (!started && !closed && seconds_since(begin) < kWaitForPeer) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto flood_start = std::chrono::steady_clock::now();
  long lines = 0;
  while (started && !closed && seconds_since(flood_start) < 30.0) {
    const net::Bytes line = net_proto::encode_net_message(
        net_proto::msg::Chat{"Flutgast", "Flut " + std::to_string(lines)});
    if (!net::write_frame(*s, line)) break;
    ++lines;
  }
  (void)s->shutdown_both();
  reader.join();
  std::printf("chat: %ld Zeilen, Verbindung %s nach %.1f s\n", lines,
              closed ? "vom Host getrennt" : "offen", seconds_since(flood_start));
  finish(0);
}

// Twenty-four connections that never send a byte; each is opened again as soon as the host
// closes it, for as long as the host takes connections (so a guest that got in got in past
// the crowd, however long it took), at most kCrowdBound.
int run_idle(const Options& o) {
  constexpr double kCrowdBound = 180.0;
  const engine::platform::SocketAddr to = target(o);
  std::atomic<long> opened{0};
  std::atomic<bool> host_gone{false};
  const auto begin = std::chrono::steady_clock::now();
  const auto over = [&] { return host_gone || seconds_since(begin) >= kCrowdBound; };
  std::vector<std::thread> crowd;
  for (int i = 0; i < 24; ++i) {
    crowd.emplace_back([&] {
      while (!over()) {
        auto s = engine::platform::TcpStream::connect(to, std::chrono::milliseconds(500));
        if (!s) {
          // A full listen queue lets the connection time out; a refusal means the host's
          // listener is closed.
          if (s.error().kind != engine::platform::ErrorKind::TimedOut) host_gone = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        ++opened;
        (void)s->set_read_timeout(std::chrono::milliseconds(200));
        std::uint8_t byte = 0;
        for (;;) {
          auto got = s->read_some({&byte, 1});
          if (got ? *got == 0 : got.error().kind != engine::platform::ErrorKind::TimedOut) break;
          if (over()) break;
        }
      }
    });
  }
  for (std::thread& t : crowd) t.join();
  std::printf("idle: %ld Verbindungen\n", opened.load());
  finish(0);
}

// Twelve connections at once, each sending one frame of 64 MiB without a Hello, for at most
// 12 s. Counts the connections that the host closed before their frame was through (a write
// that fails other than by its time-out).
int run_big(const Options& o) {
  const engine::platform::SocketAddr to = target(o);
  const auto begin = std::chrono::steady_clock::now();
  std::atomic<long> sent_mb{0}, connected{0}, refused{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 12; ++i) {
    senders.emplace_back([&] {
      auto s = engine::platform::TcpStream::connect(to, std::chrono::milliseconds(2000));
      if (!s) return;
      ++connected;
      (void)s->set_write_timeout(std::chrono::milliseconds(500));
      put_frame(*s, net::MAX_FRAME_LEN, {});
      const net::Bytes piece(1 << 20, 0x42);
      for (std::uint32_t n = 0; n < net::MAX_FRAME_LEN >> 20; ++n) {
        if (seconds_since(begin) > 12.0) break;
        if (const auto written = s->write_all(piece); !written) {
          refused += written.error().kind != engine::platform::ErrorKind::TimedOut;
          break;
        }
        ++sent_mb;
      }
    });
  }
  for (std::thread& t : senders) t.join();
  std::printf("big: %ld MiB gesendet, %ld von %ld Verbindungen abgewiesen\n", sent_mb.load(),
              refused.load(), connected.load());
  finish(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> o = parse(argc, argv);
  if (!o) {
    std::fputs(
        "Aufruf: vq-lan host [--port P] [--map NAME] [--seed S] [--minutes M] [--pace X] "
        "[--computers K] [--guests N] [--online]\n       vq-lan join ADRESSE [--port P] [--script "
        "NAME]\n"
        "       vq-lan join-online [--script NAME]\n"
        "       vq-lan junk|flood|chat|idle|big ADRESSE [--port P]\n",
        stderr);
    return 1;
  }
  if (o->mode == "host") return run_host(*o);
  if (o->mode == "junk") return run_junk(*o);
  if (o->mode == "flood") return run_flood(*o);
  if (o->mode == "chat") return run_chat(*o);
  if (o->mode == "idle") return run_idle(*o);
  if (o->mode == "big") return run_big(*o);
  if (o->mode == "join-online") return run_join_online(*o);
  return run_join(*o);
}
