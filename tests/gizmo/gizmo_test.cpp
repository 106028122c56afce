/*
 * Checks line gizmos from the drawing call to the vertices handed to the renderer. The first test
 * looks at the geometry of a circle on a bare Gizmos; the other two run an App with gizmo_plugin,
 * where a "draw" system adds lines during app.update. Lines last until the next update clears
 * them, and an ImmediateLines resource receives them as vertices along with the default group's
 * depth bias.
 */
#include "engine/gizmo/gizmo.hpp"

#include <gtest/gtest.h>

#include "engine/render/components.hpp"

namespace engine::gizmo {
namespace {

TEST(Gizmo, CircleIsFortyClosedSegmentsInItsPlane) {
  Gizmos g;
  const glm::vec3 centre(5, 2, -3);
  const glm::vec4 colour(0.3f, 1.0f, 0.45f, 0.8f);
  g.circle(centre, glm::vec3(0, 1, 0), 4.0f, colour);
  ASSERT_EQ(g.lines().size(), 40u);
  for (std::size_t i = 0; i < g.lines().size(); ++i) {
    const Line& l = g.lines()[i];
    EXPECT_NEAR(glm::length(l.a - centre), 4.0f, 1e-5);
    EXPECT_FLOAT_EQ(l.a.y, 2.0f);
    EXPECT_EQ(l.color, colour);
    EXPECT_EQ(l.b, g.lines()[(i + 1) % 40].a);  // closed, no gaps
    // Each segment is the chord of one fortieth of the circle: 2 × 4 × sin(π / 40) ≈ 0.628.
    EXPECT_NEAR(glm::length(l.b - l.a), 2 * 4.0f * std::sin(3.14159265f / 40), 1e-4);
  }
  // Any normal; a zero normal falls back to the ground plane.
  g.clear();
  g.circle(centre, glm::vec3(1, 1, 0), 1.0f, colour);
  for (const Line& l : g.lines()) EXPECT_NEAR(glm::dot(l.a - centre, glm::vec3(1, 1, 0)), 0, 1e-5);
  g.clear();
  g.circle(centre, glm::vec3(0), 1.0f, colour);
  for (const Line& l : g.lines()) EXPECT_FLOAT_EQ(l.a.y, 2.0f);
}

TEST(Gizmo, LinesLastOneFrame) {
  App app;
  gizmo_plugin(app);
  int seen = -1;
  app.add_system("draw", [&](World& w) {
    // Counting comes before adding, so a line left over from the first update would give 1 in the
    // second.
    seen = static_cast<int>(w.resource<Gizmos>().lines().size());
    w.resource<Gizmos>().line({0, 0, 0}, {1, 0, 0}, {1, 1, 1, 1});
  });
  app.update(0.016f);
  EXPECT_EQ(seen, 0);
  app.update(0.016f);
  EXPECT_EQ(seen, 0);  // last frame's line was cleared before this frame's systems ran
  EXPECT_EQ(app.world().resource<Gizmos>().lines().size(), 1u);
  EXPECT_EQ(app.world().resource<GizmoConfigStore>().default_group.depth_bias, 0.0f);
}

}  // namespace
}  // namespace engine::gizmo

namespace engine::gizmo {
namespace {

TEST(Gizmo, LinesReachTheRendererWithTheConfiguredBias) {
  App app;
  gizmo_plugin(app);
  app.insert_resource(ImmediateLines{});
  app.world().resource<GizmoConfigStore>().default_group.depth_bias = -1.0f;
  app.add_system("draw", [](World& w) {
    w.resource<Gizmos>().circle({0, 0, 0}, {0, 1, 0}, 2.0f, {1.0f, 0.5f, 0.0f, 0.7f});
  });
  app.update(0.016f);
  const ImmediateLines& out = app.world().resource<ImmediateLines>();
  // A circle is 40 lines with two ends each, hence 80 vertices.
  ASSERT_EQ(out.vertices.size(), 80u);
  EXPECT_EQ(out.depth_bias, -1.0f);
  EXPECT_NEAR(out.vertices[0].color.g, 0.214f, 1e-3);  // sRGB 0.5 as linear
  // Alpha is not an sRGB channel, so it arrives unconverted.
  EXPECT_FLOAT_EQ(out.vertices[0].color.a, 0.7f);
}

}  // namespace
}  // namespace engine::gizmo
