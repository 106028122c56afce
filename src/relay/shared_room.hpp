#pragma once
// The room of the relay host, as the host pump publishes it for the internet lobby listing.
// Only the room name is shared; the token stays with the pump.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace relay {

struct SharedRoom {
  mutable std::mutex mutex;
  std::optional<std::string> room;

  void set(std::optional<std::string> value) {
    std::lock_guard lock(mutex);
    room = std::move(value);
  }
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex);
    return room;
  }
};

}  // namespace relay
