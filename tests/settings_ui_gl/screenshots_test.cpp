/*
 * Draws the settings window in a hidden window and judges the pictures by their colours. One
 * script system drives the run by counting frames: it opens the window, switches tabs, queues
 * screenshots and at last asks the app to exit. The PNG files link that run to the checks, which
 * decode them afterwards and count orange, red and light pixels. A separate test looks up two
 * arrow glyphs in the bold font without an app.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "engine/platform/files.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "settings/test_env.hpp"
#include "settings_ui/settings_ui.hpp"
#include "support/hidden_window.hpp"
#include "world/main_cam.hpp"

namespace {

TEST(SettingsFonts, BoldFontHasTheArrowGlyphs) {
  engine::ui::FontLibrary fonts;
  const auto bold =
      fonts.load_file(std::filesystem::path(VQ_SOURCE_DIR) / "assets/fonts/DejaVuSans-Bold.ttf");
  ASSERT_TRUE(bold.font) << bold.error;
  // Glyph index 0 stands for a missing character, so any other index means that the font can draw
  // the arrow.
  EXPECT_NE(fonts.glyph_index(*bold.font, U'◀'), 0u);
  EXPECT_NE(fonts.glyph_index(*bold.font, U'▶'), 0u);
}

struct Counts {
  int orange = 0, red = 0, light = 0;
};

// The three ranges don't overlap: (240, 130, 40) counts as orange, (240, 90, 80) as red and (220,
// 220, 200) as light. The loop bound i + 3 keeps it from reading past an incomplete last pixel.
Counts count(const engine::RgbaPixels& png) {
  Counts c;
  for (std::size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
    const int r = png.rgba[i], g = png.rgba[i + 1], b = png.rgba[i + 2];
    if (r > 230 && g > 110 && g < 160 && b < 60) ++c.orange;
    if (r > 230 && g > 70 && g < 110 && b > 60 && b < 100) ++c.red;
    if (r > 200 && g > 200 && b > 190) ++c.light;
  }
  return c;
}

// The window open over a dark scene at the game's window size, one screenshot per tab, kept in
// the build folder for a look.
TEST(SettingsScreenshots, EveryTabReadable) {
  settings_test::TempAppData appdata;
  // The key table outlives any one app, so it is reset here and again after the run.
  settings::reset_key_bindings();
  settings::set_key_binding(settings::KEY_ACTIONS[0], U'S');  // two camera keys on S
  const auto dir = std::filesystem::path(VQ_BINARY_DIR) / "settings_ui_gl";
  std::filesystem::create_directories(dir);
  auto shot = [&](std::uint32_t tab) { return dir / ("tab" + std::to_string(tab) + ".png"); };
  // A picture left from an earlier run would otherwise pass the checks even if this run saved
  // none.
  for (std::uint32_t t = 0; t < settings::kSettingsTabCount; ++t) std::filesystem::remove(shot(t));

  engine::App app;
  app.add_plugin(engine::render_plugin);
  engine::ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  vq_test::use_hidden_window(app);
  app.insert_resource(sim::Phase::Menu);
  app.init_resource<sim::Paused>();
  settings::Settings prefs = settings::default_settings();
  prefs.name = "Kommandantin Ärger";
  prefs.ai.income_percent = 60;
  app.insert_resource(std::move(prefs));
  app.init_resource<settings::SettingsOpen>();
  settings::SettingsUi ui;
  ui.status = "60 Modelle exportiert nach /tmp/Modelle/Export";
  app.insert_resource(std::move(ui));
  app.add_startup_system("settings::setup_settings_ui", settings::setup_settings_ui);
  app.add_startup_system("scene", [](engine::World& w) {
    engine::Camera cam;
    cam.hdr = true;
    w.spawn(engine::Transform::from_xyz(0, 0, 8).looking_at({0, 0, 0}, {0, 1, 0}), cam,
            world::MainCam{});
    w.spawn(engine::Transform{}.looking_at({-1, -1, -1}, {0, 1, 0}), engine::DirectionalLight{});
  });
  app.add_chain(engine::Schedule::Update,
                {{"settings::settings_keys", settings::settings_keys},
                 {"settings::settings_buttons", settings::settings_buttons},
                 {"settings::settings_ui_update", settings::settings_ui_update},
                 {"settings::apply_settings", settings::apply_settings}});
  int frame = 0;
  app.add_system("script", [&](engine::World& w) {
    ++frame;
    if (frame == 2) w.resource<settings::SettingsOpen>().open = true;
    // Each tab gets three steps: it is chosen in the first and photographed in the third, so that
    // the window has frames in between to follow. Tab 1 is set at step 3 (frame 6) and its shot
    // queued at step 5 (frame 8). The last shot is queued at step 14, and the exit at step 16
    // leaves time for it. A further tab needs a higher limit than 5 and a later exit.
    const int step = frame - 3;
    if (step >= 0 && step % 3 == 0 && step / 3 < 5) {
      w.resource<settings::SettingsUi>().tab = static_cast<std::uint32_t>(step / 3);
    }
    if (step >= 0 && step % 3 == 2 && step / 3 < 5) {
      w.resource<engine::Screenshots>().pending.push_back(
          {shot(static_cast<std::uint32_t>(step / 3)), {}});
    }
    if (step == 16) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  settings::reset_key_bindings();

  std::array<Counts, settings::kSettingsTabCount> counts;
  for (std::uint32_t t = 0; t < settings::kSettingsTabCount; ++t) {
    const auto file = engine::platform::read_file(shot(t));
    ASSERT_TRUE(file.bytes.has_value()) << shot(t);
    const auto png = engine::decode_png(*file.bytes);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, 1600u);
    EXPECT_EQ(png->height, 900u);
    counts[t] = count(*png);
    // The limits are pixel counts out of 1,440,000, so 4000 is about 0.3 percent of the picture.
    EXPECT_GT(counts[t].orange, 4000) << "tab " << t;
    EXPECT_GT(counts[t].light, 800) << "tab " << t;
  }
  // Only the controls tab shows the two conflicting keys and the help line in red.
  EXPECT_GT(counts[3].red, 300);
  for (std::uint32_t t : {0u, 1u, 2u, 4u}) EXPECT_LT(counts[t].red, 50) << "tab " << t;
}

}  // namespace
