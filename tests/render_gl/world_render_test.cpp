/*
 * Runs the render app in a hidden 96 by 64 window for four frames, then checks the exit code, the
 * window's width, the draw count and a screenshot decoded from disk. A startup system spawns the
 * scene, and a per-frame system uses its own count to queue the screenshot and the new title in
 * frame 2 and to request the exit in frame 4. The checks come after app.run() returns and read the
 * resources still held by the app's world.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/files.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/window/window_resources.hpp"
#include "support/hidden_window.hpp"

namespace engine {
namespace {

// Spawns a lit sphere in front of a camera.
void scene(World& w) {
  auto& meshes = w.resource<Assets<Mesh>>();
  auto& mats = w.resource<Assets<StandardMaterial>>();
  StandardMaterial m;
  m.base_color = srgb(0.9f, 0.5f, 0.2f);
  w.spawn(Transform{}, Mesh3d{meshes.add(uv_sphere(1.0f, 24, 12))}, MeshMaterial3d{mats.add(m)});
  Camera cam;
  cam.hdr = true;
  w.spawn(Transform::from_xyz(0, 0, 4).looking_at({0, 0, 0}, {0, 1, 0}), cam);
  w.spawn(Transform{}.looking_at({-1, -1, -1}, {0, 1, 0}), DirectionalLight{});
}

TEST(WindowRunner, DrivesTheAppAndServesScreenshots) {
  const auto dir = std::filesystem::temp_directory_path() / "vq_runner_test";
  std::filesystem::create_directories(dir);
  const auto shot = dir / "bild.png";
  // A picture left by an earlier run would satisfy the read below even if this run wrote none.
  std::filesystem::remove(shot);

  App app;
  app.add_plugin(render_plugin);
  vq_test::use_hidden_window(app, 96, 64);
  app.add_startup_system("scene", scene);
  int frames = 0;
  app.add_system("frames", [&](World& w) {
    ++frames;
    if (frames == 2) w.resource<Screenshots>().pending.push_back({shot, {}});
    if (frames == 2) w.resource<PrimaryWindow>().title = "Neuer Titel";
    if (frames == 4) request_exit(w);
  });
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(frames, 4);
  World& w = app.world();
  EXPECT_EQ(w.resource<PrimaryWindow>().physical_width, 96);
  ASSERT_EQ(w.resource<Screenshots>().done.size(), 1u);
  EXPECT_FALSE(w.resource<Screenshots>().done[0].error.has_value());
  const auto file = platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value());
  const auto png = decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 96u);
  EXPECT_EQ(png->height, 64u);
  // Row 32, column 48, four bytes per pixel: offset (32 * 96 + 48) * 4 = 12480, the middle of the
  // picture, where the camera looks at the sphere.
  const std::uint8_t* centre = png->rgba.data() + (32 * 96 + 48) * 4;
  EXPECT_GT(centre[0], centre[2]);  // the orange sphere, lit
  EXPECT_GT(w.resource<RenderInfo>().stats.draw_calls, 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
