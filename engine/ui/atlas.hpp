#pragma once
// Glyph atlas: one 8-bit coverage image into which every glyph is rasterised once per font
// and pixel size, packed in shelves. The renderer uploads the rows that changed.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/ui/font.hpp"

namespace engine::ui {

struct AtlasGlyph {
  std::uint16_t x = 0, y = 0, w = 0, h = 0;  // in atlas pixels; w or h 0 for blank glyphs
  std::int16_t left = 0, top = 0;            // bitmap offset from the pen on the baseline
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int width = 1024, int height = 512, int max_height = 4096);

  // Rasterises on first use. When the atlas is full at its largest it is emptied and
  // `generation()` grows: glyph entries held from before must be fetched again.
  const AtlasGlyph& glyph(FontLibrary& fonts, FontId font, float size, std::uint32_t glyph);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint32_t generation() const { return generation_; }
  std::size_t rasterised() const { return rasterised_; }

  // Rows [dirty_begin, dirty_end) changed since the last `clean()`; a new height or
  // generation also shows as the whole image dirty.
  int dirty_begin() const { return dirty_begin_; }
  int dirty_end() const { return dirty_end_; }
  void clean() { dirty_begin_ = dirty_end_ = 0; }

 private:
  bool place(int w, int h, int& x, int& y);
  void reset();

  int width_, height_, initial_height_, max_height_;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<std::uint64_t, AtlasGlyph> entries_;
  int shelf_y_ = 0, shelf_h_ = 0, shelf_x_ = 0;
  int dirty_begin_ = 0, dirty_end_ = 0;
  std::uint32_t generation_ = 0;
  std::size_t rasterised_ = 0;
};

}  // namespace engine::ui
