// A component view held across calls answers get() exactly as the world does.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ecs/world.hpp"

namespace {

using engine::Entity;
using engine::World;

struct Hull {
  float value = 0.0f;
};
struct Other {};

TEST(ComponentView, AnswersAsTheWorldThroughSpawnsRemovalsAndDespawns) {
  World world;
  // Made before any Hull exists: it must still see the ones added later.
  const engine::ComponentView<Hull> hulls = world.component_view<Hull>();
  std::vector<Entity> entities;
  for (int i = 0; i < 40; ++i) {
    entities.push_back(i % 3 == 0 ? world.spawn(Other{}) : world.spawn(Hull{float(i)}));
  }
  for (int i = 0; i < 40; i += 4) world.remove<Hull>(entities[i]);
  for (int i = 1; i < 40; i += 5) world.despawn(entities[i]);
  // Reused indices with new generations: the old handles must find nothing.
  for (int i = 0; i < 8; ++i) world.spawn(Hull{100.0f + float(i)});

  for (const Entity e : entities) {
    EXPECT_EQ(hulls.get(e), world.get<Hull>(e));
    EXPECT_EQ(hulls.has(e), world.has<Hull>(e));
  }
  EXPECT_EQ(hulls.get(Entity{}), nullptr);

  // Writes through the view are the world's component.
  const Entity kept = entities[2];
  ASSERT_NE(hulls.get(kept), nullptr);
  hulls.get(kept)->value = 7.5f;
  EXPECT_EQ(world.get<Hull>(kept)->value, 7.5f);
}

}  // namespace
