/*
 * Checks what the render plugin works out from a world, and the clipboard of a world without a
 * window. The hierarchy and extraction tests spawn entities and call app.update, which brings
 * GlobalTransform and ComputedVisibility in line with Transform, Visibility and the parent links.
 * Only then do they read those components, extract a SceneFrame or convert points through a camera
 * entity; read earlier, the results would miss the latest changes.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_world.hpp"
#include "engine/window/window_resources.hpp"

namespace engine {
namespace {

bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  return glm::length(a - b) < eps;
}

TEST(Transforms, PropagateDownTheHierarchy) {
  App app;
  app.add_plugin(render_plugin);
  World& w = app.world();
  Transform root_t = Transform::from_xyz(10, 0, 0);
  root_t.rotation = glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));  // +X turns to -Z
  root_t.scale = glm::vec3(2.0f);
  const Entity root = w.spawn(root_t);
  const Entity child = w.spawn(Transform::from_xyz(1, 0, 0));
  const Entity grandchild = w.spawn(Transform::from_xyz(0, 1, 0));
  w.set_parent(child, root);
  w.set_parent(grandchild, child);
  app.update(0.016f);
  EXPECT_TRUE(near(w.get<GlobalTransform>(root)->translation(), {10, 0, 0}));
  // The local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by the root's (10,
  // 0, 0).
  EXPECT_TRUE(near(w.get<GlobalTransform>(child)->translation(), {10, 0, -2}));
  // The root's scale reaches two levels down: the local (0, 1, 0) becomes (0, 2, 0), which the
  // turn about Y leaves alone, and is added to the child's position.
  EXPECT_TRUE(near(w.get<GlobalTransform>(grandchild)->translation(), {10, 2, -2}));
  // Moving the root moves the whole tree in the next frame.
  w.get<Transform>(root)->translation = {0, 5, 0};
  app.update(0.016f);
  // Rotation and scale of the root are unchanged, so the offset (0, 2, -2) stays and is now added
  // to (0, 5, 0).
  EXPECT_TRUE(near(w.get<GlobalTransform>(grandchild)->translation(), {0, 7, -2}));
}

TEST(Transforms, VisibilityIsInheritedUnlessSetOnTheChild) {
  struct Case {
    Visibility parent, child;
    bool child_visible;
  };
  const Case cases[] = {
      {Visibility::Inherited, Visibility::Inherited, true},
      {Visibility::Hidden, Visibility::Inherited, false},
      {Visibility::Hidden, Visibility::Visible, true},
      {Visibility::Visible, Visibility::Hidden, false},
      {Visibility::Visible, Visibility::Inherited, true},
  };
  for (const Case& c : cases) {
    // A fresh App per case keeps the entities of one case out of the next.
    App app;
    app.add_plugin(render_plugin);
    World& w = app.world();
    const Entity p = w.spawn(Transform{}, c.parent);
    const Entity ch = w.spawn(Transform{}, c.child);
    // The leaf is given no Visibility, so it must follow its direct parent: with p hidden and ch
    // set to Visible, the leaf is visible too.
    const Entity leaf = w.spawn(Transform{});
    w.set_parent(ch, p);
    w.set_parent(leaf, ch);
    app.update(0.016f);
    EXPECT_EQ(w.get<ComputedVisibility>(ch)->visible, c.child_visible);
    EXPECT_EQ(w.get<ComputedVisibility>(leaf)->visible, c.child_visible);
  }
}

TEST(Transforms, LookingAtTurnsMinusZToTheTarget) {
  const Transform t = Transform::from_xyz(0, 200, 200).looking_at({0, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(near(t.forward(), glm::normalize(glm::vec3(0, -1, -1))));
  EXPECT_NEAR(glm::length(t.rotation), 1.0f, 1e-6f);
  // Straight down still gives a valid rotation.
  const Transform down = Transform::from_xyz(0, 10, 0).looking_at({0, 0, 0}, {0, 1, 0});
  // The view direction is parallel to the up vector here, so their cross product is zero and
  // cannot serve as the sideways axis.
  EXPECT_TRUE(near(down.forward(), {0, -1, 0}));
}

TEST(Extraction, TakesVisibleMeshesCamerasAndLights) {
  App app;
  app.add_plugin(render_plugin);
  World& w = app.world();
  auto& meshes = w.resource<Assets<Mesh>>();
  auto& mats = w.resource<Assets<StandardMaterial>>();
  const Handle<Mesh> m = meshes.add(rectangle(1, 1));
  const Handle<StandardMaterial> mat = mats.add(StandardMaterial{});
  w.spawn(Transform::from_xyz(1, 2, 3), Mesh3d{m}, MeshMaterial3d{mat});
  w.spawn(Transform{}, Mesh3d{m}, MeshMaterial3d{mat}, Visibility::Hidden);
  Camera cam;
  cam.order = 3;
  cam.hdr = true;
  w.spawn(Transform::from_xyz(0, 0, 5), cam, Projection{{0.5f, 0.1f, 50.0f}}, Bloom{}, Msaa{1});
  Camera off;
  off.active = false;
  w.spawn(Transform{}, off);
  // The light shines along its forward axis. As that points straight down, the up vector must be
  // something other than Y, here +Z.
  w.spawn(Transform{}.looking_at({0, -1, 0}, {0, 0, 1}),
          DirectionalLight{{1, 1, 1}, 5001.0f, true});
  w.spawn(Transform::from_xyz(4, 5, 6), PointLight{});
  w.resource<AmbientLight>().brightness = 70.0f;
  app.update(0.016f);
  const SceneFrame f = extract_scene(w);
  // Two meshes and two cameras were spawned; the hidden mesh and the inactive camera must be left
  // out.
  ASSERT_EQ(f.items.size(), 1u);
  // Column 3 of an affine glm matrix holds the translation.
  EXPECT_TRUE(near(glm::vec3(f.items[0].world_from_local[3]), {1, 2, 3}));
  ASSERT_EQ(f.cameras.size(), 1u);
  EXPECT_EQ(f.cameras[0].order, 3);
  EXPECT_TRUE(f.cameras[0].bloom.has_value());
  EXPECT_EQ(f.cameras[0].msaa_samples, 1u);
  EXPECT_EQ(f.cameras[0].projection.far, 50.0f);
  ASSERT_EQ(f.directional_lights.size(), 1u);
  EXPECT_TRUE(near(f.directional_lights[0].direction, {0, -1, 0}));
  EXPECT_TRUE(f.directional_lights[0].shadows);
  ASSERT_EQ(f.point_lights.size(), 1u);
  EXPECT_TRUE(near(f.point_lights[0].position, {4, 5, 6}));
  EXPECT_EQ(f.ambient.brightness, 70.0f);
}

TEST(Extraction, CameraRaysUseTheLogicalWindowSize) {
  App app;
  app.add_plugin(render_plugin);
  World& w = app.world();
  PrimaryWindow pw;
  pw.physical_width = 3200;
  pw.physical_height = 1800;
  pw.scale_factor = 2.0f;
  w.insert_resource(pw);
  const Entity cam =
      w.spawn(Transform::from_xyz(0, 200, 200).looking_at({0, 0, 0}, {0, 1, 0}), Camera{});
  app.update(0.016f);
  const auto centre = camera_world_to_viewport(w, cam, {0, 0, 0});
  ASSERT_TRUE(centre.has_value());
  // 3200 x 1800 physical pixels at scale 2 are 1600 x 900 logical ones, with the centre at (800,
  // 450). Physical units would give (1600, 900).
  EXPECT_NEAR(centre->x, 800.0f, 1e-2f);
  EXPECT_NEAR(centre->y, 450.0f, 1e-2f);
  const auto ray = camera_viewport_to_world(w, cam, {800, 450});
  ASSERT_TRUE(ray.has_value());
  EXPECT_TRUE(near(ray->direction, glm::normalize(glm::vec3(0, -1, -1))));
  // Seen from the eye this point is at (0, 100, 200), against the view direction (0, -1, -1), so
  // it lies behind the camera.
  EXPECT_FALSE(camera_world_to_viewport(w, cam, {0, 300, 400}).has_value());
}

TEST(Clipboard, WithoutAWindowStaysInTheProcess) {
  World w;
  EXPECT_EQ(clipboard_text(w), std::nullopt);
  EXPECT_TRUE(set_clipboard_text(w, "Grüße"));
  EXPECT_EQ(clipboard_text(w), "Grüße");
  // With the flag set, reading must fail as well, although a text was stored before: the caller
  // gets nullopt, not the old text.
  w.resource<LocalClipboard>().failing = true;
  EXPECT_EQ(clipboard_text(w), std::nullopt);
  EXPECT_FALSE(set_clipboard_text(w, "weg"));
}

}  // namespace
}  // namespace engine
