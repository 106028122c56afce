/*
 * Converts RGBA8 pixels to PNG bytes and back with libpng, working in memory, and saves them to a
 * file through the platform layer. libpng reports errors by jumping to the latest setjmp point, so
 * both directions set one up before their first read or write call. Encoding errors abort the
 * program, while decoding errors give an empty result.
 */
#include "engine/render/png.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "engine/platform/files.hpp"

namespace engine {

namespace {

// The io pointer is the output string that encode_png registered.
void on_write(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

// The bytes are already in the string, so there is nothing to flush.
void on_flush(png_structp) {}

struct Reader {
  const std::string* bytes;
  std::size_t pos = 0;
};

// png_error does not return, so the copy below runs only when enough bytes are left.
void on_read(png_structp png, png_bytep data, png_size_t size) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->pos + size > r->bytes->size()) png_error(png, "truncated");
  std::memcpy(data, r->bytes->data() + r->pos, size);
  r->pos += size;
}

}  // namespace

std::string encode_png(const RgbaPixels& pixels) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    std::fprintf(stderr, "libpng: kein Speicher\n");
    std::abort();
  }
  std::vector<png_bytep> rows(pixels.height);
  for (std::uint32_t y = 0; y < pixels.height; ++y) {
    // libpng wants mutable row pointers even for writing, hence the cast; the rows are just read.
    rows[y] = const_cast<png_bytep>(pixels.rgba.data() + std::size_t(y) * pixels.width * 4);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fprintf(stderr, "libpng: PNG konnte nicht erzeugt werden\n");
    std::abort();
  }
  png_set_write_fn(png, &out, on_write, on_flush);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::optional<RgbaPixels> decode_png(const std::string& bytes) {
  // The length test comes first because png_sig_cmp reads 8 bytes.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8)) {
    return std::nullopt;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  Reader reader{&bytes};
  RgbaPixels result;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &reader, on_read);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  // Screenshots are at most a few thousand pixels on a side; refuse anything absurd before
  // allocating for it.
  if (w == 0 || h == 0 || w > 16384 || h > 16384) png_error(png, "size");
  // These conversions bring palette, grey, 16-bit and alpha-less files to four 8-bit channels;
  // 0xFF makes files without alpha opaque. png_read_update_info then has to run so that the row
  // size below reflects them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  // The row pointers below are spaced width * 4 bytes apart, so any other row size would write
  // past a row.
  if (png_get_rowbytes(png, info) != std::size_t(w) * 4) png_error(png, "format");
  result.width = w;
  result.height = h;
  result.rgba.resize(std::size_t(w) * h * 4);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = result.rgba.data() + std::size_t(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

std::optional<std::string> save_png(const std::filesystem::path& path, const RgbaPixels& pixels) {
  // encode_png takes width * 4 bytes per row without checking the buffer, so a mismatch has to be
  // caught here.
  if (pixels.rgba.size() != std::size_t(pixels.width) * pixels.height * 4 || pixels.width == 0) {
    return std::string("Ungültige Bildgröße");
  }
  return platform::write_file_atomic(path, encode_png(pixels));
}

}  // namespace engine
