// The bottom panel grows upward for a selection that says more than its usual height holds.
// What lies behind the grown panel is hidden from the player, so it is hidden from the game's
// hands and eyes too: a double click selects none of it, the minimap's outline of the view ends
// where the panel begins and no bar floats over the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/camera_math.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "hud/hud_world.hpp"
#include "input/input.hpp"
#include "sim/kinds.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"
#include "world/main_cam.hpp"

namespace {

constexpr float kWidth = 1024.0f;
constexpr float kHeight = 600.0f;
constexpr float kScale = 0.75f;
// Where the panel would begin at its usual height of 220 interface pixels.
constexpr float kUsualTop = kHeight - 220.0f * kScale;

// A Swarm carrier with all sixteen drones out, selected with its drones and a ship of every
// other kind in a 1024 × 600 window at 75 %: the group's names and rows stand far taller than
// the panel's usual height. Beside it a healthy carrier higher up on the screen,
// and damaged carriers on the screen rows that the grown panel covers.
struct GrownPanel : hud_test::HudWorld {
  ui::CameraPose pose = hud_test::test_pose(kWidth, kHeight);
  input::View view;
  std::uint64_t selected = 0;
  std::uint64_t above = 0;
  std::vector<std::uint64_t> hidden;
  float panel_top = 0.0f;  // as drawn

  GrownPanel() {
    w.insert_resource(
        engine::PrimaryWindow{.physical_width = static_cast<std::uint32_t>(kWidth),
                              .physical_height = static_cast<std::uint32_t>(kHeight)});
    w.resource<engine::ui::UiWindow>() = engine::ui::UiWindow{kWidth, kHeight, 1.0f, {}};
    w.resource<engine::ui::UiScale>().value = kScale;
    w.insert_resource(input::CamState{});
    w.insert_resource(engine::Input{});
    w.spawn(engine::Camera{}, engine::GlobalTransform{pose.world_from_view}, world::MainCam{});
    view = *input::main_view(w, w.resource<engine::PrimaryWindow>());

    sim::GameRes& g = game();
    g.players[0].faction = 1;
    g.players[0].research = (1u << sim::kResearchCount) - 1;
    selected = carrier_at(kWidth / 2.0f, 200.0f);
    for (int d = 0; d < 16; ++d) {
      const std::uint64_t drone = sim::spawn_ship(g, 0, 1, sim::kKindDrone, -280.0f, -280.0f);
      g.objects[selected].drones.push_back(drone);
    }
    above = carrier_at(kWidth / 2.0f + 150.0f, 150.0f);
    g.selection = {selected};
    for (const std::uint64_t drone : g.objects[selected].drones) g.selection.push_back(drone);
    for (sim::ObjectKind k = 0; k < sim::kKindCount; ++k) {
      if (sim::is_ship(k) && k != sim::kKindCarrier && k != sim::kKindDrone) {
        g.selection.push_back(sim::spawn_ship(g, 0, 1, k, -280.0f, -280.0f));
      }
    }
    for (const std::uint64_t i : g.selection) g.objects[i].selected = true;
    rebuild();
    layout();
    panel_top = drawn_panel_top();
    for (float y = panel_top + 20.0f; y < kUsualTop - 10.0f; y += 25.0f) {
      const std::uint64_t c = carrier_at(kWidth / 2.0f - 150.0f, y);
      g.objects[c].hull -= 50.0f;
      hidden.push_back(c);
    }
  }

  // An own carrier whose centre shows at about (x, y) on the screen.
  std::uint64_t carrier_at(float x, float y) {
    const auto ground = input::cursor_ground_point(view, {x, y});
    EXPECT_TRUE(ground);
    const std::uint64_t c = sim::spawn_ship(game(), 0, 1, sim::kKindCarrier, ground->x, ground->z);
    game().objects[c].bob_phase = 0.0f;
    return c;
  }

  float screen_y(std::uint64_t object) {
    return input::project(view, input::object_centre(game().objects[object], game().time))->y;
  }

  // The bottom panel is the node that holds the minimap.
  float drawn_panel_top() {
    const auto minimap = w.resource<ui::MinimapImg>().image;
    for (auto [e, image] : w.query<engine::Entity, const engine::ui::ImageNode>()) {
      if (image.image != minimap) continue;
      return w.get<engine::ui::ComputedNode>(w.parent(e))->rect.y;
    }
    ADD_FAILURE() << "no minimap";
    return 0.0f;
  }

  // A left click at an object's place on the screen, a frame for the press and one for the
  // release, 0.1 s apart.
  void click(std::uint64_t object) {
    const glm::vec2 at =
        *input::project(view, input::object_centre(game().objects[object], game().time));
    engine::Input& hands = w.resource<engine::Input>();
    hands.cursor_inside = true;
    hands.cursor_x = at.x;
    hands.cursor_y = at.y;
    w.resource<engine::ui::UiWindow>().pointer = {.x = at.x, .y = at.y, .inside = true};
    for (const bool down : {true, false}) {
      hands.mouse.clear_edges();
      down ? hands.mouse.press(engine::MouseButton::Left)
           : hands.mouse.release(engine::MouseButton::Left);
      w.resource<engine::Time>().elapsed += 0.05f;
      input::input_system(w);
    }
  }
};

TEST(GrownPanel, TheWorldBehindTheGrownPanelIsHiddenFromClicksOutlineAndBars) {
  GrownPanel s;
  ASSERT_LT(s.panel_top, kUsualTop - 60.0f) << "the carrier's panel should stand taller";
  ASSERT_LT(s.screen_y(s.above), s.panel_top);
  ASSERT_GE(s.hidden.size(), 2u);
  for (const std::uint64_t c : s.hidden) {
    ASSERT_GT(s.screen_y(c), s.panel_top);
    ASSERT_LT(s.screen_y(c), kUsualTop);
  }

  // A double click on the selected carrier selects the carriers shown above the panel only.
  s.click(s.selected);
  s.click(s.selected);
  std::vector<std::uint64_t> picked = s.game().selection;
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, (std::vector<std::uint64_t>{s.selected, s.above}));

  // No bar for the damaged carriers behind the panel; the two selected carriers have theirs.
  ui::bars_system(s.w);
  int bars = 0;
  for (auto [node, slot] : s.w.query<const engine::ui::Node, const ui::BarSlot>()) {
    if (node.display != engine::ui::Display::None) ++bars;
  }
  EXPECT_EQ(bars, 2);

  // The outline of the view on the minimap: its near edge is the ground under the panel's top.
  s.w.resource<engine::Time>().delta = 1.0f;
  ui::minimap_system(s.w);
  const std::vector<std::uint8_t>& px =
      s.w.resource<engine::Assets<engine::Image>>().get(s.w.resource<ui::MinimapImg>().image)->data;
  int nearest = -1;
  for (int row = 0; row < 200; ++row) {
    const std::size_t i = (static_cast<std::size_t>(row) * 200 + 100) * 4;
    if (px[i] == 255 && px[i + 1] == 255 && px[i + 2] == 255 && px[i + 3] == 220) nearest = row;
  }
  const auto ray = engine::viewport_to_world(s.pose.world_from_view, s.pose.projection,
                                             s.pose.viewport, {kWidth / 2.0f, s.panel_top});
  ASSERT_TRUE(ray);
  const float z = ray->origin.z - ray->origin.y / ray->direction.y * ray->direction.z;
  const float map_scale = 200.0f / (2.0f * 1.45f * s.game().half_size);
  EXPECT_EQ(nearest, static_cast<int>(100.0f + map_scale * z));
}

}  // namespace
