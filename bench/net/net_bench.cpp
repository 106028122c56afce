// The network system on a late 8-player match: one host snapshot pass for 1, 3 and 7 bound
// guests (build, encode, queue), the guest's apply of one snapshot (decode, replace, selection,
// fog), the fog alone over 2,000 objects, and the host's memory over a minute with a guest
// that stops reading.
#include <benchmark/benchmark.h>

#include "bench/support/heap.hpp"
#include "bench/support/played_match.hpp"
#include "net/session.hpp"
#include "net/state.hpp"
#include "net_proto/messages.hpp"
#include "sim/fog.hpp"
#include "ui/state.hpp"

namespace {

using vq_bench::late_match;

// A hosting player's network state and match, run without sockets. The receiving ends of the
// peers' queues stay in `queues`, so a benchmark plays a guest by reading its queue or leaving it
// alone. queues[i] belongs to the peer created as net.peers[i]; once a peer is removed from
// net.peers, the indices no longer have to agree.
struct Host {
  net::Net net;
  sim::GameRes game = late_match();
  sim::Phase phase = sim::Phase::Playing;
  sim::Paused paused;
  std::vector<net::LobbySlot> slots = ui::default_lobby_slots();
  bool start = false;
  std::vector<net::OutgoingReceiver> queues;

  explicit Host(std::size_t peers) {
    net.role = net::NetRole::HostMatch;
    for (std::size_t i = 0; i < peers; ++i) {
      net::OutgoingQueue q = net::make_outgoing_queue();
      net::NetPeer p;
      // Player 0 gets no peer, so guest i is player i + 1: with 7 guests, players 1 to 7 are
      // remote and the match's eight seats are full.
      p.player = i + 1;
      p.sender = q.sender;
      p.conn = static_cast<std::uint32_t>(i + 1);
      p.active = true;
      net.peers.push_back(std::move(p));
      queues.push_back(std::move(q.receiver));
      game.remote_humans.push_back(i + 1);
    }
  }

  void frame(float dt, double now) {
    // The pointers lead into this Host, so whatever net_frame changes through them is still there
    // on the next call.
    net::FrameIo io;
    io.game = &game;
    io.phase = &phase;
    io.paused = &paused;
    io.slots = &slots;
    io.start_requested = &start;
    io.frame_seconds = dt;
    io.now = now;
    net::net_frame(net, io);
  }
};

void BM_HostSnapshotPass(benchmark::State& state) {
  Host host(static_cast<std::size_t>(state.range(0)));
  double now = 0.0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    now += 0.05;
    host.frame(0.05f, now);
    // The guests' side stays out of the timing. Taking the messages and reporting their bytes as
    // written keeps the backlog below the cap; otherwise later passes would skip the peers and the
    // benchmark would time less work.
    state.PauseTiming();
    for (net::OutgoingReceiver& q : host.queues) {
      while (std::optional<net::Bytes> b = q.try_recv()) {
        bytes = b->size();
        q.written(b->size());
      }
    }
    state.ResumeTiming();
  }
  state.counters["snapshot_bytes"] = static_cast<double>(bytes);
  state.counters["objects"] = static_cast<double>(host.game.objects.size());
}
BENCHMARK(BM_HostSnapshotPass)->Arg(1)->Arg(3)->Arg(7)->Unit(benchmark::kMicrosecond);

void BM_GuestSnapshotApply(benchmark::State& state) {
  const sim::GameRes& host = late_match();
  net_proto::SnapshotBody body;
  body.time = host.time;
  body.players = host.players;
  body.objects = host.objects;
  body.fields = host.fields;
  body.shots = host.shots;
  body.effects = host.effects;
  const net::Bytes bytes = net_proto::encode_net_message(net_proto::msg::Snapshot{body});
  sim::GameRes guest = host;
  guest.local_player = 1;
  // Up to 20 live objects of player 1 are selected, by index, so that the selection step of the
  // apply has entries to work on.
  for (std::uint64_t i = 0; i < guest.objects.size() && guest.selection.size() < 20; ++i) {
    if (guest.objects[i].owner == 1 && guest.objects[i].alive) guest.selection.push_back(i);
  }
  for (auto _ : state) {
    // Decoding belongs inside the loop: apply_snapshot is given the body by move, so a decoded
    // message serves for one apply.
    std::optional<net_proto::NetMessage> m = net_proto::decode_net_message(bytes);
    auto& snap = std::get<net_proto::msg::Snapshot>(*m);
    net::apply_snapshot(guest, std::move(*snap.body));
    guest.effects.clear();
    benchmark::DoNotOptimize(guest.objects.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_GuestSnapshotApply)->Unit(benchmark::kMicrosecond);

void BM_UpdateFog2000(benchmark::State& state) {
  sim::GameRes game = late_match();
  std::vector<sim::SimObject> alive;
  for (const sim::SimObject& o : game.objects) {
    if (o.alive) alive.push_back(o);
  }
  // The live objects are repeated in turn up to 2,000: with 700 of them, object 700 is again a
  // copy of the first. This needs at least one live object, because the index is taken modulo
  // their number.
  game.objects.clear();
  for (std::size_t i = 0; game.objects.size() < 2000; ++i) {
    game.objects.push_back(alive[i % alive.size()]);
  }
  for (auto _ : state) {
    sim::update_fog(game);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateFog2000)->Unit(benchmark::kMicrosecond);

// A minute of 20 frames a second with a guest that never reads: the queue stops growing at
// the cap (passes skip the peer) until the guard drops it after ten seconds over the cap.
void BM_HostMemoryStalledGuest(benchmark::State& state) {
  for (auto _ : state) {
    Host host(2);
    // The mark comes after the Host is built, so the copied match is not part of the reported
    // growth.
    const vq_bench::HeapMark mark = vq_bench::heap_mark();
    std::uint64_t max_backlog = 0;
    double now = 0.0;
    for (int f = 0; f < 20 * 60; ++f) {
      now += 0.05;
      host.frame(0.05f, now);
      // Guest 2 reads, guest 1 does not.
      while (std::optional<net::Bytes> b = host.queues[1].try_recv())
        host.queues[1].written(b->size());
      // Guest 1 is at the front while it is connected. After it is dropped the front is guest 2,
      // whose queue was just emptied, so the maximum still comes from the stalled guest.
      if (!host.net.peers.empty()) {
        max_backlog = std::max(max_backlog, host.net.peers.front().sender.backlog_bytes());
      }
    }
    state.counters["max_backlog_MiB"] = static_cast<double>(max_backlog) / (1 << 20);
    state.counters["heap_peak_MiB"] =
        static_cast<double>(vq_bench::heap_peak_since(mark)) / (1 << 20);
    state.counters["peers_left"] = static_cast<double>(host.net.peers.size());
  }
}
BENCHMARK(BM_HostMemoryStalledGuest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
