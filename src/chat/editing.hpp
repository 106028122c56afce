#pragma once
// The chat's input line as a one-line editor: positions count characters (Unicode scalar
// values), never bytes. Every operation clamps the cursor and the anchor to the character
// count before using them. Only the blank (U+0020) separates words here.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "chat/chat.hpp"

namespace chat {

// The input's characters; malformed bytes read as U+FFFD.
std::u32string input_chars(const ChatState& chat);

std::size_t clamped_cursor(const ChatState& chat);
// The anchor clamped like the cursor; none without one.
std::optional<std::size_t> clamped_anchor(const ChatState& chat);

// Removes a non-empty selection (cursor to its start, no anchor); false, changing nothing,
// when the selection is empty.
bool delete_selection(ChatState& chat);

// Deletes the selection, then inserts the text's characters at the cursor: tab, line feed and
// carriage return as blanks, other control characters dropped, nothing beyond 120 characters.
void insert_text(ChatState& chat, std::string_view text);

void set_input_chars(ChatState& chat, std::u32string_view chars, std::size_t cursor);
// The whole line, unfiltered; cursor at its end, no anchor.
void set_input_text(ChatState& chat, std::string text);

// From the cursor: over blanks to the left, then over the word before them.
std::size_t word_start_left(const ChatState& chat);
// From the cursor: over the word to the right, then over the blanks after it.
std::size_t word_end_right(const ChatState& chat);

// Removes the characters [from, to) of the input (clamped); cursor at `from`, no anchor.
void erase_chars(ChatState& chat, std::size_t from, std::size_t to);

// The selected characters as text; empty without a selection.
std::string selected_text(const ChatState& chat);

// ArrowUp and ArrowDown through the sent lines.
void recall_older(ChatState& chat);
void recall_newer(ChatState& chat);

// Opens the input line empty; the completion state stays.
void open_chat(ChatState& chat);

// Enter: closes the line and returns it trimmed of white space, stored among the sent lines
// unless it equals the last one; empty for a blank line.
std::string take_line(ChatState& chat);

// Tab (Shift+Tab with `reverse`) on the input line.
void complete(ChatState& chat, bool reverse);

// The candidates for the word at `position` (0: the command word) after the lower-cased
// command word; empty where nothing is completed.
std::span<const std::string_view> completion_candidates(std::size_t position,
                                                        std::string_view command);

}  // namespace chat
