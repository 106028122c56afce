// The chat's state between frames: its channel, the messages of its workers, the texts of the
// panel and the decision whether the chat runs at all.
#include "lobbychat/lobbychat.hpp"

#include <algorithm>

#include "engine/platform/env.hpp"
#include "online/web.hpp"
#include "online/worker.hpp"

namespace lobbychat {

namespace pf = engine::platform;

// Makes the channel once and then hands out copies of the stored sender. A second channel would
// replace the receiver and lose the replies of workers still running.
LobbySender lobby_chat_sender(LobbyChat& chat) {
  if (!chat.sender) {
    auto [tx, rx] = pf::channel<LobbyMsg>();
    chat.receiver = std::move(rx);
    chat.sender = std::move(tx);
  }
  return *chat.sender;
}

void spawn_lobby_chat_send(LobbyChat& chat, std::string id, std::string name, std::string line) {
  LobbySender sender = lobby_chat_sender(chat);
  if (chat.workers.send) {
    chat.workers.send(std::move(sender), std::move(id), std::move(name), std::move(line));
  } else {
    online::detach_worker("lobby chat", lobby_chat_send_thread, std::move(sender), std::move(id),
                          std::move(name), std::move(line));
  }
}

void start_ping(LobbyChat& chat, std::string id, std::string name, std::string ort) {
  LobbySender sender = lobby_chat_sender(chat);
  if (chat.workers.ping) {
    chat.workers.ping(std::move(sender), std::move(id), std::move(name), std::move(ort));
  } else {
    online::detach_worker("lobby chat", lobby_chat_ping_thread, std::move(sender), std::move(id),
                          std::move(name), std::move(ort));
  }
}

// Neither checks nor sets `reading`; the caller does both, so that reads do not overlap.
void start_read(LobbyChat& chat, std::uint64_t seit) {
  LobbySender sender = lobby_chat_sender(chat);
  if (chat.workers.read) {
    chat.workers.read(std::move(sender), seit);
  } else {
    online::detach_worker("lobby chat", lobby_chat_read_thread, std::move(sender), seit);
  }
}

namespace {

struct Handle {
  LobbyChat& chat;
  void operator()(LobbyMsg::Online& m) const { chat.online_count = m.count; }
  void operator()(LobbyMsg::Lines& m) const {
    chat.reading = false;
    // A reply without a count keeps the last known number.
    if (m.count) chat.online_count = m.count;
    for (LobbyLine& line : m.lines) {
      // Ids have to rise within a reply. With `last_id` at 7, a reply of 6, 7 and 8 adds only 8,
      // so overlapping reads show nothing twice.
      if (line.id <= chat.last_id) continue;
      chat.last_id = line.id;
      // Other players wrote these: stored as the screen shows them, and bounded.
      chat.lines.push_back({online::shown_text(line.name, online::kMaxShownName),
                            online::shown_text(line.text, online::kMaxShownText), line.id});
    }
    // Drops the oldest lines beyond the limit: of 53, the first 3 go. `last_id` stays, so they are
    // not stored again.
    if (chat.lines.size() > kKeptLines) {
      chat.lines.erase(
          chat.lines.begin(),
          chat.lines.begin() + static_cast<std::ptrdiff_t>(chat.lines.size() - kKeptLines));
    }
    chat.error_text.clear();
  }
  void operator()(LobbyMsg::Sent&) const {
    // With the timer at zero, the next frame with the panel visible is due for a read, so the sent
    // line need not wait out the poll interval.
    chat.poll_timer = 0.0f;
    chat.error_text.clear();
  }
  void operator()(LobbyMsg::Error& m) const {
    // Left set, this flag would keep `lobby_chat_system` from starting another read after a
    // failure.
    chat.reading = false;
    chat.error_text = online::shown_text(m.text, online::kMaxShownText);
  }
};

}  // namespace

void take_lobby_messages(LobbyChat& chat) {
  if (!chat.receiver) return;
  // The channel is emptied before the first message is handled.
  std::vector<LobbyMsg> waiting;
  for (;;) {
    auto got = chat.receiver->try_recv();
    if (!got.value) break;
    waiting.push_back(std::move(*got.value));
  }
  for (LobbyMsg& msg : waiting) std::visit(Handle{chat}, msg.value);
}

std::string lines_text(const LobbyChat& chat) {
  std::string out;
  if (chat.lines.empty()) {
    out = "Noch keine Nachrichten – sag hallo!";
  } else {
    // With 10 stored lines this starts at index 3 and shows the last 7. The `min` keeps the
    // unsigned subtraction from wrapping when fewer are stored, so 4 lines start at 0.
    const std::size_t first = chat.lines.size() - std::min(chat.lines.size(), kShownLines);
    for (std::size_t i = first; i < chat.lines.size(); ++i) {
      if (!out.empty()) out += "\n";
      out += chat.lines[i].name + ": " + chat.lines[i].text;
    }
  }
  // Added after either branch, so a failure also shows while there are no messages.
  if (!chat.error_text.empty()) out += "\n(" + chat.error_text + ")";
  return out;
}

std::string input_text(const LobbyChat& chat) {
  // A focused field shows its cursor even when empty; the hint appears only without focus.
  if (chat.focused) return chat.input_line + "_";
  if (chat.input_line.empty()) return "Hier klicken und schreiben …";
  return chat.input_line;
}

std::string counter_text(const LobbyChat& chat) {
  // No count yet gives no text, whereas a known count of zero is shown as 0.
  if (!chat.online_count) return "";
  return "● " + std::to_string(*chat.online_count) + " Spieler online";
}

bool chat_allowed_by_environment() {
  return !pf::env_var("VANTORQUEL_DEVSHOT") || pf::env_var("VANTORQUEL_SERVER");
}

}  // namespace lobbychat
