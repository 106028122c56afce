// The order gizmos on screen: a selected group with its rings and order lines, drawn by the
// game's own schedule into its window. Plain spheres stand in for the ships' models.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/components.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/png.hpp"
#include "input/camera.hpp"
#include "input/selection.hpp"
#include "input/state.hpp"
#include "main/app.hpp"
#include "maps/map_def.hpp"
#include "settings/key_bindings.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "support/temp_dir.hpp"
#include "support/main_camera.hpp"
#include "world/markers.hpp"

namespace {

namespace fs = std::filesystem;

struct Frames {
  int count = 0;
};

// Pixels by hue; the picture is tone-mapped, so the lines' colours arrive darker.
enum class Hue { Green, Red, Gold };

int pixels_of(const engine::RgbaPixels& png, Hue hue) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
    const int r = png.rgba[i], g = png.rgba[i + 1], b = png.rgba[i + 2];
    const bool match = hue == Hue::Green ? g > r + 40 && g > b + 30
                       : hue == Hue::Red ? r > g + 60 && r > b + 60
                                         : r > b + 50 && g > b + 30 && g > 90 && r > g;
    if (match) ++n;
  }
  return n;
}

TEST(OrderGizmos, ASelectedGroupShowsRingsAndOrderLinesInFrontOfTheShips) {
  vq_test::TempDir temp;
  ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "input_gl_order_gizmos.png";
  fs::remove(shot);

  engine::App app;
  shell::build_app(app, {.seed = 11, .window = true});
  engine::World& w = app.world();

  // A match being played: five own ships, two of them on their way, one attack-moving, an
  // enemy ship selected beside them and a shipyard with a rally point.
  sim::GameRes game = sim::new_game_state();
  maps::MapDef map;
  map.name = "Bildfeld";
  map.starts = {{-200.0f, 0.0f}, {200.0f, 0.0f}};
  sim::build_nav_grid(game, map);
  game.fog.cells.assign(game.fog.side * game.fog.side, sim::kFogVisible);
  game.players.resize(2);
  game.players[1].faction = 1;
  game.players[1].team = 1;
  game.stats.resize(2);
  std::vector<std::uint64_t> group;
  for (int i = 0; i < 5; ++i) {
    const auto o = sim::spawn_ship(game, 0, 0, i == 0 ? 4 : 2, -20.0f + 10.0f * i, 10.0f);
    game.objects[o].visible = true;
    group.push_back(o);
  }
  game.objects[group[1]].order = sim::order::Move{{-30.0f, -30.0f}, 0};
  game.objects[group[2]].order = sim::order::Move{{0.0f, -35.0f}, 0};
  game.objects[group[3]].order = sim::order::AttackMove{{30.0f, -30.0f}, 0};
  const auto yard = sim::spawn_structure(game, 0, 0, 12, 45.0f, 30.0f, true);
  game.objects[yard].rally_kind = sim::kRallyPoint;
  game.objects[yard].rally_point = {60.0f, -10.0f};
  const auto enemy = sim::spawn_ship(game, 1, 1, 3, -45.0f, -15.0f);
  game.objects[enemy].visible = true;
  group.push_back(yard);
  group.push_back(enemy);
  input::set_selection(game, group);
  std::vector<glm::vec3> stand_ins;
  for (const sim::SimObject& o : game.objects) {
    stand_ins.push_back(input::object_centre(o, 0.0f));
  }
  sim::replace_match(w.resource<sim::GameRes>(), std::move(game));
  w.resource<sim::Phase>() = sim::Phase::Playing;
  w.resource<sim::Paused>().paused = true;  // the picture holds still
  input::CamState& cam = w.resource<input::CamState>();
  cam.focus_z = 0.0f;
  cam.distance = cam.target_distance = 120.0f;
  cam.pitch = 0.9f;

  // What the world's scene will bring: the camera, a light and bodies for the ships.
  vq_test::main_camera(w);
  w.spawn(engine::Transform{}.looking_at({-1.0f, -2.0f, -1.0f}, {0.0f, 1.0f, 0.0f}),
          engine::DirectionalLight{});
  const auto sphere =
      w.resource<engine::Assets<engine::Mesh>>().add(engine::uv_sphere(1.8f, 16, 8));
  engine::StandardMaterial grey;
  grey.base_color = {0.25f, 0.25f, 0.3f, 1.0f};
  const auto material = w.resource<engine::Assets<engine::StandardMaterial>>().add(grey);
  for (const glm::vec3& p : stand_ins) {
    w.spawn(engine::Transform::from_xyz(p.x, p.y, p.z), engine::Mesh3d{sphere},
            engine::MeshMaterial3d{material});
  }

  app.init_resource<Frames>();
  app.add_system("watch", [&](engine::World& world) {
    const int n = ++world.resource<Frames>().count;
    if (n == 5) world.resource<engine::Screenshots>().pending.push_back({shot, {}});
    if (n == 6) engine::request_exit(world);
  });
  ASSERT_EQ(app.run(), 0);

  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value());
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  // Own rings and move lines, the attack-move line and the enemy's red ring, the gold rally
  // line: all drawn whole, none cut by the near plane.
  EXPECT_GT(pixels_of(*png, Hue::Green), 3000);
  EXPECT_GT(pixels_of(*png, Hue::Red), 650);
  EXPECT_GT(pixels_of(*png, Hue::Gold), 450);
  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

}  // namespace
