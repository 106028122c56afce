#pragma once
// Starting the detached workers of the network. A thread that cannot be started must not stop
// the program: the caller gets false and still holds what it meant to hand over (through the
// shared arguments), so it can end the connection cleanly.
#include <system_error>
#include <thread>
#include <utility>

namespace net {

inline constexpr char kThreadFailed[] = "Netzwerk-Thread konnte nicht gestartet werden";

// Move-only arguments of a worker, shared between the starter and the started thread.
template <class T>
struct ThreadArgs {
  explicit ThreadArgs(T v) : value(std::move(v)) {}
  T value;
};

template <class F>
bool spawn_detached(const F& body) {
  try {
    std::thread(body).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace net
