#pragma once
// How the game talks to its web server: one base address, agents with fixed time-outs and the
// program's user agent, replies of key=value lines, refusals whose body begins with "fehler=",
// and random identities. Every request runs on a worker thread with an agent of its own.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/http.hpp"

namespace online {

// The game's own web server, used when VANTORQUEL_SERVER is unset or not valid UTF-8.
inline constexpr const char* kDefaultServer = "https://vantorquel.de";

// A body read as text (key=value replies, the lobby list, refusals) is at most this long.
inline constexpr std::size_t kMaxTextBody = 0xA00000;

// VANTORQUEL_SERVER as it is (an empty value stays empty), else the default, without any
// trailing "/". Read anew on every call.
std::string server_base_url();

// "Vantorquel/{version}".
std::string user_agent();

// Connect time-out 5 s, overall time-out 30 s, the user agent: the lobby list and listing, the
// update check and the update download.
engine::platform::HttpConfig online_http_config();
engine::platform::HttpAgent online_http_agent();
// Connect 6 s, overall 15 s: every request of the relay pumps.
engine::platform::HttpConfig relay_http_config();
engine::platform::HttpAgent relay_http_agent();
// Connect 5 s, overall 10 s: the lobby chat.
engine::platform::HttpConfig lobby_chat_http_config();
engine::platform::HttpAgent lobby_chat_http_agent();

// The body as text when it is valid UTF-8 and at most kMaxTextBody long.
std::optional<std::string> text_body(const std::string& body);

// Walks a reply line by line: lines end at "\n", and a "\r" before it belongs to the line end.
struct ReplyLines {
  std::string_view text;
  std::size_t pos = 0;
  // The next line, or nothing when the text is used up (a final "\n" ends the last line).
  std::optional<std::string_view> next();
};

// The next line that holds "=", split at its first "=" into a key and a value, each trimmed of
// white space and viewing the text; nothing when the lines are used up.
std::optional<std::pair<std::string_view, std::string_view>> next_key_value(ReplyLines& lines);

// The value of the first line "key=value" whose trimmed key equals `key` byte for byte,
// trimmed; lines end at "\n" (a "\r" before it belongs to the line end) and split at their
// first "=".
std::optional<std::string> reply_value(std::string_view body, std::string_view key);

// The text for the user of a failed request: for a refusal "{message} ({status})" with the
// server's message (body as text, trimmed, every leading "fehler=" removed, made safe to show),
// else the HTTP client's own text.
std::string web_error_text(const engine::platform::HttpError& error);

// The client's own text for a failed request: "{url}: status code {n}", with the address that
// answered, plus " (redirected from {first url})" when a redirect led there; the HTTP client's
// text for transport failures.
std::string client_failure_text(const std::string& url, const engine::platform::HttpError& error);
// The same form for an answer that arrived with a status other than success.
std::string client_status_text(const std::string& url, const engine::platform::HttpResponse& reply);

// 32 lower-case hexadecimal digits from the operating system's random source: the identity of
// a lobby listing and of the lobby chat, and their only credential.
std::string random_client_id();

// A text from the web server as it may be shown: control characters (`util::is_control`, tab
// included) become blanks, malformed UTF-8 becomes U+FFFD, at most `max_chars` code points.
std::string shown_text(std::string_view text, std::size_t max_chars);

// Caps of texts from the web server: names, and every other text.
inline constexpr std::size_t kMaxShownName = 32;
inline constexpr std::size_t kMaxShownText = 500;

}  // namespace online
