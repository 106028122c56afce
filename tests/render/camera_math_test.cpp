/*
 * Checks viewport_to_world and world_to_viewport against each other and against directions worked
 * out by hand. The tests build a camera matrix with look_at_transform and pass it on with a
 * Perspective, a viewport size and a point. Both conversions return an optional, which must be
 * empty for a viewport without area and, when projecting, for a world point that is not in front
 * of the camera.
 */
#include "engine/render/camera_math.hpp"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct Pose {
  glm::vec3 eye;
  glm::vec3 target;
  float fov;
  glm::vec2 viewport;
};

TEST(CameraMath, RayAndProjectionAreInverse) {
  const Pose poses[] = {
      {{0, 200, 200}, {0, 0, 0}, 0.87266463f, {1600, 900}},
      {{30, 120, -80}, {10, 0, 5}, 0.6981317f, {112, 112}},
      {{-5, 2, 7}, {1, 1, 1}, 1.2f, {640, 480}},
  };
  const glm::vec2 points[] = {{0, 0}, {800, 450}, {1599, 40}, {17.5f, 680}, {56, 56}};
  for (const Pose& pose : poses) {
    const glm::mat4 cam = look_at_transform(pose.eye, pose.target, {0, 1, 0});
    const Perspective p{pose.fov, 0.1f, 9000.0f};
    for (glm::vec2 pt : points) {
      // The 1600 x 900 viewport takes all five points; in the 112 x 112 and the 640 x 480 ones
      // only {0, 0} and {56, 56} are left.
      if (pt.x > pose.viewport.x || pt.y > pose.viewport.y) continue;
      const auto ray = viewport_to_world(cam, p, pose.viewport, pt);
      ASSERT_TRUE(ray.has_value());
      EXPECT_NEAR(glm::length(ray->direction), 1.0f, 1e-5f);
      // The direction has unit length, so t is a distance in world units. Whatever the depth, the
      // point must fall back on the pixel it came from.
      for (float t : {1.0f, 50.0f, 300.0f}) {
        const auto back =
            world_to_viewport(cam, p, pose.viewport, ray->origin + ray->direction * t);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->x, pt.x, 0.05f);
        EXPECT_NEAR(back->y, pt.y, 0.05f);
      }
    }
  }
}

TEST(CameraMath, CentreRayLooksAtTarget) {
  const glm::mat4 cam = look_at_transform({0, 200, 200}, {0, 0, 0}, {0, 1, 0});
  const auto ray = viewport_to_world(cam, Perspective{}, {100, 100}, {50, 50});
  ASSERT_TRUE(ray.has_value());
  const glm::vec3 want = glm::normalize(glm::vec3(0, -1, -1));
  EXPECT_NEAR(ray->direction.x, want.x, 1e-5f);
  EXPECT_NEAR(ray->direction.y, want.y, 1e-5f);
  EXPECT_NEAR(ray->direction.z, want.z, 1e-5f);
  // The top of the viewport looks further up than the bottom.
  const auto top = viewport_to_world(cam, Perspective{}, {100, 100}, {50, 0});
  const auto bottom = viewport_to_world(cam, Perspective{}, {100, 100}, {50, 100});
  EXPECT_GT(top->direction.y, bottom->direction.y);
}

TEST(CameraMath, ProjectionFailsBehindTheCamera) {
  const glm::mat4 cam = look_at_transform({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(world_to_viewport(cam, Perspective{}, {200, 100}, {0, 0, 0}).has_value());
  EXPECT_FALSE(world_to_viewport(cam, Perspective{}, {200, 100}, {0, 0, 20}).has_value());
  // This point lies in the plane of the eye, at z = 10, where the depth is zero and a perspective
  // divide has no result.
  EXPECT_FALSE(world_to_viewport(cam, Perspective{}, {200, 100}, {3, 1, 10}).has_value());
  const auto centre = world_to_viewport(cam, Perspective{}, {200, 100}, {0, 0, 0});
  EXPECT_NEAR(centre->x, 100.0f, 1e-3f);
  EXPECT_NEAR(centre->y, 50.0f, 1e-3f);
  // Right in the world is right on the screen, up is up.
  EXPECT_GT(world_to_viewport(cam, Perspective{}, {200, 100}, {1, 0, 0})->x, 100.0f);
  // Viewport y grows downward, so a point above the centre has the smaller y.
  EXPECT_LT(world_to_viewport(cam, Perspective{}, {200, 100}, {0, 1, 0})->y, 50.0f);
}

TEST(CameraMath, EmptyViewportGivesNoRay) {
  const glm::mat4 cam = look_at_transform({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  EXPECT_FALSE(viewport_to_world(cam, Perspective{}, {0, 100}, {0, 0}).has_value());
  // The world point itself is in view; the zero height alone must make this fail.
  EXPECT_FALSE(world_to_viewport(cam, Perspective{}, {100, 0}, {0, 0, 0}).has_value());
}

}  // namespace
}  // namespace engine
