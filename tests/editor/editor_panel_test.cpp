// The editor panel's rules and systems: size cycle and labels, the click zones, name typing,
// the map buttons and the test match, clicks on the preview.
#include <gtest/gtest.h>

#include "editor/panel.hpp"
#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "input/state.hpp"
#include "maps/builtin.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "settings/test_env.hpp"
#include "sim/game_res.hpp"
#include "ui/state.hpp"

namespace {

using editor::EBtn;
using editor::EditorState;
using Kind = EBtn::Kind;

TEST(EditorPanelRules, SizeCycleAndLabels) {
  struct Case {
    float half;
    float next;
    std::string_view label;
  };
  const Case cases[] = {
      {0, 420, "Mittel"},  {1, 420, "Mittel"},   {220, 300, "Klein"},  {300, 420, "Mittel"},
      {420, 560, "Groß"},  {560, 220, "Riesig"}, {350, 300, "Mittel"}, {559.7f, 220, "Riesig"},
      {260, 300, "Klein"}, {700, 300, "Riesig"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::next_size(c.half), c.next) << c.half;
    EXPECT_EQ(editor::size_label(c.half), c.label) << c.half;
  }
}

TEST(EditorPanelRules, ClickZonesFollowTheInterfaceScale) {
  struct Case {
    float x, y, height, scale;
    bool reaches;
  };
  const Case cases[] = {
      {293, 739, 1000, 1.0f, false},  // on the panel
      {294, 100, 1000, 1.0f, true},
      {100, 740, 960, 1.0f, true},   // below the panel, above the bottom bar
      {100, 740, 959, 1.0f, false},  // in the bottom bar
      {500, 681, 900, 1.0f, false},  // a 900-high window ends the map at 680
      {500, 680, 900, 1.0f, true},
      {500, 39, 900, 1.0f, false},    // top bar
      {440, 300, 1200, 1.5f, false},  // the panel is 441 wide at 1.5
      {441, 300, 1200, 1.5f, true},
      {600, 59, 1200, 1.5f, false},
  };
  for (const Case& c : cases) {
    const input::HudStrip strip = input::usual_hud_strip(c.height, c.scale);
    EXPECT_EQ(editor::click_reaches_map(c.x, c.y, strip, c.scale), c.reaches)
        << c.x << "," << c.y << " h " << c.height << " s " << c.scale;
  }
}

}  // namespace

// --- The systems inside the game as the shell builds it, without a window.

#include <stdlib.h>

#include "engine/render/render_world.hpp"
#include "engine/window/window_resources.hpp"
#include "input/camera.hpp"
#include "main/app.hpp"
#include "maps/map_files.hpp"
#include "settings/key_bindings.hpp"
#include "support/temp_dir.hpp"
#include "support/windowless_game.hpp"
#include "world/markers.hpp"

namespace {

// An asset root of its own, with the fonts, so that saved maps land in a fresh maps folder.
struct TempAssetRoot {
  vq_test::TempDir dir;
  settings_test::ScopedEnv env{"VANTORQUEL_ASSET_ROOT", dir.path().string()};
  TempAssetRoot() {
    std::filesystem::create_directories(dir.path() / "assets" / "fonts");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      std::filesystem::copy_file(std::filesystem::path(VQ_SOURCE_DIR) / "assets" / "fonts" / font,
                                 dir.path() / "assets" / "fonts" / font);
    }
  }
};

struct EditorGame {
  settings_test::TempAppData appdata;
  TempAssetRoot assets;
  engine::App app;
  engine::Entity camera;

  EditorGame() {
    camera = vq_test::start_windowless_game(app);
    engine::World& w = app.world();
    maps::MapDef map = maps::builtin_maps().front();
    editor::open_in_editor(state(), game(), std::move(map));
    w.resource<sim::Phase>() = sim::Phase::Playing;
    input::CamState& cam = w.resource<input::CamState>();
    cam.pitch = 1.3f;
    cam.distance = cam.target_distance = 500.0f;
    frame();
    frame();
  }
  ~EditorGame() { settings::reset_key_bindings(); }

  engine::World& world() { return app.world(); }
  sim::GameRes& game() { return world().resource<sim::GameRes>(); }
  EditorState& state() { return world().resource<EditorState>(); }
  engine::Input& hands() { return world().resource<engine::Input>(); }
  void frame() {
    app.update(0.02f);
    hands().begin_frame();
  }
  void key(engine::Key key, std::string typed = {}) {
    hands().key_events.push_back({engine::KeyCode::Unknown, key, typed, true, false, typed});
  }
  // Presses the panel's button of this kind (the first of them) as the interface would.
  void press(Kind kind) {
    engine::World& w = world();
    for (auto [e, button] : w.query<engine::Entity, const EBtn>()) {
      if (button.kind != kind) continue;
      w.resource<engine::ui::InteractionChanges>().entities = {e};
      w.get<engine::ui::ButtonState>(e)->state = engine::ui::Interaction::Pressed;
      editor::editor_buttons(w);
      w.resource<engine::ui::InteractionChanges>().entities.clear();
      return;
    }
    FAIL() << "no button";
  }
  // Puts the cursor over a ground point and presses the given mouse buttons in one frame.
  void click_ground(util::Vec2 p, bool left, bool right) {
    const auto at = engine::camera_world_to_viewport(world(), camera, glm::vec3(p.x, 0.0f, p.z));
    ASSERT_TRUE(at);
    hands().cursor_inside = true;
    hands().cursor_x = at->x;
    hands().cursor_y = at->y;
    if (left) hands().mouse.press(engine::MouseButton::Left);
    if (right) hands().mouse.press(engine::MouseButton::Right);
    frame();
    hands().mouse.release_all();
    frame();
  }
};

