#pragma once
// Text of one node: coloured spans in one of the loaded fonts, explicit line breaks, word wrap
// at a width, left, centred or right lines. Shaping (characters to glyphs and advances) is
// done once per text change; wrapping and measuring at a width are cheap arithmetic on it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/font.hpp"
#include "engine/ui/layout.hpp"

namespace engine::ui {

// sRGB components 0..1 with straight alpha.
struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  bool operator==(const Color&) const = default;
};

constexpr Color color(float r, float g, float b, float a = 1.0f) {
  return {r, g, b, a};
}
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kTransparent{};

struct TextSpan {
  std::string text;  // UTF-8; invalid bytes show as U+FFFD
  FontId font = 0;
  float size = 16.0f;  // logical pixels; the line is 1.2 times as high
  Color color = kWhite;
  // Words that must not push the rest of the text about (words from elsewhere quoted in a
  // line): where a line holding them would run past the text's width, or the text would take
  // more lines than with this span reduced to "…", the span is cut to its longest start that
  // keeps within both, and "…" in its own font follows it. Of several, the longest give way
  // first: each keeps at most one common number of letters, the most with which the text fits,
  // so that a short one beside a long one stays whole.
  bool gives_way = false;
  bool operator==(const TextSpan&) const = default;
};

enum class TextJustify : std::uint8_t { Left, Center, Right };

struct TextBlock {
  std::vector<TextSpan> spans;
  TextJustify justify = TextJustify::Left;
  bool wrap = true;  // break at blanks to fit the node's width
  // With wrap: a word wider than the line breaks where it reaches the line's end instead of
  // running past it, for texts whose words nobody chose to fit (names, file names, paths).
  bool break_words = false;
  bool operator==(const TextBlock&) const = default;
};

inline constexpr float kLineHeightFactor = 1.2f;

struct ShapedGlyph {
  std::uint32_t glyph = 0;
  float advance = 0.0f;  // kerning with the glyph before folded in
  float kerning = 0.0f;  // that kerning alone: the glyph is drawn this far from its pen position
  std::uint16_t span = 0;
  enum Kind : std::uint8_t { Ink, Blank, Newline } kind = Ink;
};

struct ShapedText {
  std::vector<ShapedGlyph> glyphs;
  struct SpanMetrics {
    FontId font = 0;
    float size = 0.0f;  // pixels, scale applied
    float line_height = 0.0f, ascent = 0.0f, descent = 0.0f;
    bool gives_way = false;
  };
  std::vector<SpanMetrics> spans;
  // A span that gives way: where its glyphs are, and the "…" that follows it when it is cut,
  // with the kerning it takes after each of the span's glyphs.
  struct GivingWay {
    std::size_t begin = 0, end = 0;
    ShapedGlyph ellipsis;  // its advance without kerning
    std::vector<float> kerning;
  };
  std::vector<GivingWay> giving_way;
  bool wrap = true;
  bool break_words = false;
  TextJustify justify = TextJustify::Left;
};

ShapedText shape_text(FontLibrary& fonts, const TextBlock& block, float scale);

struct PlacedGlyph {
  std::uint32_t glyph = 0;
  std::uint16_t span = 0;
  float x = 0.0f, baseline = 0.0f;  // pen position relative to the text box's top-left
  std::uint32_t line = 0;           // index into the layout's lines
};

// A line's box relative to the text box's top-left: from its first pen position to the end of
// its last visible glyph, and its full line height. Glyph ink may reach beyond it.
struct PlacedLine {
  float x = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<PlacedLine> lines;
  Size size;  // the lines' extent: widest line × summed line heights
};

// Size of the text wrapped at `max_width` (infinity: only explicit breaks; 0: every word on a
// line of its own), its spans that give way cut to that width.
Size measure_text(const ShapedText& text, float max_width);
// Glyph positions wrapped at `max_width`, lines justified inside `box_width`; cut as measured.
TextLayout arrange_text(const ShapedText& text, float max_width, float box_width);

// Unicode scalar values of a UTF-8 string; invalid sequences become U+FFFD.
std::u32string decode_utf8(const std::string& text);

}  // namespace engine::ui
