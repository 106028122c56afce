/*
 * Edits the chat's input line and its history, and completes commands on Tab. Edits inside the
 * line decode the UTF-8 text to code points, change those and encode them back, so an index never
 * lands within a character. Operations that replace the line also set the cursor and drop the
 * anchor, which keeps the three consistent. Completion remembers its candidates between presses
 * and, while it does, cycles without looking at the line, so the key handling must discard that
 * state as soon as another key edits the text.
 */
#include "chat/editing.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "util/unicode.hpp"

namespace chat {

namespace {

std::u32string decode(std::string_view text) {
  std::u32string out;
  // The byte count is an upper bound for the characters, as each takes at least one byte.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out += util::next_code_point(text, pos);
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (char32_t c : chars) util::append_utf8(out, c);
  return out;
}

// What typing or pasting makes of one character: a blank, itself, or nothing (0).
char32_t filtered(char32_t c) {
  // Tested first because these three are control characters themselves and would otherwise be
  // dropped, running pasted lines together.
  if (c == U'\t' || c == U'\n' || c == U'\r') return U' ';
  if (util::is_control(c)) return 0;
  return c;
}

// Selection bounds [s, e) of a non-empty selection.
std::optional<std::pair<std::size_t, std::size_t>> selection(const ChatState& chat) {
  const std::optional<std::size_t> a = clamped_anchor(chat);
  const std::size_t c = clamped_cursor(chat);
  if (!a || *a == c) return std::nullopt;
  // The anchor may lie on either side of the cursor: anchor 5 with cursor 2 gives [2, 5).
  return std::pair{std::min(*a, c), std::max(*a, c)};
}

// Splits at every blank, keeping empty words.
std::vector<std::string> split_blanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    // Without a further blank the length is huge and substr stops at the end of the text. An empty
    // text still yields one empty word, so callers may use front() and back().
    words.emplace_back(text.substr(start, blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
  return words;
}

// The order in these lists is the order in which Tab offers the words. They must be lower case,
// since they are compared with lower-cased input.
constexpr std::array<std::string_view, 15> kCommandWords = {
    "hilfe", "geld",  "gas", "forschung", "spawn", "gegner",     "bauen", "heilen",
    "töten", "nebel", "ki",  "tempo",     "sieg",  "niederlage", "name"};
constexpr std::array<std::string_view, 6> kAiWords = {"passiv",    "defensiv", "normal",
                                                      "aggressiv", "aus",      "an"};
// One word per ship kind, leaving out the aliases; each must also be known to parse_unit_type, or
// Tab would produce a type that the command rejects.
constexpr std::array<std::string_view, 13> kTypeWords = {
    "bergbau",     "aufklärer",      "jäger",     "fregatte",      "torpedoboot",
    "kampfschiff", "bomber",         "reparatur", "schildkreuzer", "schlachtkreuzer",
    "träger",      "schlachtschiff", "drohne"};
constexpr std::array<std::string_view, 2> kFogWords = {"an", "aus"};
constexpr std::array<std::string_view, 1> kResearchWords = {"alle"};
constexpr std::array<std::string_view, 3> kFactionWords = {"menschen", "skarrniden", "guardians"};

}  // namespace

std::u32string input_chars(const ChatState& chat) {
  return decode(chat.input);
}

std::size_t clamped_cursor(const ChatState& chat) {
  return std::min(chat.cursor, util::code_point_count(chat.input));
}

std::optional<std::size_t> clamped_anchor(const ChatState& chat) {
  if (!chat.anchor) return std::nullopt;
  return std::min(*chat.anchor, util::code_point_count(chat.input));
}

bool delete_selection(ChatState& chat) {
  const auto sel = selection(chat);
  if (!sel) return false;
  erase_chars(chat, sel->first, sel->second);
  return true;
}

void insert_text(ChatState& chat, std::string_view text) {
  // Goes first so that the characters it removes make room under the length limit.
  delete_selection(chat);
  std::u32string chars = input_chars(chat);
  std::size_t at = std::min(chat.cursor, chars.size());
  std::u32string added;
  // Counts the characters kept, not those read: with 118 in the line and a limit of 120, a paste
  // of five adds two. Dropped control characters use up no room.
  for (std::size_t pos = 0; pos < text.size() && chars.size() + added.size() < kInputLimit;) {
    const char32_t c = filtered(util::next_code_point(text, pos));
    if (c != 0) added += c;
  }
  chars.insert(at, added);
  at += added.size();
  chat.input = encode(chars);
  chat.cursor = at;
  chat.anchor.reset();
}

void set_input_chars(ChatState& chat, std::u32string_view chars, std::size_t cursor) {
  chat.input = encode(chars);
  chat.cursor = std::min(cursor, chars.size());
  chat.anchor.reset();
}

void set_input_text(ChatState& chat, std::string text) {
  // Counted before the text is moved away in the next line.
  chat.cursor = util::code_point_count(text);
  chat.input = std::move(text);
  chat.anchor.reset();
}

std::size_t word_start_left(const ChatState& chat) {
  const std::u32string chars = input_chars(chat);
  // For "/geld 500 " with the cursor at 10, the first loop stops at 9 and the second at 6, the
  // start of "500"; a second call from there gives 0.
  std::size_t i = std::min(chat.cursor, chars.size());
  while (i > 0 && chars[i - 1] == U' ') --i;
  while (i > 0 && chars[i - 1] != U' ') --i;
  return i;
}

std::size_t word_end_right(const ChatState& chat) {
  const std::u32string chars = input_chars(chat);
  // From 0 in "/geld 500" this stops at 5 and then steps over the blank to 6, the start of the
  // next word.
  std::size_t i = std::min(chat.cursor, chars.size());
  while (i < chars.size() && chars[i] != U' ') ++i;
  while (i < chars.size() && chars[i] == U' ') ++i;
  return i;
}

void erase_chars(ChatState& chat, std::size_t from, std::size_t to) {
  std::u32string chars = input_chars(chat);
  to = std::min(to, chars.size());
  // Clamped against the already clamped end, so the length below cannot wrap around; a reversed
  // range erases nothing.
  from = std::min(from, to);
  chars.erase(from, to - from);
  set_input_chars(chat, chars, from);
}

std::string selected_text(const ChatState& chat) {
  const auto sel = selection(chat);
  if (!sel) return {};
  const std::u32string chars = input_chars(chat);
  return encode(std::u32string_view(chars).substr(sel->first, sel->second - sel->first));
}

// The first call stores the unsent draft and shows the newest line; later ones go back until the
// oldest, where they stay. With three sent lines the positions are 2, 1, 0, 0.
void recall_older(ChatState& chat) {
  if (chat.sent.empty()) return;
  std::size_t pos = chat.sent.size() - 1;
  if (!chat.history_pos) {
    chat.saved_input = chat.input;
  } else {
    pos = std::min(*chat.history_pos, chat.sent.size() - 1);
    if (pos > 0) --pos;
  }
  chat.history_pos = pos;
  set_input_text(chat, chat.sent[pos]);
}

void recall_newer(ChatState& chat) {
  if (!chat.history_pos) return;
  const std::size_t pos = *chat.history_pos + 1;
  // Beyond the newest line the draft returns and recall ends, so a further call does nothing.
  if (pos >= chat.sent.size()) {
    chat.history_pos.reset();
    set_input_text(chat, std::exchange(chat.saved_input, std::string()));
    return;
  }
  chat.history_pos = pos;
  set_input_text(chat, chat.sent[pos]);
}

void open_chat(ChatState& chat) {
  chat.open = true;
  chat.input.clear();
  chat.cursor = 0;
  chat.anchor.reset();
  chat.history_pos.reset();
}

std::string take_line(ChatState& chat) {
  // Copied into a string of its own before the input is cleared.
  std::string line(util::trim_white_space(chat.input));
  chat.input.clear();
  chat.cursor = 0;
  chat.anchor.reset();
  chat.open = false;
  chat.history_pos.reset();
  // Only a direct repeat is left out; the same line sent again after a different one is stored
  // again.
  if (!line.empty() && (chat.sent.empty() || chat.sent.back() != line)) chat.sent.push_back(line);
  return line;
}

// Positions count from the command word, so in "spawn träger 2 menschen" the type is 1 and the
// faction 3. Position 2 is a number and has no candidates. The spans point to constants and stay
// valid.
std::span<const std::string_view> completion_candidates(std::size_t position,
                                                        std::string_view command) {
  if (position == 0) return kCommandWords;
  if (position == 1) {
    if (command == "ki") return kAiWords;
    if (command == "spawn" || command == "gegner") return kTypeWords;
    if (command == "nebel") return kFogWords;
    if (command == "forschung") return kResearchWords;
  }
  if (position == 3 && (command == "spawn" || command == "gegner")) return kFactionWords;
  return {};
}

void complete(ChatState& chat, bool reverse) {
  if (chat.completion && !chat.completion->candidates.empty()) {
    ChatCompletion& c = *chat.completion;
    const std::size_t n = c.candidates.size();
    // Adding n - 1 steps back without going below zero: of three candidates, index 0 goes to 2 in
    // reverse.
    c.index = reverse ? (c.index % n + n - 1) % n : (c.index % n + 1) % n;
    set_input_text(chat, c.prefix + c.candidates[c.index] + " ");
    return;
  }
  // An empty line counts as "/", so Tab there offers the commands.
  const std::string_view input = chat.input.empty() ? std::string_view("/") : chat.input;
  if (input.front() != '/') return;
  const std::vector<std::string> words = split_blanks(input.substr(1));
  // The last word is always the one completed, wherever the cursor is. After "/spawn " that word
  // is empty, so all types match.
  const std::size_t k = words.size() - 1;
  const std::string partial = util::to_lower(words.back());
  const std::string command = util::to_lower(words.front());
  std::string prefix = "/";
  // Earlier words keep the spelling the player typed; only the last one is replaced.
  for (std::size_t i = 0; i < k; ++i) prefix += words[i] + " ";

  std::vector<std::string> matches;
  for (std::string_view candidate : completion_candidates(k, command)) {
    if (candidate.starts_with(partial)) matches.emplace_back(candidate);
  }
  if (matches.empty()) return;
  if (matches.size() == 1) {
    chat.completion.reset();
    set_input_text(chat, prefix + matches.front() + " ");
    return;
  }
  // Compared by characters, as a byte-wise prefix could end in the middle of an umlaut.
  std::u32string common = decode(matches.front());
  for (const std::string& m : matches) {
    const std::u32string chars = decode(m);
    std::size_t n = 0;
    while (n < common.size() && n < chars.size() && common[n] == chars[n]) ++n;
    common.resize(n);
  }
  // "/spawn schla" matches two types and grows to "schlacht" without a trailing blank. The next
  // Tab gains nothing more and goes on to the list below.
  if (common.size() > util::code_point_count(partial)) {
    chat.completion.reset();
    set_input_text(chat, prefix + encode(common));
    return;
  }
  std::string list = "Möglich: ";
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) list += ", ";
    list += matches[i];
  }
  push_chat_line(chat, std::move(list), kNoticeColour);
  set_input_text(chat, prefix + matches.front() + " ");
  // Stored last because it moves the prefix and matches used just above. Index 0 is the candidate
  // already shown, so the next Tab moves on to the second.
  chat.completion = ChatCompletion{std::move(prefix), std::move(matches), 0};
}

}  // namespace chat
