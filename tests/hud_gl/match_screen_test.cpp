#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/render/assets.hpp"
#include "engine/render/components.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/ui.hpp"
#include "input/state.hpp"
#include "main/app.hpp"
#include "maps/builtin.hpp"
#include "settings/key_bindings.hpp"
#include "sim/setup.hpp"
#include "support/game_screen.hpp"
#include "ui/hud.hpp"
#include "ui/ui.hpp"
#include "world/main_cam.hpp"

namespace {

using vq_test::pixel_at;
using vq_test::Px;

// A single match entered from the menu's state: the HUD with the top bar, a message, the
// selection panel of a group, the minimap with the view frame and bars over the selected and
// damaged ships.
TEST(HudScreen, RunningMatchShowsTheWholeHud) {
  vq_test::GameScreen screen("hud_gl_match.png", 5);
  engine::App& app = screen.app;
  int frames = 0;
  std::size_t bars = 0;
  app.add_system("watch", [&](engine::World& w) {
    ++frames;
    if (frames == 2) {
      const auto maps = maps::builtin_maps();
      sim::GameRes match =
          sim::new_game({{"Anna", 0, 0, 0}, {"", 1, 1, 1}}, sim::AiSettings{}, 11, maps.front());
      sim::GameRes& game = w.resource<sim::GameRes>();
      sim::replace_match(game, std::move(match));
      const util::Vec2 start = game.starts.at(0);
      // A small fleet beside the base, three of it selected, one damaged.
      for (int k = 0; k < 6; ++k) {
        const auto i = sim::spawn_ship(game, 0, 0, k < 3 ? sim::kKindInterceptor : sim::kKindBomber,
                                       start.x + 8.0f * float(k), start.z + 25.0f);
        if (k < 4) {
          game.objects[i].selected = true;
          game.selection.push_back(i);
        }
        if (k == 5) game.objects[i].hull *= 0.45f;
      }
      sim::push_player_message(game, 0, "Willkommen, Kommandantin.");
      w.insert_resource(sim::Phase::Playing);
      if (auto* cam = w.try_resource<input::CamState>()) {
        cam->focus_x = start.x;
        cam->focus_z = start.z + 20.0f;
        cam->distance = cam->target_distance = 160.0f;
      }
      // The world's own main camera when it has one, else one of ours.
      bool has_camera = false;
      for (const engine::Entity e : w.query<engine::Entity, engine::With<world::MainCam>>()) {
        (void)e;
        has_camera = true;
      }
      if (!has_camera) {
        engine::Transform eye = engine::Transform::from_xyz(start.x, 140.0f, start.z + 150.0f)
                                    .looking_at({start.x, 0.0f, start.z}, {0.0f, 1.0f, 0.0f});
        w.spawn(engine::Camera{}, eye, world::MainCam{});
      }
    }
    if (frames == 8) {
      for (auto [node, slot] : w.query<const engine::ui::Node, const ui::BarSlot>()) {
        if (node.display == engine::ui::Display::Flex) ++bars;
      }
      screen.take_shot(w);
    }
    if (frames == 9) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);
  engine::World& world = app.world();

  const auto png = screen.read_shot();
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 1600u);
  ASSERT_EQ(png->height, 900u);

  EXPECT_GE(bars, 4u);  // four selected and one damaged, where they are on screen
  const ui::UiState& state = world.resource<ui::UiState>();
  EXPECT_EQ(state.panel_rows.size(), 4u);
  EXPECT_EQ(state.message_line, "Willkommen, Kommandantin.");
  // The top bar's bottom edge and the bottom panel's top edge are the accent line.
  int edge = 0;
  for (int y = 37; y <= 41; ++y) {
    const Px p = pixel_at(*png, 800, y);
    if (p.r > 60 && p.r > 2 * p.b) ++edge;
  }
  EXPECT_GE(edge, 1);
  // The minimap shows painted ground inside its frame at (10, 670) to (210, 870).
  int painted = 0;
  for (int y = 680; y < 860; y += 4) {
    for (int x = 20; x < 200; x += 4) {
      const Px p = pixel_at(*png, x, y);
      if (p.r + p.g + p.b > 30) ++painted;
    }
  }
  EXPECT_GT(painted, 100);
  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

}  // namespace
