/*
 * Builds the whole game scene once, by running an app for a single update of zero length, and then
 * checks what the set-up system left in the world. The tests on the fixture share that one app and
 * only read from it, so they can run in any order. The rock checks replay the seeded generator and
 * compare the result with what was spawned. The layout tests at the end need no app and call the
 * geometry functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/app/app.hpp"
#include "engine/render/render_world.hpp"
#include "icons/icons.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "settings/settings.hpp"
#include "textures/fx.hpp"
#include "world/world.hpp"

namespace world {
namespace {

// One scene for every test here: building it generates every texture of the game.
class Scene : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite. The settings must be in the
  // world before the update, because the update is what runs the startup system.
  static void SetUpTestSuite() {
    app = new engine::App;
    app->add_plugin(engine::render_plugin);
    settings::Settings s;
    // With the imports off the import table stays empty, which the resource test below checks.
    s.imported_models = false;
    app->insert_resource(std::move(s));
    app->add_startup_system("world::setup_world", setup_world);
    app->update(0.0f);
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }
  static engine::World& world() { return app->world(); }
  // It is static because GoogleTest makes a new fixture object for each test, while the app has to
  // outlive them all.
  static engine::App* app;
};
engine::App* Scene::app = nullptr;

TEST_F(Scene, HoldsTheResourcesOfTheSetUp) {
  engine::World& w = world();
  EXPECT_EQ(w.resource<engine::ClearColor>().color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(w.resource<engine::AmbientLight>().brightness, 70.0f);
  // The colour is given as the sRGB value 0.65 but held as linear light, so the expected value
  // goes through the same conversion.
  EXPECT_NEAR(w.resource<engine::AmbientLight>().color.z, engine::srgb_to_linear(0.65f), 1e-6f);
  EXPECT_EQ(w.resource<engine::DirectionalLightShadowMap>().size, 4096u);
  EXPECT_TRUE(w.resource<models::ModelImports>().models.empty());
  EXPECT_EQ(w.resource<models::ModelSet>().models.size(), 60u);
  EXPECT_TRUE(w.resource<textures::FxTex>().cloud_sprite.valid());
  EXPECT_EQ(w.resource<icons::Icons>().images.size(), 34u);
  const FogTex& fog = w.resource<FogTex>();
  const engine::Image* image = w.resource<engine::Assets<engine::Image>>().get(fog.image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, kFogImageSize);
  EXPECT_EQ(image->data[3], 240);
  // The rocks drew eight numbers each from the world's generator, which keeps that state.
  sim::Rng expected{kVisualSeed};
  // That makes 4800 draws. One draw more or less from this generator during the set-up leaves
  // another state and fails the comparison, even if the rocks look right.
  for (int i = 0; i < 8 * 600; ++i) sim::rng_next(expected);
  EXPECT_EQ(w.resource<VisualRng>().rng, expected);
}

TEST_F(Scene, SpawnsOneOfEachSceneEntityAndSixHundredRocks) {
  engine::World& w = world();
  int cams = 0, domes = 0, fog_planes = 0, rocks = 0, lights = 0, shadowed = 0;
  // The query matches only entities that carry all three components and the marker, so the count
  // of one below also proves that the main camera has each of them.
  for (auto [cam, proj, env] :
       w.query<const engine::Camera, const engine::Projection, const engine::EnvironmentMapLight,
               engine::With<MainCam>>()) {
    ++cams;
    EXPECT_TRUE(cam.hdr);
    EXPECT_EQ(cam.order, 0);
    EXPECT_EQ(proj.perspective.far, 9000.0f);
    EXPECT_EQ(env.intensity, 2600.0f);
  }
  for (engine::Entity e : w.query<engine::Entity, engine::With<SkyDome>>()) {
    ++domes;
    EXPECT_EQ(w.children(e).size(), 2u);
  }
  for (const engine::Visibility& v : w.query<const engine::Visibility, engine::With<FogPlane>>()) {
    ++fog_planes;
    EXPECT_EQ(v, engine::Visibility::Hidden);
  }
  for (const engine::DirectionalLight& l : w.query<const engine::DirectionalLight>()) {
    ++lights;
    shadowed += l.shadows_enabled ? 1 : 0;
  }
  rocks = static_cast<int>(w.query<engine::Entity, engine::With<DecorRock>>().count());
  EXPECT_EQ(cams, 1);
  EXPECT_EQ(domes, 1);
  EXPECT_EQ(fog_planes, 1);
  EXPECT_EQ(lights, 2);
  EXPECT_EQ(shadowed, 0);  // the settings switch shadows on
  EXPECT_EQ(rocks, 600);
  // Grid and border: line lists of 124 and 8 vertices at y = -4.
  std::vector<std::size_t> lines;
  const auto& meshes = w.resource<engine::Assets<engine::Mesh>>();
  // The fog plane is scaled with the map too, so it has to be excluded for only the grid and the
  // border to remain.
  for (const engine::Mesh3d& m :
       w.query<const engine::Mesh3d, engine::With<MapScaled>, engine::Without<FogPlane>>()) {
    const engine::Mesh* mesh = meshes.get(m.mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->topology, engine::Topology::Lines);
    for (const glm::vec3& p : mesh->positions) EXPECT_EQ(p.y, kGridY);
    lines.push_back(mesh->positions.size());
  }
  // Sorting frees the check from the order in which the query yields the two meshes.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::size_t>{8, 124}));
}

TEST_F(Scene, RockMeshesCycleAndRocksLieInTheRingOrTheLayerBelow) {
  engine::World& w = world();
  const models::Prims& prims = w.resource<models::Prims>();
  sim::Rng rng{kVisualSeed};
  // A fresh generator with the same seed gives the layout again, independent of the entities that
  // were spawned.
  const std::vector<RockPlacement> layout = decoration_rocks(rng);
  std::size_t matched = 0;
  for (auto [rock, mesh] : w.query<const DecorRock, const engine::Mesh3d>()) {
    for (std::size_t k = 0; k < layout.size(); ++k) {
      // Query order need not be layout order, so a rock finds its index by its base position.
      // Exact comparison of floats works because both sides come from the same computation.
      if (layout[k].base != rock.base) continue;
      EXPECT_EQ(mesh.mesh, prims.rocks[k % 6]);
      ++matched;
    }
  }
  EXPECT_EQ(matched, 600u);
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const glm::vec3 p = layout[k].base;
    if (k < kRingRockCount) {
      // Ring rocks are judged by their distance from the centre, between 420 and 600; the extra
      // 0.01 on both sides takes up rounding.
      const float d = std::sqrt(p.x * p.x + p.z * p.z);
      EXPECT_GE(d, 419.99f);
      EXPECT_LE(d, 600.01f);
      EXPECT_GE(p.y, -30.0f);
      EXPECT_LE(p.y, 10.0f);
    } else {
      EXPECT_LE(std::abs(p.x), 300.0f);
      EXPECT_LE(std::abs(p.z), 300.0f);
      EXPECT_LE(p.y, -30.0f);
      EXPECT_GE(p.y, -120.0f);
    }
    EXPECT_EQ(layout[k].mesh, k % 6);
  }
}

TEST(SceneLayout, GridAndBorderLinesSpanTheDefaultSquare) {
  const std::vector<glm::vec3> grid = grid_vertices();
  ASSERT_EQ(grid.size(), 124u);
  // A line list takes two vertices per line, so 124 vertices are 62 lines. The first pair runs
  // along z at the western edge, x = -300.
  EXPECT_EQ(grid[0], glm::vec3(-300.0f, -4.0f, -300.0f));
  EXPECT_EQ(grid[1], glm::vec3(-300.0f, -4.0f, 300.0f));
  EXPECT_EQ(grid[123], glm::vec3(300.0f, -4.0f, 300.0f));
  const std::vector<glm::vec3> border = border_vertices();
  ASSERT_EQ(border.size(), 8u);
  // The four border lines form a closed loop: a line starts where the one before it ended, and the
  // last vertex is the first again.
  EXPECT_EQ(border[7], border[0]);
  EXPECT_EQ(border[1], border[2]);
}

TEST(SceneLayout, RotationsApplyZFirst) {
  const glm::quat q = rotation_xyz(0.0f, 1.5707964f, 1.5707964f);
  // Z turns +X to +Y, then Y leaves +Y alone.
  const glm::vec3 v = q * glm::vec3(1.0f, 0.0f, 0.0f);
  // The order shows in this number: with Y applied first, +X would turn to -Z, Z would leave it
  // there, and v.y would be 0.
  EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace world
