#pragma once
// A scriptable web server on loopback for tests of everything that talks HTTP: routes by
// method and exact path, fixed or computed replies with status, headers, body and a delay,
// and a log of every request it saw.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace vq_test {

struct FakeRequest {
  std::string method;
  std::string path;                                // without the query
  std::string target;                              // path and query as sent
  std::multimap<std::string, std::string> params;  // query and form fields, decoded
  std::multimap<std::string, std::string> headers;
  std::string body{};
  std::string header(const std::string& name) const;
  std::string param(const std::string& name) const;
};

struct FakeReply {
  int status = 200;
  std::string body{};
  std::string content_type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers{};
  std::chrono::milliseconds delay{0};  // before the answer; keep it short, tests wait for it
  bool chunked = false;                // sent in chunks without a Content-Length
  // When set, the whole body's Content-Length is announced but the connection is dropped
  // after this many bytes, as when the line goes down.
  std::optional<std::size_t> cut_after{};
};

class FakeWebServer {
 public:
  FakeWebServer();  // listens on 127.0.0.1, on a free port
  ~FakeWebServer();
  FakeWebServer(const FakeWebServer&) = delete;
  FakeWebServer& operator=(const FakeWebServer&) = delete;

  using Handler = std::function<FakeReply(const FakeRequest&)>;
  void on(const std::string& method, const std::string& path, Handler handler);
  void on(const std::string& method, const std::string& path, FakeReply reply);

  int port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<FakeRequest> requests() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<FakeRequest> log_;
};

}  // namespace vq_test
