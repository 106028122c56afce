// Serves the relay, the internet lobby, the lobby chat and the update files on 127.0.0.1.
// Prints its base address as the first line, then a line per request it answered, and runs
// until standard input closes.
//
//   vq-fake-server [--latest FILE] [--file NAME=PATH]...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "support/fake_vantorquel_server.hpp"

namespace {

bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vq_test::FakeVantorquelServer server;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string bytes;
    if (arg == "--latest" && i + 1 < argc) {
      if (!read_whole(argv[++i], bytes)) {
        std::fprintf(stderr, "vq-fake-server: %s nicht lesbar\n", argv[i]);
        return 1;
      }
      server.set_latest(bytes);
    } else if (arg == "--file" && i + 1 < argc) {
      const std::string entry = argv[++i];
      const std::size_t eq = entry.find('=');
      if (eq == std::string::npos || !read_whole(entry.substr(eq + 1), bytes)) {
        std::fprintf(stderr, "vq-fake-server: --file NAME=PFAD erwartet, %s nicht lesbar\n",
                     entry.c_str());
        return 1;
      }
      server.set_file(entry.substr(0, eq), bytes);
    } else {
      std::fprintf(stderr, "Aufruf: vq-fake-server [--latest DATEI] [--file NAME=PFAD]...\n");
      return 1;
    }
  }
  std::cout << server.base_url() << std::endl;

  // The log goes out as it grows; the token header is the client's secret and stays out.
  std::atomic<bool> done{false};
  std::thread logger([&] {
    std::size_t printed = 0;
    while (!done.load()) {
      const auto log = server.requests();
      for (; printed < log.size(); ++printed) {
        const vq_test::FakeRequest& r = log[printed];
        std::cout << r.method << ' ' << r.target << " body=" << r.body.size()
                  << (r.header("X-Token").empty() ? "" : " token=ja");
        if (r.path != "/api/relay.php") {
          for (const auto& [key, value] : r.params) std::cout << ' ' << key << '=' << value;
        }
        std::cout << '\n';
      }
      std::cout.flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  done.store(true);
  logger.join();
  return 0;
}
