/*
 * Runs blocking HTTP requests over one reusable libcurl handle per HttpAgent. Each public method
 * prepares its body and header list and goes through Impl::run() or Impl::stream() to
 * Impl::perform(), which sets the options and waits. Meanwhile libcurl calls on_header() and
 * on_body(), which record the answer in a Transfer, pass body bytes to a sink or stop the request.
 * As a callback can only signal a stop by its return value, flags in the Transfer tell perform()
 * and stream() the reason. Requests on one agent must not overlap across threads.
 */
#include "engine/platform/http.hpp"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/platform/text.hpp"

namespace engine::platform {

namespace {

// Set up once for the whole process, even when several threads create their first agent together.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string text) {
  // tolower() is undefined for negative values, which a plain char may hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// What one request collects while libcurl runs it.
struct Transfer {
  CURL* curl = nullptr;
  HttpResponse response;
  // Limits only the body collected in response; bytes handed to the sink are not counted.
  std::size_t max_body = 0;
  bool too_large = false;
  // Borrowed from the caller of stream(), as is on_headers; both stay null for requests that
  // collect their body.
  const HttpAgent::Sink* sink = nullptr;
  const std::function<void(const HttpResponse&)>* on_headers = nullptr;
  bool streaming = false;  // decided with the first body bytes: success status and a sink
  bool decided = false;
  bool sink_aborted = false;
  const HttpConfig* config = nullptr;
  long header_status = 0;        // of the header block being read
  std::string refused_redirect;  // a redirect target the policy refused
};

bool scheme_allowed(HttpProtocols protocols, std::string_view url) {
  const std::string head = lower(std::string(url.substr(0, 8)));
  if (head.starts_with("https://")) return true;
  return protocols == HttpProtocols::HttpAndHttps && head.starts_with("http://");
}

// The redirect target `location` resolved against the address being answered.
std::string resolve_location(CURL* curl, std::string_view location) {
  char* current = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current);
  CURLU* u = curl_url();
  // Stays as the result if resolving fails. A relative target such as "/login" then has no scheme
  // and is refused by scheme_allowed().
  std::string out(location);
  if (u != nullptr && current != nullptr &&
      curl_url_set(u, CURLUPART_URL, current, 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, out.c_str(), 0) == CURLUE_OK) {
    char* full = nullptr;
    if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) {
      out = full;
      curl_free(full);
    }
  }
  curl_url_cleanup(u);
  return out;
}

// Called by libcurl once per header line, status lines included. The empty line that ends a block
// has no colon and is passed over.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    t.response.headers.clear();  // a redirect or an interim answer: start over
    const auto blank = line.find(' ');
    // In "HTTP/1.1 302 Found" the blank is at index 8, so the three characters from index 9 give
    // 302. A line without a blank counts as status 0.
    t.header_status =
        blank == std::string_view::npos
            ? 0
            : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name = lower(trim(line.substr(0, colon)));
    std::string value = trim(line.substr(colon + 1));
    // Only a 3xx answer makes Location a redirect; elsewhere, as in a 201, it is an ordinary
    // header.
    if (name == "location" && t.header_status >= 300 && t.header_status < 400) {
      // Checked here, before libcurl follows it: the target is never contacted when refused.
      std::string target = resolve_location(t.curl, value);
      if (!scheme_allowed(t.config->protocols, target) ||
          (t.config->allow_redirect && !t.config->allow_redirect(target))) {
        t.refused_redirect = std::move(target);
        // A count other than the line's length makes libcurl abort with a write error; perform()
        // recognises the case by refused_redirect.
        return 0;
      }
    }
    t.response.headers.emplace_back(std::move(name), std::move(value));
  }
  return size * count;
}

// Called for each piece of the body. The first piece fixes whether all of them go to the sink or
// are collected in response.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!t.decided) {
    t.decided = true;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.response.status);
    // Error bodies are collected even for a streaming request, so the sink sees only data from a
    // successful answer and perform() can put the rest into HttpError.
    t.streaming = t.sink != nullptr && t.response.status < 300;
    // Runs before the first sink call, so the receiver knows the status and headers when data
    // arrives.
    if (t.streaming && t.on_headers != nullptr) (*t.on_headers)(t.response);
  }
  if (t.streaming) {
    if (!(*t.sink)(std::span(reinterpret_cast<const std::uint8_t*>(data), n))) {
      t.sink_aborted = true;
      return 0;
    }
    return n;
  }
  // Checked before the append; a body of exactly max_body bytes still passes.
  if (t.response.body.size() + n > t.max_body) {
    t.too_large = true;
    return 0;
  }
  t.response.body.append(data, n);
  return n;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    // Stored names are lower case and the comparison is exact, so a name with capitals never
    // matches. Of repeated headers the first wins.
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> body_text(const std::string& body, std::size_t max_bytes) {
  // An oversized body is refused as a whole rather than cut, which could split a character.
  if (body.size() > max_bytes || !is_valid_utf8(body)) return std::nullopt;
  return body;
}

