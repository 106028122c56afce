/*
 * Fetches and parses the server's game list, and keeps a host's own entry in that list up to date.
 * A list request runs from the HTTP reply through the text check to the line parser and leaves as
 * a single channel message. The announcing thread loops instead: it asks for the room, copies the
 * shared values under their mutex, posts them, reports the outcome and waits. Its stop flag is
 * looked at between these rounds and during the waits, not while a request runs.
 */
#include "online/lobby.hpp"

#include <thread>

#include "online/web.hpp"
#include "util/parse.hpp"
#include "util/unicode.hpp"
#include "util/version.hpp"

namespace online {

namespace pf = engine::platform;

namespace {

// An optional "+", then decimal digits that fit; anything else reads as 0.
std::uint32_t count_field(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  return util::parse_int<std::uint32_t>(field).value_or(0);
}

}  // namespace

std::optional<InternetGame> parse_tab_record(ReplyLines& lines) {
  while (const std::optional<std::string_view> line = lines.next()) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Splitting stops at the seventh field, so it ends at the seventh TAB and further columns are
    // dropped. Two TABs in a row give an empty field, which keeps the later columns in place.
    while (fields.size() < 7) {
      const std::size_t tab = line->find('\t', start);
      fields.push_back(
          line->substr(start, tab == std::string_view::npos ? line->npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    // The count is tested first because a line without a TAB has no `fields[1]`.
    if (fields.size() < 7 || fields[1].size() != kRoomBytes) continue;
    InternetGame game;
    game.room = std::string(fields[1]);
    game.name = shown_text(fields[2], kMaxShownName);
    game.map = shown_text(fields[3], kMaxShownText);
    game.players = count_field(fields[4]);
    game.max = count_field(fields[5]);
    // Trimmed before it is capped, so outer blanks do not use up the kMaxShownName code points.
    game.version = shown_text(util::trim_white_space(fields[6]), kMaxShownName);
    return game;
  }
  return std::nullopt;
}

std::vector<InternetGame> parse_lobby_list(std::string_view body) {
  std::vector<InternetGame> games;
  ReplyLines lines{body};
  // Skipped lines do not count towards the limit, since only parsed games reach the vector.
  while (games.size() < kMaxListedGames) {
    std::optional<InternetGame> game = parse_tab_record(lines);
    if (!game) break;
    games.push_back(std::move(*game));
  }
  return games;
}

LobbyListResult fetch_lobby_list(const std::string& base) {
  pf::HttpAgent agent = online_http_agent();
  const std::string url = base + "/api/lobby.php?a=list";
  const pf::HttpResult reply = agent.get(url);
  if (!reply.ok()) return {{}, client_failure_text(url, reply.error())};
  const std::optional<std::string> body = text_body(reply.value().body);
  if (!body) return {{}, "Antwort ist kein gültiger UTF-8-Text"};
  // Parsing cannot fail: a body without a usable line gives an empty list and no error, and
  // `error` alone tells that apart from a failed fetch.
  return {parse_lobby_list(*body), std::nullopt};
}

void lobby_list_thread(pf::Sender<LobbyListResult> result) {
  result.send(fetch_lobby_list(server_base_url()));
}

std::string listing_status_text(const pf::HttpResult& result) {
  if (result.ok()) return std::string(kListedText);
  const pf::HttpError& error = result.error();
  if (error.kind == pf::HttpError::Kind::Status) {
    // Kept in a local string because `message` is a view into it. An unreadable body becomes an
    // empty message and the status number is still reported.
    const std::string body = text_body(error.body).value_or("");
    std::string_view message = util::trim_white_space(body);
    while (message.starts_with("fehler=")) message.remove_prefix(7);
    return "Lobby lehnt ab (" + std::to_string(error.status) + "): " + util::quoted_text(message);
  }
  return "Lobby nicht erreichbar: " + util::quoted_text(error.text);
}

namespace {

// Sleeps in steps until `target` has passed or the flag is set.
void wait_unless_stopped(const StopFlag& stop, std::chrono::milliseconds target,
                         std::chrono::milliseconds step) {
  // Counts the requested sleeps, not the clock, and rounds up to whole steps: 500 ms in steps of
  // 200 sleeps three times. `step` must be above zero, or only the stop flag ends the loop.
  std::chrono::milliseconds waited{0};
  while (waited < target && !stop->load()) {
    std::this_thread::sleep_for(step);
    waited += step;
  }
}

}  // namespace

void lobby_listing_thread(pf::Sender<std::string> status, StopFlag stop, RoomSource room,
                          std::shared_ptr<ListingInfo> info, ListingTiming timing) {
  // Drawn once per thread, because the repeated "host" posts and the final "close" must carry the
  // same identity.
  const std::string id = random_client_id();
  pf::HttpAgent agent = online_http_agent();
  const std::string url = server_base_url() + "/api/lobby.php";
  bool listed = false;
  while (!stop->load()) {
    if (const std::optional<std::string> current = room()) {
      ListingValues values;
      {
        // The lock covers just the copy; held across the post, it would block whoever updates the
        // values for as long as the request takes.
        std::lock_guard lock(info->mutex);
        values = info->values;
      }
      const pf::HttpResult reply =
          agent.post_form(url, {{"a", "host"},
                                {"id", id},
                                {"raum", *current},
                                {"name", values.name},
                                {"karte", values.map},
                                {"spieler", std::to_string(values.players)},
                                {"max", std::to_string(values.max)},
                                {"version", std::string(util::kProgramVersion)}});
      // Never reset: after one success a later failure keeps the slower pace, and the entry is
      // still withdrawn at the end.
      if (reply.ok()) listed = true;
      if (!status.send(listing_status_text(reply))) break;
    }
    // Also reached while no room is open, so a room that opens later is noticed after at most one
    // such wait.
    wait_unless_stopped(stop, listed ? timing.listed : timing.unlisted, timing.step);
  }
  // Runs after either way out of the loop; the reply is dropped because the thread ends here
  // anyway.
  if (listed) (void)agent.post_form(url, {{"a", "close"}, {"id", id}});
}

}  // namespace online
