/*
 * Checks what the settings do to the rest of the program: pausing, lights, camera effects,
 * interface scale and the computer players of a running match. Some tests call the rule functions
 * directly with tables of cases. The ScreenTest ones click through the window and then look at the
 * world's resources and components after the frame. There a row can be clicked only while its tab
 * is showing, so tab() comes before plus(). Saving is checked by closing the window and reading
 * the file in the temporary data folder.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "screen_fixture.hpp"
#include "sim/step.hpp"
#include "support/temp_dir.hpp"

namespace settings_ui_test {
namespace {

using Tag = SBtn::Tag;

// The rule remembers in paused_by_settings whether the pause is its own. That is how closing
// leaves a pause the player made before opening, and still lifts one that opening caused.
TEST(SettingsPause, OpeningPausesOnlyAMatchPlayedHereAndClosingUndoesOnlyItsOwnPause) {
  struct Case {
    const char* what;
    sim::Phase phase;
    bool paused_before;
    std::uint8_t role;
    bool paused_while_open, paused_after;
  };
  // A running network match is never paused from here, on either side. The host's lobby still
  // counts as a local game, so it pauses like a single match.
  const Case cases[] = {
      {"single match", sim::Phase::Playing, false, sim::kNetNone, true, false},
      {"paused by the player", sim::Phase::Playing, true, sim::kNetNone, true, true},
      {"host of a network match", sim::Phase::Playing, false, sim::kNetHostMatch, false, false},
      {"guest of a network match", sim::Phase::Playing, false, sim::kNetGuestMatch, false, false},
      {"host in the lobby", sim::Phase::Playing, false, sim::kNetHostLobby, true, false},
      {"menu", sim::Phase::Menu, false, sim::kNetNone, false, false},
      {"match over", sim::Phase::Over, false, sim::kNetNone, false, false},
  };
  for (const Case& c : cases) {
    settings::SettingsUi ui;
    sim::Paused paused{c.paused_before};
    settings::settings_pause_rule(ui, true, c.phase, paused, c.role);
    EXPECT_EQ(paused.paused, c.paused_while_open) << c.what;
    // Repeating the call while the window stays open must not take the rule's own pause for one of
    // the player's, or closing would no longer lift it.
    settings::settings_pause_rule(ui, true, c.phase, paused, c.role);  // no change: nothing
    EXPECT_EQ(paused.paused, c.paused_while_open) << c.what;
    settings::settings_pause_rule(ui, false, c.phase, paused, c.role);
    EXPECT_EQ(paused.paused, c.paused_after) << c.what;
    // The mark is gone after closing in every case, even where the pause itself stays, so the next
    // opening starts afresh.
    EXPECT_FALSE(ui.paused_by_settings) << c.what;
  }
  // The match ended while the window was open: the pause stays with the finished match.
  settings::SettingsUi ui;
  sim::Paused paused;
  settings::settings_pause_rule(ui, true, sim::Phase::Playing, paused, sim::kNetNone);
  settings::settings_pause_rule(ui, false, sim::Phase::Over, paused, sim::kNetNone);
  // Closing lifts the pause only while the phase is still Playing.
  EXPECT_TRUE(paused.paused);
}

TEST_F(ScreenTest, OpeningTheWindowPausesASingleMatchAndClosingResumesIt) {
  // The fixture starts in the menu, where opening pauses nothing, so the phase has to be set
  // before open().
  world().resource<sim::Phase>() = sim::Phase::Playing;
  open();
  EXPECT_TRUE(world().resource<sim::Paused>().paused);
  click({Tag::Close, 0});
  EXPECT_FALSE(world().resource<sim::Paused>().paused);
}

TEST_F(ScreenTest, ShadowsOnlyForLightsAboveFiveThousandLux) {
  open();
  tab(2);
  // Row 11 is the shadow switch. The fixture's lights have 5000 and 5001 lux, which puts them on
  // either side of the limit: exactly 5000 does not yet cast shadows.
  plus(11);
  EXPECT_TRUE(prefs().shadows);
  EXPECT_FALSE(world().get<engine::DirectionalLight>(dim_light)->shadows_enabled);
  EXPECT_TRUE(world().get<engine::DirectionalLight>(sun)->shadows_enabled);
  // The second press switches the setting off again, and a light that already had shadows must
  // lose them.
  plus(11);
  EXPECT_FALSE(world().get<engine::DirectionalLight>(sun)->shadows_enabled);
}

TEST_F(ScreenTest, CameraGetsMultisamplingAndBloomAddedAndRemoved) {
  engine::World& w = world();
  ASSERT_NE(w.get<engine::Msaa>(camera), nullptr) << "applied at start";
  EXPECT_EQ(w.get<engine::Msaa>(camera)->samples, 4u);
  const engine::Bloom* bloom = w.get<engine::Bloom>(camera);
  ASSERT_NE(bloom, nullptr);
  // Copied by value, because switching bloom off removes the component that the pointer refers to.
  const engine::Bloom first = *bloom;
  EXPECT_EQ(first.intensity, 0.15f);
  EXPECT_EQ(first.low_frequency_boost, 0.7f);
  EXPECT_EQ(first.low_frequency_boost_curvature, 0.95f);
  EXPECT_EQ(first.high_pass_frequency, 1.0f);
  EXPECT_EQ(first.threshold, 0.0f);
  EXPECT_EQ(first.threshold_softness, 0.0f);
  EXPECT_EQ(first.max_mip_dimension, 512u);

  open();
  tab(2);
  plus(13);
  // Bloom off means no component at all, while multisampling off keeps its component and sets one
  // sample.
  EXPECT_EQ(w.get<engine::Bloom>(camera), nullptr);
  plus(12);
  EXPECT_EQ(w.get<engine::Msaa>(camera)->samples, 1u);
  plus(13);
  // The component is fetched anew here, since the one added now is not the one looked at before.
  ASSERT_NE(w.get<engine::Bloom>(camera), nullptr);
  const engine::Bloom again = *w.get<engine::Bloom>(camera);
  // The tuple compares field by field, so that bloom switched back on has the same values as at
  // the start and not merely the component's defaults.
  auto fields = [](const engine::Bloom& b) {
    return std::tuple(b.intensity, b.low_frequency_boost, b.low_frequency_boost_curvature,
                      b.high_pass_frequency, b.threshold, b.threshold_softness,
                      b.max_mip_dimension);
  };
  EXPECT_EQ(fields(again), fields(first));
}

TEST_F(ScreenTest, UiScaleFollowsTheArrowInTheSameFrameAndClosingSavesIt) {
  engine::World& w = world();
  open();
  tab(2);
  // Within the tolerance the scale is left alone.
  w.resource<engine::ui::UiScale>().value = 1.0004f;
  prefs().vsync = false;  // any change lets apply_settings look again
  frame();
  // The wanted scale is 1.0, and a gap of 0.0004 is too small to be written.
  EXPECT_EQ(w.resource<engine::ui::UiScale>().value, 1.0004f);

  // The press and the new scale in one frame: down, then look before the next frame.
  const engine::Entity arrow = button({Tag::Plus, settings::kRowUiScale});
  const auto rect = w.get<engine::ui::ComputedNode>(arrow)->rect;
  input().cursor_inside = true;
  input().cursor_x = rect.x + rect.w / 2;
  input().cursor_y = rect.y + rect.h / 2;
  // click() is not used here, because it also runs the frame of the release and would hide a scale
  // that arrives one frame late.
  input().mouse.press(engine::MouseButton::Left);
  frame();
  EXPECT_EQ(prefs().ui_scale, 1.1f);
  EXPECT_EQ(w.resource<engine::ui::UiScale>().value, 1.1f);
  input().mouse.release(engine::MouseButton::Left);
  // The release gets its own frame before the next click, so that the close button sees a fresh
  // press.
  frame();

  click({Tag::Close, 0});
  const std::string file = vq_test::read_text(appdata.file());
  EXPECT_NE(file.find("\nui_skalierung=1.1\n"), std::string::npos) << file;
}

// The scale in use is the player's, but no larger than the window holds the biggest screens
// at; the setting and the file keep the player's value, and a window that grows gives it back.
TEST_F(ScreenTest, UiScaleIsCappedToWhatTheWindowHoldsAndTheSettingKeepsThePlayersValue) {
  engine::World& w = world();
  struct Case {
    std::uint32_t width, height;
    float chosen, used;
  };
  // The scale used is the smallest of the chosen one, width / kUiRoomWidth and height /
  // kUiRoomHeight, but not below kSmallestUiScale. At 2560 × 900 the height decides, at 1600 ×
  // 1200 the width, and at 1600 × 900 a choice of 1.1 fits as it is.
  const Case cases[] = {
      {1600, 900, 1.5f, 900.0f / settings::kUiRoomHeight},
      {1600, 900, 1.1f, 1.1f},
      {1920, 1200, 1.5f, 1920.0f / settings::kUiRoomWidth},
      {2560, 1600, 1.5f, 1.5f},
      {1600, 1200, 1.5f, 1600.0f / settings::kUiRoomWidth},
      {2560, 900, 1.25f, 900.0f / settings::kUiRoomHeight},
      // Smaller than the room at the smallest offered scale: below it, as far as the window needs.
      {1024, 768, 1.0f, 1024.0f / settings::kUiRoomWidth},
      {1024, 600, 1.5f, 600.0f / settings::kUiRoomHeight},
      {1024, 576, 1.0f, 576.0f / settings::kUiRoomHeight},
      {800, 600, 0.8f, 800.0f / settings::kUiRoomWidth},
      {400, 300, 1.0f, engine::ui::kSmallestUiScale},  // the smallest scale there is
  };
  for (const Case& c : cases) {
    w.resource<engine::PrimaryWindow>().physical_width = c.width;
    w.resource<engine::PrimaryWindow>().physical_height = c.height;
    prefs().ui_scale = c.chosen;
    frame();
    EXPECT_FLOAT_EQ(w.resource<engine::ui::UiScale>().value, c.used)
        << c.width << " × " << c.height << " at " << c.chosen;
    // The cap must not be written back into the setting, or a larger window could not bring the
    // chosen scale back.
    EXPECT_EQ(prefs().ui_scale, c.chosen);
  }
  // Only the window grows: the next frame uses the chosen scale again.
  prefs().ui_scale = 1.5f;
  w.resource<engine::PrimaryWindow>().physical_width = 1600;
  w.resource<engine::PrimaryWindow>().physical_height = 900;
  frame();
  EXPECT_LT(w.resource<engine::ui::UiScale>().value, 1.5f);
  // The settings are left untouched from here on, so the new scale can come only from noticing the
  // window's size, not from a changed setting.
  w.resource<engine::PrimaryWindow>().physical_width = 2560;
  w.resource<engine::PrimaryWindow>().physical_height = 1440;
  frame();
  EXPECT_EQ(w.resource<engine::ui::UiScale>().value, 1.5f);

  // Opening and closing is just the way to get the file written.
  open();
  click({Tag::Close, 0});
  const std::string file = vq_test::read_text(appdata.file());
  EXPECT_NE(file.find("\nui_skalierung=1.5\n"), std::string::npos) << file;
}

// This app runs apply_settings alone, without the fixture, so that the number of main cameras can
// be chosen before its first frame.
TEST_F(ScreenTest, NothingIsAppliedUntilThereIsOneMainCamera) {
  engine::App fresh;
  engine::ui::ui_plugin(fresh, std::string(VQ_SOURCE_DIR) + "/assets");
  engine::PrimaryWindow window;
  window.physical_width = 1600;
  window.physical_height = 900;
  fresh.insert_resource(std::move(window));
  settings::Settings s = settings::default_settings();
  s.ui_scale = 1.1f;
  s.fullscreen = true;
  fresh.insert_resource(std::move(s));
  fresh.add_system("settings::apply_settings", settings::apply_settings);
  engine::World& w = fresh.world();
  const engine::Entity a = w.spawn(world::MainCam{});
  const engine::Entity b = w.spawn(world::MainCam{});
  // With two cameras the system holds back everything, including the scale and the window mode,
  // which have nothing to do with a camera.
  fresh.update(0.016f);
  EXPECT_EQ(w.resource<engine::ui::UiScale>().value, 1.0f) << "two main cameras: nothing";
  w.despawn(a);
  w.despawn(b);
  fresh.update(0.016f);
  EXPECT_EQ(w.resource<engine::ui::UiScale>().value, 1.0f) << "no main camera: nothing";
  EXPECT_EQ(w.resource<engine::PrimaryWindow>().mode, engine::WindowMode::Windowed);
  const engine::Entity cam = w.spawn(world::MainCam{});
  // The settings have not changed since they were inserted. The two skipped frames must not have
  // used up that first change, or nothing would be applied now.
  fresh.update(0.016f);
  EXPECT_EQ(w.resource<engine::ui::UiScale>().value, 1.1f);
  EXPECT_EQ(w.resource<engine::PrimaryWindow>().mode, engine::WindowMode::Borderless);
  EXPECT_NE(w.get<engine::Msaa>(cam), nullptr);
  EXPECT_NE(w.get<engine::Bloom>(cam), nullptr);
}

// Builds a running local match: player 0 stays human, because only players 1 and 2 get the
// computer mark.
sim::GameRes match_with_two_computers() {
  sim::GameRes game;
  game.players.resize(3);
  game.players[1].computer = true;
  game.players[2].computer = true;
  game.computers_active = true;
  return game;
}

TEST(SettingsApplyMatch, ComputersOfALocalMatchFollowTheBlockOthersKeepTheirs) {
  settings::Settings s;
  s.ai = settings::ai_preset(settings::AiPreset::Leicht);
  // An income of 150 percent makes the expected factor 150 / 100 = 1.5, which cannot be confused
  // with the 1.0 the players start with.
  s.ai.income_percent = 150;
  struct Case {
    const char* what;
    void (*change)(sim::GameRes&);
    std::uint8_t role;
    bool applies;
  };
  const Case cases[] = {
      {"single match", [](sim::GameRes&) {}, sim::kNetNone, true},
      {"campaign mission", [](sim::GameRes& g) { g.mission.emplace(); }, sim::kNetNone, false},
      {"menu battle", [](sim::GameRes& g) { g.menu_battle = true; }, sim::kNetNone, false},
      {"computers idle", [](sim::GameRes& g) { g.computers_active = false; }, sim::kNetNone, false},
      {"one player", [](sim::GameRes& g) { g.players.resize(1); }, sim::kNetNone, false},
      {"host of a network match", [](sim::GameRes&) {}, sim::kNetHostMatch, false},
      {"guest of a network match", [](sim::GameRes&) {}, sim::kNetGuestMatch, false},
  };
  for (const Case& c : cases) {
    // Each case changes a new match, so what one lambda does is not carried into the next.
    sim::GameRes game = match_with_two_computers();
    c.change(game);
    // The copy shows that a refused call leaves the whole match untouched, not just the computers'
    // block.
    const sim::GameRes before = game;
    EXPECT_EQ(settings::apply_ai_settings(s, game, c.role), c.applies) << c.what;
    if (!c.applies) {
      EXPECT_TRUE(game == before) << c.what;
      continue;
    }
    EXPECT_EQ(game.ai_settings, s.ai) << c.what;
    EXPECT_EQ(game.players[0].income_factor, 1.0f) << "the human keeps his";
    EXPECT_EQ(game.players[1].income_factor, 1.5f);
    EXPECT_EQ(game.players[2].income_factor, 1.5f);
  }
}

TEST_F(ScreenTest, AnyChangeDuringASingleMatchCopiesTheBlockAgain) {
  world().resource<sim::GameRes>() = match_with_two_computers();
  world().resource<sim::Phase>() = sim::Phase::Playing;
  open();
  tab(1);
  for (int i = 0; i < 2; ++i) plus(settings::kRowIncome);  // 100 → 120 → 135
  sim::GameRes& game = world().resource<sim::GameRes>();
  // Two presses reach 135 percent, and 135 / 100 gives the factor 1.35 during the running match,
  // before the window is closed.
  EXPECT_EQ(game.players[1].income_factor, 1.35f);
  plus(settings::kRowIncome);
  EXPECT_EQ(game.players[2].income_factor, 1.5f);
  EXPECT_EQ(game.ai_settings.income_percent, 150u);
  // Someone else changed the match's block; a graphics switch brings the settings back.
  game.players[1].income_factor = 3.0f;
  tab(2);
  // Row 11 has nothing to do with computer players. Any changed setting copies the whole block
  // again, so the 3.0 is overwritten with 150 / 100 = 1.5.
  plus(11);
  EXPECT_EQ(game.players[1].income_factor, 1.5f);
}

}  // namespace
}  // namespace settings_ui_test
