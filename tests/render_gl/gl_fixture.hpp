/*
 * Gives each drawing test its own window, renderer and asset stores, with helpers to look at the
 * result. A test fills the stores, builds a SceneFrame around camera_at, calls draw and then
 * examines pixels by position with at or luma.
 */
#pragma once
// A hidden window with its context and a renderer, for tests that draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/camera_math.hpp"
#include "engine/render/renderer.hpp"
#include "engine/window/window.hpp"

namespace engine::test {

class GlTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 128;

  void SetUp() override {
    WindowSettings ws;
    ws.title = "Test";
    ws.width = kSize;
    ws.height = kSize;
    ws.visible = false;
    ws.vsync = false;
    std::string error;
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use window
    // and renderer without a null check.
    window = Window::open(ws, &error);
    ASSERT_NE(window, nullptr) << error;
    renderer = Renderer::create(&error);
    ASSERT_NE(renderer, nullptr) << error;
  }

  glm::uvec2 size() const {
    return {static_cast<unsigned>(window->physical_width()),
            static_cast<unsigned>(window->physical_height())};
  }

  RgbaPixels draw(const SceneFrame& frame, const std::vector<OverlayQuad>& overlay = {}) {
    renderer->render(frame, RenderStores{meshes, images, materials}, size(), overlay);
    return renderer->read_window(size());
  }

  static CameraView camera_at(glm::vec3 eye, glm::vec3 target, float fov = 0.8f) {
    CameraView c;
    c.world_from_view = look_at_transform(eye, target, {0, 1, 0});
    c.projection = Perspective{fov, 0.1f, 100.0f};
    c.hdr = true;
    return c;
  }

  // Four bytes a pixel, row 0 at the top: in a picture 128 wide, (2, 1) starts at byte (128 + 2) *
  // 4 = 520. Positions are not range checked, and the pointer lasts only as long as px.
  static const std::uint8_t* at(const RgbaPixels& px, int x, int y) {
    return px.rgba.data() + (std::size_t(y) * px.width + std::size_t(x)) * 4;
  }
  // The weights add up to 1, so the result stays within 0 to 255. They are applied to the bytes as
  // read back, without converting them to linear light.
  static float luma(const RgbaPixels& px, int x, int y) {
    const std::uint8_t* p = at(px, x, y);
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
  }

  Assets<Mesh> meshes;
  Assets<Image> images;
  Assets<StandardMaterial> materials;
  std::unique_ptr<Window> window;
  // Declared after window, so it is destroyed first, while the window still exists.
  std::unique_ptr<Renderer> renderer;
};

}  // namespace engine::test
