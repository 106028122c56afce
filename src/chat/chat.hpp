#pragma once
// The in-game chat's state: the history of coloured lines that the overlay shows and fades,
// and the line being typed with its cursor, selection, recall and completion state. Any
// system that holds the resource may append a line. Free of the engine, so the rules test
// without a window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

// sRGB components 0..1; the overlay uses red, green and blue and fades by its own alpha.
struct ChatColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
  friend bool operator==(const ChatColour&, const ChatColour&) = default;
};

// The player's own lines and the echo of a typed command.
inline constexpr ChatColour kTextColour{0.95f, 0.95f, 0.95f, 1.0f};
// Refusals, command errors, clipboard failures.
inline constexpr ChatColour kErrorColour{1.0f, 0.45f, 0.40f, 1.0f};
// Command replies, hints, completion lists, network notices, "Host" and "Admin".
inline constexpr ChatColour kNoticeColour{1.0f, 0.85f, 0.45f, 1.0f};
// Other players' lines.
inline constexpr ChatColour kPeerColour{0.55f, 0.85f, 1.0f, 1.0f};

struct ChatLine {
  std::string text;
  ChatColour colour;
  float time = 0.0f;  // `now` when the line was appended
  friend bool operator==(const ChatLine&, const ChatLine&) = default;
};

// A Tab cycle through several candidates.
struct ChatCompletion {
  std::string prefix;  // "/" and the words before the completed one, each with one blank
  std::vector<std::string> candidates;
  std::size_t index = 0;  // the candidate now in the input
  friend bool operator==(const ChatCompletion&, const ChatCompletion&) = default;
};

inline constexpr std::size_t kHistoryLines = 60;
inline constexpr std::size_t kInputLimit = 120;  // characters, by typing or pasting

struct ChatState {
  std::optional<std::size_t> anchor;       // other end of the selection, in characters
  std::optional<std::size_t> history_pos;  // the sent line shown while browsing
  std::string input;                       // the line being typed
  std::vector<ChatLine> lines;             // oldest first, at most kHistoryLines
  std::vector<std::string> sent;           // submitted lines, oldest first
  std::string saved_input;                 // the input put aside while browsing
  std::optional<ChatCompletion> completion;
  std::size_t cursor = 0;  // insertion point, in characters
  float now = 0.0f;        // the clock's elapsed seconds, written first every frame
  bool open = false;       // the input line is open and takes the keyboard
  friend bool operator==(const ChatState&, const ChatState&) = default;
};

// Appends a line stamped with `now`; the oldest line goes when the history is full. Other
// players' lines arrive through the network, which cleans and cuts them before they come here.
void push_chat_line(ChatState& chat, std::string text, ChatColour colour);
void push_chat_text(ChatState& chat, std::string_view text, ChatColour colour);

}  // namespace chat
