#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/platform/files.hpp"
#include "engine/render/components.hpp"
#include "engine/render/png.hpp"
#include "engine/ui/ui.hpp"
#include "main/app.hpp"
#include "settings/test_env.hpp"
#include "settings_ui/settings_ui.hpp"

namespace {

// The game's own app: the window is there from the start and shows when the flag is set.
TEST(SettingsInTheGame, SettingTheFlagShowsTheWindow) {
  settings_test::TempAppData appdata;
  const auto shot = std::filesystem::path(VQ_BINARY_DIR) / "settings_ui_gl" / "game.png";
  std::filesystem::create_directories(shot.parent_path());
  std::filesystem::remove(shot);

  engine::App app;
  shell::build_app(app, {.seed = 5, .window = true});
  bool hidden_before = false, shown_after = false;
  int frame = 0;
  // The lobby chat stores its identity in the first frame; what the file holds then must stay.
  std::optional<std::string> before_opening;
  app.add_system("script", [&](engine::World& w) {
    ++frame;
    engine::Entity root;
    for (auto [e, n] : w.query<engine::Entity, const settings::SNode>()) {
      if (!n.tab) root = e;
    }
    const auto* node = w.get<engine::ui::ComputedNode>(root);
    if (frame == 2) {
      before_opening = engine::platform::read_file(appdata.file()).bytes;
      hidden_before = node && !node->displayed;
      w.resource<settings::SettingsOpen>().open = true;
    }
    if (frame == 4) shown_after = node && node->displayed;
    if (frame == 4) w.resource<engine::Screenshots>().pending.push_back({shot, {}});
    if (frame == 5) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  EXPECT_TRUE(hidden_before);
  EXPECT_TRUE(shown_after);
  EXPECT_EQ(app.world().resource<settings::SettingsUi>().tab, 0u);

  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value());
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  int orange = 0;
  for (std::size_t i = 0; i + 3 < png->rgba.size(); i += 4) {
    if (png->rgba[i] > 230 && png->rgba[i + 1] > 110 && png->rgba[i + 1] < 160 &&
        png->rgba[i + 2] < 60) {
      ++orange;
    }
  }
  EXPECT_GT(orange, 4000);
  // Opening alone writes nothing; the file is written when the window closes.
  EXPECT_EQ(engine::platform::read_file(appdata.file()).bytes, before_opening);
  settings::reset_key_bindings();
}

}  // namespace
