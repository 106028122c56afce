/*
 * Header-only helpers for talking to the web server: limits and texts for replies, a random
 * identity and an agent with its time-outs. Both error functions return the client's own text
 * unless the server answered with a status.
 */
#pragma once
// TEMPORARY (branch only): stand-ins until the shared client conventions land on main; removed
// on rebase.
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include "engine/platform/http.hpp"

namespace online {

inline constexpr std::size_t kMaxTextBody = 0xA00000;
inline constexpr std::string_view kUnreadableBody = "Antwort ist kein lesbarer Text";

inline std::string list_failure_text(const engine::platform::HttpError& error) {
  if (error.kind == engine::platform::HttpError::Kind::Status) {
    return error.url + ": status code " + std::to_string(error.status);
  }
  return error.text;
}

// Blanks and newlines go first, since the prefix is matched only at the very front: "
// fehler=voll\n" with status 409 becomes "voll (409)".
inline std::string web_error_text(const engine::platform::HttpError& error) {
  if (error.kind != engine::platform::HttpError::Kind::Status) return error.text;
  std::string_view body = error.body;
  while (!body.empty() && (body.front() == ' ' || body.front() == '\n')) body.remove_prefix(1);
  while (!body.empty() && (body.back() == ' ' || body.back() == '\n')) body.remove_suffix(1);
  while (body.starts_with("fehler=")) body.remove_prefix(7);
  return std::string(body) + " (" + std::to_string(error.status) + ")";
}

inline std::string random_client_id() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string out;
  // One draw per digit; 16 divides the generator's power-of-two range evenly, so the remainder
  // favours no digit.
  for (int i = 0; i < 32; ++i) out.push_back(hex[rd() % 16]);
  return out;
}

}  // namespace online

namespace online {
inline engine::platform::HttpAgent lobby_chat_http_agent() {
  engine::platform::HttpConfig config;
  config.connect_timeout_ms = 5000;
  config.overall_timeout_ms = 10000;
  config.user_agent = "Vantorquel/0.14.2";
  return engine::platform::HttpAgent(config);
}
}  // namespace online
