// vq-assets: writes level 0 of every generated texture, effect sprite and pictogram as a PNG
// file, so that a reviewer can look at them.
//
//   vq-assets --ausgabe DIR [--roh]
//
// One line per image: name, size, mip levels and the SHA-256 of the level-0 bytes. With
// --roh the level-0 bytes are also written as DIR/<name>.rgba.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/platform/files.hpp"
#include "engine/platform/sha256.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/render/png.hpp"
#include "icons/icons.hpp"
#include "textures/fx.hpp"
#include "textures/surface.hpp"

namespace {

int usage(const char* why) {
  std::fprintf(stderr, "vq-assets: %s\n", why);
  std::fprintf(stderr, "Aufruf: vq-assets --ausgabe ORDNER [--roh]\n");
  return 1;
}

// Remembers failures instead of stopping, so one bad image does not keep the others from being
// written. `failed` is not reset and decides the exit code.
struct Writer {
  std::filesystem::path folder;
  bool raw = false;
  bool failed = false;

  void put(const std::string& name, const engine::Image& image) {
    // The size of level 0 alone: 64 by 64 pixels give 16384 bytes. The cast comes first, so the
    // product is not worked out in 32 bits.
    const std::size_t bytes = std::size_t(image.width) * image.height * 4;
    // Longer data is fine, as smaller mip levels may follow level 0. Shorter data is refused,
    // because the view and the copy below would read past its end.
    if (image.data.size() < bytes || engine::bytes_per_pixel(image.format) != 4) {
      std::fprintf(stderr, "%s: kein RGBA8-Bild\n", name.c_str());
      failed = true;
      return;
    }
    // A view of the image's own bytes without a copy, used for the raw file and the hash. It is
    // valid only while the image is unchanged.
    const std::string_view level0(reinterpret_cast<const char*>(image.data.data()), bytes);
    engine::RgbaPixels pixels{
        image.width, image.height,
        std::vector<std::uint8_t>(image.data.begin(), image.data.begin() + bytes)};
    // No return on failure: the raw file is still tried and the line still printed.
    if (const auto error = engine::save_png(folder / (name + ".png"), pixels)) {
      std::fprintf(stderr, "%s.png: %s\n", name.c_str(), error->c_str());
      failed = true;
    }
    if (raw) {
      if (const auto error =
              engine::platform::write_file_atomic(folder / (name + ".rgba"), level0)) {
        std::fprintf(stderr, "%s.rgba: %s\n", name.c_str(), error->c_str());
        failed = true;
      }
    }
    // The hash covers the pixel bytes and not the PNG file, so a different compression of the same
    // picture does not change it.
    std::printf("%s %ux%u %u %s\n", name.c_str(), image.width, image.height, image.mip_levels,
                engine::platform::sha256_hex(level0).c_str());
  }

  // A handle with no image in the store writes nothing, prints nothing and does not count as a
  // failure.
  void put(const std::string& name, const engine::Assets<engine::Image>& store,
           const engine::Handle<engine::Image>& handle) {
    if (const engine::Image* image = store.get(handle)) put(name, *image);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Writer out;
  bool have_folder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // As the last word, without a folder after it, the option falls through to the unknown
    // argument.
    if (arg == "--ausgabe" && i + 1 < argc) {
      out.folder = argv[++i];
      have_folder = true;
    } else if (arg == "--roh") {
      out.raw = true;
    } else {
      return usage("unbekanntes Argument");
    }
  }
  if (!have_folder) return usage("--ausgabe fehlt");
  std::error_code ec;
  // With an error code the call reports failure instead of throwing. A folder that already exists
  // is no error.
  std::filesystem::create_directories(out.folder, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", out.folder.string().c_str(), ec.message().c_str());
    return 1;
  }

  // One store takes the textures, sprites and icons. The handles below are looked up in it, so it
  // must outlive the last put.
  engine::Assets<engine::Image> images;
  // The second value starts the file names: "rock" leads to rock_base_color.png, rock_normal.png
  // and so on.
  static constexpr std::pair<textures::TextureKind, const char*> kKinds[] = {
      {textures::TextureKind::Plating, "plating"},
      {textures::TextureKind::Panels, "panels"},
      {textures::TextureKind::Cells, "cells"},
      {textures::TextureKind::Rock, "rock"}};
  for (const auto& [kind, stem] : kKinds) {
    const textures::TextureSet set = textures::generate_texture(kind, images);
    const std::string s = stem;
    out.put(s + "_base_color", images, set.base_color);
    out.put(s + "_metal_rough", images, set.metal_rough);
    out.put(s + "_normal", images, set.normal);
    // Not every set needs a glow picture, so this handle is tested first and an empty one leaves
    // no file.
    if (set.emissive) out.put(s + "_emissive", images, set.emissive);
  }

  const textures::FxTex fx = textures::build_fx_textures(images);
  out.put("glow_sprite", images, fx.glow_sprite);
  out.put("smoke_sprite", images, fx.smoke_sprite);
  out.put("ring_sprite", images, fx.ring_sprite);
  out.put("streak_sprite", images, fx.streak_sprite);
  out.put("cloud_sprite", images, fx.cloud_sprite);

  // The icons are drawn into the same store. The key list then supplies both the file name and the
  // handle of each pictogram.
  const icons::Icons drawn = icons::draw_icons(images);
  for (const icons::IconKey key : icons::pictogram_keys()) {
    out.put(icons::icon_name(key), images, icons::icon(drawn, key));
  }
  // Reached after every image has been tried, so 1 here means that at least one of them failed
  // while the rest may be on disk.
  return out.failed ? 1 : 0;
}
