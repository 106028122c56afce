#pragma once
// How the game talks to its web server: one base address, agents with fixed time-outs and the
// program's user agent. Every request runs on a worker thread with an agent of its own.
#include <string>

#include "engine/platform/http.hpp"

namespace online {

// The game's own web server, used when VANTORQUEL_SERVER is unset or not valid UTF-8.
inline constexpr const char* kDefaultServer = "https://vantorquel.de";

// VANTORQUEL_SERVER as it is (an empty value stays empty), else the default, without any
// trailing "/". Read anew on every call.
std::string server_base_url();

// "Vantorquel/{version}".
std::string user_agent();

// Connect time-out 5 s, overall time-out 30 s, the user agent: the lobby list and listing, the
// update check and the update download.
engine::platform::HttpConfig online_http_config();
engine::platform::HttpAgent online_http_agent();

}  // namespace online
