#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.hpp"

namespace engine::test {
namespace {

using Instances = GlTest;

// One premultiplied material over an image of two texels (opaque white, clear): a covering red
// quad, an additive blue one (alpha 0) and one that shows the clear texel all go in one draw,
// each in its own colour and with its own part of the image.
TEST_F(Instances, ColoursAndImageRectanglesShareOneDraw) {
  Image img = solid_image(2, 1, ImageFormat::Rgba8Srgb, 255, 255, 255, 255);
  img.data[7] = 0;  // the right texel is clear
  img.sampler.linear = false;
  StandardMaterial m;
  m.base_color_texture = images.add(std::move(img));
  m.unlit = true;
  m.double_sided = true;
  m.cull_mode = CullMode::None;
  m.alpha_mode = AlphaMode::Premultiplied;
  const Handle<StandardMaterial> mat = materials.add(m);
  const Handle<Mesh> quad = meshes.add(rectangle(1.0f, 1.0f));

  SceneFrame f;
  f.cameras.push_back(camera_at({0, 0, 4}, {0, 0, 0}));
  f.cameras[0].tonemapping = Tonemapping::None;
  const glm::vec4 left(0.0f, 0.0f, 0.5f, 1.0f);
  const glm::vec4 right(0.5f, 0.0f, 1.0f, 1.0f);
  auto moved = [](float x, float y) { return glm::translate(glm::mat4(1.0f), {x, y, 0.0f}); };
  f.items.push_back({quad.id(), mat.id(), moved(-0.8f, 0.0f), {1.0f, 0.0f, 0.0f, 1.0f}, left});
  f.items.push_back({quad.id(), mat.id(), moved(0.8f, 0.0f), {0.0f, 0.0f, 1.0f, 0.0f}, left});
  f.items.push_back({quad.id(), mat.id(), moved(0.0f, 1.0f), {0.0f, 1.0f, 0.0f, 1.0f}, right});
  const RgbaPixels px = draw(f);
  EXPECT_EQ(renderer->stats().transparent_draw_calls, 1u);
  EXPECT_EQ(renderer->stats().instances, 3u);

  const CameraView& cam = f.cameras[0];
  auto pixel_of = [&](glm::vec3 p) {
    const auto v = world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, p);
    EXPECT_TRUE(v.has_value());
    return at(px, static_cast<int>(v->x), static_cast<int>(v->y));
  };
  const std::uint8_t* red = pixel_of({-0.8f, 0.0f, 0.0f});
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[2], 10);
  const std::uint8_t* blue = pixel_of({0.8f, 0.0f, 0.0f});
  EXPECT_GT(blue[2], 200);
  EXPECT_LT(blue[0], 10);
  const std::uint8_t* clear = pixel_of({0.0f, 1.0f, 0.0f});
  EXPECT_LT(clear[1], 5) << "the clear texel shows nothing";
}

// A premultiplied colour at half alpha covers half of what lies behind; at alpha 0 it adds.
TEST_F(Instances, PremultipliedCoversByAlphaAndAddsAtZero) {
  StandardMaterial back;
  back.unlit = true;
  back.base_color = {0.2f, 0.2f, 0.2f, 1.0f};
  StandardMaterial front;
  front.unlit = true;
  front.alpha_mode = AlphaMode::Premultiplied;
  const Handle<StandardMaterial> back_mat = materials.add(back);
  const Handle<StandardMaterial> front_mat = materials.add(front);
  const Handle<Mesh> quad = meshes.add(rectangle(1.0f, 1.0f));
  auto frame = [&](glm::vec4 colour) {
    SceneFrame f;
    f.cameras.push_back(camera_at({0, 0, 4}, {0, 0, 0}));
    f.cameras[0].tonemapping = Tonemapping::None;
    f.items.push_back({quad.id(), back_mat.id(), glm::scale(glm::mat4(1.0f), glm::vec3(4.0f))});
    f.items.push_back(
        {quad.id(), front_mat.id(), glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.5f}), colour});
    return f;
  };
  // Linear 0.2 behind; in front (0.1, 0.1, 0.1, 0.5) gives 0.1 + 0.5 · 0.2 = 0.2, the same grey;
  // (0.3, 0.3, 0.3, 0) gives 0.5.
  const RgbaPixels same = draw(frame({0.1f, 0.1f, 0.1f, 0.5f}));
  const RgbaPixels added = draw(frame({0.3f, 0.3f, 0.3f, 0.0f}));
  const int c = kSize / 2;
  EXPECT_NEAR(luma(same, c, c), luma(same, 4, c), 3.0f);
  EXPECT_NEAR(luma(added, c, c), linear_to_srgb(0.5f) * 255.0f, 4.0f);
  EXPECT_NEAR(luma(added, 4, c), linear_to_srgb(0.2f) * 255.0f, 4.0f);
}

