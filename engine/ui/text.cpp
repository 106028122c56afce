#include "engine/ui/text.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace engine::ui {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Line {
  std::size_t begin = 0, end = 0;  // glyphs shown on the line (trailing blanks excluded)
  float width = 0.0f, height = 0.0f, baseline = 0.0f;
};

using Glyphs = std::span<const ShapedGlyph>;

void line_box(const ShapedText& text, Glyphs g, Line& line, std::uint16_t fallback_span) {
  float height = 0.0f, baseline = 0.0f;
  auto take = [&](std::uint16_t span) {
    const auto& m = text.spans[span];
    height = std::max(height, m.line_height);
    baseline = std::max(baseline, (m.line_height - (m.ascent + m.descent)) / 2.0f + m.ascent);
  };
  for (std::size_t i = line.begin; i < line.end; ++i) take(g[i].span);
  if (line.begin == line.end) take(fallback_span);
  line.height = height;
  line.baseline = baseline;
}

// A line may be this much wider than its width: sums of the same advances in another order.
constexpr float kWidthSlack = 0.01f;

// Greedy breaking of the glyphs `g` of `text` at blanks; a word wider than the line overflows it,
// or with `break_words` starts a line of its own and breaks before the glyph that would pass the
// line's end.
template <typename Emit>
void break_lines(const ShapedText& text, Glyphs g, float max_width, Emit emit) {
  const bool wrap = text.wrap && std::isfinite(max_width);
  const float limit = max_width + kWidthSlack;
  std::size_t start = 0;
  float pen = 0.0f;      // from the line's start to the current position
  float ink_pen = 0.0f;  // end of the last visible glyph of the line
  std::size_t ink_end = 0;
  std::size_t brk = 0;  // where the next line would start after the last blank run; 0 = none
  float brk_pen = 0.0f, brk_ink = 0.0f;
  std::size_t brk_ink_end = 0;
  auto finish = [&](std::size_t end, float width, std::uint16_t span) {
    Line line{start, end, width};
    line_box(text, g, line, span);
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
    if (wrap && text.break_words && pen + s.advance > limit && i > start) {
      finish(ink_end, ink_pen, g[start].span);
      start = i;
      pen = ink_pen = 0.0f;
    }
    pen += s.advance;
    ink_pen = pen;
    ink_end = i + 1;
  }
  if (start < g.size()) finish(ink_end > start ? ink_end : start, ink_pen, g[start].span);
}

// The glyphs with each span that gives way kept to its first `kept` glyphs and "…", or whole
// where `kept` is its length.
void cut_glyphs(const ShapedText& text, std::span<const std::size_t> kept,
                std::vector<ShapedGlyph>& out) {
  const auto& g = text.glyphs;
  out.clear();
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.giving_way.size(); ++i) {
    const ShapedText::GivingWay& span = text.giving_way[i];
    out.insert(out.end(), g.begin() + from, g.begin() + span.begin);
    std::size_t n = kept[i];
    if (n >= span.end - span.begin) {
      out.insert(out.end(), g.begin() + span.begin, g.begin() + span.end);
    } else {
      // "…" right after the last word, not after the blank behind it.
      while (n > 0 && g[span.begin + n - 1].kind == ShapedGlyph::Blank) --n;
      out.insert(out.end(), g.begin() + span.begin, g.begin() + span.begin + n);
      ShapedGlyph ellipsis = span.ellipsis;
      if (n > 0 && g[span.begin + n - 1].kind == ShapedGlyph::Ink) {
        ellipsis.kerning = span.kerning[n - 1];
        ellipsis.advance += ellipsis.kerning;
      }
      out.push_back(ellipsis);
    }
    from = span.end;
  }
  out.insert(out.end(), g.begin() + from, g.end());
}

struct Fit {
  std::size_t lines = 0;
  bool overflows = false;  // a line with glyphs of a span that gives way is wider than the width
};

Fit fit(const ShapedText& text, Glyphs g, float max_width) {
  Fit out;
  break_lines(text, g, max_width, [&](const Line& line) {
    ++out.lines;
    if (line.width <= max_width + kWidthSlack) return;
    for (std::size_t i = line.begin; i < line.end && !out.overflows; ++i) {
      out.overflows = text.spans[g[i].span].gives_way;
    }
  });
  return out;
}

