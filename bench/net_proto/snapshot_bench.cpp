// Cost and size of the host's snapshots: a late 8-player match and synthetic matches of 100 to
// 5,000 live objects, the shared encoder of one host pass for seven guests, and frames through
// the reader and writer threads of a loopback connection.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>

#include "bench/support/played_match.hpp"
#include "engine/platform/channel.hpp"
#include "net/transport.hpp"
#include "net_proto/messages.hpp"

namespace {

using namespace net_proto;

// Used by report() to turn the size of one snapshot into a data rate per guest.
constexpr double kSnapshotsPerSecond = 20.0;

using vq_bench::late_match;

// A synthetic match: `alive` live objects among about twice as many, with a mix of orders as a
// battle has them (idle, moving, attacking, mining, building, patrolling).
sim::MatchState synthetic_match(std::size_t alive) {
  // The fixed seed makes the calls repeatable: the same `alive` gives the same match within one
  // build. Adding, removing or moving a draw changes the values after it, and so the measured
  // sizes.
  std::mt19937 rng(7);
  const auto f = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap around to the largest
  // size_t.
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  sim::MatchState m;
  m.time = 900.0f;
  for (int p = 0; p < 8; ++p) {
    sim::Player pl;
    pl.faction = static_cast<std::uint8_t>(p % 3);
    pl.team = static_cast<std::uint8_t>(p);
    pl.money = f(0, 3000);
    m.players.push_back(pl);
  }
  for (int i = 0; i < 48; ++i) {
    m.fields.push_back({{f(-300, 300), f(-300, 300)},
                        pick(6),
                        2.0f,
                        20.0f,
                        f(0, 1500),
                        1500.0f,
                        f(0, 6),
                        true,
                        i % 6 == 0});
  }
  // Live objects take the even indices and dead ones the odd. An index drawn as pick(total / 2) *
  // 2 therefore names a live object: with alive = 100 there are 200 entries, and the draw gives 0,
  // 2, ... 198.
  const std::size_t total = 2 * alive;
  m.objects.resize(total);
  for (std::size_t i = 0; i < total; ++i) {
    sim::SimObject& o = m.objects[i];
    if (i % 2 == 1) continue;  // dead
    o.alive = true;
    o.owner = pick(8);
    o.faction = static_cast<std::uint8_t>(o.owner % 3);
    o.kind = static_cast<std::uint8_t>(pick(20));
    o.pos = {f(-300, 300), f(-300, 300)};
    o.vel = {f(-10, 10), f(-10, 10)};
    o.heading = f(-3, 3);
    o.altitude = f(4, 12);
    // One draw fills both values, so the hull is full; the shield on the next line works the same
    // way.
    o.hull = o.max_hull = f(40, 800);
    o.shield = o.max_shield = f(0, 200);
    o.speed = f(5, 20);
    o.range = f(10, 40);
    o.sight = f(30, 60);
    o.radius = f(1, 8);
    o.moving = true;
    o.finished = true;
    // The roll from 0 to 99 sets the mix: 30% idle, 15% moving, 10% attack-moving, 15% attacking,
    // 20% mining, 5% patrolling and the last 5% building.
    const std::size_t roll = pick(100);
    if (roll < 30) {
      o.order = sim::order::Idle{};
    } else if (roll < 45) {
      o.order = sim::order::Move{{f(-300, 300), f(-300, 300)}, 0};
    } else if (roll < 55) {
      o.order = sim::order::AttackMove{{f(-300, 300), f(-300, 300)}, 0};
    } else if (roll < 70) {
      o.order = sim::order::Attack{pick(total / 2) * 2};
      // The object's own target repeats the order's, so the two agree. Nothing prevents an object
      // from drawing itself.
      o.target = std::get<sim::order::Attack>(o.order).target;
    } else if (roll < 90) {
      // pick(48) has to match the number of fields added above, or the order would name a field
      // that does not exist.
      o.order = sim::order::Mine{.field = pick(48), .timer = f(0, 2), .state = 1};
      o.load = f(0, 8);
    } else if (roll < 95) {
      o.order = sim::order::Patrol{{f(-300, 300), f(-300, 300)}, {f(-300, 300), f(-300, 300)}, 1};
    } else {
      o.order = sim::order::Construct{.resume = 1, .field = pick(48), .site = pick(total / 2) * 2};
    }
    // About a third of the objects of kinds 10 to 16 get two queue entries and a rally point,
    // which gives the snapshot lists of varying length inside its objects.
    if (o.kind >= 10 && o.kind <= 16 && pick(3) == 0) {
      o.queue = {{1, 50.0f}, {2, 75.0f}};
      o.producing = true;
      o.work_progress = f(0, 1);
      o.rally_kind = sim::kRallyPoint;
      o.rally_point = {f(-300, 300), f(-300, 300)};
    }
    if (o.kind == 7) o.drones = {pick(total / 2) * 2, pick(total / 2) * 2};
  }
  // Shots and explosions grow with the battle: 100 live objects give 10 shots and 5 explosions,
  // 5,000 give 500 and 250.
  for (std::size_t s = 0; s < alive / 10; ++s) {
    sim::Shot shot;
    shot.id = s;
    shot.target = pick(total / 2) * 2;
    shot.pos = {f(-300, 300), 8.0f, f(-300, 300)};
    // A direction of length 1, as 0.36 + 0.64 = 1.
    shot.dir = {0.6f, 0.0f, 0.8f};
    shot.speed = 60.0f;
    shot.size = 1.0f;
    m.shots.push_back(shot);
  }
  for (std::size_t e = 0; e < alive / 20; ++e) {
    m.effects.push_back(
        sim::effect::Explosion{{f(-300, 300), 5.0f, f(-300, 300)}, 2.0f, {1, 0.5f, 0.1f}});
  }
  return m;
}

void report(benchmark::State& state, std::size_t bytes, std::size_t alive, std::size_t objects) {
  state.counters["bytes"] = static_cast<double>(bytes);
  // Megabytes are decimal here: a snapshot of 50,000 bytes at 20 a second is 1.0 MB/s.
  state.counters["MB_per_s_per_guest_at_20Hz"] =
      static_cast<double>(bytes) * kSnapshotsPerSecond / 1e6;
  state.counters["alive"] = static_cast<double>(alive);
  state.counters["objects"] = static_cast<double>(objects);
}

std::size_t alive_of(const std::vector<sim::SimObject>& objects) {
  std::size_t n = 0;
  for (const sim::SimObject& o : objects) n += o.alive ? 1 : 0;
  return n;
}

// Times an encode and a decode together. The message is built by the caller, so collecting the
// body is not in the figure, and a snapshot that fails to decode marks the run as an error.
void encode_decode(benchmark::State& state, const NetMessage& message, std::size_t alive,
                   std::size_t objects) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const Bytes b = encode_net_message(message);
    auto back = decode_net_message(b);
    if (!back) state.SkipWithError("snapshot did not decode");
    bytes = b.size();
    benchmark::DoNotOptimize(back);
  }
  report(state, bytes, alive, objects);
}

