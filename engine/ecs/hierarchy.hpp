#pragma once
// Parent and children links. Both sides are kept consistent by the world: set them through
// World::set_parent / remove_parent (inserting a Parent does the same), read them freely.
#include <vector>

#include "engine/ecs/entity.hpp"

namespace engine {

struct Parent {
  Entity entity;
};

// In the order the children were attached.
struct Children {
  std::vector<Entity> entities;
};

}  // namespace engine
