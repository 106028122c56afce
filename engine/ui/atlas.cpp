/*
 * Finds glyphs by a packed key and rasterises the missing ones into free space. Placement fills a
 * shelf from left to right, opens the next below it, then doubles the height. Once that limit is
 * reached, everything is dropped and packing starts over under a new generation number. Each write
 * widens the range of dirty rows.
 */
#include "engine/ui/atlas.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace engine::ui {
namespace {

constexpr int kPad = 1;  // empty pixels between glyphs so filtering never bleeds

// The font takes the top 16 bits, the size key starts at bit 32 and the glyph fills the low 32.
// Size keys must stay below 65536 or they would run into the font's bits.
std::uint64_t key(FontId font, float size, std::uint32_t glyph) {
  return (static_cast<std::uint64_t>(font & 0xFFFF) << 48) |
         (static_cast<std::uint64_t>(size_key(size)) << 32) | glyph;
}

}  // namespace

GlyphAtlas::GlyphAtlas(int width, int height, int max_height)
    : width_(width), height_(height), initial_height_(height), max_height_(max_height) {
  if (width <= 0 || height <= 0 || max_height < height) {
    std::fprintf(stderr, "glyph atlas: bad dimensions\n");
    std::abort();
  }
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  dirty_end_ = height_;
}

void GlyphAtlas::reset() {
  height_ = initial_height_;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  entries_.clear();
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
  dirty_begin_ = 0;
  dirty_end_ = height_;
  ++generation_;
}

bool GlyphAtlas::place(int w, int h, int& x, int& y) {
  if (w + kPad > width_) return false;
  if (shelf_x_ + w + kPad > width_) {
    shelf_y_ += shelf_h_;
    shelf_x_ = 0;
    shelf_h_ = 0;
  }
  while (shelf_y_ + h + kPad > height_) {
    // By default the height goes from 512 through 1024 and 2048 to 4096, then placement fails.
    if (height_ * 2 > max_height_) return false;
    // Growing keeps every placed glyph where it is; only texture coordinates change.
    height_ *= 2;
    // The width stays fixed, so existing rows keep their offsets and the new ones are appended as
    // zeros.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    dirty_begin_ = 0;
    dirty_end_ = height_;
  }
  x = shelf_x_;
  y = shelf_y_;
  shelf_x_ += w + kPad;
  shelf_h_ = std::max(shelf_h_, h + kPad);
  return true;
}

const AtlasGlyph& GlyphAtlas::glyph(FontLibrary& fonts, FontId font, float size,
                                    std::uint32_t glyph) {
  const std::uint64_t k = key(font, size, glyph);
  if (auto it = entries_.find(k); it != entries_.end()) return it->second;
  ++rasterised_;
  const GlyphBitmap bm = fonts.rasterise(font, size, glyph);
  AtlasGlyph entry;
  entry.left = static_cast<std::int16_t>(bm.left);
  entry.top = static_cast<std::int16_t>(bm.top);
  if (bm.width > 0 && bm.height > 0) {
    int x = 0, y = 0;
    if (!place(bm.width, bm.height, x, y)) {
      reset();
      if (!place(bm.width, bm.height, x, y)) {
        // A single glyph larger than the whole atlas is drawn as nothing.
        return entries_.emplace(k, entry).first->second;
      }
    }
    for (int row = 0; row < bm.height; ++row) {
      std::copy_n(bm.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bm.width, bm.width,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(y + row) * width_ + x);
    }
    entry.x = static_cast<std::uint16_t>(x);
    entry.y = static_cast<std::uint16_t>(y);
    entry.w = static_cast<std::uint16_t>(bm.width);
    entry.h = static_cast<std::uint16_t>(bm.height);
    // Equal ends mean nothing is dirty. Merging with the 0, 0 left by clean() would stretch the
    // range up to row 0.
    if (dirty_begin_ == dirty_end_) {
      dirty_begin_ = y;
      dirty_end_ = y + bm.height;
    } else {
      dirty_begin_ = std::min(dirty_begin_, y);
      dirty_end_ = std::max(dirty_end_, y + bm.height);
    }
  }
  return entries_.emplace(k, entry).first->second;
}

}  // namespace engine::ui
