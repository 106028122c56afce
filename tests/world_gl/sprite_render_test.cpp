/*
 * Draws two sprites with the real renderer and checks both the draw statistics and the colours in
 * a screenshot. A start-up system builds the textures, materials, quad, camera and sprites; after
 * that the effect system runs each frame, followed by the watch system. The watch asks for the
 * screenshot in frame 3, then copies the statistics and requests the exit in frame 4. Once the run
 * is over, the world is still used to project each sprite's position to the pixel that is read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/files.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/window/window_resources.hpp"
#include "sim/game_res.hpp"
#include "support/hidden_window.hpp"
#include "world/world.hpp"

namespace {

namespace fs = std::filesystem;

// Two effect sprites of different colours and modes, an additive red one and a blended blue
// one, go through the effect system and the renderer in one draw, each in its own colour.
TEST(SpriteRender, TwoSpritesOfDifferentColoursAndModesShareOneDraw) {
  const fs::path dir = fs::path(VQ_BINARY_DIR) / "world_gl";
  fs::create_directories(dir);
  const fs::path shot = dir / "sprites.png";
  // Without this, a picture from an earlier run could stand in for a missing one.
  fs::remove(shot);

  engine::App app;
  app.add_plugin(engine::render_plugin);
  vq_test::use_hidden_window(app, 160, 90);
  app.init_resource<sim::Paused>();
  app.add_startup_system("sprites", [](engine::World& w) {
    auto& meshes = w.resource<engine::Assets<engine::Mesh>>();
    auto& materials = w.resource<engine::Assets<engine::StandardMaterial>>();
    const textures::FxTex tex =
        textures::build_fx_textures(w.resource<engine::Assets<engine::Image>>());
    const world::FxMaterials fxm = world::make_fx_materials(materials, tex);
    // Only the quad is filled in, and the model materials below stay at their defaults; the two
    // sprites need no more than that.
    models::Prims prims;
    prims.quad = meshes.add(engine::rectangle(1.0f, 1.0f));
    models::Mats mats;
    // A fixed seed keeps the random numbers the same from run to run.
    sim::Rng rng{7};
    engine::Commands commands = w.commands();
    world::FxContext cx{commands, fxm, prims, mats, tex, rng};
    const glm::vec4 red(3.0f, 0.1f, 0.1f, 1.0f);
    const glm::vec4 blue(0.1f, 0.2f, 1.0f, 1.0f);
    // Both sprites use the same picture and size. Position, colour and mode differ, and these
    // differences must not split the draw.
    world::world_entity_helper(cx, {-1.2f, 0, 0}, 1.5f,
                               world::fx_group(red, world::FxMode::Additive),
                               textures::FxSprite::Glow, red, 100.0f, 0.0f, world::fx::Flash{0.4f});
    world::world_entity_helper(cx, {1.2f, 0, 0}, 1.5f, world::fx_group(blue, world::FxMode::Blend),
                               textures::FxSprite::Glow, blue, 100.0f, 0.0f,
                               world::fx::Flash{0.4f});
    // The camera stands on the positive z axis with y up, so negative x appears on the left of the
    // picture and positive x on the right.
    commands.spawn(engine::Camera{},
                   engine::Transform::from_xyz(0, 0, 6).looking_at({0, 0, 0}, {0, 1, 0}),
                   world::MainCam{});
    // The move gives `tex` away, so it must stay below the context and both sprites, which are set
    // up from it.
    w.insert_resource(std::move(tex));
    w.insert_resource(fxm);
  });
  app.add_system("world::fx_system", world::fx_system);
  int frames = 0;
  engine::RenderStats stats;
  app.add_system("watch",
                 [&](engine::World& w) {
                   ++frames;
                   if (frames == 3) w.resource<engine::Screenshots>().pending.push_back({shot, {}});
                   if (frames == 4) {
                     // Copied out of the world into the test's own variable, for the checks after
                     // the run.
                     stats = w.resource<engine::RenderInfo>().stats;
                     engine::request_exit(w);
                   }
                 })
      .after("world::fx_system");
  ASSERT_EQ(app.run(), 0);
  // Both numbers are needed: two separate draws of one sprite each would also give two instances,
  // but two draw calls.
  EXPECT_EQ(stats.transparent_draw_calls, 1u);
  EXPECT_EQ(stats.instances, 2u);

  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value());
  const auto px = engine::decode_png(*file.bytes);
  ASSERT_TRUE(px.has_value());
  // Projects a world point to the viewport and cuts the result to a whole pixel. In a shot 160
  // wide, the point (80, 45) starts at byte (45 * 160 + 80) * 4 = 29120. This needs the shot and
  // the viewport to have the same size.
  auto at = [&](glm::vec3 p) {
    engine::World& w = app.world();
    engine::Entity cam{};
    for (engine::Entity e : w.query<engine::Entity, engine::With<world::MainCam>>()) cam = e;
    const auto v = engine::camera_world_to_viewport(w, cam, p);
    EXPECT_TRUE(v.has_value());
    const auto x = static_cast<std::size_t>(v->x);
    const auto y = static_cast<std::size_t>(v->y);
    return px->rgba.data() + (y * px->width + x) * 4;
  };
  const std::uint8_t* left = at({-1.2f, 0, 0});
  const std::uint8_t* right = at({1.2f, 0, 0});
  // Byte 0 is red and byte 2 is blue. If both sprites were drawn in one colour, one of the two
  // checks would fail; the margin of 60 keeps a near-grey pixel from passing.
  EXPECT_GT(left[0], left[2] + 60);
  EXPECT_GT(right[2], right[0] + 60);
}

}  // namespace
