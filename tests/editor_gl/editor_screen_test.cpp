// The map editor on screen: the panel at the left over the preview of the edited map.
#include <gtest/gtest.h>

#include "editor/editor.hpp"
#include "editor/panel.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "input/camera.hpp"
#include "input/hud_strip.hpp"
#include "input/state.hpp"
#include "main/app.hpp"
#include "maps/builtin.hpp"
#include "support/game_screen.hpp"

namespace {

TEST(EditorScreen, PanelOverThePreviewOfTheEditedMap) {
  vq_test::GameScreen screen("editor_gl_editor.png", 5);
  engine::App& app = screen.app;
  int frames = 0;
  app.add_system("watch", [&](engine::World& w) {
    ++frames;
    if (frames == 2) {
      editor::EditorState& state = w.resource<editor::EditorState>();
      state.tool = editor::EditorTool::Field;
      editor::open_in_editor(state, w.resource<sim::GameRes>(), maps::builtin_maps().front());
      editor::editor_place(state, 120.0f, 40.0f);
      editor::rebuild_editor_preview(state, w.resource<sim::GameRes>());
      w.resource<sim::Phase>() = sim::Phase::Playing;
      input::CamState& cam = w.resource<input::CamState>();
      cam.pitch = 1.25f;
      cam.distance = cam.target_distance = 420.0f;
    }
    if (frames == 6) screen.take_shot(w);
    if (frames == 7) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  engine::World& world = app.world();

  // The panel is laid out where it belongs, above the HUD's bottom panel, with the edited map's
  // counts.
  engine::ui::Rect column;
  for (auto [root, computed] : world.query<const editor::ERoot, const engine::ui::ComputedNode>()) {
    if (computed.displayed) column = computed.rect;
  }
  EXPECT_EQ(column.x, 10.0f);
  EXPECT_EQ(column.w, 270.0f);
  float bottom_panel = 0.0f;
  for (auto [bar, computed] : world.query<const input::HudBar, const engine::ui::ComputedNode>()) {
    if (bar.edge == input::HudBar::Edge::Bottom && computed.displayed) {
      bottom_panel = computed.rect.y;
    }
  }
  EXPECT_LT(column.y + column.h, bottom_panel);
  std::string counts;
  for (auto [text, slot] : world.query<const engine::ui::Text, const editor::EText>()) {
    if (slot.slot == 3) counts = text.spans.at(0).text;
  }
  EXPECT_EQ(counts.substr(0, 15), "Startpunkte: 8 ");
  EXPECT_TRUE(world.resource<sim::GameRes>().editor_preview);

  const auto png = screen.read_shot();
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 1600u);
  // The panel's orange title at its top left, and the 3D preview beside it is not one colour.
  const auto px = [&](int x, int y) {
    const std::uint8_t* c = png->rgba.data() + (static_cast<std::size_t>(y) * png->width + x) * 4;
    return std::array<int, 3>{c[0], c[1], c[2]};
  };
  bool orange = false;
  for (int x = 22; x < 200 && !orange; ++x) {
    for (int y = 62; y < 90 && !orange; ++y) {
      const auto c = px(x, y);
      orange = c[0] > 200 && c[1] > 90 && c[1] < 170 && c[2] < 80;
    }
  }
  EXPECT_TRUE(orange);
  const auto a = px(800, 300);
  bool varied = false;
  for (int x = 400; x < 1500 && !varied; x += 7) {
    const auto c = px(x, 450);
    varied = std::abs(c[0] - a[0]) + std::abs(c[1] - a[1]) + std::abs(c[2] - a[2]) > 30;
  }
  EXPECT_TRUE(varied);

  // The preview has no fog: the minimap (its 200-pixel image at (10, 670)) shows the whole
  // map square as seen ground, not the dark of unexplored space.
  int lit = 0, samples = 0;
  for (int y = 712; y < 830; y += 3) {
    for (int x = 52; x < 170; x += 3) {
      const auto c = px(x, y);
      ++samples;
      if (c[0] + c[1] + c[2] > 60) ++lit;
    }
  }
  EXPECT_GT(lit, samples * 9 / 10) << lit << " of " << samples;
}

}  // namespace