namespace {

// Percent-encodes all but the unreserved characters; a blank becomes `blank` when it is set.
void percent_encode(std::string& out, std::string_view text, char blank) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ascii_alnum =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (ascii_alnum || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else if (c == ' ' && blank != '\0') {
      out += blank;
    } else {
      out += '%';
      // The high half of the byte comes first: a blank (0x20) becomes "%20", and a two-byte UTF-8
      // character such as "ä" becomes "%C3%A4".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Each field adds at least its "=", so out is empty only before the first one. The fields a:
    // "x y" and b: "1&2" give "a=x+y&b=1%262".
    if (!out.empty()) out += '&';
    percent_encode(out, name, '+');
    out += '=';
    percent_encode(out, value, '+');
  }
  return out;
}

std::string query_component(std::string_view text) {
  std::string out;
  // No substitute for blanks here: they become "%20", not the "+" that form bodies use.
  percent_encode(out, text, '\0');
  return out;
}

struct HttpAgent::Impl {
  HttpConfig config;
  CURL* curl = nullptr;

  enum class Method { Get, Post };

  // Runs one request to its end and turns the outcome into a response or an HttpError. The
  // Transfer, body and headers must stay alive until it returns, because libcurl holds only
  // pointers to them.
  HttpResult perform(const std::string& url, Method method, const std::string* body,
                     curl_slist* headers, Transfer& t) {
    // Drops the options of the previous request, such as POST or its header list, but keeps open
    // connections for reuse.
    curl_easy_reset(curl);
    char error_buffer[CURL_ERROR_SIZE] = {};
    t.curl = curl;
    t.config = &config;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Stops libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, config.connect_timeout_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, config.overall_timeout_ms);
    if (config.stall_timeout_ms > 0) {
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
      // libcurl takes whole seconds here, so the value is rounded up: 1500 ms become 2 s. Rounding
      // down would turn 500 ms into 0, which switches the check off.
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (config.stall_timeout_ms + 999) / 1000);
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT, config.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    const char* protocols = config.protocols == HttpProtocols::HttpsOnly ? "https" : "http,https";
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    // The same limit for redirects as for the first address, enforced by libcurl in addition to
    // the check in on_header().
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (method == Method::Post) {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      // With an explicit length, zero bytes in the body do not end it early.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(body != nullptr ? body->size() : 0));
      // An empty string rather than null, since libcurl would otherwise fetch the body through its
      // read callback. The data is not copied.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body != nullptr ? body->data() : "");
    }
    if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(curl);
    char* answered = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &answered);
    long redirects = 0;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
    const std::string effective = answered != nullptr ? answered : url;
    if (rc != CURLE_OK) {
      HttpError error;
      error.url = effective;
      error.redirected = redirects > 0;
      // A stop by a callback reaches this point as a general write error, so the recorded reasons
      // are tested before libcurl's own text is used.
      if (t.too_large) {
        error.kind = HttpError::Kind::TooLarge;
        error.text = "Antwort zu groß";
      } else if (!t.refused_redirect.empty()) {
        error.text = "Weiterleitung nach " + t.refused_redirect + " abgelehnt";
      } else {
        error.text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc);
      }
      return error;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.response.status);
    // libcurl counts a 404 as a completed transfer, so error statuses are sorted out here, with
    // their body kept for the caller.
    if (t.response.status >= 400) {
      HttpError error;
      error.kind = HttpError::Kind::Status;
      error.status = t.response.status;
      error.body = std::move(t.response.body);
      error.url = effective;
      error.redirected = redirects > 0;
      error.text = "HTTP-Status " + std::to_string(error.status);
      return error;
    }
    t.response.url = effective;
    t.response.redirected = redirects > 0;
    return std::move(t.response);
  }

  HttpResult stream(const std::string& url, Method method, const std::string* body,
                    curl_slist* headers, const std::function<void(const HttpResponse&)>& on_headers,
                    const Sink& sink);

  HttpResult run(const std::string& url, Method method, const std::string* body,
                 curl_slist* headers, std::size_t max_body) {
    Transfer t;
    t.max_body = max_body;
    return perform(url, method, body, headers, t);
  }
};

