// The overlay in the lower left: the newest eight lines, fading by age, and the input box.
#include <algorithm>
#include <cmath>

#include "chat/editing.hpp"
#include "chat/systems.hpp"
#include "engine/ui/ui.hpp"
#include "sim/game_res.hpp"
#include "util/unicode.hpp"

namespace chat {

namespace {

using namespace engine::ui;
using engine::Entity;
using engine::World;

constexpr const char* kFont = "fonts/DejaVuSans.ttf";
constexpr Color kLineDefault{1.0f, 0.85f, 0.45f, 1.0f};
constexpr Color kLabel{0.7f, 0.7f, 0.7f, 1.0f};
constexpr Color kSelection{1.0f, 0.62f, 0.15f, 1.0f};
constexpr Color kSelectionStart{0.1f, 0.05f, 0.0f, 1.0f};
constexpr Color kBoxBackground{0.0f, 0.0f, 0.0f, 0.7f};
constexpr Color kBoxBorder{1.0f, 0.54f, 0.12f, 1.0f};
constexpr float kLineSize = 14.0f;
constexpr float kInputSize = 15.0f;
// Lines stay full for this long, then fade out over two seconds.
constexpr float kFullSeconds = 10.0f;
// Has to stay at kFullSeconds plus two, because line_alpha loses 0.5 per second from kFullSeconds
// on; an earlier end would cut lines off while they can still be seen.
constexpr float kGoneSeconds = 12.0f;

// The characters [from, to) of `chars` as UTF-8, appended.
void append_chars(std::string& out, std::u32string_view chars, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) util::append_utf8(out, chars[i]);
}

// An equal string is left untouched, so a frame without changes costs a comparison and no copy.
void write_if_changed(std::string& target, const std::string& value) {
  if (target != value) target = value;
}

}  // namespace

// At age 11 the fade is one second in, giving 1 - 1 * 0.5 = 0.5. Below 10 s the formula exceeds 1,
// so the clamp is what keeps young lines at full alpha.
float line_alpha(float age, bool open) {
  if (open) return 1.0f;
  return std::clamp(1.0f - (age - kFullSeconds) * 0.5f, 0.0f, 1.0f);
}

bool line_visible(float age, bool open) {
  return open || age < kGoneSeconds;
}

InputParts input_parts(const ChatState& chat) {
  // Each unit of `twice` lasts half a second, and the glyph shows for the first 0.6 of it: 0.3 s
  // on, 0.2 s off. At now = 1.2 the fraction is 0.4 and the bar shows; at 1.4 it is 0.8 and a
  // space keeps the place.
  const float twice = 2.0f * chat.now;
  const char* glyph = twice - std::floor(twice) < 0.6f ? "|" : " ";
  const std::u32string chars = input_chars(chat);
  // Cursor and anchor count characters, not UTF-8 bytes, hence the decoded string. Both are
  // clamped to its length, so a position past the end cannot index outside `chars`.
  const std::size_t c = std::min(chat.cursor, chars.size());
  const std::optional<std::size_t> a =
      chat.anchor ? std::optional(std::min(*chat.anchor, chars.size())) : std::nullopt;
  InputParts parts;
  // An anchor on the cursor selects nothing and is treated like no anchor, leaving `selected`
  // empty.
  if (!a || *a == c) {
    append_chars(parts.before, chars, 0, c);
    parts.before += glyph;
    append_chars(parts.after, chars, c, chars.size());
    return parts;
  }
  const std::size_t s = std::min(*a, c);
  const std::size_t e = std::max(*a, c);
  append_chars(parts.before, chars, 0, s);
  append_chars(parts.selected, chars, s, e);
  // The glyph stands at the cursor's end of the selection. For "abcd" with anchor 1 and cursor 3
  // the parts are "a", "bc", "|d"; with the two swapped they are "a|", "bc", "d".
  if (c == s) {
    parts.before += glyph;
  } else {
    parts.after = glyph;
  }
  append_chars(parts.after, chars, e, chars.size());
  return parts;
}

