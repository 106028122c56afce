#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/gizmo/gizmo.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "support/hidden_window.hpp"

namespace engine {
namespace {

using namespace engine::ui;

struct Pixel {
  int r, g, b;
};

Pixel at(const RgbaPixels& p, int x, int y) {
  const std::uint8_t* c = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return {c[0], c[1], c[2]};
}

// Runs the app for four frames, saving the third as `shot`, and returns that picture as
// written; nothing when the run, the file or its decoding fails.
std::optional<RgbaPixels> draw(App& app, const std::filesystem::path& shot,
                               const std::function<void(World&)>& each_frame = {}) {
  int frames = 0;
  app.add_system("frame", [&](World& w) {
    if (each_frame) each_frame(w);
    if (++frames == 3) w.resource<Screenshots>().pending.push_back({shot, {}});
    if (frames == 4) request_exit(w);
  });
  if (app.run() != 0) return std::nullopt;
  const auto file = platform::read_file(shot);
  if (!file.bytes) return std::nullopt;
  return decode_png(*file.bytes);
}

// A filled button with a German label over a lit sphere, and a gizmo circle inside the sphere
// that only shows because the lines are drawn in front of the scene.
TEST(UiRender, ButtonWithGermanTextAndGizmoCircle) {
  const auto dir = std::filesystem::temp_directory_path() / "vq_ui_render_test";
  std::filesystem::create_directories(dir);
  const auto shot = dir / "ui.png";
  std::filesystem::remove(shot);

  App app;
  app.add_plugin(render_plugin);
  ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  gizmo::gizmo_plugin(app);
  vq_test::use_hidden_window(app, 320, 200);

  Entity button;
  app.add_startup_system("scene", [&](World& w) {
    w.resource<gizmo::GizmoConfigStore>().default_group.depth_bias = -1.0f;
    auto& meshes = w.resource<Assets<Mesh>>();
    auto& mats = w.resource<Assets<StandardMaterial>>();
    StandardMaterial grey;
    grey.base_color = engine::srgb(0.5f, 0.5f, 0.5f);
    w.spawn(Transform{}, Mesh3d{meshes.add(uv_sphere(2.0f, 32, 16))},
            MeshMaterial3d{mats.add(grey)});
    w.spawn(Transform::from_xyz(0, 0, 8).looking_at({0, 0, 0}, {0, 1, 0}), Camera{});
    w.spawn(Transform{}.looking_at({-1, -1, -1}, {0, 1, 0}), DirectionalLight{});

    auto& ctx = w.resource<UiContext>();
    const FontId bold = ctx.font("fonts/DejaVuSans-Bold.ttf").font.value();
    Style s;
    s.position = PositionType::Absolute;
    s.inset.left = px(8);
    s.inset.top = px(8);
    s.padding = xy(px(12), px(8));
    button = w.spawn(Node(s), Button{}, BackgroundColor{color(1.0f, 0.54f, 0.12f)});
    const Entity label = w.spawn(
        Node{}, Text(TextBlock{
                    {TextSpan{"SPIEL ERÖFFNEN – Größe", bold, 18.0f, color(0.08f, 0.03f, 0.0f)}}}));
    w.set_parent(label, button);
  });
  const auto png = draw(app, shot, [](World& w) {
    w.resource<gizmo::Gizmos>().circle({0, 0, 0}, {0, 0, 1}, 1.5f, {0.3f, 1.0f, 0.45f, 1.0f});
  });
  ASSERT_TRUE(png.has_value());
  const int pw = static_cast<int>(png->width), ph = static_cast<int>(png->height);

  // The button: orange background with dark glyphs on it.
  const Rect r = app.world().get<ComputedNode>(button)->rect;
  ASSERT_GT(r.w, 150.0f);
  int orange = 0, ink = 0;
  for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.y + r.h) - 1; ++y) {
    for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.x + r.w) - 1; ++x) {
      const Pixel p = at(*png, x, y);
      if (p.r > 240 && p.g > 120 && p.g < 150 && p.b < 50) ++orange;
      if (p.r < 60 && p.g < 40) ++ink;
    }
  }
  EXPECT_GT(orange, static_cast<int>(r.w * r.h * 0.5f));
  EXPECT_GT(ink, 150);
  EXPECT_EQ(at(*png, static_cast<int>(r.x + r.w + 3), static_cast<int>(r.y + 2)).r < 200, true);

  // The circle: green on the grey sphere around the centre, not at the centre itself.
  int green = 0;
  for (int y = 0; y < ph; ++y) {
    for (int x = 0; x < pw; ++x) {
      const Pixel p = at(*png, x, y);
      if (p.g > 150 && p.r < 140 && p.b < 160) ++green;
    }
  }
  EXPECT_GT(green, 60);
  const Pixel centre = at(*png, pw / 2, ph / 2);
  EXPECT_FALSE(centre.g > 150 && centre.r < 140);
  std::filesystem::remove_all(dir);
}

