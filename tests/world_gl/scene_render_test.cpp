/*
 * Runs the app with the world and thumbnail systems in a hidden window, saves two screenshots and
 * judges their pixels after reading them back from disk. The watch system runs after the thumbnail
 * system, asks for both shots in one frame and requests the exit in that same frame. The files are
 * opened only once the run has returned, through read_png for decoding and pixel for finding a
 * single place.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/files.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/window/window_resources.hpp"
#include "icons/icons.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "support/hidden_window.hpp"
#include "thumbs/thumbs.hpp"
#include "world/world.hpp"

namespace {

namespace fs = std::filesystem;

// Gives nothing both for a file that cannot be read and for bytes that do not decode, so callers
// must test the result.
std::optional<engine::RgbaPixels> read_png(const fs::path& path) {
  const auto file = engine::platform::read_file(path);
  if (!file.bytes) return std::nullopt;
  return engine::decode_png(*file.bytes);
}

// Rows follow each other without padding, four bytes a pixel: at width 320, x 2 and y 1 give (320
// + 2) * 4 = 1288. The caller keeps x and y inside the picture.
const std::uint8_t* pixel(const engine::RgbaPixels& px, std::uint32_t x, std::uint32_t y) {
  return px.rgba.data() + (std::size_t(y) * px.width + x) * 4;
}

// The scene with its thumbnails in a real window: a button picture is transparent around its
// model, and the main camera sees more than the clear colour.
TEST(SceneRender, ThumbnailsHaveTransparentCornersAndAModelInTheMiddle) {
  const fs::path dir = fs::path(VQ_BINARY_DIR) / "world_gl";
  fs::create_directories(dir);
  const fs::path thumb = dir / "thumb_0_10.png";
  const fs::path scene = dir / "szene.png";
  // Pictures of an earlier run must go, or a shot that was not written would pass on the old file.
  fs::remove(thumb);
  fs::remove(scene);

  engine::App app;
  app.add_plugin(engine::render_plugin);
  vq_test::use_hidden_window(app, 320, 180);
  sim::GameRes game;
  game.match_counter = 1;
  app.insert_resource(std::move(game));
  app.insert_resource(sim::Phase::Playing);
  app.init_resource<sim::Paused>();
  settings::Settings s;
  s.imported_models = false;
  app.insert_resource(std::move(s));
  app.add_startup_system("world::setup_world", world::setup_world);
  app.add_chain({{"world::fog_system", world::fog_system},
                 {"world::terrain_system", world::terrain_system},
                 {"thumbs::thumbnail_system", thumbs::thumbnail_system}});
  int frames = 0;
  app.add_system("watch", [&](engine::World& w) {
       ++frames;
       // The set-up comes after twenty frames with the resources present and the clean-up thirty
       // later, so this frame is meant to fall while the thumbnail cameras exist.
       if (frames == 22) {
         const auto& icons = w.resource<icons::Icons>();
         w.resource<engine::Screenshots>().pending.push_back(
             {thumb, icons::icon(icons, icons::IconKey::Thumb(0, 10))});
         w.resource<engine::Screenshots>().pending.push_back({scene, {}});
         engine::request_exit(w);
       }
     }).after("thumbs::thumbnail_system");
  ASSERT_EQ(app.run(), 0);
  for (const auto& r : app.world().resource<engine::Screenshots>().done) {
    EXPECT_FALSE(r.error.has_value()) << *r.error;
  }

  const auto px = read_png(thumb);
  ASSERT_TRUE(px.has_value());
  ASSERT_EQ(px->width, thumbs::kThumbSize);
  const std::uint32_t last = thumbs::kThumbSize - 1;
  // Byte 3 is alpha. The thumbnail cameras clear to zero in all four channels, so a corner the
  // model does not reach must be exactly 0.
  for (auto [x, y] : {std::pair{0u, 0u}, {last, 0u}, {0u, last}, {last, last}}) {
    EXPECT_EQ(pixel(*px, x, y)[3], 0) << x << "," << y;
  }
  EXPECT_GT(pixel(*px, thumbs::kThumbSize / 2, thumbs::kThumbSize / 2)[3], 200);

  const auto shot = read_png(scene);
  ASSERT_TRUE(shot.has_value());
  bool varied = false;
  // Compares the colour of each later pixel with the first one, leaving out alpha, and stops at
  // the first difference. A picture of one colour leaves `varied` false.
  for (std::size_t i = 4; i < shot->rgba.size() && !varied; i += 4) {
    varied = !std::equal(shot->rgba.begin(), shot->rgba.begin() + 3, shot->rgba.begin() + i);
  }
  EXPECT_TRUE(varied);
}

}  // namespace
