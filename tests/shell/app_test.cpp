#include "main/app.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "campaign/progress.hpp"
#include "engine/gizmo/gizmo.hpp"
#include "engine/platform/files.hpp"
#include "engine/window/window_resources.hpp"
#include "menu_bg/menu_bg.hpp"
#include "online/state.hpp"
#include "settings/key_bindings.hpp"
#include "settings/settings.hpp"
#include "settings_ui/settings_ui.hpp"
#include "sim/game_res.hpp"
#include "support/temp_dir.hpp"
#include "support/windowless_game.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(Seed, WholeMillisecondsSince1970AndSevenBefore) {
  const sys_days day = 2024y / January / 1;
  const struct {
    system_clock::time_point at;
    std::uint64_t seed;
  } cases[] = {
      {system_clock::time_point{}, 0},
      {system_clock::time_point{} + microseconds(999), 0},
      {system_clock::time_point{} + milliseconds(1), 1},
      // 2024-01-01 00:00:00 UTC is 1,704,067,200 seconds after 1970.
      {day, 1'704'067'200'000},
      {day + milliseconds(123) + microseconds(999), 1'704'067'200'123},
      {system_clock::time_point{} - microseconds(1), 7},
      {system_clock::time_point{} - hours(24 * 365), 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::seed_from_time(c.at), c.seed) << c.at.time_since_epoch().count();
  }
}

TEST(BuildApp, ResourcesAsTheGameStartsWithASettingsFile) {
  vq_test::TempDir temp;
  vq_test::DataFolder appdata(temp.path());
  settings::Settings saved = settings::default_settings();
  saved.name = "Testerin";
  saved.speed = 1.5f;
  // With an identity of its own and the start-up check switched off, the game leaves the
  // file alone and starts no online request of its own.
  saved.online_id = "0123456789abcdef0123456789abcdef";
  saved.update_check = false;
  settings::set_key_binding({settings::KeyTag::Pause}, U'Q');
  const std::string text = settings::settings_text(saved);
  settings::reset_key_bindings();
  vq_test::write_text(settings::settings_file_path(), text);

  engine::App app;
  // A resource that is initialised, not inserted, keeps a value that is already there.
  app.insert_resource(sim::Paused{true});
  shell::build_app(app, {.seed = 5, .window = false});
  engine::World& w = app.world();

  const sim::GameRes& game = w.resource<sim::GameRes>();
  EXPECT_EQ(game.match_counter, 1u);
  EXPECT_FALSE(game.set_aside.has_value());
  // The battle behind the menu, drawn from the given seed.
  EXPECT_TRUE(game.menu_battle);
  EXPECT_EQ(static_cast<const sim::MatchState&>(game), menu_bg::start_menu_battle(5));
  EXPECT_EQ(w.resource<sim::Phase>(), sim::Phase::Menu);
  EXPECT_TRUE(w.resource<sim::Paused>().paused);
  EXPECT_EQ(w.resource<settings::Settings>(), saved);
  // The key table holds the file's keys before the first frame.
  EXPECT_EQ(settings::bound_key({settings::KeyTag::Pause}), U'Q');
  EXPECT_FALSE(w.has_resource<engine::PrimaryWindow>());
  // The update dialog starts closed and empty, with no online activity.
  EXPECT_FALSE(w.resource<updater::UpdateUi>().visible);
  EXPECT_TRUE(w.resource<online::OnlineState>().update_status.empty());

  app.run_frames(3, 0.02f);
  EXPECT_EQ(vq_test::read_text(settings::settings_file_path()), text);
  EXPECT_FALSE(w.resource<online::OnlineState>().update_check);
}