void setup_chat(World& world) {
  const FontId font = world.resource<UiContext>().required_font(kFont);
  Style root_style;
  root_style.position = PositionType::Absolute;
  root_style.inset.left = px(14);
  root_style.inset.bottom = px(232);
  root_style.width = px(620);
  root_style.direction = FlexDirection::Column;
  root_style.row_gap = px(2);
  const Entity root = world.spawn(Node(root_style), GlobalZIndex{20}, Pickable{false, false});

  // The slots are spawned once with empty text, and chat_ui only refills them. The column follows
  // the order in which they are attached, so slot 0 ends up on top.
  for (std::uint32_t i = 0; i < kOverlayLines; ++i) {
    const Entity line =
        world.spawn(Node(), Text(TextBlock{{TextSpan{"", font, kLineSize, kLineDefault}}}),
                    ChatLineText{i}, Pickable{false, false});
    world.set_parent(line, root);
  }

  Style box_style;
  box_style.display = Display::None;
  box_style.margin = zero_sides();
  box_style.margin.top = px(4);
  box_style.padding = xy(px(8), px(5));
  box_style.border = all(px(1));
  const Entity box = world.spawn(Node(box_style), BackgroundColor{kBoxBackground},
                                 BorderColor{kBoxBorder}, ChatInputBox{});
  world.set_parent(box, root);

  TextBlock input;
  // The order of these four spans is fixed: chat_ui writes the parts of the input line into spans
  // 1, 2 and 3 by index.
  input.spans = {
      TextSpan{"Chat: ", font, kInputSize, kLabel}, TextSpan{"", font, kInputSize, kWhite},
      TextSpan{"", font, kInputSize, kSelectionStart}, TextSpan{"", font, kInputSize, kWhite}};
  const Entity text = world.spawn(Node(), Text(input), ChatInputText{});
  world.set_parent(text, box);
}

void chat_ui(World& world) {
  const ChatState& chat = world.resource<ChatState>();
  const bool in_match = world.resource<sim::Phase>() != sim::Phase::Menu;
  const std::size_t n = chat.lines.size();
  const std::size_t shown = std::min(n, kOverlayLines);
  const std::size_t first = n - shown;

  for (auto [text, slot] : world.query<Text, const ChatLineText>()) {
    if (text.spans.empty()) continue;
    TextSpan& span = text.spans.front();
    const ChatLine* line = nullptr;
    if (in_match && slot.index < shown) {
      const ChatLine& candidate = chat.lines[first + slot.index];
      if (line_visible(chat.now - candidate.time, chat.open)) line = &candidate;
    }
    // Empty slots, faded lines and the whole menu phase end here with blank text, so no old line
    // lingers.
    if (!line) {
      if (!span.text.empty()) span.text.clear();
      continue;
    }
    write_if_changed(span.text, line->text);
    // The alpha depends on the clock, so the colour is written anew even when the text stays the
    // same.
    span.color = {line->colour.r, line->colour.g, line->colour.b,
                  line_alpha(chat.now - line->time, chat.open)};
  }

  const InputParts parts = input_parts(chat);
  for (auto [text, marker] : world.query<Text, const ChatInputText>()) {
    if (text.spans.size() < 4) continue;
    write_if_changed(text.spans[1].text, parts.before);
    write_if_changed(text.spans[2].text, parts.selected);
    write_if_changed(text.spans[3].text, parts.after);
    text.spans[1].color = kWhite;
    text.spans[2].color = kSelection;
    text.spans[3].color = kWhite;
  }

  // An open chat alone is not enough: in the menu the box stays hidden as well.
  const Display display = in_match && chat.open ? Display::Flex : Display::None;
  for (auto [node, marker] : world.query<Node, const ChatInputBox>()) {
    if (node.display != display) node.display = display;
  }
}

}  // namespace chat
