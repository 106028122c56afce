// The scenes of the menu pages, the editor, the model files, the update dialog, the menu
// battle, and the tests through the menu's buttons, without a window: what each changes, which
// pictures it asks for at which moment, what it prints, and when the run ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "devshot/devshot.hpp"
#include "devshot/devshot_fixture.hpp"
#include "editor/editor.hpp"
#include "maps/builtin.hpp"
#include "settings/screen.hpp"
#include "settings/test_env.hpp"
#include "stl/stl.hpp"
#include "support/temp_dir.hpp"
#include "ui/state.hpp"

namespace {

using devshot_test::SceneEnv;
using devshot_test::SceneWorld;
using settings_test::ScopedEnv;
using Shots = std::vector<std::string>;

// The scene world with what the menu scenes change besides the match.
struct MenuWorld : SceneWorld {
  MenuWorld() {
    world.insert_resource(ui::default_ui_state(campaign::Progress{}));
    world.init_resource<editor::EditorState>();
    world.init_resource<settings::SettingsOpen>();
    world.init_resource<settings::SettingsUi>();
  }
  ui::UiState& ui() { return world.resource<ui::UiState>(); }
  sim::Phase phase() { return world.resource<sim::Phase>(); }
  // Frames of dt until the number of pictures asked for reaches n; the frames run.
  int until_shots(std::size_t n, float dt, int limit) {
    int frames_run = 0;
    while (shots().size() < n && frames_run < limit) {
      frames(1, dt);
      ++frames_run;
    }
    return frames_run;
  }
};

Shots with_prefix(const std::string& prefix, const std::vector<std::string>& suffixes) {
  Shots names;
  for (const std::string& s : suffixes) names.push_back(prefix + s);
  return names;
}

TEST(MenuScenes, MenueFillsTheSlotsAndShowsEachPageInTurn) {
  const SceneEnv env("menue");
  MenuWorld w;
  const std::vector<net::LobbySlot> before = w.ui().lobby_slots;
  w.frames(11, 0.1f);  // 1.1 s: set up, first page
  const std::vector<net::LobbySlot>& slots = w.ui().lobby_slots;
  ASSERT_EQ(slots.size(), ui::kLobbySlots);
  EXPECT_EQ(slots[0], before[0]);
  EXPECT_EQ(slots[7], before[7]);
  for (std::size_t i = 1; i <= 6; ++i) EXPECT_EQ(slots[i].kind, net::SlotKind::Computer) << i;
  EXPECT_EQ(slots[1].random, before[1].random);  // only its kind changes
  EXPECT_EQ(slots[1].team, before[1].team);
  EXPECT_FALSE(slots[2].random);
  EXPECT_EQ(slots[2].faction, 2);
  EXPECT_EQ(slots[2].team, 1);
  EXPECT_FALSE(slots[3].random);
  EXPECT_EQ(slots[3].faction, 0);
  EXPECT_EQ(slots[3].team, 0);
  EXPECT_EQ(slots[4].team, 2);
  EXPECT_EQ(slots[5].team, 3);
  EXPECT_EQ(slots[6].team, 4);
  EXPECT_EQ(w.ui().menu_tab, 0);
  EXPECT_EQ(w.ui().map_index, 0u);

  // The page of a picture is set in the frame that asks for it.
  std::vector<std::uint8_t> tab_at_shot;
  while (w.shots().size() < 3 && !w.quitting()) {
    const std::size_t n = w.shots().size();
    w.frames(1, 0.1f);
    if (w.shots().size() > n) tab_at_shot.push_back(w.ui().menu_tab);
  }
  EXPECT_EQ(tab_at_shot, (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_EQ(w.shots(), with_prefix(w.prefix, {"_menue1.png", "_menue2.png", "_menue3.png"}));
  EXPECT_NEAR(w.dev.timer, 5.2f, 0.15f);  // the third picture after 1.2·3 + 1.5 s
  EXPECT_EQ(w.phase(), sim::Phase::Menu);
  const int rest = w.until_quit(0.1f, 100);
  EXPECT_NEAR(w.dev.timer, 6.6f, 0.15f) << rest;
}

TEST(MenuScenes, MenueSelectsTheNamedMapOrTheFirst) {
  const SceneEnv env("menue");
  const std::vector<maps::MapDef> builtin = maps::builtin_maps();
  ASSERT_GT(builtin.size(), 5u);
  {
    const ScopedEnv map("VANTORQUEL_DEVMAP", builtin[5].name);
    MenuWorld w;
    w.ui().map_index = 9;
    w.frames(11, 0.1f);
    EXPECT_EQ(w.ui().map_index, 5u);
  }
  {
    const ScopedEnv map("VANTORQUEL_DEVMAP", builtin[5].name + " ");
    MenuWorld w;
    w.ui().map_index = 9;
    w.frames(11, 0.1f);
    EXPECT_EQ(w.ui().map_index, 0u);
  }
}

TEST(MenuScenes, GasOpensMapThreeInTheEditorAndHoldsTheCamera) {
  const SceneEnv env("gas");
  MenuWorld w;
  w.frames(1, 0.1f);
  // The pose holds from the first frame on, before the set-up.
  EXPECT_FLOAT_EQ(w.cam().focus_x, -40.0f);
  EXPECT_FLOAT_EQ(w.cam().focus_y, 4.0f);
  EXPECT_FLOAT_EQ(w.cam().distance, 38.0f);
  EXPECT_FLOAT_EQ(w.cam().target_distance, 38.0f);
  EXPECT_EQ(w.phase(), sim::Phase::Menu);
  w.frames(10, 0.1f);
  EXPECT_EQ(w.phase(), sim::Phase::Playing);
  EXPECT_TRUE(w.game().editor_preview);
  EXPECT_EQ(w.world.resource<editor::EditorState>().map.name, maps::builtin_maps()[3].name);
  w.cam().focus_x = 100.0f;  // the player's camera is put back every frame
  w.until_quit(0.1f, 200);
  EXPECT_FLOAT_EQ(w.cam().focus_x, -40.0f);
  EXPECT_EQ(w.shots(), with_prefix(w.prefix, {"_gas1.png", "_gas2.png"}));
  EXPECT_NEAR(w.dev.timer, 9.1f, 0.15f);
}

// Every built-in map once, the picture a frame after the map is opened, then the end.
TEST(MenuScenes, KartenTakesOnePicturePerBuiltInMap) {
  const SceneEnv env("karten");
  const ScopedEnv dist("VANTORQUEL_DEVDIST", "4,5");  // unreadable: the default distance
  MenuWorld w;
  const std::vector<maps::MapDef> builtin = maps::builtin_maps();
  w.until_shots(1, 0.1f, 100);
  EXPECT_EQ(w.world.resource<editor::EditorState>().map.name, builtin[0].name);
  EXPECT_FLOAT_EQ(w.cam().distance, 560.0f);
  EXPECT_FLOAT_EQ(w.cam().pitch, 1.3f);
  w.until_shots(5, 0.1f, 200);
  EXPECT_EQ(w.world.resource<editor::EditorState>().map.name, builtin[4].name);
  w.until_quit(0.1f, 1000);
  Shots expected;
  for (int i = 1; i <= 22; ++i) {
    expected.push_back(w.prefix + (i < 10 ? "_k0" : "_k") + std::to_string(i) + ".png");
  }
  EXPECT_EQ(w.shots(), expected);
  EXPECT_EQ(w.world.resource<editor::EditorState>().map.name, builtin.back().name);
  EXPECT_NEAR(w.dev.timer, 30.7f, 0.15f);
}

TEST(MenuScenes, KartenTakesTheDistanceFromTheSwitch) {
  const SceneEnv env("karten");
  const ScopedEnv dist("VANTORQUEL_DEVDIST", "320.5");
  MenuWorld w;
  w.until_shots(1, 0.1f, 100);
  EXPECT_FLOAT_EQ(w.cam().distance, 320.5f);
  EXPECT_FLOAT_EQ(w.cam().target_distance, 320.5f);
}

TEST(MenuScenes, StlExportsImportsAndShowsTheModelShow) {
  const SceneEnv env("stl");
  const settings_test::TempAppData appdata;
  MenuWorld w;
  auto& open = w.world.resource<settings::SettingsOpen>();
  auto& screen = w.world.resource<settings::SettingsUi>();
  w.frames(11, 0.1f);
  EXPECT_TRUE(open.open);
  EXPECT_EQ(screen.tab, 4u);
  EXPECT_EQ(screen.model_request, settings::kModelExport);
  screen.model_request.reset();  // as the model system takes it
  // No export was written here: the copy fails quietly, the broken file is written anyway.
  std::filesystem::create_directories(stl::import_folder());
  w.until_shots(1, 0.1f, 100);
  EXPECT_EQ(vq_test::read_text(stl::import_folder() / "falsch.stl"), "kaputt");
  EXPECT_FALSE(std::filesystem::exists(stl::import_folder() / stl::model_file_stem(0, 2)));
  w.frames(6, 0.1f);
  EXPECT_EQ(screen.model_request, settings::kModelImport);
  w.until_shots(2, 0.1f, 100);
  EXPECT_TRUE(open.open);
  EXPECT_EQ(w.phase(), sim::Phase::Menu);
  w.frames(6, 0.1f);
  EXPECT_FALSE(open.open);
  EXPECT_TRUE(w.game().model_show);
  EXPECT_EQ(w.phase(), sim::Phase::Playing);
  EXPECT_FLOAT_EQ(w.cam().focus_x, -205.0f);
  EXPECT_FLOAT_EQ(w.cam().focus_z, -165.0f);
  EXPECT_FLOAT_EQ(w.cam().distance, 60.0f);
  w.until_quit(0.1f, 100);
  EXPECT_EQ(w.shots(), with_prefix(w.prefix, {"_stl1.png", "_stl2.png", "_stl3.png"}));
}

TEST(MenuScenes, UpdatesAndHintergrundOnlyPhotographTheMenu) {
  {
    const SceneEnv env("updates");
    MenuWorld w;
    w.until_quit(0.1f, 200);
    EXPECT_EQ(w.shots(), with_prefix(w.prefix, {"_updates.png"}));
    EXPECT_NEAR(w.dev.timer, 1.1f, 0.15f);  // set back at the picture
    EXPECT_EQ(w.phase(), sim::Phase::Menu);
  }
  {
    const SceneEnv env("hintergrund");
    MenuWorld w;
    const sim::GameRes battle = w.game();
    w.until_shots(1, 0.5f, 100);
    EXPECT_NEAR(w.dev.timer, 22.5f, 0.01f);
    w.until_quit(0.5f, 200);
    EXPECT_EQ(w.shots(), with_prefix(w.prefix, {"_hintergrund1.png", "_hintergrund2.png",
                                                "_hintergrund3.png"}));
    EXPECT_NEAR(w.dev.timer, 40.5f, 0.01f);
    EXPECT_EQ(w.game(), battle);  // the scene changes nothing
    EXPECT_EQ(w.phase(), sim::Phase::Menu);
  }
}

// --- The tests through the menu's buttons

struct ResumeWorld : MenuWorld {
  ResumeWorld() {
    world.init_resource<engine::Time>();
    world.insert_resource(sim::Paused{});
  }
  // n frames of dt of the button tests alone.
  void resume_frames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
      world.resource<engine::Time>().delta = dt;
      devshot::devshot_resume(world);
    }
  }
};

// Without menu buttons (no window) the presses change nothing, and the lines say so.
TEST(MenuButtonTests, ZurueckStartsAMatchPrintsThreeLinesAndEnds) {
  const SceneEnv env("zurueck");
  const ScopedEnv shot("VANTORQUEL_DEVSHOT", "p");
  ResumeWorld w;
  ::testing::internal::CaptureStdout();
  w.resume_frames(11, 0.1f);
  EXPECT_EQ(w.phase(), sim::Phase::Playing);
  EXPECT_EQ(w.game().players.size(), 2u);
  const std::uint32_t counter = w.game().match_counter;
  w.game().time = 4.04f;
  int frames = 11;
  while (!w.quitting() && frames < 200) {
    w.resume_frames(1, 0.1f);
    ++frames;
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NEAR(frames * 0.1, 11.1, 0.15);
  EXPECT_EQ(w.game().match_counter, counter);
  const std::string objects = std::to_string(w.game().objects.size());
  EXPECT_EQ(out, "TEST vor MENÜ: Spielzeit 4.0, Objekte " + objects +
                     "\nTEST im Menü: Phase Playing, beiseitegelegt: false\n"
                     "TEST zurück: Phase Playing, Spielzeit 4.0 (vorher 4.0), Objekte " +
                     objects + "\n");
  EXPECT_EQ(w.shots(), (Shots{"p_menue.png", "p_spiel.png"}));
}

TEST(MenuButtonTests, TheNetworkMenuTestCountsOnlyPlayedTimeAndNeverEnds) {
  const SceneEnv env("zurueck");
  const ScopedEnv shot("VANTORQUEL_DEVSHOT", "p");
  const ScopedEnv netmenu("VANTORQUEL_DEVNETMENU", "");
  ResumeWorld w;
  ::testing::internal::CaptureStdout();
  w.resume_frames(100, 0.1f);  // in the menu: the clock stands, no match is started
  EXPECT_EQ(w.phase(), sim::Phase::Menu);
  EXPECT_TRUE(w.shots().empty());
  w.world.resource<sim::Phase>() = sim::Phase::Playing;
  w.resume_frames(31, 0.1f);
  EXPECT_EQ(w.shots(), (Shots{"p_netzmenue.png"}));
  w.resume_frames(200, 0.1f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "TEST Netz-MENÜ: Phase Playing\n");
  EXPECT_EQ(w.shots().size(), 1u);
  EXPECT_FALSE(w.quitting());
}

TEST(MenuButtonTests, NothingHappensWithoutTheMasterSwitch) {
  const SceneEnv env("zurueck");
  const ScopedEnv shot("VANTORQUEL_DEVSHOT", std::nullopt);
  ResumeWorld w;
  w.resume_frames(200, 0.1f);
  EXPECT_EQ(w.phase(), sim::Phase::Menu);
  EXPECT_TRUE(w.shots().empty());
  EXPECT_FALSE(w.quitting());
}

}  // namespace