TEST(EditorSystems, PanelShowsWhileTheEditorIsOpen) {
  EditorGame g;
  for (auto [node, root] : g.world().query<const engine::ui::Node, const editor::ERoot>()) {
    EXPECT_EQ(node.display, engine::ui::Display::Flex);
  }
  g.state().map.starts.resize(1);
  g.frame();
  bool warned = false;
  for (auto [text, slot] : g.world().query<const engine::ui::Text, const editor::EText>()) {
    if (slot.slot == 3) {
      warned = text.spans.at(0).text.find("\n⚠ Die Karte braucht 2 bis") != std::string::npos;
    }
  }
  EXPECT_TRUE(warned);
  g.world().resource<sim::Phase>() = sim::Phase::Menu;
  g.frame();
  for (auto [node, root] : g.world().query<const engine::ui::Node, const editor::ERoot>()) {
    EXPECT_EQ(node.display, engine::ui::Display::None);
  }
}

TEST(EditorSystems, NameTypingKeepsThirtyCharactersAndBackspacesWholeCharacters) {
  EditorGame g;
  g.state().map.name.clear();
  g.press(Kind::Name);
  ASSERT_TRUE(g.state().name_editing);
  for (int i = 0; i < 35; ++i) g.key(engine::Key::Character, "Ä");
  g.key(engine::Key::Character, "§");  // not a name character
  g.frame();
  EXPECT_EQ(g.state().map.name.size(), 60u);  // 30 two-byte characters
  g.state().map.name = "Größe";
  g.key(engine::Key::Backspace);
  g.key(engine::Key::Enter);
  g.key(engine::Key::Character, "x");  // after Enter the name takes no more keys
  g.frame();
  EXPECT_EQ(g.state().map.name, "Größ");
  EXPECT_FALSE(g.state().name_editing);
}

TEST(EditorSystems, MapButtonsLoadSaveAndTestPlay) {
  EditorGame g;
  ui::UiState& menu = g.world().resource<ui::UiState>();
  menu.map_index = 0;
  g.press(Kind::Previous);
  const std::vector<maps::MapDef>& list = g.world().resource<ui::MapList>().maps;
  ASSERT_GE(list.size(), 22u);
  EXPECT_EQ(menu.map_index, list.size() - 1);
  EXPECT_EQ(g.state().status, "Geladen: " + list.back().name);
  EXPECT_EQ(g.game().map_name, list.back().name);

  // An invalid map is not saved and the list stays as it is.
  g.press(Kind::New);
  EXPECT_EQ(g.state().status, "Neue, leere Karte.");
  g.state().map.starts.resize(1);
  const std::size_t before = list.size();
  g.press(Kind::Save);
  EXPECT_EQ(g.state().status, "Die Karte braucht 2 bis 8 Startpunkte (hat 1).");
  EXPECT_EQ(list.size(), before);

  g.press(Kind::New);
  g.state().map.name = "Meine Karte";
  g.press(Kind::Save);
  EXPECT_EQ(g.state().status, "Gespeichert: meine_karte.vqmap");
  EXPECT_TRUE(std::filesystem::exists(maps::maps_folder() / "meine_karte.vqmap"));
  EXPECT_EQ(list.size(), before + 1);
  EXPECT_EQ(list.at(menu.map_index).name, "Meine Karte");

  // The test match: own faction 1 plays against faction 0.
  menu.own_faction = 1;
  g.press(Kind::TestGame);
  EXPECT_FALSE(g.game().editor_preview);
  ASSERT_EQ(g.game().players.size(), 2u);
  EXPECT_EQ(g.game().players[0].faction, 1);
  EXPECT_EQ(g.game().players[1].faction, 0);
  EXPECT_TRUE(g.game().players[1].computer);
  EXPECT_EQ(g.game().names.at(1), "Computer");
  const input::CamState& cam = g.world().resource<input::CamState>();
  EXPECT_EQ(cam.distance, 150.0f);
  // (-200, -200) moved 25 toward the centre.
  EXPECT_NEAR(cam.focus_x, -200.0f + 25.0f / std::sqrt(2.0f), 1e-3f);
}

TEST(EditorSystems, ClicksPlaceEraseAndStopAtTheMapEdge) {
  EditorGame g;
  g.state().map = maps::MapDef{};
  g.state().map.starts = {{-200, -200}, {200, 200}};
  g.state().tool = editor::EditorTool::Geyser;
  editor::rebuild_editor_preview(g.state(), g.game());
  const std::uint32_t counter = g.game().match_counter;
  g.click_ground({100, 40}, true, false);
  ASSERT_EQ(g.state().map.gas.size(), 2u);  // mirrored
  EXPECT_GT(g.game().match_counter, counter);
  g.click_ground({100, 40}, true, true);  // both buttons: the right one erases
  EXPECT_TRUE(g.state().map.gas.empty());
  g.click_ground({295, 0}, true, false);
  EXPECT_EQ(g.state().status, "Außerhalb der Karte.");
  EXPECT_TRUE(g.state().map.gas.empty());
}

}  // namespace
