#include "engine/ui/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <tuple>

#include "engine/ui/atlas.hpp"

namespace engine::ui {
namespace {

struct Fonts {
  FontLibrary lib;
  FontId regular = 0, bold = 0;
  Fonts() {
    const std::string dir = std::string(VQ_SOURCE_DIR) + "/assets/fonts/";
    auto r = lib.load_file(dir + "DejaVuSans.ttf");
    auto b = lib.load_file(dir + "DejaVuSans-Bold.ttf");
    if (!r.font || !b.font) std::abort();
    regular = *r.font;
    bold = *b.font;
  }
};

Fonts& fonts() {
  static Fonts f;
  return f;
}

TextBlock block(const std::string& text, float size = 20.0f, FontId font = 0) {
  return {{TextSpan{text, font, size, kWhite}}, TextJustify::Left, true};
}

float width_of(const std::string& text, float size = 20.0f) {
  const ShapedText s = shape_text(fonts().lib, block(text, size), 1.0f);
  return measure_text(s, INFINITY).w;
}

TEST(Text, EveryCharacterOfTheGameHasAGlyphInBothFonts) {
  const std::u32string chars = U"AZaz09äöüÄÖÜß–„“”…·×→▲▶◀●✓%€:/()[]!?";
  for (FontId f : {fonts().regular, fonts().bold}) {
    for (char32_t c : chars) {
      EXPECT_NE(fonts().lib.glyph_index(f, c), 0u) << "U+" << std::hex << static_cast<int>(c);
    }
  }
}

TEST(Text, MeasuresAdvancesAndLineHeight) {
  const ShapedText s = shape_text(fonts().lib, block("Hallo Welt", 20.0f), 1.0f);
  const float sum = std::accumulate(s.glyphs.begin(), s.glyphs.end(), 0.0f,
                                    [](float a, const ShapedGlyph& g) { return a + g.advance; });
  const Size size = measure_text(s, INFINITY);
  EXPECT_FLOAT_EQ(size.w, sum);
  EXPECT_FLOAT_EQ(size.h, 24.0f);
  EXPECT_GT(size.w, 80.0f);
  EXPECT_LT(size.w, 140.0f);
  // Bold is wider; a scale of 1.5 is the same as a 1.5 times larger font.
  const ShapedText b = shape_text(fonts().lib, block("Hallo Welt", 20.0f, fonts().bold), 1.0f);
  EXPECT_GT(measure_text(b, INFINITY).w, size.w);
  const ShapedText scaled = shape_text(fonts().lib, block("Hallo Welt", 20.0f), 1.5f);
  EXPECT_NEAR(measure_text(scaled, INFINITY).w, width_of("Hallo Welt", 30.0f), 1e-3);
  EXPECT_FLOAT_EQ(measure_text(scaled, INFINITY).h, 36.0f);
  EXPECT_EQ(measure_text(shape_text(fonts().lib, block(""), 1.0f), INFINITY).h, 0.0f);
  // Sizes that make no sense are brought into the drawable range.
  for (float bad : {NAN, -4.0f, 1e9f}) {
    const Size s = measure_text(shape_text(fonts().lib, block("x", bad), 1.0f), INFINITY);
    EXPECT_TRUE(std::isfinite(s.w) && std::isfinite(s.h)) << bad;
  }
}

TEST(Text, KerningMovesTheGlyphItBelongsTo) {
  // "T" and "e", "Y" and "." are kerned pairs of the font: the second glyph moves toward the
  // first, and what follows keeps its distance from the second.
  for (const char* pair : {"Te", "Y."}) {
    const std::string text = std::string(pair) + " F";
    const ShapedText s = shape_text(fonts().lib, block(text, 20.0f), 1.0f);
    ASSERT_EQ(s.glyphs.size(), 4u);
    const float first = fonts().lib.advance(fonts().regular, 20.0f, s.glyphs[0].glyph);
    const float second = fonts().lib.advance(fonts().regular, 20.0f, s.glyphs[1].glyph);
    const float kern =
        fonts().lib.kerning(fonts().regular, 20.0f, s.glyphs[0].glyph, s.glyphs[1].glyph);
    ASSERT_LT(kern, -0.5f) << pair;
    const TextLayout l = arrange_text(s, INFINITY, 200.0f);
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(l.glyphs[1].x, first + kern) << pair;
    const float blank = s.glyphs[2].advance;
    EXPECT_FLOAT_EQ(l.glyphs[2].x, first + kern + second + blank + s.glyphs[3].kerning) << pair;
  }
}

TEST(Text, WrapsAtBlanksAndBreaksAtNewlines) {
  struct Row {
    std::string text;
    float max_width;
    int lines;
    std::string widest;  // the line that sets the width
    bool break_words = false;
  };
  const float two = width_of("Größe der");
  const std::vector<Row> rows = {
      {"Größe der Oberfläche", INFINITY, 1, "Größe der Oberfläche"},
      {"Größe der Oberfläche", two + 0.5f, 2, "Oberfläche"},
      {"Größe der Oberfläche", 0.0f, 3, "Oberfläche"},
      {"Größe   der", width_of("Größe") + 1.0f, 2, "Größe"},  // blanks at a break vanish
      {"Zeile eins\nZeile zwei", INFINITY, 2, "Zeile zwei"},
      {"b\n\na", INFINITY, 3, "b"},
      {"ÜBERLANGESWORT", 10.0f, 1, "ÜBERLANGESWORT"},  // overflows rather than splitting
      // unless asked to: then it starts a line and breaks where it reaches the line's end
      {"ÜBERLANGESWORT", width_of("ÜBERLANG") + 0.5f, 2, "ÜBERLANG", true},
      {"ab ÜBERLANGESWORT", width_of("ÜBERLANG") + 0.5f, 3, "ÜBERLANG", true},
      {"ab\nÜBERLANGES WORT", width_of("ÜBERLANG") + 0.5f, 3, "ÜBERLANG", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    TextBlock b = block(r.text);
    b.break_words = r.break_words;
    const Size s = measure_text(shape_text(fonts().lib, b, 1.0f), r.max_width);
    EXPECT_FLOAT_EQ(s.h, 24.0f * static_cast<float>(r.lines));
    EXPECT_NEAR(s.w, width_of(r.widest), 1e-3);
  }
  TextBlock nowrap = block("Größe der Oberfläche");
  nowrap.wrap = false;
  EXPECT_FLOAT_EQ(measure_text(shape_text(fonts().lib, nowrap, 1.0f), 10.0f).h, 24.0f);
}

TEST(Text, ArrangesCentredLinesAndMixedSpans) {
  TextBlock b = block("ab\nabcd");
  b.justify = TextJustify::Center;
  const ShapedText s = shape_text(fonts().lib, b, 1.0f);
  const TextLayout l = arrange_text(s, INFINITY, 200.0f);
  ASSERT_EQ(l.glyphs.size(), 6u);
  EXPECT_NEAR(l.glyphs[0].x, (200.0f - width_of("ab")) / 2, 1e-3);
  EXPECT_NEAR(l.glyphs[2].x, (200.0f - width_of("abcd")) / 2, 1e-3);
  EXPECT_GT(l.glyphs[2].baseline, l.glyphs[0].baseline + 20.0f);

  TextBlock mixed{{TextSpan{"Chat: ", fonts().regular, 15.0f, color(0.7f, 0.7f, 0.7f)},
                   TextSpan{"hallo", fonts().bold, 30.0f, kWhite}},
                  TextJustify::Left,
                  true};
  const ShapedText m = shape_text(fonts().lib, mixed, 1.0f);
  const TextLayout ml = arrange_text(m, INFINITY, 0.0f);
  EXPECT_FLOAT_EQ(ml.size.h, 36.0f);
  EXPECT_EQ(ml.glyphs.front().span, 0);
  EXPECT_EQ(ml.glyphs.back().span, 1);
  // One baseline for the line, whatever the span's size.
  EXPECT_FLOAT_EQ(ml.glyphs.front().baseline, ml.glyphs.back().baseline);
}

// Own words around a quote that gives way, each a span in the regular font.
TextBlock quoting(const std::string& before, const std::string& quote, const std::string& after,
                  bool wrap = true) {
  const FontId f = fonts().regular;
  return {{TextSpan{before, f, 20.0f, kWhite}, TextSpan{quote, f, 20.0f, kWhite, true},
           TextSpan{after, f, 20.0f, kWhite}},
          TextJustify::Left,
          wrap};
}

// The same words with the quote given as its first `letters` letters and "…", giving no way.
TextBlock plainly(TextBlock b, std::size_t letters) {
  std::string& quote = b.spans[1].text;
  b.spans[1].gives_way = false;
  if (letters < quote.size()) {
    quote.resize(letters);
    while (!quote.empty() && quote.back() == ' ') quote.pop_back();
    quote += "…";
  }
  return b;
}

std::vector<std::tuple<std::uint32_t, float, float>> placed(const TextLayout& l) {
  std::vector<std::tuple<std::uint32_t, float, float>> out;
  for (const PlacedGlyph& g : l.glyphs) out.emplace_back(g.glyph, g.x, g.baseline);
  return out;
}

// The quote is cut to the longest start that keeps the text within its width and in the lines
// its own words take around "…"; measured as it is arranged. Checked against the plain texts
// with every shorter quote.
TEST(Text, AQuoteThatGivesWayIsCutToTheWidthAndTheOwnWordsLines) {
  const std::string port = "Port 47810 ist belegt (";
  const std::string host = "). Läuft das Spiel schon als Host?";
  const std::string wide(100, 'W');
  const std::string curl =
      "Failed to connect to vantorquel.example.org port 443 after 5001 ms: Couldn't connect";
  struct Row {
    TextBlock block;
    float width;
    bool cut;
  };
  const Row rows[] = {
      {quoting(port, wide, host), 700.0f, true},
      {quoting(port, wide, host), 260.0f, true},  // the own words take three lines
      {quoting(port, "Address already in use", host), 900.0f, false},
      {quoting(port, curl, host), 700.0f, true},
      {quoting(port, curl, host), 1600.0f, false},
      {quoting(port, curl, host), 640.0f, true},  // "Failed…": no blank before the sign
      {quoting(port, wide, host, false), 700.0f, true},
      {quoting("(", wide, ")"), 0.0f, true},  // the narrowest: only "(…)"
      {quoting("(", wide, ")"), INFINITY, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.block.spans[1].text.substr(0, 20) + " at " + std::to_string(r.width));
    const ShapedText s = shape_text(fonts().lib, r.block, 1.0f);
    const TextLayout got = arrange_text(s, r.width, r.width);
    EXPECT_EQ(measure_text(s, r.width).w, got.size.w);
    EXPECT_EQ(measure_text(s, r.width).h, got.size.h);
    const float own_lines =
        measure_text(shape_text(fonts().lib, plainly(r.block, 0), 1.0f), r.width).h;
    std::size_t letters = r.block.spans[1].text.size();
    for (; letters > 0; --letters) {
      const Size plain =
          measure_text(shape_text(fonts().lib, plainly(r.block, letters), 1.0f), r.width);
      if (plain.h <= own_lines && plain.w <= r.width + 0.01f) break;
    }
    EXPECT_EQ(letters < r.block.spans[1].text.size(), r.cut);
    const ShapedText want = shape_text(fonts().lib, plainly(r.block, letters), 1.0f);
    EXPECT_EQ(placed(got), placed(arrange_text(want, r.width, r.width)));
    EXPECT_EQ(got.size.h, own_lines);
  }
}

// Of two quotes the longer gives way first: both keep at most one number of letters, the most
// that fits, so the shorter stays whole while the room allows it.
TEST(Text, TheLongestOfSeveralQuotesGivesWayFirst) {
  const FontId f = fonts().regular;
  const std::string first(10, 'M'), second(40, 'W');
  auto text = [&](const std::string& a, const std::string& b, bool gives_way) {
    return TextBlock{{TextSpan{"(", f, 20.0f, kWhite}, TextSpan{a, f, 20.0f, kWhite, gives_way},
                      TextSpan{") (", f, 20.0f, kWhite}, TextSpan{b, f, 20.0f, kWhite, gives_way},
                      TextSpan{")", f, 20.0f, kWhite}},
                     TextJustify::Left,
                     true};
  };
  const ShapedText both = shape_text(fonts().lib, text(first, second, true), 1.0f);
  const std::string twelve = std::string(12, 'W') + "…";
  const float room = width_of("(" + first + ") (" + twelve + ")");
  EXPECT_EQ(
      placed(arrange_text(both, room, room)),
      placed(arrange_text(shape_text(fonts().lib, text(first, twelve, false), 1.0f), room, room)));
  const float narrow = width_of("(MMM…) (WWW…)");
  EXPECT_EQ(placed(arrange_text(both, narrow, narrow)),
            placed(arrange_text(shape_text(fonts().lib, text("MMM…", "WWW…", false), 1.0f), narrow,
                                narrow)));
}

TEST(Text, DecodesUtf8AndReplacesBrokenBytes) {
  EXPECT_EQ(decode_utf8("Ä→✓"), U"Ä→✓");
  EXPECT_EQ(decode_utf8(std::string("a\xC3") + "b"), U"a\uFFFDb");
  EXPECT_EQ(decode_utf8("\xE0\x80\x80"), U"\uFFFD\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(decode_utf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // surrogate
}

TEST(Text, AtlasRasterisesEachGlyphOnce) {
  GlyphAtlas atlas(256, 64, 256);
  const std::uint32_t g = fonts().lib.glyph_index(fonts().regular, U'ß');
  const AtlasGlyph a = atlas.glyph(fonts().lib, fonts().regular, 20.0f, g);
  const AtlasGlyph b = atlas.glyph(fonts().lib, fonts().regular, 20.0f, g);
  EXPECT_EQ(atlas.rasterised(), 1u);
  EXPECT_EQ(a.x, b.x);
  EXPECT_GT(a.w, 5);
  EXPECT_GT(a.h, 10);
  int ink = 0;
  for (int y = a.y; y < a.y + a.h; ++y) {
    for (int x = a.x; x < a.x + a.w; ++x) ink += atlas.pixels()[y * atlas.width() + x] > 128;
  }
  EXPECT_GT(ink, 20);
  atlas.glyph(fonts().lib, fonts().regular, 21.0f, g);
  EXPECT_EQ(atlas.rasterised(), 2u);
  // Filling it grows it, then starts it over.
  for (std::uint32_t i = 30; i < 400; ++i) atlas.glyph(fonts().lib, fonts().bold, 40.0f, i);
  EXPECT_LE(atlas.height(), 256);
  EXPECT_GE(atlas.generation(), 1u);
  EXPECT_EQ(atlas.pixels().size(), static_cast<std::size_t>(atlas.width() * atlas.height()));
}

}  // namespace
}  // namespace engine::ui