HttpAgent::HttpAgent(HttpConfig config) : impl_(new Impl{std::move(config), nullptr}) {
  // Has to come before curl_easy_init(), which would otherwise do the global setup itself, outside
  // the once_flag.
  global_init();
  impl_->curl = curl_easy_init();
  if (impl_->curl == nullptr) {
    std::fputs("fatal: libcurl could not create a handle\n", stderr);
    std::abort();
  }
}

// The source is left without an Impl; after that it may only be destroyed or assigned to, since
// the request methods use impl_ unchecked.
HttpAgent::HttpAgent(HttpAgent&& other) noexcept : impl_(std::exchange(other.impl_, nullptr)) {}

HttpAgent& HttpAgent::operator=(HttpAgent&& other) noexcept {
  // The old handle moves to other and is released when that is destroyed.
  std::swap(impl_, other.impl_);
  return *this;
}

HttpAgent::~HttpAgent() {
  if (impl_ == nullptr) return;
  curl_easy_cleanup(impl_->curl);
  delete impl_;
}

HttpResult HttpAgent::get(const std::string& url, std::size_t max_body) {
  return impl_->run(url, Impl::Method::Get, nullptr, nullptr, max_body);
}

HttpResult HttpAgent::post_empty(const std::string& url, std::size_t max_body) {
  return impl_->run(url, Impl::Method::Post, nullptr, nullptr, max_body);
}

HttpResult HttpAgent::post_bytes(const std::string& url, std::span<const std::uint8_t> body,
                                 const std::vector<std::pair<std::string, std::string>>& headers,
                                 std::size_t max_body) {
  const std::string data(reinterpret_cast<const char*>(body.data()), body.size());
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  HttpResult result = impl_->run(url, Impl::Method::Post, &data, list, max_body);
  // Freed only after the request, because libcurl uses the list without copying it. The same holds
  // in the other methods that build one.
  curl_slist_free_all(list);
  return result;
}

HttpResult HttpAgent::post_form(const std::string& url,
                                const std::vector<std::pair<std::string, std::string>>& fields,
                                std::size_t max_body) {
  const std::string data = form_encode(fields);
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  HttpResult result = impl_->run(url, Impl::Method::Post, &data, list, max_body);
  curl_slist_free_all(list);
  return result;
}

HttpResult HttpAgent::get_stream(const std::string& url,
                                 const std::function<void(const HttpResponse&)>& on_headers,
                                 const Sink& sink) {
  return impl_->stream(url, Impl::Method::Get, nullptr, nullptr, on_headers, sink);
}

HttpResult HttpAgent::post_stream(const std::string& url, std::span<const std::uint8_t> body,
                                  const std::vector<std::pair<std::string, std::string>>& headers,
                                  const std::function<void(const HttpResponse&)>& on_headers,
                                  const Sink& sink) {
  const std::string data(reinterpret_cast<const char*>(body.data()), body.size());
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  HttpResult result = impl_->stream(url, Impl::Method::Post, &data, list, on_headers, sink);
  curl_slist_free_all(list);
  return result;
}

HttpResult HttpAgent::Impl::stream(const std::string& url, Method method, const std::string* body,
                                   curl_slist* headers,
                                   const std::function<void(const HttpResponse&)>& on_headers,
                                   const Sink& sink) {
  Transfer t;
  // Applies to answers that do not go to the sink, such as error bodies.
  t.max_body = kDefaultMaxBody;
  t.sink = &sink;
  t.on_headers = &on_headers;
  HttpResult result = perform(url, method, body, headers, t);
  // on_body() never ran, so the announcement is made up for here; the sink is not called at all.
  if (result.ok() && !t.decided) {
    on_headers(*result);  // an empty body: the headers were never announced
  }
  // Replaces libcurl's write error text, as the receiver itself ended the transfer by returning
  // false.
  if (!result.ok() && t.sink_aborted) {
    HttpError error = result.error();
    error.text = "Übertragung abgebrochen";
    return error;
  }
  return result;
}

}  // namespace engine::platform
