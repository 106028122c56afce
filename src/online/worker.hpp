#pragma once
// Starting the detached one-request workers of the web-server features.
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace online {

// A worker that cannot start is a broken machine, not a network failure: the feature names
// itself in the last words.
template <class F, class... Args>
void detach_worker(const char* feature, F body, Args&&... args) {
  try {
    std::thread(body, std::forward<Args>(args)...).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "%s: no worker thread: %s\n", feature, e.what());
    std::abort();
  }
}

}  // namespace online
