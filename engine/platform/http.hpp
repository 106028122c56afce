#pragma once
// Blocking HTTP client on libcurl, one agent per worker thread. An answer with an error status
// (400 and above) is a failure of its own kind that still carries the status and the body, so
// callers can show the server's message; transport failures carry libcurl's text.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/result.hpp"

namespace engine::platform {

// Which schemes a request may use: the first address and every redirect target alike.
enum class HttpProtocols { HttpAndHttps, HttpsOnly };

struct HttpConfig {
  long connect_timeout_ms = 5000;   // establishing the connection, TLS included
  long overall_timeout_ms = 30000;  // the whole exchange, body included; 0 for none
  std::string user_agent{};
  HttpProtocols protocols = HttpProtocols::HttpAndHttps;
  // When above 0, the request fails once no byte has arrived for this long. With the overall
  // time-out at 0 this bounds a long download by its silence instead of its length.
  long stall_timeout_ms = 0;
  // When set, every redirect target (an absolute address) must pass it, else the request
  // fails before the target is contacted.
  std::function<bool(const std::string& url)> allow_redirect{};
};

struct HttpResponse {
  long status = 0;
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};  // names in lower case
  std::string url{};        // the address that answered, after any redirects
  bool redirected = false;  // whether a redirect was followed to reach it

  std::optional<std::string> header(std::string_view lower_name) const;
};

struct HttpError {
  enum class Kind { Status, Transport, TooLarge };
  Kind kind = Kind::Transport;
  long status = 0;     // for Kind::Status
  std::string body{};  // for Kind::Status: the response body as received
  // The address that answered a Kind::Status failure (after any redirects); for the other
  // kinds the last address tried, or empty when none was.
  std::string url{};
  bool redirected = false;  // whether a redirect was followed on the way to `url`
  std::string text{};       // a text for the user: libcurl's for transport failures
};

using HttpResult = Result<HttpResponse, HttpError>;

// A body as text: valid UTF-8 and at most `max_bytes` long, else nothing.
std::optional<std::string> body_text(const std::string& body, std::size_t max_bytes);

class HttpAgent {
 public:
  explicit HttpAgent(HttpConfig config);
  HttpAgent(HttpAgent&&) noexcept;
  HttpAgent& operator=(HttpAgent&&) noexcept;
  ~HttpAgent();

  // Bodies larger than `max_body` end the request with Kind::TooLarge.
  static constexpr std::size_t kDefaultMaxBody = 0xA00000;

  HttpResult get(const std::string& url, std::size_t max_body = kDefaultMaxBody);
  HttpResult post_empty(const std::string& url, std::size_t max_body = kDefaultMaxBody);
  HttpResult post_bytes(const std::string& url, std::span<const std::uint8_t> body,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        std::size_t max_body = kDefaultMaxBody);
  HttpResult post_form(const std::string& url,
                       const std::vector<std::pair<std::string, std::string>>& fields,
                       std::size_t max_body = kDefaultMaxBody);

  // Streams a successful GET's body into `sink` piece by piece (the response handed to
  // `on_headers` has status and headers but no body). The sink returns false to abort, which
  // fails the request with its transport text. An error status is reported with its body.
  using Sink = std::function<bool(std::span<const std::uint8_t>)>;
  Result<HttpResponse, HttpError> get_stream(
      const std::string& url, const std::function<void(const HttpResponse&)>& on_headers,
      const Sink& sink);
  // The same for a POST of a raw body with extra headers.
  Result<HttpResponse, HttpError> post_stream(
      const std::string& url, std::span<const std::uint8_t> body,
      const std::vector<std::pair<std::string, std::string>>& headers,
      const std::function<void(const HttpResponse&)>& on_headers, const Sink& sink);

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};

// Percent-encoding of a form field (application/x-www-form-urlencoded).
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

// One name or value of a URL query, percent-encoded: only letters, digits and "-._~" stay as
// they are, every other byte (blank, "&", "=", "+", "%", non-ASCII) becomes "%XX".
std::string query_component(std::string_view text);

}  // namespace engine::platform
