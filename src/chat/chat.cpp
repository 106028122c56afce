/*
 * Both functions append through one path, which stamps the line and trims the history.
 */
#include "chat/chat.hpp"

namespace chat {

void push_chat_line(ChatState& chat, std::string text, ChatColour colour) {
  chat.lines.push_back(ChatLine{std::move(text), colour, chat.now});
  // One erase suffices: 61 lines become 60.
  if (chat.lines.size() > kHistoryLines) chat.lines.erase(chat.lines.begin());
}

void push_chat_text(ChatState& chat, std::string_view text, ChatColour colour) {
  push_chat_line(chat, std::string(text), colour);
}

}  // namespace chat
