#pragma once
// The game as a player starts it, in its window (Mesa's offscreen driver under CTest), for tests
// that look at what it draws: its data folder in a temporary folder, and the file of one
// screenshot below the build folder, removed before the run so that an old one never passes.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/components.hpp"
#include "engine/render/png.hpp"
#include "main/app.hpp"
#include "support/temp_dir.hpp"

namespace vq_test {

struct GameScreen {
  GameScreen(std::string_view shot_name, std::uint64_t seed)
      : shot(std::filesystem::path(VQ_BINARY_DIR) / shot_name) {
    ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
    std::filesystem::remove(shot);
    shell::build_app(app, {.seed = seed, .window = true});
  }

  // Asks the renderer for the screenshot at the end of this frame.
  void take_shot(engine::World& w) const {
    w.resource<engine::Screenshots>().pending.push_back({shot, {}});
  }

  // The screenshot as written, or nothing when there is none or it does not decode.
  std::optional<engine::RgbaPixels> read_shot() const {
    const auto file = engine::platform::read_file(shot);
    if (!file.bytes) return std::nullopt;
    return engine::decode_png(*file.bytes);
  }

  TempDir temp;
  std::filesystem::path shot;
  engine::App app;
};

struct Px {
  int r, g, b;
};

inline Px pixel_at(const engine::RgbaPixels& p, int x, int y) {
  const std::uint8_t* c = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return {c[0], c[1], c[2]};
}

}  // namespace vq_test
