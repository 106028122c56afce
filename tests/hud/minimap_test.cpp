#include <gtest/gtest.h>

#include <cmath>

#include "hud/hud_world.hpp"
#include "sim/fog.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"

namespace {

struct Pixel {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

Pixel at(const std::vector<std::uint8_t>& px, int col, int row) {
  const std::uint8_t* p = px.data() + (static_cast<std::size_t>(row) * 200 + col) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A view whose frame collapses to the focus far outside the map, so that it paints nothing.
ui::MinimapView quiet(float yaw = 0.0f) {
  return {yaw, 1e6f, 1e6f, {}};
}

sim::GameRes empty_map() {
  sim::GameRes g = hud_test::two_player_match();
  g.fog.cells.assign(sim::kFogSide * sim::kFogSide, sim::kFogUnexplored);
  return g;
}

TEST(Minimap, GroundBorderFogAndTheTurnedSquare) {
  sim::GameRes g = empty_map();
  // Explored on the left half (cells of small x), one visible cell.
  for (std::uint64_t z = 0; z < sim::kFogSide; ++z) {
    for (std::uint64_t x = 0; x < sim::kFogSide / 2; ++x) g.fog.cells[z * 96 + x] = 1;
  }
  g.fog.cells[16 * 96 + 16] = 2;  // around (-200, -200)
  const auto px = ui::paint_minimap(g, quiet());
  // s = 200 / 870 per unit: the map spans columns 31 to 168.
  EXPECT_EQ(at(px, 5, 100), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(at(px, 31, 100), (Pixel{255, 137, 30, 255}));  // border, faction 0
  EXPECT_EQ(at(px, 60, 100), (Pixel{20, 27, 42, 245}));    // explored
  EXPECT_EQ(at(px, 140, 100), (Pixel{3, 3, 5, 250}));      // unexplored
  EXPECT_EQ(at(px, 54, 54), (Pixel{44, 72, 115, 245}));    // visible
  EXPECT_EQ(at(px, 168, 100), (Pixel{255, 137, 30, 255}));
  EXPECT_EQ(at(px, 169, 100), (Pixel{0, 0, 0, 0}));

  // Turned by 45° the square is a diamond reaching to about 2.5 pixels from the edges.
  const auto turned = ui::paint_minimap(g, quiet(0.7853982f));
  EXPECT_EQ(at(turned, 100, 3).a, 255);
  EXPECT_EQ(at(turned, 100, 1).a, 0);
  EXPECT_EQ(at(turned, 3, 100).a, 255);
  EXPECT_EQ(at(turned, 20, 20).a, 0);

  // A map size of 0 or 1 counts as 300.
  g.half_size = 1.0f;
  EXPECT_EQ(ui::paint_minimap(g, quiet()), px);
}

TEST(Minimap, WallsFieldsObjectsAndColours) {
  sim::GameRes g = empty_map();
  g.players.resize(4);
  g.players[1].team = 0;
  g.players[2].team = 1;
  g.players[3].team = 1;
  g.walls.push_back({{-100.0f, 0.0f}, {-100.0f, 50.0f}, 4.0f});
  sim::ResourceField seen;
  seen.active = true;
  seen.pos = {100.0f, 100.0f};
  sim::ResourceField hidden = seen;
  hidden.pos = {100.0f, -100.0f};
  g.fields = {seen, hidden};
  g.fog.cells[sim::kFogSide * 64 + 64] = sim::kFogExplored;  // the cell of (100, 100)
  const auto ship = [&](std::uint64_t owner, float x, float z, bool visible) {
    const auto i = sim::spawn_ship(g, owner, 0, sim::kKindInterceptor, x, z);
    g.objects[i].visible = visible;
    return i;
  };
  const auto own = ship(0, 0.0f, 0.0f, false);
  ship(1, 50.0f, 0.0f, true);
  ship(2, 0.0f, 50.0f, true);
  ship(3, -50.0f, -50.0f, true);
  ship(3, 150.0f, 0.0f, false);  // foreign and not visible: not drawn
  const auto sel = ship(0, -150.0f, 0.0f, true);
  g.objects[sel].selected = true;
  const auto px = ui::paint_minimap(g, quiet());
  const auto col = [](float x) { return static_cast<int>(100.0f + x * 200.0f / 870.0f); };
  EXPECT_EQ(at(px, col(-100), col(25)), (Pixel{92, 80, 74, 255}));
  EXPECT_EQ(at(px, col(100), col(100)), (Pixel{255, 198, 90, 255}));
  EXPECT_EQ(at(px, col(100), col(-100)), (Pixel{3, 3, 5, 250}));
  EXPECT_EQ(at(px, col(0), col(0)), (Pixel{79, 255, 137, 255}));
  EXPECT_EQ(at(px, col(50), col(0)), (Pixel{89, 183, 255, 255}));
  EXPECT_EQ(at(px, col(0), col(50)), (Pixel{255, 63, 63, 255}));
  EXPECT_EQ(at(px, col(-50), col(-50)), (Pixel{255, 153, 30, 255}));
  EXPECT_EQ(at(px, col(150), col(0)), (Pixel{3, 3, 5, 250}));
  EXPECT_EQ(at(px, col(-150), col(0)), (Pixel{255, 255, 255, 255}));
  (void)own;

  // A stamp over the edge is clipped; one wholly outside leaves nothing (no crash either way).
  g.half_size = 300.0f;
  sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, -432.0f, 0.0f);
  sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 5000.0f, 0.0f);
  const auto edge = ui::paint_minimap(g, quiet());
  EXPECT_EQ(at(edge, 0, 100), (Pixel{79, 255, 137, 255}));
}

// A drone out of its carrier is a ship on the map like any other, a dot of one pixel's
// half-size; a drone inside its carrier is not there at all.
TEST(Minimap, DronesShowOutOfTheirCarrierOnly) {
  sim::GameRes g = empty_map();
  const auto carrier = sim::spawn_ship(g, 0, 0, sim::kKindCarrier, 100.0f, 100.0f);
  const auto drone = [&](float x, float z, bool docked) {
    const auto i = sim::spawn_ship(g, 0, 0, sim::kKindDrone, x, z);
    g.objects[i].carrier = carrier;
    g.objects[i].docked = docked;
  };
  drone(-100.0f, 0.0f, false);
  drone(0.0f, -100.0f, true);
  const auto px = ui::paint_minimap(g, quiet());
  const auto col = [](float x) { return static_cast<int>(100.0f + x * 200.0f / 870.0f); };
  EXPECT_EQ(at(px, col(-100), col(0)), (Pixel{79, 255, 137, 255}));
  EXPECT_EQ(at(px, col(-100) + 2, col(0)), (Pixel{3, 3, 5, 250}));
  EXPECT_EQ(at(px, col(0), col(-100)), (Pixel{3, 3, 5, 250}));
}

// A match shown without fog (the editor's preview, the model show) paints the whole map as
// seen, even when its fog grid was computed while the fog was still on: the preview's grid
// holds only the sight of the first team's bases.
TEST(Minimap, WithoutFogTheWholeMapIsSeen) {
  for (const bool model_show : {false, true}) {
    SCOPED_TRACE(model_show ? "model show" : "fog off");
    sim::GameRes g = empty_map();
    g.players.resize(4);
    g.players[2].team = 2;
    g.players[3].team = 3;
    sim::ResourceField field;
    field.active = true;
    field.pos = {150.0f, 150.0f};
    g.fields = {field};
    const float starts[4][2] = {
        {-200.0f, -200.0f}, {200.0f, 200.0f}, {-200.0f, 200.0f}, {200.0f, -200.0f}};
    for (std::uint64_t p = 0; p < 4; ++p) {
      sim::spawn_structure(g, p, 0, sim::kKindMainBase, starts[p][0], starts[p][1], true);
    }
    sim::update_fog(g);  // with the fog still on, as the preview does it
    (model_show ? g.model_show : g.fog_off) = true;
    const auto px = ui::paint_minimap(g, quiet());

    sim::GameRes revealed = g;
    sim::update_fog(revealed);
    EXPECT_TRUE(px == ui::paint_minimap(revealed, quiet()));
    const auto col = [](float x) { return static_cast<int>(100.0f + x * 200.0f / 870.0f); };
    EXPECT_EQ(at(px, col(0), col(0)), (Pixel{44, 72, 115, 245}));
    EXPECT_EQ(at(px, col(150), col(150)), (Pixel{255, 198, 90, 255}));
    EXPECT_EQ(at(px, col(200), col(200)), (Pixel{255, 63, 63, 255}));  // a foreign base
  }
}

TEST(Minimap, ViewFrameFromTheCameraAndTheFocusFallback) {
  sim::GameRes g = empty_map();
  const ui::CameraPose pose = hud_test::test_pose();
  const ui::MinimapView view =
      ui::minimap_view(&pose, 0.0f, 0.0f, 0.0f, input::usual_hud_strip(900.0f, 1.0f));
  for (const auto& c : view.corners) ASSERT_TRUE(c.has_value());
  // The far corners lie beyond the near ones (toward −z), and left/right are mirrored.
  EXPECT_LT((*view.corners[0]).y, (*view.corners[3]).y);
  EXPECT_NEAR((*view.corners[0]).x, -(*view.corners[1]).x, 1e-3f);
  const auto px = ui::paint_minimap(g, view);
  int white = 0;
  for (int i = 0; i < 200 * 200; ++i) {
    if (px[i * 4 + 3] == 220) ++white;
  }
  EXPECT_GT(white, 100);

  // A camera looking at the horizon: the upper corners miss the ground and fall back to the
  // focus, so the outline shrinks toward it.
  ui::CameraPose level = pose;
  level.world_from_view =
      engine::look_at_transform({0.0f, 10.0f, 0.0f}, {0.0f, 10.0f, -100.0f}, {0.0f, 1.0f, 0.0f});
  const ui::MinimapView fallback =
      ui::minimap_view(&level, 0.0f, 20.0f, 30.0f, input::usual_hud_strip(900.0f, 1.0f));
  EXPECT_FALSE(fallback.corners[0].has_value());
  EXPECT_FALSE(fallback.corners[1].has_value());
  EXPECT_TRUE(fallback.corners[2].has_value());
  const auto fb = ui::paint_minimap(g, fallback);
  const int fc = static_cast<int>(100.0f + 20.0f * 200.0f / 870.0f);
  const int fr = static_cast<int>(100.0f + 30.0f * 200.0f / 870.0f);
  EXPECT_EQ(fb[(static_cast<std::size_t>(fr) * 200 + fc) * 4 + 3], 220);
}

TEST(Minimap, SystemPaintsOnlyInGameEvery012Seconds) {
  hud_test::HudWorld h;
  h.w.insert_resource(engine::PrimaryWindow{.physical_width = 1600, .physical_height = 900});
  h.w.spawn(engine::Camera{}, engine::GlobalTransform{hud_test::test_pose().world_from_view},
            world::MainCam{});
  const auto image = h.w.resource<ui::MinimapImg>().image;
  const auto pixels = [&] {
    return h.w.resource<engine::Assets<engine::Image>>().get(image)->data;
  };
  const auto blank = pixels();
  h.phase(sim::Phase::Menu);
  h.w.resource<engine::Time>().delta = 0.5f;
  ui::minimap_system(h.w);
  EXPECT_EQ(h.state().minimap_timer, 0.0f);
  EXPECT_EQ(pixels(), blank);
  h.phase(sim::Phase::Playing);
  ui::minimap_system(h.w);
  EXPECT_EQ(h.state().minimap_timer, 0.12f);
  const auto pose = ui::main_camera_pose(h.w);
  ASSERT_TRUE(pose.has_value());
  EXPECT_EQ(pixels(),
            ui::paint_minimap(h.game(), ui::minimap_view(&*pose, 0.0f, 0.0f, 0.0f,
                                                         input::usual_hud_strip(900.0f, 1.0f))));
}

}  // namespace