// Boxes with a one-pixel border at every fraction of a pixel, drawn at the interface's
// fractional scales: each box shows all four sides. The pictures stay in the build folder for
// a look.
TEST(UiRender, OnePixelBordersKeepEverySideAtFractionalScales) {
  const auto dir = std::filesystem::path(VQ_BINARY_DIR) / "ui_gl";
  std::filesystem::create_directories(dir);
  for (const float scale : {0.8f, 0.9f}) {
    SCOPED_TRACE(scale);
    const auto shot = dir / ("rahmen_" + std::to_string(static_cast<int>(scale * 100)) + ".png");
    std::filesystem::remove(shot);

    App app;
    app.add_plugin(render_plugin);
    ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    vq_test::use_hidden_window(app, 320, 200);
    constexpr int kColumns = 9, kRows = 4;
    std::vector<Entity> boxes;
    app.add_startup_system("boxes", [&](World& w) {
      w.resource<UiScale>().value = scale;
      w.spawn(Transform::from_xyz(0, 0, 8).looking_at({0, 0, 0}, {0, 1, 0}), Camera{});
      for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
          // Steps of a ninth and a seventh of a pixel put the edges at every fraction.
          Style s;
          s.position = PositionType::Absolute;
          s.inset.left = px(6.0f + col * 37.0f + (row * kColumns + col) / 9.0f);
          s.inset.top = px(6.0f + row * 52.0f + (row * kColumns + col) / 7.0f);
          s.width = px(24.0f + col / 3.0f);
          s.height = px(30.0f + row / 4.0f);
          s.border = all(px(1));
          boxes.push_back(w.spawn(Node(s), BorderColor{kWhite}));
        }
      }
    });
    const auto png = draw(app, shot);
    ASSERT_TRUE(png.has_value());
    auto white = [&](int x, int y) {
      const Pixel p = at(*png, x, y);
      return p.r > 200 && p.g > 200 && p.b > 200;
    };
    // A side is there when the pixel row or column nearest its edge is white across the
    // middle of the side.
    auto row_white = [&](int y, const Rect& r) {
      for (int x = static_cast<int>(r.x + r.w * 0.25f); x < static_cast<int>(r.x + r.w * 0.75f);
           ++x) {
        if (!white(x, y)) return false;
      }
      return true;
    };
    auto column_white = [&](int x, const Rect& r) {
      for (int y = static_cast<int>(r.y + r.h * 0.25f); y < static_cast<int>(r.y + r.h * 0.75f);
           ++y) {
        if (!white(x, y)) return false;
      }
      return true;
    };
    auto near = [](float edge, auto&& whole) {
      const int e = static_cast<int>(std::floor(edge));
      return whole(e - 1) || whole(e) || whole(e + 1);
    };
    int missing = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Rect r = app.world().get<ComputedNode>(boxes[i])->rect;
      ASSERT_GT(r.w, 15.0f);
      const bool top = near(r.y, [&](int y) { return row_white(y, r); });
      const bool bottom = near(r.y + r.h - 1.0f, [&](int y) { return row_white(y, r); });
      const bool left = near(r.x, [&](int x) { return column_white(x, r); });
      const bool right = near(r.x + r.w - 1.0f, [&](int x) { return column_white(x, r); });
      missing += !top + !bottom + !left + !right;
      EXPECT_TRUE(top && bottom && left && right)
          << "box " << i << " at " << r.x << "," << r.y << " " << r.w << "x" << r.h << ": top "
          << top << " bottom " << bottom << " left " << left << " right " << right;
      // Inside the border the box stays empty.
      EXPECT_FALSE(white(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2)));
    }
    EXPECT_EQ(missing, 0);
  }
}

}  // namespace
}  // namespace engine
