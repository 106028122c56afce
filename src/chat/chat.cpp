#include "chat/chat.hpp"

#include "util/unicode.hpp"

namespace chat {

namespace {

// At most `limit` characters of outside text, every control character a blank.
std::string cleaned(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < limit; ++count) {
    char32_t c = util::next_code_point(text, pos);
    if (util::is_control(c) || c == 0x2028 || c == 0x2029) c = U' ';
    util::append_utf8(out, c);
  }
  return out;
}

}  // namespace

void push_chat_line(ChatState& chat, std::string text, ChatColour colour) {
  chat.lines.push_back(ChatLine{std::move(text), colour, chat.now});
  if (chat.lines.size() > kHistoryLines) chat.lines.erase(chat.lines.begin());
}

void push_chat_text(ChatState& chat, std::string_view text, ChatColour colour) {
  push_chat_line(chat, std::string(text), colour);
}

void push_peer_line(ChatState& chat, std::string_view sender, std::string_view text,
                    ChatColour colour) {
  push_chat_line(chat, cleaned(sender, kPeerNameLimit) + ": " + cleaned(text, kPeerTextLimit),
                 colour);
}

}  // namespace chat
