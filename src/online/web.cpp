/*
 * Configures the HTTP agents and turns replies into values and texts for the user. A body is first
 * checked for length and encoding by text_body; ReplyLines then walks it, next_key_value splits
 * its lines and reply_value searches the pairs. The walkers return views, so the body must outlive
 * them. Server messages pass through shown_text before display, and both client texts share one
 * formatter.
 */
#include "online/web.hpp"

#include <array>
#include <cstdint>

#include "engine/platform/env.hpp"
#include "engine/platform/random.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace online {

namespace pf = engine::platform;

std::string server_base_url() {
  std::string base = pf::env_var("VANTORQUEL_SERVER").value_or(kDefaultServer);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string user_agent() {
  return "Vantorquel/" + std::string(util::kProgramVersion);
}

namespace {

// Both times are in milliseconds.
pf::HttpConfig agent_config(long connect_ms, long overall_ms) {
  pf::HttpConfig config;
  config.connect_timeout_ms = connect_ms;
  config.overall_timeout_ms = overall_ms;
  config.user_agent = user_agent();
  return config;
}

}  // namespace

pf::HttpConfig online_http_config() {
  return agent_config(5000, 30000);
}

pf::HttpAgent online_http_agent() {
  return pf::HttpAgent(online_http_config());
}

pf::HttpConfig relay_http_config() {
  return agent_config(6000, 15000);
}

pf::HttpAgent relay_http_agent() {
  return pf::HttpAgent(relay_http_config());
}

pf::HttpConfig lobby_chat_http_config() {
  return agent_config(5000, 10000);
}

pf::HttpAgent lobby_chat_http_agent() {
  return pf::HttpAgent(lobby_chat_http_config());
}

std::optional<std::string> text_body(const std::string& body) {
  return pf::body_text(body, kMaxTextBody);
}

// `pos` always rests on the start of the next line. For "a\r\nb" the first call returns "a" and
// moves to 3, the second returns "b" and moves to the end, the third returns nothing. A blank line
// comes back as an empty view, which is not the end.
std::optional<std::string_view> ReplyLines::next() {
  if (pos >= text.size()) return std::nullopt;
  const std::size_t end = text.find('\n', pos);
  std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::optional<std::pair<std::string_view, std::string_view>> next_key_value(ReplyLines& lines) {
  while (std::optional<std::string_view> line = lines.next()) {
    // A last line without its "\n" may still end in "\r".
    if (line->ends_with('\r')) line->remove_suffix(1);
    const std::size_t eq = line->find('=');
    if (eq == std::string_view::npos) continue;
    // Later "=" signs stay in the value: "a = b=c" gives "a" and "b=c".
    return std::pair{util::trim_white_space(line->substr(0, eq)),
                     util::trim_white_space(line->substr(eq + 1))};
  }
  return std::nullopt;
}

// The result is a copy, so it may outlive `body`. A key with nothing after its "=" yields an empty
// string, a missing key yields nothing.
std::optional<std::string> reply_value(std::string_view body, std::string_view key) {
  ReplyLines lines{body};
  while (const auto pair = next_key_value(lines)) {
    if (pair->first == key) return std::string(pair->second);
  }
  return std::nullopt;
}

std::string web_error_text(const pf::HttpError& error) {
  if (error.kind != pf::HttpError::Kind::Status) return error.text;
  const std::string body = text_body(error.body).value_or(std::string());
  // Trimmed before the prefix test, which looks only at the front; the cap comes last, so the
  // prefix does not count towards it.
  std::string_view message = util::trim_white_space(body);
  while (message.starts_with("fehler=")) message.remove_prefix(7);
  return shown_text(message, kMaxShownText) + " (" + std::to_string(error.status) + ")";
}

namespace {

std::string status_code_text(const std::string& first, const std::string& answered, bool redirected,
                             long status) {
  const std::string& at = answered.empty() ? first : answered;
  std::string text = at + ": status code " + std::to_string(status);
  // The flag also catches a redirect that led back to the first address, where comparing the two
  // would show no difference.
  if (redirected || at != first) text += " (redirected from " + first + ")";
  return text;
}

}  // namespace

std::string client_failure_text(const std::string& url, const pf::HttpError& error) {
  if (error.kind != pf::HttpError::Kind::Status) return error.text;
  return status_code_text(url, error.url, error.redirected, error.status);
}

std::string client_status_text(const std::string& url, const pf::HttpResponse& reply) {
  return status_code_text(url, reply.url, reply.redirected, reply.status);
}

std::string random_client_id() {
  // Sixteen bytes give the 32 digits, high half first: 0xA3 becomes "a3".
  std::array<std::uint8_t, 16> bytes{};
  pf::random_bytes(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (const std::uint8_t b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

std::string shown_text(std::string_view text, std::size_t max_chars) {
  std::string out;
  std::size_t kept = 0;
  // `pos` is moved on by next_code_point while `kept` counts code points, so the cut never splits
  // a character. The result can be longer in bytes than `max_chars`: 32 code points take up to 128
  // bytes.
  for (std::size_t pos = 0; pos < text.size() && kept < max_chars; ++kept) {
    const char32_t cp = util::next_code_point(text, pos);
    util::append_utf8(out, util::is_control(cp) ? U' ' : cp);
  }
  return out;
}

}  // namespace online
