/*
 * Checks where pictures end up and how they are put together: bloom, image targets, PNG files,
 * batching and culling, overlays, repeated uploads, blending and line meshes. Nearly all scenes
 * use unlit materials, and many switch tone mapping off, so the expected bytes follow from the
 * material colours by simple sums. The tests draw a frame through the fixture, then read the
 * window or an image target back, or look at the renderer's counters for the last draw.
 */
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/platform/files.hpp"
#include "gl_fixture.hpp"

namespace engine::test {
namespace {

using Targets = GlTest;

// An unlit material shows its base colour without any lights in the frame, which makes the
// resulting pixels predictable.
StandardMaterial unlit(glm::vec4 color) {
  StandardMaterial m;
  m.base_color = color;
  m.unlit = true;
  return m;
}

TEST_F(Targets, BloomSpreadsAnEmissiveSpot) {
  Handle<Mesh> sphere = meshes.add(uv_sphere(0.15f, 16, 8));
  // The components lie far above 1, the brightest a byte can show; the hdr camera from camera_at
  // lets bloom work with that surplus.
  Handle<StandardMaterial> hot = materials.add(unlit({40.0f, 30.0f, 20.0f, 1.0f}));
  SceneFrame f;
  f.cameras.push_back(camera_at({0, 0, 4}, {0, 0, 0}));
  f.items.push_back({sphere.id(), hot.id(), glm::mat4(1.0f)});
  const RgbaPixels plain = draw(f);
  f.cameras[0].bloom = Bloom{};
  const RgbaPixels bloomed = draw(f);
  // At distance 4 half the picture covers 4 * tan(0.4), about 1.69 units, on 64 pixels. The radius
  // of 0.15 is therefore under 6 pixels, and the samples at 12, 20 and 40 pixels lie outside the
  // spot.
  const int c = kSize / 2;
  EXPECT_GT(luma(plain, c, c), 200.0f);
  // Well outside the spot: black without bloom, lit with it, and less so further out.
  EXPECT_LT(luma(plain, c + 20, c), 1.0f);
  EXPECT_GT(luma(bloomed, c + 20, c), 10.0f);
  EXPECT_GT(luma(bloomed, c + 12, c), luma(bloomed, c + 40, c));
  EXPECT_GT(luma(bloomed, c, c), 200.0f);
}

TEST_F(Targets, ImageTargetRendersAndReadsBack) {
  Handle<Mesh> quad = meshes.add(rectangle(1.0f, 1.0f));
  Handle<StandardMaterial> green = materials.add(unlit({0.0f, 1.0f, 0.0f, 1.0f}));
  for (ImageFormat format :
       {ImageFormat::Rgba8Srgb, ImageFormat::Bgra8Srgb, ImageFormat::Rgba8Unorm}) {
    Handle<Image> target = images.add(render_target_image(32, 16, format));
    SceneFrame f;
    CameraView cam = camera_at({0, 0, 3}, {0, 0, 0}, 1.0f);
    // The only camera draws into the image, so what the window shows comes from the overlay. This
    // needs the image to be finished before the overlay samples it in the same frame.
    cam.target = target.id();
    cam.clear = ClearMode::Color;
    cam.clear_color = {1.0f, 0.0f, 0.0f, 1.0f};
    cam.tonemapping = Tonemapping::None;
    cam.msaa_samples = 4;
    f.cameras.push_back(cam);
    // A green square in the upper half of the picture.
    f.items.push_back({quad.id(), green.id(), glm::translate(glm::mat4(1.0f), {0, 0.6f, 0})});
    // The same frame shows the image over the whole window.
    std::vector<OverlayQuad> overlay(1);
    overlay[0].rect = {0, 0, kSize, kSize};
    overlay[0].image = target.id();
    const RgbaPixels window = draw(f, overlay);
    const auto px = renderer->read_image(target.id());
    ASSERT_TRUE(px.has_value());
    ASSERT_EQ(px->width, 32u);
    ASSERT_EQ(px->height, 16u);
    // The bottom left corner is not covered by the square and shows the red clear colour. Red must
    // be in byte 0 for the Bgra8Srgb target as well: the pixels read back are in RGBA order
    // whatever the format.
    const auto* corner = at(*px, 0, 15);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
    // The projection takes the size of the target, 32 x 16, not that of the window, as the aspect
    // ratio differs.
    const auto pt = world_to_viewport(cam.world_from_view, cam.projection, {32, 16}, {0, 0.6f, 0});
    ASSERT_TRUE(pt.has_value());
    EXPECT_LT(pt->y, 8.0f);  // the top half, rows from the top
    const auto* inside = at(*px, static_cast<int>(pt->x), static_cast<int>(pt->y));
    EXPECT_EQ(inside[0], 0);
    EXPECT_EQ(inside[1], 255);
    EXPECT_EQ(inside[3], 255);
    // Sampled as a texture, the picture stands the right way up.
    const int wx = static_cast<int>(pt->x / 32.0f * kSize),
              wy = static_cast<int>(pt->y / 16.0f * kSize);
    // The image is stretched over the window by 4 across and 8 down, and the position found in the
    // target is scaled the same way.
    EXPECT_EQ(at(window, wx, wy)[1], 255);
    // The mirrored row must show the clear colour, without green. A picture upside down would have
    // the square here.
    EXPECT_EQ(at(window, wx, kSize - 1 - wy)[1], 0);
  }
  // This target was added but never drawn to, so there is nothing to read.
  EXPECT_FALSE(renderer->read_image(images.add(render_target_image(4, 4)).id()).has_value());
}

TEST_F(Targets, ScreenshotPngRoundTrip) {
  Handle<Mesh> sphere = meshes.add(uv_sphere(1.0f, 24, 12));
  StandardMaterial m;
  m.base_color = srgb(0.2f, 0.5f, 0.9f);
  Handle<StandardMaterial> mat = materials.add(m);
  SceneFrame f;
  f.cameras.push_back(camera_at({0, 1, 4}, {0, 0, 0}));
  f.directional_lights.push_back(DirectionalLightView{});
  f.items.push_back({sphere.id(), mat.id(), glm::mat4(1.0f)});
  const RgbaPixels shot = draw(f);
  const auto dir = std::filesystem::temp_directory_path() / "vq_render_png_test";
  std::filesystem::create_directories(dir);
  const auto path = dir / "bildschirmfoto.png";
  // save_png returns an optional that holds a value on failure, so an empty one means success.
  ASSERT_FALSE(save_png(path, shot).has_value());
  const auto file = platform::read_file(path);
  ASSERT_TRUE(file.bytes.has_value()) << file.error;
  const auto back = decode_png(*file.bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, shot.width);
  EXPECT_EQ(back->height, shot.height);
  // PNG is lossless, so every byte must come back, not just a similar picture.
  EXPECT_EQ(back->rgba, shot.rgba);
  EXPECT_GT(luma(shot, kSize / 2, kSize / 2), 20.0f);  // the sphere is there
  // Half a file still begins with valid PNG data; the decoder must notice the missing rest and
  // return nothing instead of a partial picture.
  EXPECT_FALSE(decode_png(file.bytes->substr(0, file.bytes->size() / 2)).has_value());
  std::filesystem::remove_all(dir);
}

TEST_F(Targets, DrawsFollowDistinctPairsNotItems) {
  Handle<Mesh> a = meshes.add(uv_sphere(0.05f, 8, 4));
  Handle<Mesh> b = meshes.add(rectangle(0.1f, 0.1f));
  Handle<StandardMaterial> red = materials.add(unlit({1, 0, 0, 1}));
  Handle<StandardMaterial> blue = materials.add(unlit({0, 0, 1, 1}));
  SceneFrame f;
  f.cameras.push_back(camera_at({0, 0, 6}, {0, 0, 0}));
  // i % 2 picks the mesh and i % 3 the material, which gives all four pairs: i = 0 is b with blue,
  // 1 is a with red, 2 is b with red and 3 is a with blue. The 20 x 20 grid reaches from -1.5 to
  // 1.35, inside the roughly 2.54 units seen to either side at distance 6, so none of these items
  // is culled.
  for (int i = 0; i < 400; ++i) {
    const glm::vec3 p(static_cast<float>(i % 20) * 0.15f - 1.5f,
                      static_cast<float>(i / 20) * 0.15f - 1.5f, 0.0f);
    f.items.push_back({i % 2 ? a.id() : b.id(), i % 3 ? red.id() : blue.id(),
                       glm::translate(glm::mat4(1.0f), p)});
  }
  // Behind the camera: culled, never drawn.
  f.items.push_back({a.id(), red.id(), glm::translate(glm::mat4(1.0f), {0, 0, 20})});
  draw(f);
  // One draw for each pair of mesh and material, however the items alternate in the list.
  EXPECT_EQ(renderer->stats().draw_calls, 4u);
  EXPECT_EQ(renderer->stats().instances, 400u);
  EXPECT_EQ(renderer->stats().culled, 1u);
}

TEST_F(Targets, OverlayDrawsOverTheSceneInWindowPixels) {
  Handle<Image> tex = images.add(solid_image(2, 2, ImageFormat::Rgba8Srgb, 255, 255, 255, 255));
  SceneFrame f;
  // The frame has no camera; its clear colour alone gives the black that the quads are drawn over.
  f.clear_color = {0, 0, 0, 1};
  std::vector<OverlayQuad> quads(2);
  quads[0].rect = {10, 20, 30, 40};
  quads[0].color = {0.0f, 1.0f, 0.0f, 1.0f};
  quads[1].rect = {50, 50, 70, 70};
  quads[1].image = tex.id();
  quads[1].color = {1.0f, 1.0f, 1.0f, 0.5f};
  quads[1].clip = {0, 0, 60, 128};
  const RgbaPixels px = draw(f, quads);
  EXPECT_EQ(at(px, 15, 25)[1], 255);
  // The rectangle holds edges, not a size: its bottom is at 40, so row 45 is outside. Read as a
  // height, 40 would reach down to row 60.
  EXPECT_EQ(at(px, 15, 45)[1], 0);
  EXPECT_EQ(at(px, 9, 25)[1], 0);
  // Half of 255 is about 128, so the overlay mixes the encoded values. A blend in linear light, as
  // in the scene passes, would give about 188.
  EXPECT_NEAR(at(px, 55, 55)[0], 128, 2);  // half covered white over black
  EXPECT_EQ(at(px, 65, 55)[0], 0);         // clipped
}

TEST_F(Targets, ChangedImagesAreUploadedAgain) {
  Handle<Image> tex = images.add(solid_image(1, 1, ImageFormat::Rgba8Srgb, 255, 0, 0, 255));
  std::vector<OverlayQuad> quads(1);
  quads[0].rect = {0, 0, 128, 128};
  quads[0].image = tex.id();
  EXPECT_EQ(at(draw(SceneFrame{}, quads), 5, 5)[0], 255);
  // The handle and the size stay the same and only the contents change, so a texture cached by id
  // alone would still show red.
  images.get_mut(tex)->data = {0, 0, 255, 255};
  const RgbaPixels px = draw(SceneFrame{}, quads);
  EXPECT_EQ(at(px, 5, 5)[0], 0);
  EXPECT_EQ(at(px, 5, 5)[2], 255);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

using Passes = GlTest;

TEST_F(Passes, BlendSortsBackToFrontAndAddAdds) {
  Handle<Mesh> quad = meshes.add(rectangle(1.0f, 1.0f));
  StandardMaterial red;
  red.base_color = {1.0f, 0.0f, 0.0f, 0.5f};
  red.unlit = true;
  red.alpha_mode = AlphaMode::Blend;
  StandardMaterial green = red;
  green.base_color = {0.0f, 1.0f, 0.0f, 0.5f};
  StandardMaterial blue;
  blue.base_color = {0.0f, 0.0f, 0.25f, 1.0f};
  blue.unlit = true;
  blue.alpha_mode = AlphaMode::Add;
  Handle<StandardMaterial> r = materials.add(red), g = materials.add(green),
                           b = materials.add(blue);
  SceneFrame f;
  CameraView cam = camera_at({0, 0, 3}, {0, 0, 0}, 1.0f);
  cam.tonemapping = Tonemapping::None;
  f.cameras.push_back(cam);
  // The near green one first: drawn in list order the red one would end up on top.
  f.items.push_back({quad.id(), g.id(), glm::translate(glm::mat4(1.0f), {0, 0, 1.0f})});
  f.items.push_back({quad.id(), r.id(), glm::mat4(1.0f)});
  // Two additive quads of a quarter blue each, one behind the other.
  f.items.push_back({quad.id(), b.id(), glm::translate(glm::mat4(1.0f), {0, 0, -0.5f})});
  f.items.push_back({quad.id(), b.id(), glm::translate(glm::mat4(1.0f), {0, 0, -0.6f})});
  const RgbaPixels px = draw(f);
  const std::uint8_t* c = at(px, kSize / 2, kSize / 2);
  // Linear green 0.5 and red 0.25, blue 0.5 * 0.25, sRGB-encoded.
  EXPECT_NEAR(c[1], 188, 3);
  EXPECT_NEAR(c[0], 137, 3);
  EXPECT_NEAR(c[2], 99, 4);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(Passes, LineListMeshesDrawAsLines) {
  std::vector<glm::vec3> pts;
  // Gives five upright lines at x = -1, -0.5, 0, 0.5 and 1, two points per line. Together they are
  // one mesh and must take one draw call.
  for (int k = 0; k <= 4; ++k) {
    const float u = -1.0f + 0.5f * static_cast<float>(k);
    pts.insert(pts.end(), {{u, -1.0f, 0.0f}, {u, 1.0f, 0.0f}});
  }
  Handle<Mesh> grid = meshes.add(line_list(pts));
  Handle<StandardMaterial> white = materials.add(unlit({1.0f, 1.0f, 1.0f, 1.0f}));
  SceneFrame f;
  CameraView cam = camera_at({0, 0, 3}, {0, 0, 0}, 1.0f);
  cam.tonemapping = Tonemapping::None;
  f.cameras.push_back(cam);
  f.items.push_back({grid.id(), white.id(), glm::mat4(1.0f)});
  const RgbaPixels px = draw(f);
  EXPECT_EQ(renderer->stats().draw_calls, 1u);
  const auto p = world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {0, 0, 0});
  ASSERT_TRUE(p.has_value());
  int lit = 0;
  // The middle line projects onto x = 64, the border between two columns, so its neighbours are
  // searched too. Row 40 is 24 pixels above the centre, about 0.6 units, and so still on the line,
  // which ends at 1.
  for (int dx = -1; dx <= 1; ++dx)
    lit = std::max<int>(lit, at(px, static_cast<int>(p->x) + dx, 40)[0]);
  EXPECT_EQ(lit, 255);
  const auto q =
      world_to_viewport(cam.world_from_view, cam.projection, {kSize, kSize}, {0.25f, 0, 0});
  // x = 0.25 is halfway between two lines, almost 10 pixels from either; if the points were drawn
  // as filled triangles, this pixel could be covered.
  EXPECT_EQ(at(px, static_cast<int>(q->x), 40)[0], 0);  // between the lines
}

}  // namespace
}  // namespace engine::test
