/*
 * Draws small scenes and compares the brightness of chosen pixels to check directional,
 * environment and point lights, shadows, and the depth bias of lines. The tests mostly compare
 * pixels with each other or with wide limits, so they don't depend on exact shading values. Where
 * a pixel must match a place in the scene, world_to_viewport finds it with the same camera that
 * drew the frame. Ambient light is set to zero where the unlit side has to be black.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.hpp"

namespace engine::test {
namespace {

using Lighting = GlTest;

TEST_F(Lighting, SphereShadingFallsOffFromTheLight) {
  Handle<Mesh> sphere = meshes.add(uv_sphere(1.0f, 32, 16));
  StandardMaterial m;
  m.base_color = srgb(0.8f, 0.8f, 0.8f);
  m.perceptual_roughness = 0.9f;
  Handle<StandardMaterial> mat = materials.add(m);
  SceneFrame f;
  f.cameras.push_back(camera_at({0, 0, 4}, {0, 0, 0}));
  DirectionalLightView sun;
  sun.direction = {-1, 0, 0};  // coming from +X
  sun.illuminance = 11000.0f;
  f.directional_lights.push_back(sun);
  f.ambient.brightness = 0.0f;
  f.items.push_back({sphere.id(), mat.id(), glm::mat4(1.0f)});
  const RgbaPixels px = draw(f);

  // Along the horizontal middle row: bright where the surface faces the light, falling off
  // toward the far side, which only the (absent) ambient light would reach.
  const int y = kSize / 2;
  // The point is practically on the unit sphere (0.95² + 0.3² = 0.9925), close to its right edge
  // but far enough inside that the pixel doesn't hit the background.
  const auto right = world_to_viewport(f.cameras[0].world_from_view, f.cameras[0].projection,
                                       {kSize, kSize}, {0.95f, 0.0f, 0.3f});
  ASSERT_TRUE(right.has_value());
  const float lit = luma(px, static_cast<int>(right->x), y);
  const float mid = luma(px, kSize / 2, y);
  // The camera looks at the centre of the sphere, so mirroring the column about the middle gives
  // the matching place on the far side.
  const float dark = luma(px, kSize - static_cast<int>(right->x), y);
  EXPECT_GT(lit, 150.0f);
  EXPECT_GT(lit, mid + 20.0f);
  EXPECT_GT(mid, dark + 20.0f);
  EXPECT_LT(dark, 10.0f);
  // Background stays the clear colour.
  EXPECT_EQ(luma(px, 2, 2), 0.0f);
}

// Holds a ground plane with a cube floating above it under a slanted sun. The scene can be built
// with or without shadows, and is otherwise the same, so that two pictures can be compared pixel
// by pixel.
class ShadowScene : public GlTest {
 protected:
  SceneFrame scene(bool shadows) {
    // The first call fills the stores; later calls find the handle set and reuse the same meshes
    // and material instead of adding them again.
    if (!ground) {
      ground = meshes.add(rectangle(20.0f, 20.0f));
      cube = meshes.add(box_mesh(glm::vec3(1.0f)));
      StandardMaterial m;
      m.base_color = srgb(0.7f, 0.7f, 0.7f);
      m.perceptual_roughness = 1.0f;
      mat = materials.add(m);
    }
    SceneFrame f;
    f.cameras.push_back(camera_at({0, 9, 7}, {0.5f, 0, 0}, 0.9f));
    DirectionalLightView sun;
    sun.direction = glm::normalize(glm::vec3(-1.0f, -1.0f, 0.0f));
    sun.illuminance = 11000.0f;
    sun.shadows = shadows;
    sun.cascades = CascadeConfig{3, 0.1f, 40.0f, 8.0f, 0.25f};
    f.directional_lights.push_back(sun);
    f.ambient.brightness = 200.0f;
    f.shadow_map_size = 512;
    // The rectangle stands in the XY plane facing +Z. A quarter turn of -90 degrees about X lays
    // it down so that it faces +Y.
    const glm::mat4 flat = glm::rotate(glm::mat4(1.0f), -1.5707964f, glm::vec3(1, 0, 0));
    f.items.push_back({ground.id(), mat.id(), flat});
    f.items.push_back({cube.id(), mat.id(), glm::translate(glm::mat4(1.0f), {0, 1.5f, 0})});
    return f;
  }
  Handle<Mesh> ground, cube;
  Handle<StandardMaterial> mat;
};

TEST_F(ShadowScene, CubeShadowsTheGroundAndTheSwitchRemovesIt) {
  const SceneFrame on = scene(true);
  const RgbaPixels with = draw(on);
  EXPECT_GT(renderer->stats().shadow_draw_calls, 0u);
  const RgbaPixels without = draw(scene(false));
  EXPECT_EQ(renderer->stats().shadow_draw_calls, 0u);
  const CameraView& cam = on.cameras[0];
  // The light comes from +X at 45 degrees: the ground behind the cube, below its centre
  // moved 1.5 along the light, lies at x = -1.5.
  const auto shadowed =
      world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {-1.5f, 0.0f, 0.0f});
  // Going back from this point against the light leads toward +X, away from the cube, so nothing
  // stands in the way and the shadow switch must not change it.
  const auto open =
      world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {3.0f, 0.0f, 2.0f});
  ASSERT_TRUE(shadowed && open);
  const int sx = static_cast<int>(shadowed->x), sy = static_cast<int>(shadowed->y);
  const int ox = static_cast<int>(open->x), oy = static_cast<int>(open->y);
  // Ambient light still reaches the shadowed ground, so the test asks for a clear drop and not for
  // black.
  EXPECT_LT(luma(with, sx, sy), 0.6f * luma(without, sx, sy));
  EXPECT_NEAR(luma(with, ox, oy), luma(without, ox, oy), 3.0f);
  // Without this, two almost black pixels could meet the ratio above by chance.
  EXPECT_GT(luma(without, sx, sy), 60.0f);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// Half float of 1.0 and of 0.
constexpr std::uint16_t kOne = 0x3C00;

// Builds a cube map whose +Y face is white and whose other five are black, all opaque. The data
// runs face by face, each face with its mip levels from large to small, at 8 bytes a texel. For n
// = 8 and 4 levels a face has 64 + 16 + 4 + 1 = 85 texels, so the whole image has 6 * 85 * 8 =
// 4080 bytes.
Image cube_with_bright_top(std::uint32_t n, std::uint32_t levels) {
  Image img;
  img.width = n;
  img.height = n;
  img.format = ImageFormat::Rgba16Float;
  img.cube = true;
  img.mip_levels = levels;
  for (int face = 0; face < 6; ++face) {
    for (std::uint32_t l = 0; l < levels; ++l) {
      // The sides halve per level; the lower limit of 1 keeps a level from becoming empty if more
      // are asked for than n allows.
      const std::uint32_t s = std::max(1u, n >> l);
      for (std::uint32_t t = 0; t < s * s; ++t) {
        const std::uint16_t c = face == 2 ? kOne : 0;  // +Y is the third face
        const std::uint16_t texel[4] = {c, c, c, kOne};
        const auto* b = reinterpret_cast<const std::uint8_t*>(texel);
        img.data.insert(img.data.end(), b, b + 8);
      }
    }
  }
  return img;
}

TEST_F(Lighting, EnvironmentLightComesFromItsCubeMap) {
  Handle<Mesh> sphere = meshes.add(uv_sphere(1.0f, 32, 16));
  StandardMaterial m;
  m.base_color = srgb(0.8f, 0.8f, 0.8f);
  m.perceptual_roughness = 1.0f;
  Handle<StandardMaterial> mat = materials.add(m);
  Handle<Image> diffuse = images.add(cube_with_bright_top(4, 1));
  Handle<Image> specular = images.add(cube_with_bright_top(8, 4));
  SceneFrame f;
  CameraView cam = camera_at({0, 0, 4}, {0, 0, 0});
  // The intensity is the reciprocal of kExposure, so that multiplied by the exposure it gives 1
  // and the white face is neither lost in black nor far too bright.
  cam.environment = EnvironmentLight{diffuse.id(), specular.id(), 1.0f / kExposure};
  f.cameras.push_back(cam);
  f.ambient.brightness = 0.0f;
  f.items.push_back({sphere.id(), mat.id(), glm::mat4(1.0f)});
  const RgbaPixels px = draw(f);
  const int c = kSize / 2;
  // The surface here faces mostly up, toward the white face; its mirror image below faces a black
  // one. With no other light in the scene, the difference can only come from the cube map.
  const auto top =
      world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {0.0f, 0.9f, 0.4f});
  const auto bottom =
      world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {0.0f, -0.9f, 0.4f});
  ASSERT_TRUE(top && bottom);
  EXPECT_GT(luma(px, c, static_cast<int>(top->y)), 60.0f);
  EXPECT_LT(luma(px, c, static_cast<int>(bottom->y)), 10.0f);
}

// The lamp hangs one unit in front of the middle of the wall. At distance 6 and a field of view of
// 0.8 half the picture covers 6 * tan(0.4), about 2.54 units, on 64 pixels, so the samples 25 and
// 50 pixels out are about 1 and 2 units from the centre. Both are well within the range of 10, so
// even the outer one must get some light.
TEST_F(Lighting, PointLightFallsOffWithDistance) {
  Handle<Mesh> ground = meshes.add(rectangle(10.0f, 10.0f));
  StandardMaterial m;
  m.base_color = srgb(0.8f, 0.8f, 0.8f);
  m.perceptual_roughness = 1.0f;
  Handle<StandardMaterial> mat = materials.add(m);
  SceneFrame f;
  f.cameras.push_back(camera_at({0, 0, 6}, {0, 0, 0}));
  f.ambient.brightness = 0.0f;
  PointLightView lamp;
  lamp.position = {0.0f, 0.0f, 1.0f};
  lamp.intensity = 20000.0f;
  lamp.range = 10.0f;
  f.point_lights.push_back(lamp);
  f.items.push_back({ground.id(), mat.id(), glm::mat4(1.0f)});
  const RgbaPixels px = draw(f);
  const int c = kSize / 2;
  EXPECT_GT(luma(px, c, c), luma(px, c + 25, c) + 20.0f);
  EXPECT_GT(luma(px, c + 25, c), luma(px, c + 50, c));
  EXPECT_GT(luma(px, c + 50, c), 0.0f);
}

TEST_F(Lighting, LinesWithFullBiasDrawOverTheScene) {
  Handle<Mesh> wall = meshes.add(rectangle(10.0f, 10.0f));
  StandardMaterial m;
  m.base_color = {0.0f, 0.0f, 1.0f, 1.0f};
  m.unlit = true;
  Handle<StandardMaterial> mat = materials.add(m);
  SceneFrame f;
  CameraView cam = camera_at({0, 0, 6}, {0, 0, 0});
  cam.tonemapping = Tonemapping::None;
  f.cameras.push_back(cam);
  f.items.push_back({wall.id(), mat.id(), glm::mat4(1.0f)});
  // A horizontal red line behind the wall.
  f.lines = {{{-3.0f, 0.0f, -1.0f}, {1, 0, 0, 1}}, {{3.0f, 0.0f, -1.0f}, {1, 0, 0, 1}}};
  const auto p =
      world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {0.0f, 0.0f, -1.0f});
  ASSERT_TRUE(p.has_value());
  const int x = static_cast<int>(p->x), y = static_cast<int>(p->y);
  // The line projects onto the middle of the picture, y = 64, just where rows 63 and 64 meet.
  // Which row it fills is a matter of rounding, so the strongest red of three rows counts. The
  // wall is pure blue and adds no red.
  auto red_near = [&](const RgbaPixels& px) {
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) best = std::max<int>(best, at(px, x, y + dy)[0]);
    return best;
  };
  f.line_depth_bias = 0.0f;
  EXPECT_EQ(red_near(draw(f)), 0);  // hidden by the wall
  // Nothing but the bias changes between the two draws, so the red that appears is due to it.
  f.line_depth_bias = -1.0f;
  EXPECT_GT(red_near(draw(f)), 200);
}

}  // namespace
}  // namespace engine::test
