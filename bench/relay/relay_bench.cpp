// What the relay costs: snapshots recorded from scripted matches (2 players after 5 minutes,
// 8 players after 10 minutes) compressed as the host pump does (level 9, without a base and
// against the snapshot two exchanges older), rebuilt as the guest does, and the bytes per
// second a guest receives at 8.3 exchanges per second; level 6 beside it. Last, a command's
// round trip through both pumps and the loopback fake web server.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <thread>
#include <variant>

#include "ai/ai.hpp"
#include "bench/support/played_match.hpp"
#include "net_proto/messages.hpp"
#include "relay/pump.hpp"
#include "support/fake_vantorquel_server.hpp"

namespace {

using relay::Bytes;

constexpr double kExchangesPerSecond = 1.0 / 0.12;

// Three snapshots one exchange (0.12 s of play) apart, the newest last, as a host sends them to
// player 1.
struct Recorded {
  Bytes older;  // n - 2
  Bytes newest;
};

Bytes snapshot_for(const sim::GameRes& game) {
  const Bytes shared = net_proto::encode_snapshot_shared(net_proto::view_of(game));
  return net_proto::encode_snapshot_for_peer(shared, game.messages, 1,
                                             net_proto::stats_of(game, 1));
}

Recorded record(std::size_t players, int minutes, const char* map) {
  ai::install_ai();
  std::vector<sim::PlayerSpec> list;
  for (std::size_t p = 0; p < players; ++p) {
    list.push_back({"", 1, static_cast<sim::Faction>(p % 3), static_cast<std::uint8_t>(p)});
  }
  sim::GameRes game = sim::new_game(list, sim::AiSettings{}, 12345, vq_bench::map_named(map));
  for (int step = 0; step < minutes * 60 * 20; ++step) {
    sim::sim_step(game, sim::kMaxStep);
    game.effects.clear();
    game.messages.clear();
  }
  Recorded out;
  out.older = snapshot_for(game);
  for (int exchange = 0; exchange < 2; ++exchange) {
    for (int step = 0; step < 3; ++step) sim::sim_step(game, 0.04f);
  }
  out.newest = snapshot_for(game);
  return out;
}

const Recorded& small_match() {
  static const Recorded r = record(2, 5, "Zitadelle");
  return r;
}
const Recorded& large_match() {
  static const Recorded r = record(8, 10, "Zitadelle");
  return r;
}

// args: match (0: 2 players, 1: 8 players), base (0: none, 1: n - 2), level
void BM_DeltaCompress(benchmark::State& state) {
  const Recorded& m = state.range(0) == 0 ? small_match() : large_match();
  const bool with_base = state.range(1) != 0;
  const int level = static_cast<int>(state.range(2));
  Bytes delta;
  for (auto _ : state) {
    delta =
        relay::encode_delta(3, with_base ? 1 : 0, with_base ? &m.older : nullptr, m.newest, level);
    benchmark::DoNotOptimize(delta.data());
  }
  state.counters["raw_bytes"] = static_cast<double>(m.newest.size());
  state.counters["delta_bytes"] = static_cast<double>(delta.size() + relay::kRecordHeader);
  state.counters["guest_bytes_per_s"] =
      static_cast<double>(delta.size() + relay::kRecordHeader) * kExchangesPerSecond;
}
BENCHMARK(BM_DeltaCompress)
    ->ArgNames({"players8", "base", "level"})
    ->ArgsProduct({{0, 1}, {0, 1}, {9, 6}})
    ->Unit(benchmark::kMillisecond);

void BM_DeltaRebuild(benchmark::State& state) {
  const Recorded& m = state.range(0) == 0 ? small_match() : large_match();
  const bool with_base = state.range(1) != 0;
  relay::SnapshotRing ring;
  ring.push(1, m.older);
  const Bytes delta =
      relay::encode_delta(3, with_base ? 1 : 0, with_base ? &m.older : nullptr, m.newest);
  for (auto _ : state) {
    auto rebuilt = relay::rebuild_snapshot(delta, ring);
    if (!rebuilt || rebuilt->second != m.newest) state.SkipWithError("rebuild differs");
    benchmark::DoNotOptimize(rebuilt);
  }
}
BENCHMARK(BM_DeltaRebuild)
    ->ArgNames({"players8", "base"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A guest's order to the host and the host's answering snapshot back, both pumps at the game's
// pace, through the fake web server on loopback. The host answers the moment it sees the order,
// as a host whose next snapshot pass is due.
void BM_CommandRoundTrip(benchmark::State& state) {
  namespace pf = engine::platform;
  vq_test::FakeVantorquelServer server;
  ::setenv("VANTORQUEL_SERVER", server.base_url().c_str(), 1);
  auto [status_tx, status_rx] = pf::channel<std::string>();
  auto [host_tx, host_rx] = pf::channel<net::NetEvent>();
  auto shared = std::make_shared<relay::SharedRoom>();
  net::StopFlag host_stop = net::make_stop_flag();
  std::thread host_pump(relay::relay_host_thread, std::move(status_tx), std::move(host_tx), shared,
                        host_stop, relay::PumpOptions{});
  while (!shared->get()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto [guest_tx, guest_rx] = pf::channel<net::NetEvent>();
  net::OutgoingQueue to_host = net::make_outgoing_queue();
  net::StopFlag guest_stop = net::make_stop_flag();
  std::thread guest_pump(relay::relay_client_thread, std::move(guest_tx),
                         std::move(to_host.receiver), *shared->get(), guest_stop,
                         relay::PumpOptions{});
  std::optional<net::OutgoingSender> to_guest;
  while (!to_guest) {
    auto e = host_rx.recv();
    if (!e) break;
    if (auto* c = std::get_if<net::event::Connected>(&*e)) to_guest = c->outgoing;
  }
  const Bytes snapshot = large_match().newest;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    to_host.sender.send(Bytes{4, 1, 2, 3});
    for (bool answered = false; !answered;) {
      auto e = host_rx.recv();
      if (!e) break;
      if (std::holds_alternative<net::event::Frame>(*e)) {
        to_guest->send(snapshot);
        answered = true;
      }
    }
    for (bool back = false; !back;) {
      auto e = guest_rx.recv();
      if (!e) break;
      back = std::holds_alternative<net::event::Frame>(*e);
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  guest_stop->store(true);
  host_stop->store(true);
  guest_pump.join();
  host_pump.join();
  ::unsetenv("VANTORQUEL_SERVER");
}
BENCHMARK(BM_CommandRoundTrip)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

}  // namespace