void BM_SnapshotLate8Players(benchmark::State& state) {
  const sim::GameRes& game = late_match();
  const NetMessage m = msg::Snapshot{snapshot_body_for(game, 1)};
  encode_decode(state, m, alive_of(game.objects), game.objects.size());
}
BENCHMARK(BM_SnapshotLate8Players)->Unit(benchmark::kMicrosecond);

void BM_SnapshotLate8PlayersEncodeOnly(benchmark::State& state) {
  const NetMessage m = msg::Snapshot{snapshot_body_for(late_match(), 1)};
  for (auto _ : state) benchmark::DoNotOptimize(encode_net_message(m));
}
BENCHMARK(BM_SnapshotLate8PlayersEncodeOnly)->Unit(benchmark::kMicrosecond);

void BM_SnapshotLate8PlayersDecodeOnly(benchmark::State& state) {
  const Bytes b = encode_net_message(msg::Snapshot{snapshot_body_for(late_match(), 1)});
  for (auto _ : state) benchmark::DoNotOptimize(decode_net_message(b));
}
BENCHMARK(BM_SnapshotLate8PlayersDecodeOnly)->Unit(benchmark::kMicrosecond);

// The argument counts live objects; the snapshot's source holds twice as many entries, so 5,000
// means 10,000 objects.
void BM_SnapshotSynthetic(benchmark::State& state) {
  const sim::MatchState match = synthetic_match(static_cast<std::size_t>(state.range(0)));
  const NetMessage m = msg::Snapshot{snapshot_body_for(match, 0)};
  encode_decode(state, m, alive_of(match.objects), match.objects.size());
}
BENCHMARK(BM_SnapshotSynthetic)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One host pass for seven guests: the peer-independent part once, then each guest's part.
void BM_HostPassSevenPeersShared(benchmark::State& state) {
  const sim::GameRes& game = late_match();
  for (auto _ : state) {
    // The shared part is encoded anew in each pass, so its cost is counted once for seven guests.
    // What differs per guest is the player's number, messages and stats.
    const Bytes shared = encode_snapshot_shared(view_of(game));
    for (std::uint64_t p = 1; p <= 7; ++p) {
      benchmark::DoNotOptimize(
          encode_snapshot_for_peer(shared, game.messages, p, stats_of(game, p)));
    }
  }
}
BENCHMARK(BM_HostPassSevenPeersShared)->Unit(benchmark::kMicrosecond);

