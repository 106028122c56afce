/*
 * Makes the lobby chat's web requests and turns each outcome into a LobbyMsg. A worker opens its
 * own agent, waits for the reply and posts success or a German error text to its sender. Ping and
 * read pass the reply body through the parser, while sending looks only at whether the request
 * succeeded.
 */
#include "lobbychat/protocol.hpp"

#include "engine/platform/http.hpp"
#include "online/lobby.hpp"
#include "online/web.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace lobbychat {

namespace pf = engine::platform;

namespace {

// An optional "+", then decimal digits that fit the type; nothing else.
template <class T>
std::optional<T> plus_number(std::string_view text) {
  // Only one plus goes: "+5" parses as 5, while "++5" reaches parse_int as "+5".
  if (text.starts_with('+')) text.remove_prefix(1);
  return util::parse_int<T>(text);
}

}  // namespace

LobbyReply parse_lobby_response(std::string_view body) {
  LobbyReply reply;
  online::ReplyLines lines{body};
  while (const std::optional<std::string_view> line = lines.next()) {
    if (line->starts_with("online=")) {
      reply.online_count = plus_number<std::uint32_t>(util::trim_white_space(line->substr(7)));
      continue;
    }
    std::string_view fields[4];
    std::size_t count = 0, start = 0;
    while (count < 4) {
      // After three tabs the search stops, so the fourth field takes the rest of the line:
      // "7\tx\tAnna\thi\tall" gives the text "hi\tall".
      const std::size_t tab = count < 3 ? line->find('\t', start) : std::string_view::npos;
      fields[count++] =
          line->substr(start, tab == std::string_view::npos ? line->npos : tab - start);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (count != 4) continue;
    const std::optional<std::uint64_t> id = plus_number<std::uint64_t>(fields[0]);
    if (!id) continue;
    // The fields are views into the body, so name and text are copied to let the reply outlive it.
    reply.lines.push_back(LobbyLine{std::string(fields[2]), std::string(fields[3]), *id});
  }
  return reply;
}

namespace {

// The query is appended unescaped, so callers pass only fixed text and decimal numbers here;
// player text travels as form fields.
std::string treff_url(std::string_view query) {
  return online::server_base_url() + "/api/treff.php?" + std::string(query);
}

std::string body_or_empty(const pf::HttpResponse& response) {
  return online::text_body(response.body).value_or("");
}

}  // namespace

void lobby_chat_send_thread(LobbySender sender, std::string id, std::string name,
                            std::string line) {
  pf::HttpAgent agent = online::lobby_chat_http_agent();
  const pf::HttpResult reply = agent.post_form(
      treff_url("a=sagen"),
      {{"id", std::move(id)}, {"name", std::move(name)}, {"text", std::move(line)}});
  if (reply.ok()) {
    sender.send({LobbyMsg::Sent{}});
  } else {
    sender.send({LobbyMsg::Error{"Nicht gesendet: " + online::web_error_text(reply.error())}});
  }
}

void lobby_chat_ping_thread(LobbySender sender, std::string id, std::string name, std::string ort) {
  pf::HttpAgent agent = online::lobby_chat_http_agent();
  const pf::HttpResult reply =
      agent.post_form(treff_url("a=ping"), {{"id", std::move(id)},
                                            {"name", std::move(name)},
                                            {"version", std::string(util::kProgramVersion)},
                                            {"ort", std::move(ort)}});
  if (!reply.ok()) {
    sender.send(
        {LobbyMsg::Error{"Treffpunkt nicht erreichbar: " + online::web_error_text(reply.error())}});
    return;
  }
  // The body is a temporary that lives until this statement ends, which suffices because the
  // parsed reply owns its strings.
  const LobbyReply parsed = parse_lobby_response(body_or_empty(reply.value()));
  // This tests presence, not value: "online=0" still posts Online with 0, and only a missing or
  // malformed count becomes an error.
  if (parsed.online_count) {
    sender.send({LobbyMsg::Online{*parsed.online_count}});
  } else {
    sender.send({LobbyMsg::Error{"Treffpunkt: unerwartete Antwort"}});
  }
}

void lobby_chat_read_thread(LobbySender sender, std::uint64_t seit) {
  pf::HttpAgent agent = online::lobby_chat_http_agent();
  const pf::HttpResult reply = agent.get(treff_url("a=lesen&seit=" + std::to_string(seit)));
  if (!reply.ok()) {
    sender.send(
        {LobbyMsg::Error{"Chat nicht erreichbar: " + online::web_error_text(reply.error())}});
    return;
  }
  LobbyReply parsed = parse_lobby_response(body_or_empty(reply.value()));
  // Unlike in a ping, a missing count is no error here; it is passed on empty beside whatever
  // lines were parsed.
  sender.send({LobbyMsg::Lines{std::move(parsed.lines), parsed.online_count}});
}

}  // namespace lobbychat