TEST(BuildApp, WithoutASettingsFileOnlyTheChatIdentityIsWritten) {
  vq_test::TempDir temp;
  vq_test::DataFolder appdata(temp.path());
  settings::set_key_binding({settings::KeyTag::Pause}, U'Q');  // left over from elsewhere

  engine::App app;
  shell::build_app(app, {.seed = 5, .window = false});
  engine::World& w = app.world();
  EXPECT_FALSE(w.resource<sim::Paused>().paused);
  EXPECT_EQ(w.resource<settings::Settings>(), settings::default_settings());
  EXPECT_EQ(settings::bound_key({settings::KeyTag::Pause}),
            settings::default_key({settings::KeyTag::Pause}));

  app.run_frames(3, 0.02f);
  // The lobby chat gives the player an identity in the first frame and saves it; everything
  // else stays as the defaults have it.
  const settings::Settings now = w.resource<settings::Settings>();
  EXPECT_EQ(now.online_id.size(), 32u);
  settings::Settings expected = settings::default_settings();
  expected.online_id = now.online_id;
  EXPECT_EQ(now, expected);
  EXPECT_EQ(vq_test::read_text(settings::settings_file_path()), settings::settings_text(expected));
  // The start-up schedule has put the lines in front of the scene.
  const engine::gizmo::GizmoConfig& lines =
      w.resource<engine::gizmo::GizmoConfigStore>().default_group;
  EXPECT_EQ(lines.depth_bias, -1.0f);
  EXPECT_TRUE(lines.enabled);
}

// A pipe in place of either data file must not hold the start: the game reaches its menu with
// the defaults and no progress, leaves the progress pipe alone and keeps the settings pipe
// aside when the lobby chat first saves the player's identity.
TEST(BuildApp, PipesInPlaceOfTheDataFilesDoNotHoldTheStart) {
  vq_test::TempDir temp;
  vq_test::DataFolder appdata(temp.path());
  const fs::path settings_file = settings::settings_file_path();
  const fs::path progress_file = campaign::campaign_progress_path();
  fs::create_directories(settings_file.parent_path());
  ASSERT_EQ(::mkfifo(settings_file.c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(progress_file.c_str(), 0644), 0);

  engine::App app;
  shell::build_app(app, {.seed = 5, .window = false});
  engine::World& w = app.world();
  EXPECT_EQ(w.resource<sim::Phase>(), sim::Phase::Menu);
  settings::Settings expected = settings::default_settings();
  expected.keep_old_file = true;
  expected.old_file = engine::platform::file_identity(settings_file).identity;
  ASSERT_TRUE(expected.old_file);
  EXPECT_EQ(w.resource<settings::Settings>(), expected);
  EXPECT_TRUE(w.resource<ui::UiState>().campaign_done.empty());

  app.run_frames(3, 0.02f);
  EXPECT_EQ(w.resource<sim::Phase>(), sim::Phase::Menu);
  EXPECT_TRUE(fs::is_fifo(settings::settings_backup_path()));
  EXPECT_TRUE(fs::is_fifo(progress_file));
  expected = w.resource<settings::Settings>();
  EXPECT_FALSE(expected.keep_old_file);
  EXPECT_EQ(vq_test::read_text(settings_file), settings::settings_text(expected));
}

TEST(BuildApp, TheGameAsksForItsWindow) {
  vq_test::TempDir temp;
  vq_test::DataFolder appdata(temp.path());
  engine::App app;
  shell::build_app(app, {.seed = 5, .window = true});  // the window opens only in run()
  const engine::PrimaryWindow& window = app.world().resource<engine::PrimaryWindow>();
  EXPECT_EQ(window.title, "Vantorquel");
  EXPECT_EQ(window.physical_width, 1600);
  EXPECT_EQ(window.physical_height, 900);
  // No page loses its buttons in the smallest window: the room at the smallest scale.
  EXPECT_EQ(window.min_width, settings::kMinWindowWidth);
  EXPECT_EQ(window.min_height, settings::kMinWindowHeight);
  EXPECT_GE(window.min_width, settings::kUiRoomWidth * settings::kUiScaleSteps.front());
  EXPECT_GE(window.min_height, settings::kUiRoomHeight * settings::kUiScaleSteps.front());
  EXPECT_EQ(window.mode, engine::WindowSettings{}.mode);
  EXPECT_EQ(window.vsync, engine::WindowSettings{}.vsync);
}

}  // namespace