// Covering items of two materials alternate in depth. Apart on the screen, each material
// takes one draw; where they overlap, back to front still holds: the front one shows.
TEST_F(Instances, TransparentItemsGroupUnlessTheyOverlap) {
  StandardMaterial red;
  red.unlit = true;
  red.alpha_mode = AlphaMode::Blend;
  red.base_color = {1.0f, 0.0f, 0.0f, 1.0f};
  StandardMaterial green = red;
  green.base_color = {0.0f, 1.0f, 0.0f, 1.0f};
  const Handle<StandardMaterial> r = materials.add(red);
  const Handle<StandardMaterial> g = materials.add(green);
  const Handle<Mesh> quad = meshes.add(rectangle(0.5f, 0.5f));
  auto frame = [&](float spread) {
    SceneFrame f;
    f.cameras.push_back(camera_at({0, 0, 6}, {0, 0, 0}));
    f.cameras[0].tonemapping = Tonemapping::None;
    // Back to front: red, green, red, green; the pairs of one colour apart by `spread`.
    for (int i = 0; i < 4; ++i) {
      const float x = (i < 2 ? -1.0f : 1.0f) * spread;
      const float z = -0.2f * static_cast<float>(3 - i);
      f.items.push_back(
          {quad.id(), i % 2 == 0 ? r.id() : g.id(), glm::translate(glm::mat4(1.0f), {x, 0.0f, z})});
    }
    return f;
  };
  draw(frame(1.2f));
  EXPECT_EQ(renderer->stats().transparent_draw_calls, 2u);
  const RgbaPixels px = draw(frame(0.0f));
  EXPECT_EQ(renderer->stats().transparent_draw_calls, 4u);
  const std::uint8_t* c = at(px, kSize / 2, kSize / 2);
  EXPECT_GT(c[1], 200);
  EXPECT_LT(c[0], 10);
}

// With more point lights than the shader takes, the ones that light the view win, not the
// first ones in the list.
TEST_F(Instances, PointLightsThatLightTheViewWin) {
  StandardMaterial m;
  m.base_color = {0.8f, 0.8f, 0.8f, 1.0f};
  m.perceptual_roughness = 1.0f;
  const Handle<StandardMaterial> mat = materials.add(m);
  const Handle<Mesh> wall = meshes.add(rectangle(6.0f, 6.0f));
  PointLightView bright;
  bright.position = {0.0f, 0.0f, 1.0f};
  bright.intensity = 400000.0f;
  bright.range = 6.0f;
  auto frame = [&](bool crowd) {
    SceneFrame f;
    f.cameras.push_back(camera_at({0, 0, 4}, {0, 0, 0}));
    f.ambient.brightness = 0.0f;
    f.items.push_back({wall.id(), mat.id(), glm::mat4(1.0f)});
    if (crowd) {
      for (int i = 0; i < 16; ++i) {  // strong, but behind the camera and out of reach
        PointLightView l;
        l.position = {static_cast<float>(i) - 8.0f, 0.0f, 12.0f};
        l.intensity = 1e9f;
        l.range = 3.0f;
        f.point_lights.push_back(l);
      }
      for (int i = 0; i < 20; ++i) {  // in view, but faint
        PointLightView l;
        l.position = {static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5) - 2.0f, 0.5f};
        l.intensity = 1.0f;
        l.range = 2.0f;
        f.point_lights.push_back(l);
      }
    }
    f.point_lights.push_back(bright);
    return f;
  };
  const RgbaPixels alone = draw(frame(false));
  EXPECT_EQ(renderer->stats().point_lights, 1u);
  const RgbaPixels crowded = draw(frame(true));
  EXPECT_EQ(renderer->stats().point_lights, 16u);
  const int c = kSize / 2;
  EXPECT_GT(luma(alone, c, c), 60.0f);
  EXPECT_NEAR(luma(crowded, c, c), luma(alone, c, c), 6.0f);
}

}  // namespace
}  // namespace engine::test
