#include "engine/ui/text.hpp"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Line {
  std::size_t begin = 0, end = 0;  // glyphs shown on the line (trailing blanks excluded)
  float width = 0.0f, height = 0.0f, baseline = 0.0f;
};

void line_box(const ShapedText& text, Line& line, std::uint16_t fallback_span) {
  float height = 0.0f, baseline = 0.0f;
  auto take = [&](std::uint16_t span) {
    const auto& m = text.spans[span];
    height = std::max(height, m.line_height);
    baseline = std::max(baseline, (m.line_height - (m.ascent + m.descent)) / 2.0f + m.ascent);
  };
  for (std::size_t i = line.begin; i < line.end; ++i) take(text.glyphs[i].span);
  if (line.begin == line.end) take(fallback_span);
  line.height = height;
  line.baseline = baseline;
}

// Greedy breaking at blanks; a word wider than the line overflows it.
template <typename Emit>
void break_lines(const ShapedText& text, float max_width, Emit emit) {
  const auto& g = text.glyphs;
  const bool wrap = text.wrap && std::isfinite(max_width);
  const float limit = max_width + 0.01f;
  std::size_t start = 0;
  float pen = 0.0f;      // from the line's start to the current position
  float ink_pen = 0.0f;  // end of the last visible glyph of the line
  std::size_t ink_end = 0;
  std::size_t brk = 0;  // where the next line would start after the last blank run; 0 = none
  float brk_pen = 0.0f, brk_ink = 0.0f;
  std::size_t brk_ink_end = 0;
  auto finish = [&](std::size_t end, float width, std::uint16_t span) {
    Line line{start, end, width};
    line_box(text, line, span);
    emit(line);
  };
  for (std::size_t i = 0; i < g.size(); ++i) {
    const ShapedGlyph& s = g[i];
    if (s.kind == ShapedGlyph::Newline) {
      finish(ink_end > start ? ink_end : start, ink_pen, s.span);
      start = i + 1;
      pen = ink_pen = 0.0f;
      ink_end = start;
      brk = 0;
      continue;
    }
    if (s.kind == ShapedGlyph::Blank) {
      pen += s.advance;
      if (i + 1 < g.size() && g[i + 1].kind == ShapedGlyph::Ink) {
        brk = i + 1;
        brk_pen = pen;
        brk_ink = ink_pen;
        brk_ink_end = ink_end;
      }
      continue;
    }
    if (wrap && pen + s.advance > limit && brk > start) {
      finish(brk_ink_end, brk_ink, g[start].span);
      start = brk;
      pen -= brk_pen;
      ink_pen -= brk_pen;
      brk = 0;
    }
    pen += s.advance;
    ink_pen = pen;
    ink_end = i + 1;
  }
  if (start < g.size()) finish(ink_end > start ? ink_end : start, ink_pen, g[start].span);
}

}  // namespace

std::u32string decode_utf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    int len;
    char32_t cp;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    bool ok = i + static_cast<std::size_t>(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = p[i + static_cast<std::size_t>(k)];
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

ShapedText shape_text(FontLibrary& fonts, const TextBlock& block, float scale) {
  ShapedText out;
  out.wrap = block.wrap;
  out.justify = block.justify;
  for (std::size_t si = 0; si < block.spans.size() && si < 0xFFFF; ++si) {
    const TextSpan& span = block.spans[si];
    const float size = clamp_font_size(span.size * scale);
    const LineMetrics lm = fonts.line_metrics(span.font, size);
    out.spans.push_back({span.font, size, size * kLineHeightFactor, lm.ascent, lm.descent});
    const auto span_index = static_cast<std::uint16_t>(si);
    std::uint32_t previous = 0;
    for (char32_t ch : decode_utf8(span.text)) {
      if (ch == U'\n') {
        out.glyphs.push_back({0, 0.0f, 0.0f, span_index, ShapedGlyph::Newline});
        previous = 0;
        continue;
      }
      if (ch == U'\r') continue;
      if (ch == U'\t') ch = U' ';
      std::uint32_t glyph = fonts.glyph_index(span.font, ch);
      if (glyph == 0 && ch != kReplacement) glyph = fonts.glyph_index(span.font, kReplacement);
      const float kerning = previous != 0 ? fonts.kerning(span.font, size, previous, glyph) : 0.0f;
      const float advance = fonts.advance(span.font, size, glyph) + kerning;
      const auto kind = ch == U' ' ? ShapedGlyph::Blank : ShapedGlyph::Ink;
      out.glyphs.push_back({glyph, advance, kerning, span_index, kind});
      previous = glyph;
    }
  }
  return out;
}

Size measure_text(const ShapedText& text, float max_width) {
  Size size;
  break_lines(text, max_width, [&](const Line& line) {
    size.w = std::max(size.w, line.width);
    size.h += line.height;
  });
  return size;
}

TextLayout arrange_text(const ShapedText& text, float max_width, float box_width) {
  TextLayout out;
  float top = 0.0f;
  break_lines(text, max_width, [&](const Line& line) {
    float x = 0.0f;
    if (text.justify == TextJustify::Center) x = (box_width - line.width) / 2.0f;
    if (text.justify == TextJustify::Right) x = box_width - line.width;
    const auto index = static_cast<std::uint32_t>(out.lines.size());
    out.lines.push_back({x, top, line.width, line.height});
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const ShapedGlyph& g = text.glyphs[i];
      if (g.kind == ShapedGlyph::Ink)
        out.glyphs.push_back({g.glyph, g.span, x + g.kerning, top + line.baseline, index});
      x += g.advance;
    }
    out.size.w = std::max(out.size.w, line.width);
    top += line.height;
  });
  out.size.h = top;
  return out;
}

}  // namespace engine::ui
