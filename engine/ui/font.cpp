/*
 * Wraps FreeType so that text measurement and the glyph atlas can ask for glyph indices, advances,
 * kerning and coverage bitmaps by font id. Loading turns bytes into a face and returns its
 * position in the face list as the id the other calls take. Calls that load a glyph first switch
 * the face to the wanted size, because a face holds one current size; advances are remembered in a
 * map beside the faces.
 */
#include "engine/ui/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/platform/files.hpp"

namespace engine::ui {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "ui fonts: %s\n", what);
  std::abort();
}

// The three parts do not overlap: sizes are capped at 1023 pixels, so the size key is at most 1023
// * 64 = 65472 and fits the 16 bits between glyph and font. This holds for font ids below 65536.
std::uint64_t advance_key(FontId font, std::uint32_t size, std::uint32_t glyph) {
  return (static_cast<std::uint64_t>(font) << 48) ^ (static_cast<std::uint64_t>(size) << 32) ^
         glyph;
}

}  // namespace

struct FontLibrary::Impl {
  struct Face {
    std::string bytes;  // FreeType reads the file from this buffer for the face's life
    FT_Face face = nullptr;
    std::uint32_t current_size = 0;
  };
  FT_Library library = nullptr;
  std::vector<std::unique_ptr<Face>> faces;
  std::unordered_map<std::uint64_t, float> advances;

  Face& face(FontId id) {
    if (id >= faces.size()) fail("unknown font");
    return *faces[id];
  }

  FT_Face sized(FontId id, float size) {
    Face& f = face(id);
    const std::uint32_t key = size_key(size);
    if (f.current_size != key) {
      // At 72 dpi one point is one pixel, so the key in 1/64 pixel is already the 26.6 value
      // FreeType expects: 16 pixels gives 1024.
      if (FT_Set_Char_Size(f.face, 0, static_cast<FT_F26Dot6>(key), 72, 72) != 0) {
        fail("FreeType refused a character size");
      }
      f.current_size = key;
    }
    return f.face;
  }
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) fail("FreeType could not start");
}

FontLibrary::~FontLibrary() {
  // Faces are closed before the library that owns them, and before impl_ frees the byte buffers
  // they read.
  for (auto& f : impl_->faces) FT_Done_Face(f->face);
  FT_Done_FreeType(impl_->library);
}

FontLoad FontLibrary::load_file(const std::filesystem::path& path) {
  platform::ReadResult read = platform::read_file(path);
  if (!read.bytes) {
    return {std::nullopt, "Schrift " + path.string() + " nicht lesbar: " + read.error};
  }
  return load_memory(std::move(*read.bytes), path.string());
}

FontLoad FontLibrary::load_memory(std::string bytes, const std::string& name) {
  auto f = std::make_unique<Impl::Face>();
  // The bytes move into the heap-held Face before their address is taken. When the face list grows
  // it moves only pointers, so the address given to FreeType stays valid.
  f->bytes = std::move(bytes);
  const auto* data = reinterpret_cast<const FT_Byte*>(f->bytes.data());
  if (FT_New_Memory_Face(impl_->library, data, static_cast<FT_Long>(f->bytes.size()), 0,
                         &f->face) != 0) {
    return {std::nullopt, "Schrift " + name + " ist keine gültige Schriftdatei"};
  }
  if (!FT_IS_SCALABLE(f->face)) {
    FT_Done_Face(f->face);
    return {std::nullopt, "Schrift " + name + " ist nicht skalierbar"};
  }
  impl_->faces.push_back(std::move(f));
  return {static_cast<FontId>(impl_->faces.size() - 1), {}};
}

std::size_t FontLibrary::count() const {
  return impl_->faces.size();
}

std::uint32_t FontLibrary::glyph_index(FontId font, char32_t ch) {
  return FT_Get_Char_Index(impl_->face(font).face, static_cast<FT_ULong>(ch));
}

LineMetrics FontLibrary::line_metrics(FontId font, float size) {
  // From the design units, so the line box does not depend on hinting.
  const FT_Face f = impl_->face(font).face;
  const float px_per_unit = size / static_cast<float>(f->units_per_EM);
  return {static_cast<float>(f->ascender) * px_per_unit,
          -static_cast<float>(f->descender) * px_per_unit};
}

float FontLibrary::advance(FontId font, float size, std::uint32_t glyph) {
  const std::uint64_t key = advance_key(font, size_key(size), glyph);
  if (auto it = impl_->advances.find(key); it != impl_->advances.end()) return it->second;
  const FT_Face f = impl_->sized(font, size);
  float adv = 0.0f;
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    // The linear advance is 16.16 fixed point, so 65536 is one pixel. A glyph that fails to load
    // gets 0, and that is cached too.
    adv = static_cast<float>(f->glyph->linearHoriAdvance) / 65536.0f;
  }
  impl_->advances.emplace(key, adv);
  return adv;
}

float FontLibrary::kerning(FontId font, float size, std::uint32_t left, std::uint32_t right) {
  const FT_Face f = impl_->face(font).face;
  if (!FT_HAS_KERNING(f) || left == 0 || right == 0) return 0.0f;
  FT_Vector k{};
  if (FT_Get_Kerning(f, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0.0f;
  // Unscaled kerning is in design units, so the face needs no size set: -100 units at 20 pixels
  // with 2000 units per em is -1 pixel.
  return static_cast<float>(k.x) * size / static_cast<float>(f->units_per_EM);
}

GlyphBitmap FontLibrary::rasterise(FontId font, float size, std::uint32_t glyph) {
  const FT_Face f = impl_->sized(font, size);
  GlyphBitmap out;
  if (FT_Load_Glyph(f, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return out;
  const FT_Bitmap& bm = f->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return out;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = f->glyph->bitmap_left;
  out.top = f->glyph->bitmap_top;
  out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    // FreeType may pad its rows, so the source steps by pitch while the packed copy steps by
    // width.
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
    std::copy(src, src + out.width,
              out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

}  // namespace engine::ui
