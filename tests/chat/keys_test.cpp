/*
 * Drives the in-game chat through simulated key presses and checks the resulting chat state:
 * opening and closing, submitting, recalling sent lines, Tab completion, clipboard use and cursor
 * editing. The tests based on ChatApp feed keys to a running app and then read the input line,
 * cursor, anchor and pushed lines from chat(). Steps inside a test build on each other, because
 * input, selection and sent lines carry over from one key to the next. The last test needs no app
 * and calls the editing functions on a bare ChatState.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat_fixture.hpp"
#include "editor/editor.hpp"
#include "util/unicode.hpp"

namespace chat_test {
namespace {

using Lines = std::vector<std::string>;

// One Enter opens the chat and the next submits. The echo gets a "> " prefix and stands before the
// reply, while the sent list keeps the line as it was typed, so that recall gives back something
// that can be submitted again.
TEST_F(ChatApp, EnterOpensAndAMoneyCommandRunsInASingleMatch) {
  EXPECT_FALSE(chat().open);
  // The starting money is read before the command, so the check covers the gain of 500 and does
  // not depend on the match's starting amount.
  const float money = game().players[0].money;
  enter();
  EXPECT_TRUE(chat().open);
  type("/geld 500");
  EXPECT_EQ(chat().input, "/geld 500");
  enter();
  EXPECT_FALSE(chat().open);
  EXPECT_EQ(line_texts(), (Lines{"> /geld 500", "+500 Credits gutgeschrieben."}));
  EXPECT_EQ(game().players[0].money, money + 500.0f);
  EXPECT_EQ(chat().sent, (Lines{"/geld 500"}));
}

// All three events wait in the queue for a single frame. The first one opens the chat and the two
// after it must already count as text, otherwise fast typing would lose its first letters.
TEST_F(ChatApp, NumpadEnterOpensAndTypingFollowsInTheSameFrame) {
  queue(KeyCode::NumpadEnter, Key::Enter);
  queue(KeyCode::KeyH, Key::Character, "H");
  queue(KeyCode::KeyI, Key::Character, "i");
  frame();
  EXPECT_TRUE(chat().open);
  EXPECT_EQ(chat().input, "Hi");
  // Enter on a line of blanks only closes the chat.
  press(KeyCode::Escape, Key::Escape);
  open_and_type("   ");
  enter();
  EXPECT_FALSE(chat().open);
  EXPECT_TRUE(chat().lines.empty());
  EXPECT_TRUE(chat().sent.empty());
}

// The chat is bound to the phase and to whatever else takes the keyboard. Each block sets one
// obstacle, checks that the chat is closed, and removes the obstacle again so that the next block
// tests its own cause.
TEST_F(ChatApp, ChatStaysClosedInTheMenuWithSettingsOpenAndClosesThere) {
  world().resource<sim::Phase>() = sim::Phase::Menu;
  enter();
  EXPECT_FALSE(chat().open);
  // A finished match still allows chatting; the Menu phase does not.
  world().resource<sim::Phase>() = sim::Phase::Over;
  open_and_type("ab");
  EXPECT_TRUE(chat().open);
  world().resource<settings::SettingsOpen>().open = true;
  // The settings opened while the chat was open. The next frame closes the chat, and the "c" typed
  // in it is not added to the line.
  type("c");
  EXPECT_FALSE(chat().open);
  EXPECT_EQ(chat().input, "ab");  // kept until the next opening empties it
  world().resource<settings::SettingsOpen>().open = false;
  // The open map editor taking the map name keeps it closed too.
  game().editor_preview = true;
  world().insert_resource(editor::EditorState{.name_editing = true});
  enter();
  EXPECT_FALSE(chat().open);
  world().resource<editor::EditorState>().name_editing = false;
  game().editor_preview = false;
  enter();
  EXPECT_TRUE(chat().open);
  EXPECT_EQ(chat().input, "");
  // No key is pressed here: a plain frame in the Menu phase is enough to close an open chat.
  world().resource<sim::Phase>() = sim::Phase::Menu;
  frame();
  EXPECT_FALSE(chat().open);
}

// Sent lines are walked with ArrowUp from the newest to the oldest, and ArrowDown comes back to
// the unfinished line. "zwei" sent twice in a row is stored once, so it takes one step.
TEST_F(ChatApp, SubmittedLinesAreRecalledOldestLast) {
  for (const char* line : {"eins", "zwei", "zwei", "drei"}) {
    open_and_type(line);
    enter();
  }
  EXPECT_EQ(chat().sent, (Lines{"eins", "zwei", "drei"}));
  open_and_type("halb");
  press(KeyCode::ArrowUp, Key::ArrowUp);
  EXPECT_EQ(chat().input, "drei");
  // Together with the press above this makes five steps through three lines. The position stops at
  // the oldest, "eins", and does not wrap round.
  for (int i = 0; i < 4; ++i) press(KeyCode::ArrowUp, Key::ArrowUp);
  EXPECT_EQ(chat().input, "eins");
  EXPECT_EQ(chat().cursor, 4u);
  type("!");  // editing a recalled line keeps browsing
  press(KeyCode::ArrowDown, Key::ArrowDown);
  EXPECT_EQ(chat().input, "zwei");
  // Two more steps from "zwei": first "drei", then past the newest line to the draft "halb", which
  // was set aside when browsing began. An empty history_pos means that no recalled line is
  // showing.
  press(KeyCode::ArrowDown, Key::ArrowDown);
  press(KeyCode::ArrowDown, Key::ArrowDown);
  EXPECT_EQ(chat().input, "halb");
  EXPECT_EQ(chat().history_pos, std::nullopt);
  press(KeyCode::ArrowDown, Key::ArrowDown);
  EXPECT_EQ(chat().input, "halb");
}

TEST_F(ChatApp, ArrowUpWithoutSentLinesDoesNothing) {
  open_and_type("x");
  press(KeyCode::ArrowUp, Key::ArrowUp);
  EXPECT_EQ(chat().input, "x");
  EXPECT_EQ(chat().history_pos, std::nullopt);
}

// One row of the completion table: the line typed into a fresh chat, the Tabs pressed after it,
// and the line and pushed messages expected at the end.
struct CompletionCase {
  const char* input;
  std::vector<bool> tabs;  // Shift held for each Tab
  const char* result;
  Lines lines;  // lines pushed on the way
};

// A Tab first extends the word to what all candidates share: "schl" becomes "schlacht" without a
// message. When nothing can be added, it lists the candidates and takes the first, and further
// Tabs cycle without listing again. Shift goes backwards and wraps, from "hilfe" to "name".
// Matching ignores case, umlauts included, but earlier words stay as typed: "/SPAWN JÄ" gives
// "/SPAWN jäger ". A single match gets a trailing space. A doubled space, a line without a slash
// and an argument without candidates are left alone.
TEST_F(ChatApp, TabCompletion) {
  const std::string all =
      "Möglich: hilfe, geld, gas, forschung, spawn, gegner, bauen, heilen, töten, nebel, ki, "
      "tempo, sieg, niederlage, name";
  const CompletionCase cases[] = {
      {"", {false}, "/hilfe ", {all}},
      {"", {false, false}, "/geld ", {all}},
      {"", {false, true}, "/name ", {all}},
      {"/sp", {false}, "/spawn ", {}},
      {"/spawn schl", {false}, "/spawn schlacht", {}},
      {"/spawn schl",
       {false, false},
       "/spawn schlachtkreuzer ",
       {"Möglich: schlachtkreuzer, schlachtschiff"}},
      {"/spawn schl",
       {false, false, false},
       "/spawn schlachtschiff ",
       {"Möglich: schlachtkreuzer, schlachtschiff"}},
      {"/SPAWN JÄ", {false}, "/SPAWN jäger ", {}},
      {"/spawn jäger 5 ",
       {false},
       "/spawn jäger 5 menschen ",
       {"Möglich: menschen, skarrniden, guardians"}},
      {"/gegner t", {false}, "/gegner torpedoboot ", {"Möglich: torpedoboot, träger"}},
      {"/ki a", {false}, "/ki aggressiv ", {"Möglich: aggressiv, aus, an"}},
      {"/forschung", {false}, "/forschung ", {}},
      {"/spawn  jä", {false}, "/spawn  jä", {}},
      {"hallo", {false}, "hallo", {}},
      {"/tempo ", {false}, "/tempo ", {}},
  };
  for (const CompletionCase& c : cases) {
    SCOPED_TRACE(c.input);
    chat::ChatState& state = chat();
    // A fresh state for each case drops the previous one's messages and completion cycle;
    // line_texts() is compared in full, so leftovers would fail the next case.
    state = chat::ChatState{};
    open_and_type(c.input);
    for (bool shift_held : c.tabs) tab(shift_held);
    EXPECT_EQ(chat().input, c.result);
    // The cursor counts characters, not bytes: "/SPAWN jäger " is 13 characters long but takes 14
    // bytes in UTF-8.
    EXPECT_EQ(chat().cursor, util::code_point_count(c.result));
    EXPECT_EQ(line_texts(), c.lines);
    for (const chat::ChatLine& l : chat().lines) EXPECT_EQ(l.colour, chat::kNoticeColour);
  }
}

// "/ge" fits both "geld" and "gegner". If the cycle outlived the End key, the second Tab would
// move on to "/gegner "; a new completion instead looks for an argument of "geld" and finds none.
TEST_F(ChatApp, AnyOtherKeyEndsTheCompletionCycle) {
  open_and_type("/ge");
  tab();
  EXPECT_EQ(chat().input, "/geld ");
  ASSERT_TRUE(chat().completion.has_value());
  control(KeyCode::KeyA);  // a Control shortcut keeps it
  EXPECT_TRUE(chat().completion.has_value());
  press(KeyCode::End, Key::End);
  EXPECT_FALSE(chat().completion.has_value());
  tab();
  EXPECT_EQ(chat().input, "/geld ");  // "geld " has no argument list
}

// The limit is 120 characters, for typing as well as for pasting. A paste that is too long is cut
// to fit, not refused: 200 characters leave the first 120.
TEST_F(ChatApp, TypingStopsAtTheLimitAndPasteIsFiltered) {
  open_and_type(std::string(120, 'a'));
  type("b");
  EXPECT_EQ(chat().input, std::string(120, 'a'));
  // A selection is replaced even on a full line.
  shift(KeyCode::ArrowLeft, Key::ArrowLeft);
  shift(KeyCode::ArrowLeft, Key::ArrowLeft);
  // Two selected characters give way to one, so 120 - 2 + 1 = 119. The umlaut counts as one
  // character although it has two bytes.
  type("ä");
  EXPECT_EQ(chat().input, std::string(118, 'a') + "ä");
  EXPECT_EQ(chat().cursor, 119u);

  press(KeyCode::Escape, Key::Escape);
  open_and_type("");
  clipboard().text = std::string(200, 'x');
  control(KeyCode::KeyV);
  EXPECT_EQ(chat().input, std::string(120, 'x'));
  press(KeyCode::Escape, Key::Escape);
  open_and_type("");
  // Tab and newline each turn into a space. The run of four control characters before "d" leaves a
  // single space, so the one-line input never receives a line break.
  clipboard().text = "a\tb\nc\r\x01\x7f\u0085d";
  control(KeyCode::KeyV);
  EXPECT_EQ(chat().input, "a b c d");
}

// Cut, copy and paste work on the selection, and a failure is reported as a chat line in the error
// colour without changing the input.
TEST_F(ChatApp, ClipboardCopyCutAndItsFailures) {
  open_and_type("hallo welt");
  control(KeyCode::KeyX);  // no selection: nothing happens
  EXPECT_EQ(chat().input, "hallo welt");
  EXPECT_EQ(clipboard().text, std::nullopt);
  // Control with Backspace removes the whole word before the cursor but keeps the space in front
  // of it.
  control(KeyCode::Backspace);
  EXPECT_EQ(chat().input, "hallo ");
  type("welt");
  for (int i = 0; i < 4; ++i) shift(KeyCode::ArrowLeft, Key::ArrowLeft);
  control(KeyCode::KeyC);
  EXPECT_EQ(clipboard().text, "welt");
  EXPECT_EQ(chat().input, "hallo welt");
  clipboard().failing = true;
  // The cut must not delete text that could not be stored, so "welt" stays in the line. The failed
  // paste after it leaves the selection in place too, which the working cut further down relies
  // on.
  control(KeyCode::KeyX);
  EXPECT_EQ(chat().input, "hallo welt");
  control(KeyCode::KeyV);
  EXPECT_EQ(line_texts(),
            (Lines{"Zwischenablage nicht verfügbar.", "Zwischenablage enthält keinen Text."}));
  for (const chat::ChatLine& l : chat().lines) EXPECT_EQ(l.colour, chat::kErrorColour);
  clipboard().failing = false;
  control(KeyCode::KeyX);
  EXPECT_EQ(chat().input, "hallo ");
  EXPECT_EQ(clipboard().text, "welt");
  // Something other than text on the clipboard.
  clipboard().text.reset();
  control(KeyCode::KeyV);
  EXPECT_EQ(chat().lines.back().text, "Zwischenablage enthält keinen Text.");
  EXPECT_EQ(chat().input, "hallo ");
}

// With Control held, characters count as shortcuts and are not typed, even where no shortcut
// exists for them, as with Q and Space.
TEST_F(ChatApp, ControlHeldDropsTypedCharacters) {
  open_and_type("ab");
  input().keys.press(KeyCode::ControlRight);
  queue(KeyCode::KeyQ, Key::Character, "q");
  queue(KeyCode::Space, Key::Space, " ");
  frame();
  input().keys.release(KeyCode::ControlRight);
  EXPECT_EQ(chat().input, "ab");
  // AltGr, reported as the left Control with the right Alt, types its characters.
  input().keys.press(KeyCode::ControlLeft);
  input().keys.press(KeyCode::AltRight);
  queue(KeyCode::KeyQ, Key::Character, "@");
  frame();
  input().keys.release(KeyCode::AltRight);
  input().keys.release(KeyCode::ControlLeft);
  EXPECT_EQ(chat().input, "ab@");
}

// Character positions in the line: "eins" starts at 0, "zwei" at 5 and "drei" at 11, after two
// spaces. Control with an arrow jumps between these word starts and skips both spaces at once.
TEST_F(ChatApp, CursorSelectionAndDeletion) {
  open_and_type("eins zwei  drei");
  control(KeyCode::ArrowLeft, Key::ArrowLeft);
  EXPECT_EQ(chat().cursor, 11u);
  control(KeyCode::ArrowLeft, Key::ArrowLeft);
  EXPECT_EQ(chat().cursor, 5u);
  control(KeyCode::ArrowRight, Key::ArrowRight);
  EXPECT_EQ(chat().cursor, 11u);
  press(KeyCode::Home, Key::Home);
  input().keys.press(KeyCode::ShiftLeft);
  input().keys.press(KeyCode::ControlLeft);
  press(KeyCode::ArrowRight, Key::ArrowRight);
  input().keys.release(KeyCode::ControlLeft);
  input().keys.release(KeyCode::ShiftLeft);
  EXPECT_EQ(chat().anchor, 0u);
  EXPECT_EQ(chat().cursor, 5u);
  // Without Shift, ArrowRight goes to the selection's end and drops it.
  press(KeyCode::ArrowRight, Key::ArrowRight);
  EXPECT_EQ(chat().cursor, 5u);
  EXPECT_EQ(chat().anchor, std::nullopt);
  // Delete takes the character after the cursor, the "z" at position 5, and leaves the cursor
  // where it is.
  press(KeyCode::Delete, Key::Delete);
  EXPECT_EQ(chat().input, "eins wei  drei");
  // Held Backspace: one character per repeat.
  queue(KeyCode::Backspace, Key::Backspace, {}, true);
  queue(KeyCode::Backspace, Key::Backspace, {}, true);
  frame();
  EXPECT_EQ(chat().input, "einwei  drei");
  EXPECT_EQ(chat().cursor, 3u);
  shift(KeyCode::End, Key::End);
  press(KeyCode::Escape, Key::Escape);  // the first Escape only deselects
  EXPECT_TRUE(chat().open);
  EXPECT_EQ(chat().input, "einwei  drei");
  EXPECT_EQ(chat().anchor, std::nullopt);
  press(KeyCode::Escape, Key::Escape);
  EXPECT_FALSE(chat().open);
  EXPECT_EQ(chat().input, "");
}

// Cursor and anchor may be stale when a function is called, so they are clamped to the text length
// on use. Here 99 becomes 5, and with the anchor at 2 the selection is the last three characters.
TEST(ChatEditing, OperationsCountCharactersAndClampStaleIndices) {
  chat::ChatState s;
  chat::set_input_text(s, "äöü ß");
  EXPECT_EQ(s.cursor, 5u);
  s.cursor = 99;
  s.anchor = 2;
  EXPECT_EQ(chat::clamped_cursor(s), 5u);
  EXPECT_EQ(chat::selected_text(s), "ü ß");
  EXPECT_TRUE(chat::delete_selection(s));
  EXPECT_EQ(s.input, "äö");
  // With the selection gone, a second call reports false and leaves the text alone.
  EXPECT_FALSE(chat::delete_selection(s));
  s.cursor = 1;
  // Inserted text passes the same filter as a paste: the tab becomes a space. Three characters go
  // in at position 1, so the cursor ends at 4.
  chat::insert_text(s, "x\ty");
  EXPECT_EQ(s.input, "äx yö");
  EXPECT_EQ(s.cursor, 4u);
  chat::set_input_chars(s, U"abc", 7);
  EXPECT_EQ(s.cursor, 3u);
  EXPECT_EQ(chat::word_start_left(s), 0u);
}

}  // namespace
}  // namespace chat_test
