#pragma once
// TrueType fonts through FreeType: glyph lookup, advances and kerning for measurement, and
// rasterised coverage bitmaps for the glyph atlas. Sizes are pixels and may be fractional.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {

using FontId = std::uint32_t;

struct FontLoad {
  std::optional<FontId> font;
  std::string error;  // German, for the player, when `font` is empty
};

struct LineMetrics {
  float ascent = 0.0f;   // above the baseline
  float descent = 0.0f;  // below the baseline, positive
};

struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;  // from the pen position on the baseline to the bitmap's top-left
  std::vector<std::uint8_t> coverage;  // width × height, rows from the top
};

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  FontLoad load_file(const std::filesystem::path& path);
  FontLoad load_memory(std::string bytes, const std::string& name);
  std::size_t count() const;

  // 0 when the font has no glyph for the character.
  std::uint32_t glyph_index(FontId font, char32_t ch);
  LineMetrics line_metrics(FontId font, float size);
  float advance(FontId font, float size, std::uint32_t glyph);
  float kerning(FontId font, float size, std::uint32_t left, std::uint32_t right);
  GlyphBitmap rasterise(FontId font, float size, std::uint32_t glyph);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Glyphs are drawn between 1/64 and 1023 pixels; other sizes are brought into that range.
inline float clamp_font_size(float size) {
  if (!(size >= 1.0f / 64.0f)) return 1.0f / 64.0f;  // also NaN
  return size > 1023.0f ? 1023.0f : size;
}

// Size in 1/64 pixel, the unit glyph caches are keyed by.
inline std::uint32_t size_key(float size) {
  return static_cast<std::uint32_t>(clamp_font_size(size) * 64.0f + 0.5f);
}

}  // namespace engine::ui