// The same pass with seven plain encodes of bodies built beforehand (copies not counted).
void BM_HostPassSevenPeersPlain(benchmark::State& state) {
  const sim::GameRes& game = late_match();
  // All seven bodies exist before the timing starts. Comparing this run with the one that builds
  // them in the loop shows what the copies cost.
  std::vector<NetMessage> bodies;
  for (std::uint64_t p = 1; p <= 7; ++p)
    bodies.push_back(msg::Snapshot{snapshot_body_for(game, p)});
  for (auto _ : state) {
    for (const NetMessage& m : bodies) benchmark::DoNotOptimize(encode_net_message(m));
  }
}
BENCHMARK(BM_HostPassSevenPeersPlain)->Unit(benchmark::kMicrosecond);

// ... and with the per-peer copies of the match's lists that the plain encoder needs.
void BM_HostPassSevenPeersPlainWithCopies(benchmark::State& state) {
  const sim::GameRes& game = late_match();
  for (auto _ : state) {
    for (std::uint64_t p = 1; p <= 7; ++p) {
      benchmark::DoNotOptimize(encode_net_message(msg::Snapshot{snapshot_body_for(game, p)}));
    }
  }
}
BENCHMARK(BM_HostPassSevenPeersPlainWithCopies)->Unit(benchmark::kMicrosecond);

// Frames of a given size through a writer thread, loopback TCP (no-delay) and a reader thread.
void BM_LoopbackFrames(benchmark::State& state) {
  namespace pf = engine::platform;
  const auto size = static_cast<std::size_t>(state.range(0));
  // Large frames go in smaller batches to limit the data in flight: 64 frames of 300 KiB are about
  // 19.7 MB, 2,000 frames of 4 KiB about 8.2 MB.
  const std::size_t batch = size >= 65536 ? 64 : 2000;
  // Port 0 lets the system choose a free port, which local_addr() then reports. The connect can
  // finish before accept is called because the listening socket's backlog holds the connection.
  auto listener = pf::TcpListener::bind(pf::SocketAddr::loopback(0), 4);
  auto a = pf::TcpStream::connect(*listener->local_addr(), std::chrono::milliseconds(2000));
  auto b = listener->accept(std::chrono::milliseconds(2000));
  if (!a || !b) {
    state.SkipWithError("no loopback connection");
    return;
  }
  auto [events_tx, events] = pf::channel<net::NetEvent>();
  auto [out_a, in_a] = net::make_outgoing_queue();
  auto [out_b, in_b] = net::make_outgoing_queue();
  net::start_connection_threads(std::move(*a), 1, events_tx, std::move(in_a), net::Side::Joined);
  net::start_connection_threads(std::move(b->first), 2, events_tx, std::move(in_b),
                                net::Side::Joined);
  // Giving up the local sender leaves the channel to the copies passed to the connection threads.
  // When those are gone, recv() can come back empty instead of waiting forever.
  events_tx = {};
  const net::Bytes payload(size, 0x5A);
  std::size_t frames = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) out_a.send(payload);
    // Other events share this channel, so just the frames are counted. The iteration ends when the
    // whole batch has arrived, and none of it spills into the next.
    for (std::size_t got = 0; got < batch;) {
      std::optional<net::NetEvent> e = events.recv();
      if (!e) {
        state.SkipWithError("connection lost");
        return;
      }
      got += std::holds_alternative<net::event::Frame>(*e) ? 1 : 0;
    }
    frames += batch;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  // Counts payload bytes; whatever framing the transport adds is not included.
  state.SetBytesProcessed(static_cast<std::int64_t>(frames * size));
  // Dropping both queues shuts the connection down; the readers then end.
  out_a = {};
  out_b = {};
}
// The transfer runs on other threads, so wall time is used: this thread's CPU time would leave out
// most of the work and inflate the rates.
BENCHMARK(BM_LoopbackFrames)
    ->Arg(32)
    ->Arg(4096)
    ->Arg(300 * 1024)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
