#pragma once
// Relay pumps on their own threads against the fake web server, paced fast, with helpers that
// wait for what the pumps report. Every wait is bounded.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/platform/channel.hpp"
#include "online/web.hpp"
#include "relay/pump.hpp"
#include "support/fake_vantorquel_server.hpp"
#include "util/unicode.hpp"

namespace relay_test {

namespace pf = engine::platform;
using namespace std::chrono_literals;
using relay::Bytes;
using vq_test::FakeVantorquelServer;

// The web server's words as a status line quotes them.
inline std::string marked(const std::string& quote) {
  return std::string(util::kQuoteStart) + quote + std::string(util::kQuoteEnd);
}

inline Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

inline relay::PumpOptions fast() {
  relay::PumpOptions o;
  o.exchange = 15ms;
  o.nap = 2ms;
  return o;
}

// Polls `done` every 2 ms for at most 10 s.
inline bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return done();
}

// Collects what a channel of events delivers.
template <class T>
struct Collector {
  pf::Receiver<T> rx;
  std::vector<T> got{};
  void drain() {
    for (;;) {
      auto r = rx.try_recv();
      if (r.status != pf::RecvStatus::Value) return;
      got.push_back(std::move(*r.value));
    }
  }
  // Waits until `pred` holds for some received item; that item's index.
  std::optional<std::size_t> wait_for(const std::function<bool(const T&)>& pred,
                                      std::size_t from = 0) {
    std::optional<std::size_t> found;
    eventually([&] {
      drain();
      for (std::size_t i = from; i < got.size(); ++i) {
        if (pred(got[i])) {
          found = i;
          return true;
        }
      }
      return false;
    });
    return found;
  }
};

class RelayFixture : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("VANTORQUEL_SERVER", server_.base_url().c_str(), 1); }
  void TearDown() override {
    for (auto& stop : stops_) stop->store(true);
    for (auto& t : threads_) t.join();
    ::unsetenv("VANTORQUEL_SERVER");
  }

  // Records of a raw exchange as peer `peer`.
  std::vector<relay::RelayRecord> io(const std::string& room, std::uint16_t peer,
                                     const std::string& token, const Bytes& body = {}) {
    auto r = relay::relay_post(agent_, room, peer, token, body);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? std::move(*r) : std::vector<relay::RelayRecord>{};
  }

  // Exchanges as peer until a record arrives; the records of that reply.
  std::vector<relay::RelayRecord> io_until_some(const std::string& room, std::uint16_t peer,
                                                const std::string& token) {
    std::vector<relay::RelayRecord> got;
    eventually([&] {
      got = io(room, peer, token);
      return !got.empty();
    });
    return got;
  }

  std::size_t io_count(const std::string& peer) const {
    std::size_t n = 0;
    for (const auto& r : server_.requests("io")) n += r.param("peer") == peer ? 1 : 0;
    return n;
  }
  // Waits until the pump of `peer` has finished `n` more exchanges than now.
  void wait_exchanges(const std::string& peer, std::size_t n) {
    const std::size_t target = io_count(peer) + n;
    ASSERT_TRUE(eventually([&] { return io_count(peer) >= target; }));
  }

  template <class F>
  void run(F body) {
    threads_.emplace_back(std::move(body));
  }
  net::StopFlag stop_flag() {
    stops_.push_back(net::make_stop_flag());
    return stops_.back();
  }

  FakeVantorquelServer server_;
  pf::HttpAgent agent_{online::relay_http_config()};
  std::vector<std::thread> threads_;
  std::vector<net::StopFlag> stops_;
};

}  // namespace relay_test
