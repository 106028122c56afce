/*
 * Renders the update dialog in a hidden window and judges it by a few pixels of a screenshot. The
 * test first builds a temporary folder tree with two update archives and points the environment at
 * it, then assembles the app. A frame-counting system opens the dialog, requests the shot and ends
 * the run. The picture is read back from disk only after the run has returned.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/platform/files.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/ui/ui.hpp"
#include "sim/game_res.hpp"
#include "support/fake_web_server.hpp"
#include "support/hidden_window.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"
#include "updater/dialog.hpp"
#include "util/version.hpp"

namespace {

namespace fs = std::filesystem;

struct Pixel {
  int r, g, b;
};

Pixel at(const engine::RgbaPixels& p, int x, int y) {
  // Rows are packed without padding at four bytes per pixel, and alpha is dropped. In a 1000 pixel
  // wide image (5, 5) starts at byte (5 * 1000 + 5) * 4 = 20020. There is no bounds check, so the
  // caller keeps x and y inside.
  const std::uint8_t* c = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return {c[0], c[1], c[2]};
}

// The open dialog with two packages and an online line, drawn over a grey backdrop.
TEST(UpdateDialogRender, OpenDialogOverTheMenu) {
  vq_test::TempDir temp;
  const fs::path root = temp.path();
  vq_test::FakeWebServer server;
  // The font file holds just a word, not a font; the interface loads its assets from the source
  // tree passed to ui_plugin below.
  vq_test::write_text(root / "assets" / "fonts" / "DejaVuSans.ttf", "marker");
  ::setenv("VANTORQUEL_ASSET_ROOT", root.c_str(), 1);
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("USERPROFILE", (root / "home").c_str(), 1);
  ::setenv("APPDATA", (root / "appdata").c_str(), 1);
  ::setenv("VANTORQUEL_SERVER", server.base_url().c_str(), 1);
  const std::string platform(util::kPlatformWord);
  vq_test::write_zip(root / "updates" / "vantorquel-update-0.15.0.zip",
                     {{"update.txt", "version=0.15.0\nplatform=" + platform + "\n"}});
  vq_test::write_zip(root / "home" / "Downloads" / "vantorquel-update-0.16.0.zip",
                     {{"update.txt", "version=0.16.0\nplatform=" + platform +
                                         "\nhinweise=Neue Karten und schnellere Wegsuche\n"}});
  const fs::path shot = root / "updates.png";

  engine::App app;
  app.add_plugin(engine::render_plugin);
  engine::ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  vq_test::use_hidden_window(app, 1000, 640);
  app.insert_resource(sim::Phase::Menu);
  app.init_resource<updater::UpdateUi>();
  app.init_resource<online::OnlineState>();
  app.add_startup_system("backdrop", [](engine::World& w) {
    engine::ui::Style s;
    s.position = engine::ui::PositionType::Absolute;
    s.width = engine::ui::pct(100);
    s.height = engine::ui::pct(100);
    w.spawn(engine::ui::Node(s), engine::ui::BackgroundColor{engine::ui::color(0.4f, 0.4f, 0.4f)});
  });
  app.add_startup_system("setup_update_ui", updater::setup_update_ui);
  app.add_system("update_ui_system", updater::update_ui_system);
  int frames = 0;
  // The lambda holds frames and shot by reference, so both must outlive app.run().
  app.add_system("script", [&](engine::World& w) {
    ++frames;
    if (frames == 1) updater::open_update_dialog(w);
    // Three frames after opening, and two before the exit, so the file can be on disk when the run
    // ends.
    if (frames == 4) w.resource<engine::Screenshots>().pending.push_back({shot, {}});
    if (frames == 6) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  for (const char* v :
       {"VANTORQUEL_ASSET_ROOT", "HOME", "USERPROFILE", "APPDATA", "VANTORQUEL_SERVER"}) {
    ::unsetenv(v);
  }

  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value());
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  // The backdrop darkened by the dialog's shade in a corner, the panel nearly black inside.
  const Pixel corner = at(*png, 5, 5);
  EXPECT_LT(corner.r, 110);
  // The lower bound fails on a black picture, where no backdrop was drawn.
  EXPECT_GT(corner.r, 30);
  const Pixel panel = at(*png, 500, 620 / 2 + 150);
  EXPECT_LT(panel.r + panel.g + panel.b, 60);
  if (const char* keep = std::getenv("VQ_KEEP_SHOT"))
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
}

}  // namespace
