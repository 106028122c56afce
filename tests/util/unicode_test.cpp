/*
 * Checks the UTF-8 helpers, from walking single code points up to cleaning, cutting and quoting
 * text that comes from outside. Most tests run a table of inputs through one helper and compare
 * with the expected text. Malformed bytes run through many of the tables, because walking,
 * counting, dropping and quoting must agree on what one character is. The quoting tests also feed
 * the output of quoted_text back into the function that splits a line into runs.
 */
#include "util/unicode.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  // The loop has no step of its own: next_code_point moves pos past what it read, and must do so
  // on malformed bytes too, or the loop would not end.
  for (std::size_t pos = 0; pos < text.size();) out.push_back(util::next_code_point(text, pos));
  return out;
}

TEST(Unicode, WalksCodePointsAndReplacesMalformedBytesOneByOne) {
  // The four characters take one, two, three and four bytes, so each UTF-8 length is walked once.
  EXPECT_EQ(code_points("aä€\xF0\x9F\x9A\x80"),
            (std::vector<char32_t>{U'a', 0xE4, 0x20AC, 0x1F680}));
  // Truncated, overlong, surrogate and stray continuation bytes each give one U+FFFD per byte
  // that cannot start a character, and the walk goes on.
  EXPECT_EQ(code_points("\xC3"), (std::vector<char32_t>{0xFFFD}));
  EXPECT_EQ(code_points("\xC0\xAFx"), (std::vector<char32_t>{0xFFFD, 0xFFFD, U'x'}));
  // These three bytes would decode to U+D800, a surrogate, so none of them is accepted as part of
  // a character.
  EXPECT_EQ(code_points("\xED\xA0\x80"), (std::vector<char32_t>{0xFFFD, 0xFFFD, 0xFFFD}));
  EXPECT_EQ(code_points("\x80z"), (std::vector<char32_t>{0xFFFD, U'z'}));
}

// Counting and dropping see the characters the walk sees: a malformed byte is one of them.
TEST(Unicode, CountAndDropTheLastWholeCodePoint) {
  const struct {
    std::string text;
    std::size_t count;
    std::string without_last;
  } cases[] = {
      {"", 0, ""},
      {"a\xC3\xA4", 2, "a"},
      {"\xE2\x82\xAC", 1, ""},
      {"x\xF0\x9F\x9A\x80", 2, "x"},
      {"a\xE2\x82", 3, "a\xE2"},  // a cut-off character: two stray bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::code_point_count(c.text), c.count) << c.text;
    // The drop works in place, so it gets a copy of the table entry.
    std::string text = c.text;
    util::drop_last_code_point(text);
    EXPECT_EQ(text, c.without_last) << c.text;
  }
}

