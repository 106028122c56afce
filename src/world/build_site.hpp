#pragma once
// Structures under construction: their parts appear one after another and travel into place
// in the style of the structure's faction.
#include "engine/ecs/world.hpp"
#include "world/markers.hpp"

namespace world {

// The pose of a part whose site has progress p with order − 0.1 ≤ p < order.
engine::Transform assembly_pose(const BuildPart& part, const BuildSite& site);

// Copies progress, finished flag and up to four nearby builders into each site's BuildSite.
void build_site_system(engine::World& world);
// Hides, moves or rests every BuildPart by its site's progress; strips it once finished.
void assemble_system(engine::World& world);

}  // namespace world
