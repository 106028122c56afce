/*
 * Runs an httplib server on a loopback port in its own thread and answers from a table of handlers
 * keyed by method and exact path. Each request is copied into a FakeRequest, logged and given to
 * its handler, whose FakeReply goes out whole, chunked or cut off. mutex_ guards only the log and
 * the table; handlers run outside it and possibly at the same time, so they must lock their own
 * state.
 */
#include "support/fake_web_server.hpp"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vq_test {

// Header names are compared without regard to case. A missing header reads like an empty one.
std::string FakeRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (::strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

std::string FakeRequest::param(const std::string& name) const {
  const auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

FakeWebServer::FakeWebServer() : server_(std::make_unique<httplib::Server>()) {
  const auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
    FakeRequest request;
    request.method = req.method;
    request.path = req.path;
    request.target = req.target;
    request.body = req.body;
    for (const auto& [k, v] : req.params) request.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) request.headers.emplace(k, v);
    // Form fields join the query's parameters, so param() finds both. The type must match exactly,
    // without a charset.
    if (req.get_header_value("Content-Type") == "application/x-www-form-urlencoded") {
      httplib::Params form;
      httplib::detail::parse_query_text(req.body, form);
      for (const auto& [k, v] : form) request.params.emplace(k, v);
    }
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      // Logged before it is answered, so unknown paths and dropped replies are recorded too.
      log_.push_back(request);
      const auto it = routes_.find({req.method, req.path});
      // Copied out so that it runs without the lock: it may call on() or requests() itself, and a
      // slow one holds up no other request.
      if (it != routes_.end()) handler = it->second;
    }
    FakeReply reply = handler ? handler(request) : FakeReply{404, "fehler=unbekannt", {}, {}, {}};
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    if (reply.cut_after) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      const std::size_t cut = std::min(*reply.cut_after, body->size());
      // Announces the full length but sends only `cut` bytes: of 64 with a cut at 10, the first
      // call sends 10 and the next, at offset 10, gives up. The body is shared because the
      // provider runs after this function has returned.
      res.set_content_provider(
          body->size(), reply.content_type,
          [body, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset >= cut) return false;  // drops the connection
            return sink.write(body->data() + offset, cut - offset);
          });
    } else if (reply.chunked) {
      auto body = std::make_shared<std::string>(std::move(reply.body));
      res.set_chunked_content_provider(
          reply.content_type, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
              // Pieces of at most 64 KiB: 150000 bytes go out as 65536, 65536 and 18928.
              const std::size_t n = std::min<std::size_t>(body->size() - offset, 65536);
              return sink.write(body->data() + offset, n);
            }
            sink.done();
            return true;
          });
    } else {
      res.set_content(reply.body, reply.content_type.c_str());
    }
  };
  server_->Get(".*", dispatch);
  server_->Post(".*", dispatch);
  // Bound before the thread starts, so the port is known when the constructor returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    std::fputs("fatal: the fake web server could not bind to loopback\n", stderr);
    std::abort();
  }
  // The wait below ensures that a quick destructor stops a server that is really running.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeWebServer::~FakeWebServer() {
  // Ends the listening loop; the join must follow before server_ is destroyed.
  server_->stop();
  thread_.join();
}

void FakeWebServer::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(handler);
}

void FakeWebServer::on(const std::string& method, const std::string& path, FakeReply reply) {
  on(method, path, [reply](const FakeRequest&) { return reply; });
}

std::vector<FakeRequest> FakeWebServer::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

}  // namespace vq_test