// The glyphs of the text at `max_width` into `out`, the spans that give way cut as far as they
// must. The spans reduced to "…" give the lines the text may take. Of several, the longest give
// way first: every span keeps at most the same number of glyphs, the most with which the text
// still fits, so that a short quote beside a long one stays whole.
void cut_to_width(const ShapedText& text, float max_width, std::vector<ShapedGlyph>& out) {
  std::vector<std::size_t> kept(text.giving_way.size(), 0);
  cut_glyphs(text, kept, out);
  const std::size_t lines = fit(text, out, max_width).lines;
  std::size_t longest = 0;
  for (const ShapedText::GivingWay& span : text.giving_way) {
    longest = std::max(longest, span.end - span.begin);
  }
  auto fits = [&](std::size_t most) {
    for (std::size_t i = 0; i < kept.size(); ++i) {
      kept[i] = std::min(most, text.giving_way[i].end - text.giving_way[i].begin);
    }
    cut_glyphs(text, kept, out);
    const Fit f = fit(text, out, max_width);
    return !f.overflows && f.lines <= lines;
  };
  if (fits(longest)) return;
  // More glyphs take no fewer lines and no narrower ones: the most that fits lies between these.
  std::size_t good = 0, bad = longest;
  while (bad - good > 1) {
    const std::size_t most = good + (bad - good) / 2;
    (fits(most) ? good : bad) = most;
  }
  fits(good);
}

// The glyphs shown at `max_width`: as shaped, unless a span gives way there.
Glyphs shown_glyphs(const ShapedText& text, float max_width, std::vector<ShapedGlyph>& buffer) {
  if (text.giving_way.empty()) return text.glyphs;
  cut_to_width(text, max_width, buffer);
  return buffer;
}

std::uint32_t shaped_glyph(FontLibrary& fonts, FontId font, char32_t ch) {
  const std::uint32_t glyph = fonts.glyph_index(font, ch);
  if (glyph == 0 && ch != kReplacement) return fonts.glyph_index(font, kReplacement);
  return glyph;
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
  out.break_words = block.break_words;
  out.justify = block.justify;
  for (std::size_t si = 0; si < block.spans.size() && si < 0xFFFF; ++si) {
    const TextSpan& span = block.spans[si];
    const float size = clamp_font_size(span.size * scale);
    const LineMetrics lm = fonts.line_metrics(span.font, size);
    out.spans.push_back(
        {span.font, size, size * kLineHeightFactor, lm.ascent, lm.descent, span.gives_way});
    const auto span_index = static_cast<std::uint16_t>(si);
    const std::size_t first = out.glyphs.size();
    std::uint32_t previous = 0;
    for (char32_t ch : decode_utf8(span.text)) {
      if (ch == U'\n') {
        out.glyphs.push_back({0, 0.0f, 0.0f, span_index, ShapedGlyph::Newline});
        previous = 0;
        continue;
      }
      if (ch == U'\r') continue;
      if (ch == U'\t') ch = U' ';
      const std::uint32_t glyph = shaped_glyph(fonts, span.font, ch);
      const float kerning = previous != 0 ? fonts.kerning(span.font, size, previous, glyph) : 0.0f;
      const float advance = fonts.advance(span.font, size, glyph) + kerning;
      const auto kind = ch == U' ' ? ShapedGlyph::Blank : ShapedGlyph::Ink;
      out.glyphs.push_back({glyph, advance, kerning, span_index, kind});
      previous = glyph;
    }
    if (span.gives_way && out.glyphs.size() > first) {
      ShapedText::GivingWay& way = out.giving_way.emplace_back();
      way.begin = first;
      way.end = out.glyphs.size();
      const std::uint32_t dots = shaped_glyph(fonts, span.font, U'…');
      way.ellipsis = {dots, fonts.advance(span.font, size, dots), 0.0f, span_index,
                      ShapedGlyph::Ink};
      for (std::size_t i = way.begin; i < way.end; ++i) {
        const std::uint32_t before = out.glyphs[i].glyph;
        way.kerning.push_back(before != 0 ? fonts.kerning(span.font, size, before, dots) : 0.0f);
      }
    }
  }
  return out;
}

Size measure_text(const ShapedText& text, float max_width) {
  std::vector<ShapedGlyph> buffer;
  const Glyphs glyphs = shown_glyphs(text, max_width, buffer);
  Size size;
  break_lines(text, glyphs, max_width, [&](const Line& line) {
    size.w = std::max(size.w, line.width);
    size.h += line.height;
  });
  return size;
}

TextLayout arrange_text(const ShapedText& text, float max_width, float box_width) {
  std::vector<ShapedGlyph> buffer;
  const Glyphs glyphs = shown_glyphs(text, max_width, buffer);
  TextLayout out;
  float top = 0.0f;
  break_lines(text, glyphs, max_width, [&](const Line& line) {
    float x = 0.0f;
    if (text.justify == TextJustify::Center) x = (box_width - line.width) / 2.0f;
    if (text.justify == TextJustify::Right) x = box_width - line.width;
    const auto index = static_cast<std::uint32_t>(out.lines.size());
    out.lines.push_back({x, top, line.width, line.height});
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const ShapedGlyph& g = glyphs[i];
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
