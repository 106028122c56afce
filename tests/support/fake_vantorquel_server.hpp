#pragma once
// The game's web server in miniature, on loopback, for tests and two-process checks: the relay
// rooms, the internet lobby, the lobby chat and the update files. It behaves as a correct
// server does (tokens checked, a guest's records stamped with its own peer number, notices
// reserved to the server), so a client that relies on a lax server fails here. Switches make
// it fail the way a real server and line can, and every request is logged.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_web_server.hpp"

namespace vq_test {

// One fault, applied to the requests of one action ("open", "join", "io", "leave", "list",
// "host", "close", "sagen", "ping", "lesen", "latest", "file") or to all ("").
struct FakeFault {
  enum class Kind {
    Refuse,  // answers `status` with "fehler={message}"
    Delay,   // answers normally after `delay`
    Stall,   // says nothing for `delay`, then drops the connection
    Close,   // announces a body, sends none of it and drops the connection
  };
  Kind kind = Kind::Refuse;
  std::string action{};
  int status = 500;
  std::string message = "Serverfehler";
  std::chrono::milliseconds delay{0};
  int times = -1;      // how many requests it hits; -1 for all
  std::string peer{};  // relay requests: only those of this peer number ("" for all)
};

// One entry of the internet lobby as the server keeps it.
struct FakeListing {
  std::uint64_t number = 0;  // the server's counter, field 1 of the list
  std::string id;            // the announcer's identity; never published
  std::string room, name, map, version;
  std::string players, max;  // as announced
};

struct FakeChatLine {
  std::uint64_t id = 0;
  std::string name;
  std::string text;
};

struct FakePresence {
  std::string name, version, ort;
};

class FakeVantorquelServer {
 public:
  FakeVantorquelServer();

  std::string base_url() const { return web_.base_url(); }
  std::vector<FakeRequest> requests() const { return web_.requests(); }
  // The logged requests of one action, in order (see FakeFault for the names).
  std::vector<FakeRequest> requests(const std::string& action) const;
  static std::string action_of(const FakeRequest& request);
  // The underlying server, for extra routes.
  FakeWebServer& web() { return web_; }

  // --- Faults
  void add_fault(FakeFault fault);
  void clear_faults();
  // Every relay token counts as wrong (403) while set.
  void set_reject_tokens(bool reject);

  // --- Relay
  // The rooms, and the peers of a room, as they stand (closed rooms included until emptied).
  std::vector<std::string> rooms() const;
  std::vector<std::uint16_t> guests(const std::string& room) const;
  // Appends raw bytes to what the next "io" reply of that peer carries (0 is the host): forged
  // records, bombs, incomplete tails.
  void inject(const std::string& room, std::uint16_t peer, std::string raw);
  // A record as the relay writes it.
  static std::string record(std::uint8_t flags, std::uint16_t peer, std::string_view data);
  // A DEFLATED record whose data inflates to `inflated` zero bytes.
  static std::string bomb_record(std::uint16_t peer, std::size_t inflated);

  // --- Lobby
  std::vector<FakeListing> listings() const;
  // Replaces the list reply by this body while set (for parser and size tests).
  void set_list_body(std::optional<std::string> body);

  // --- Lobby chat
  std::vector<FakeChatLine> chat_lines() const;
  std::map<std::string, FakePresence> presence() const;  // by identity
  void add_chat_line(std::string name, std::string text);

  // --- Updates
  void set_latest(std::string manifest);                      // "/updates/latest.txt"
  void set_file(const std::string& name, std::string bytes);  // "/updates/{name}"

 private:
  struct Guest {
    std::string token;
    std::string inbox;
  };
  struct Room {
    std::string host_token;
    std::string host_inbox;
    bool closed = false;  // the host left; guests still collect their notice
    std::uint16_t next_peer = 1;
    std::map<std::uint16_t, Guest> guests;
  };

  using Route = std::function<FakeReply(const FakeRequest&)>;
  FakeReply handle(const FakeRequest& request, const Route& body);
  std::optional<FakeReply> fault_for(const FakeRequest& request);
  FakeReply relay(const FakeRequest& request);
  FakeReply relay_io(const FakeRequest& request, Room& room, const std::string& room_name,
                     std::uint16_t peer);
  FakeReply lobby_get(const FakeRequest& request);
  FakeReply lobby_post(const FakeRequest& request);
  FakeReply treff(const FakeRequest& request);
  std::string random_text(std::size_t n, std::string_view alphabet);

  FakeWebServer web_;
  mutable std::mutex mutex_;
  std::vector<FakeFault> faults_;
  bool reject_tokens_ = false;
  std::map<std::string, Room> rooms_;
  std::vector<FakeListing> listings_;
  std::uint64_t listing_counter_ = 0;
  std::optional<std::string> list_body_;
  std::vector<FakeChatLine> chat_;
  std::map<std::string, FakePresence> presence_;
  std::uint64_t random_state_;
};

}  // namespace vq_test