TEST(Unicode, AppendWritesUtf8AndRefusesSurrogates) {
  std::string out;
  for (const char32_t cp : {U'A', char32_t{0xDF}, char32_t{0x20AC}, char32_t{0x1F680},
                            char32_t{0xD800}, char32_t{0x110000}}) {
    util::append_utf8(out, cp);
  }
  // The surrogate and the value above U+10FFFF are not skipped: each leaves EF BF BD, the bytes of
  // U+FFFD.
  EXPECT_EQ(out, "Aß€\xF0\x9F\x9A\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Unicode, LettersAndDigitsOfEveryScript) {
  struct Case {
    char32_t cp;
    bool alnum;
  };
  // Numbers other than decimal digits count too, such as the Roman numeral U+2167 and the
  // superscript U+00B2. Of the two combining marks U+0345 is alphabetic in Unicode and U+0300 is
  // not.
  const Case cases[] = {
      {U'a', true},     {U'Z', true},    {U'7', true},    {0xE4, true},     // ä
      {0xDF, true},     {0x3A9, true},   {0x416, true},   {0x5D0, true},    // ß Ω Ж א
      {0x4E2D, true},   {0x0663, true},  {0x2167, true},  {0xB2, true},     // 中 ٣ Ⅷ ²
      {0x0345, true},   {0x1D400, true}, {U' ', false},   {U'-', false},    // combining iota, 𝐀
      {U'_', false},    {U'!', false},   {U'#', false},   {0x20AC, false},  // €
      {0x1F600, false}, {0x300, false},  {0xFFFD, false}, {0x10FFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::is_alphanumeric(c.cp), c.alnum) << std::hex << static_cast<unsigned>(c.cp);
  }
}

TEST(Unicode, TrimRemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(util::trim_white_space(" \t a b \r\n"), "a b");
  EXPECT_EQ(util::trim_white_space("\xC2\xA0x\xE3\x80\x80"), "x");      // no-break and ideographic
  EXPECT_EQ(util::trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width: no space
  EXPECT_EQ(util::trim_white_space(" \t "), "");
  EXPECT_EQ(util::trim_white_space(""), "");
  EXPECT_TRUE(util::is_white_space(0x85));
  EXPECT_TRUE(util::is_white_space(0x2009));
  EXPECT_FALSE(util::is_white_space(0x200B));
}

TEST(Unicode, ControlsAreC0DelC1AndTheTextDirectionControls) {
  // The values sit on both sides of the range ends, such as 0x1F and 0x20 or 0x202E and 0x202F.
  // The direction marks U+200E and U+200F are not controls here.
  const std::pair<char32_t, bool> cases[] = {
      {0x00, true},    {0x1F, true},    {0x20, false},   {0x7E, false},   {0x7F, true},
      {0x9F, true},    {0xA0, false},   {0x200E, false}, {0x200F, false}, {0x2029, false},
      {0x202A, true},  {0x202B, true},  {0x202C, true},  {0x202D, true},  {0x202E, true},
      {0x202F, false}, {0x2065, false}, {0x2066, true},  {0x2067, true},  {0x2068, true},
      {0x2069, true},  {0x206A, false}, {0xFEFF, false}, {U'ä', false},   {0x1F680, false},
  };
  for (const auto& [cp, control] : cases) {
    EXPECT_EQ(util::is_control(cp), control) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

// Takes the letter as a string because it may have several bytes, which the fill constructor of
// std::string cannot repeat.
std::string repeated(std::string_view letter, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += letter;
  return out;
}

// The marks are present even around an empty quote, so the expected text for an empty input is not
// empty.
std::string marked(const std::string& quote) {
  return std::string(util::kQuoteStart) + quote + std::string(util::kQuoteEnd);
}

// Cut at 64 letters, whatever their bytes: "ä" has two of them, U+1F680 four.
TEST(Unicode, TextsFromOutsideQuotedInALineAreCutWithASign) {
  // Line breaks, tabs and direction controls each turn into a space here, while screen_text
  // further down removes them. The limit counts letters: "a" and 64 rockets are 65, so 63 rockets
  // stay.
  const std::pair<std::string, std::string> cases[] = {
      {"Address already in use", "Address already in use"},
      {"Zeile\nzwei\t", "Zeile zwei "},
      {"ab\u2069cd\u2068", "ab cd "},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(65, 'x'), std::string(64, 'x') + "…"},
      {repeated("ä", 64), repeated("ä", 64)},
      {repeated("ä", 65), repeated("ä", 64) + "…"},
      {repeated("\U0001F680", 64), repeated("\U0001F680", 64)},
      {"a" + repeated("\U0001F680", 64), "a" + repeated("\U0001F680", 63) + "…"},
      {"kaputt\xff", "kaputt\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(util::quoted_text(in), marked(want)) << in;
  // The ellipsis comes on top of the limit: three letters are kept and the sign follows as a
  // fourth.
  EXPECT_EQ(util::quoted_text("Größe", 3), marked("Grö…"));
}

TEST(Unicode, LinesSplitIntoOwnWordsAndQuotes) {
  using Runs = std::vector<util::TextRun>;
  const std::string line = "Port 1 ist belegt (" + util::quoted_text("Address in use") + ").";
  const std::pair<std::string, Runs> cases[] = {
      {"Verbunden", {{"Verbunden", false}}},
      {line, {{"Port 1 ist belegt (", false}, {"Address in use", true}, {").", false}}},
      {util::quoted_text("a") + util::quoted_text("b") + " und " + util::quoted_text(""),
       {{"a", true}, {"b", true}, {" und ", false}}},
      // Unbalanced: an end alone is left out, a start never ended quotes the rest.
      {"a\u2069b\u2068c", {{"ab", false}, {"c", true}}},
      // An isolate within a quote belongs to it; any of the three starts one.
      {"a\u2066b\u2067c\u2069d\u2069e", {{"a", false}, {"bcd", true}, {"e", false}}},
      {"x\xff\u2068\xfe\u2069", {{"x\xff", false}, {"\xfe", true}}},
      {"", {}},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(util::quoted_runs(in), want) << in;
    std::string words;
    for (const util::TextRun& run : want) words += run.text;
    // Joining the expected runs must give the same text as stripping the marks, which ties the two
    // functions together. An empty quote adds no run and no text.
    EXPECT_EQ(util::without_quote_marks(in), words) << in;
  }
}

TEST(Unicode, TextsFromOutsideAreShownCleanAndCut) {
  // Removed characters do not use up the limit of 64: 30 letters, 40 controls and three umlauts
  // leave 33, so nothing is cut. Of an escape sequence just the escape byte goes, and "[31m" stays
  // readable.
  const std::pair<std::string, std::string> cases[] = {
      {"Neue Karten", "Neue Karten"},
      {"a\x1b[31mrot\x07\x7f", "a[31mrot"},
      {"Zeile\nzwei\r\t", "Zeilezwei"},
      {"C1\xC2\x85!", "C1!"},
      {"ab\u202Ecd\u2066e", "abcde"},
      {"kaputt\xff", "kaputt\xEF\xBF\xBD"},
      {std::string(70, 'x'), std::string(64, 'x')},
      {std::string(30, 'x') + std::string(40, '\x01') + "äöü", std::string(30, 'x') + "äöü"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(util::screen_text(in), want) << in;
  EXPECT_EQ(util::screen_text("Größe", 3), "Grö");
  // The literal is split because a b directly after \xff would be read as another hex digit of the
  // same escape.
  EXPECT_EQ(util::display_text("a\xff"
                               "b"),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
