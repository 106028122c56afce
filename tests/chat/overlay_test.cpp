/*
 * Checks what the chat overlay draws from the chat state: eight line slots, their fading, and the
 * input box with cursor and selection. The ChatOverlay helpers read the UI entities back through
 * queries, so a test changes the state, runs a frame and then compares the shown text, colours and
 * boxes. Layout is tested as well, both for text being shaped again without need and for lines
 * overlapping. Two parts work on a bare ChatState: the split of the input line into spans and the
 * limit on stored lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chat_fixture.hpp"

namespace chat_test {
namespace {

// Adds read access to the overlay's UI entities. The helpers show what the last frame wrote, so a
// frame has to run between a change of the chat state and a look at the slots.
class ChatOverlay : public ChatApp {
 protected:
  // Slot texts top to bottom.
  std::vector<std::string> slots() {
    std::vector<std::string> out(chat::kOverlayLines);
    for (auto [text, slot] : world().query<const engine::ui::Text, const chat::ChatLineText>()) {
      // Each text is placed by its slot index, so the order in which the query visits entities
      // does not matter. at() throws if an index lies beyond kOverlayLines.
      out.at(slot.index) = text.spans.front().text;
    }
    return out;
  }
  engine::ui::Color slot_colour(std::uint32_t index) {
    for (auto [text, slot] : world().query<const engine::ui::Text, const chat::ChatLineText>()) {
      if (slot.index == index) return text.spans.front().color;
    }
    return {};
  }
  const engine::ui::Text& input_text() {
    for (auto [text, marker] : world().query<const engine::ui::Text, const chat::ChatInputText>()) {
      return text;
    }
    static engine::ui::Text none;
    // ASSERT macros cannot be used in a function that returns a value. The failure is recorded
    // instead, and a static empty text keeps the returned reference valid.
    ADD_FAILURE() << "no input text";
    return none;
  }
  bool box_displayed() {
    for (auto [node, marker] : world().query<const engine::ui::Node, const chat::ChatInputBox>()) {
      return node.display == engine::ui::Display::Flex;
    }
    return false;
  }
  // Both ends are included: push(4, 20) adds seventeen lines.
  void push(int from, int to) {
    for (int i = from; i <= to; ++i) {
      chat::push_chat_line(chat(), "Zeile " + std::to_string(i), chat::kPeerColour);
    }
  }
};

// Fewer than eight lines fill the slots from the top and leave the rest empty. With twenty lines
// the last eight are shown, 13 to 20, so the newest sits in slot 7.
TEST_F(ChatOverlay, SlotsFillFromTheTopWithTheNewestLines) {
  push(1, 3);
  frame();
  EXPECT_EQ(slots(),
            (std::vector<std::string>{"Zeile 1", "Zeile 2", "Zeile 3", "", "", "", "", ""}));
  push(4, 20);
  frame();
  EXPECT_EQ(slots().front(), "Zeile 13");
  EXPECT_EQ(slots().back(), "Zeile 20");
  const engine::ui::Color c = slot_colour(7);
  EXPECT_EQ(c, (engine::ui::Color{0.55f, 0.85f, 1.0f, 1.0f}));
}

// A line stays opaque for ten seconds and then fades evenly over two: one second into the fade
// gives 0.5, one and a half give 0.25. At twelve seconds its text is emptied. An open chat shows
// old lines at full strength again.
TEST_F(ChatOverlay, LinesFadeAfterTenSecondsAndReturnWhileOpen) {
  frame(5.0f);
  push(1, 1);
  const float t = chat().now;
  const struct {
    float at;
    float alpha;
    bool shown;
  } steps[] = {{t + 10.0f, 1.0f, true},
               {t + 11.0f, 0.5f, true},
               {t + 11.5f, 0.25f, true},
               {t + 12.0f, 0.0f, false},
               {t + 30.0f, 0.0f, false}};
  for (const auto& s : steps) {
    // The table holds absolute times, so the frame is given just the difference to the chat clock.
    // The check after it stops the test if the clock missed the mark, since the alpha values would
    // then mean nothing.
    frame(s.at - chat().now);
    ASSERT_FLOAT_EQ(chat().now, s.at);
    EXPECT_EQ(slots().front(), s.shown ? "Zeile 1" : "") << s.at;
    if (s.shown) {
      EXPECT_FLOAT_EQ(slot_colour(0).a, s.alpha) << s.at;
    }
  }
  enter();
  EXPECT_EQ(slots().front(), "Zeile 1");
  EXPECT_EQ(slot_colour(0).a, 1.0f);
  EXPECT_TRUE(box_displayed());
  press(KeyCode::Escape, Key::Escape);
  EXPECT_EQ(slots().front(), "");
  EXPECT_FALSE(box_displayed());
}

// The cursor mark sits at the moving end of the selection: in "before" when the cursor is left of
// the anchor, in "after" when it is right of it. An anchor equal to the cursor selects nothing. In
// the hidden part of the blink a space replaces the bar. The row with cursor 9 is clamped to 3,
// and 0.9 s falls 0.4 s into a blink period, so the bar is hidden.
TEST_F(ChatOverlay, InputSpansAroundTheCursorAndTheSelection) {
  chat::ChatState s;
  s.input = "abc";
  const struct {
    std::size_t cursor;
    std::optional<std::size_t> anchor;
    float now;
    const char* before;
    const char* selected;
    const char* after;
  } cases[] = {
      {1, 3, 0.0f, "a|", "bc", ""},
      {3, 1, 0.0f, "a", "bc", "|"},
      {1, std::nullopt, 0.0f, "a|", "", "bc"},
      {1, 1, 0.4f, "a ", "", "bc"},
      {9, 0, 0.9f, "", "abc", " "},
      {0, std::nullopt, 0.25f, "|", "", "abc"},
  };
  for (const auto& c : cases) {
    s.cursor = c.cursor;
    s.anchor = c.anchor;
    s.now = c.now;
    const chat::InputParts parts = chat::input_parts(s);
    EXPECT_EQ(parts.before, c.before) << c.cursor;
    EXPECT_EQ(parts.selected, c.selected) << c.cursor;
    EXPECT_EQ(parts.after, c.after) << c.cursor;
  }
}

TEST_F(ChatOverlay, InputBoxShowsTheLineInItsSpans) {
  EXPECT_FALSE(box_displayed());
  open_and_type("abc");
  shift(KeyCode::ArrowLeft, Key::ArrowLeft);
  shift(KeyCode::ArrowLeft, Key::ArrowLeft);
  const engine::ui::Text& text = input_text();
  ASSERT_EQ(text.spans.size(), 4u);
  EXPECT_EQ(text.spans[0].text, "Chat: ");
  // Both blink phases are accepted, because the clock depends on how many frames the typing took.
  EXPECT_TRUE(text.spans[1].text == "a|" || text.spans[1].text == "a ") << text.spans[1].text;
  EXPECT_EQ(text.spans[2].text, "bc");
  EXPECT_EQ(text.spans[3].text, "");
  EXPECT_EQ(text.spans[2].color, (engine::ui::Color{1.0f, 0.62f, 0.15f, 1.0f}));
  EXPECT_EQ(text.spans[1].color, engine::ui::kWhite);
  EXPECT_TRUE(box_displayed());
}

// The lines are still fresh and the chat is open, so neither fading nor Escape can explain the
// empty overlay; the Menu phase alone clears it, within one frame.
TEST_F(ChatOverlay, TheFirstMenuFrameEmptiesEverything) {
  push(1, 5);
  open_and_type("x");
  EXPECT_EQ(slots()[4], "Zeile 5");
  world().resource<sim::Phase>() = sim::Phase::Menu;
  frame();
  for (const std::string& s : slots()) EXPECT_EQ(s, "");
  EXPECT_FALSE(box_displayed());
}

// The document counts the texts it shaped in its last update. Frames without a change must leave
// that at zero, and the typed "!" then shows that the counter does react.
TEST_F(ChatOverlay, UnchangedFramesReshapeNothing) {
  push(1, 8);
  open_and_type("hallo");
  frame();
  frame();
  const engine::ui::Document& doc = world().resource<engine::ui::UiContext>().document();
  EXPECT_EQ(doc.shaped_last_update(), 0u);
  type("!");
  EXPECT_GT(doc.shaped_last_update(), 0u);
}

// The laid-out boxes of the occupied slots, top to bottom.
std::vector<engine::ui::Rect> occupied_rects(engine::World& w) {
  engine::ui::UiContext& ui = w.resource<engine::ui::UiContext>();
  std::vector<std::pair<std::uint32_t, engine::ui::Rect>> found;
  for (auto [e, text, slot] :
       w.query<engine::Entity, const engine::ui::Text, const chat::ChatLineText>()) {
    if (text.spans.front().text.empty()) continue;
    found.emplace_back(slot.index, ui.document().tree().rect(ui.node_of(e)));
  }
  // The query promises no order, while the overlap check compares neighbours, so the boxes are
  // sorted by slot first.
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<engine::ui::Rect> out;
  for (auto& [i, r] : found) out.push_back(r);
  return out;
}

// Returns an empty string when every box has a height and starts at or below the end of the one
// above. A box at y 10 with height 20 allows the next from y 30 on; y 25 is reported. A text
// instead of a bool puts the positions into the test's failure message.
std::string stacking_fault(const std::vector<engine::ui::Rect>& rects) {
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (!(rects[i].h > 0.0f)) return "line " + std::to_string(i) + " has no height";
    if (i > 0 && rects[i].y < rects[i - 1].y + rects[i - 1].h) {
      return "line " + std::to_string(i) + " at " + std::to_string(rects[i].y) +
             " overlaps the one above ending at " + std::to_string(rects[i - 1].y + rects[i - 1].h);
    }
  }
  return {};
}

// Lines that arrive in the frame in which the chat opens sit one below the other, and stay so
// while the cursor blinks: the overlay's lines were laid out empty at the start, and a size
// from then must never come back.
TEST_F(ChatOverlay, LinesArrivingAsTheChatOpensNeverOverlap) {
  // The two line breaks stay inside one chat line, so this call fills one slot that is three rows
  // high, and the three calls together occupy three slots.
  chat::push_chat_text(chat(), "Befehle:\n/geld <Menge>\n/gas <Menge>", chat::kNoticeColour);
  chat::push_chat_text(chat(), "+500 Credits gutgeschrieben.", chat::kNoticeColour);
  chat::push_chat_text(chat(), "Test: Hallo zusammen!", chat::kTextColour);
  enter();
  ASSERT_TRUE(chat().open);
  std::set<std::string> cursors;
  for (int i = 0; i < 8; ++i) {
    cursors.insert(input_text().spans[1].text);
    const auto rects = occupied_rects(world());
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_GT(rects[0].h, rects[1].h) << i;  // three lines of text against one
    EXPECT_EQ(stacking_fault(rects), "") << i;
    frame(0.3f);  // the cursor shows 0.3 s of every 0.5 s
  }
  // Steps of 0.3 s move through the 0.5 s blink period at changing offsets, so eight rounds must
  // meet both the bar and the blank. This proves that the layout was checked in both phases.
  EXPECT_EQ(cursors, (std::set<std::string>{"|", " "}));
}

// The sixty-first line pushes out the oldest, so "2" becomes the front. Each line takes its time
// from the state's clock, which is what the overlay's fading is measured against.
TEST(ChatHistory, KeepsTheNewestSixtyLinesStampedWithTheFrameClock) {
  chat::ChatState s;
  s.now = 3.5f;
  for (int i = 1; i <= 60; ++i) chat::push_chat_line(s, std::to_string(i), chat::kTextColour);
  EXPECT_EQ(s.lines.size(), 60u);
  EXPECT_EQ(s.lines.front().text, "1");
  const std::string kept = "61";
  chat::push_chat_text(s, kept, chat::kNoticeColour);
  EXPECT_EQ(kept, "61");
  ASSERT_EQ(s.lines.size(), 60u);
  EXPECT_EQ(s.lines.front().text, "2");
  EXPECT_EQ(s.lines.back(), (chat::ChatLine{"61", chat::kNoticeColour, 3.5f}));
  // An empty text still adds a line of its own.
  chat::push_chat_text(s, "", chat::kTextColour);
  EXPECT_EQ(s.lines.back().text, "");
  EXPECT_EQ(s.lines[58].time, s.lines[59].time);
}

}  // namespace
}  // namespace chat_test
