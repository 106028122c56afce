#pragma once
// Tentacles: tapering tubes with an open tip that curl, wave sideways, carry a row of bumps
// and sway on a pivot of their own. Tube meshes are cached in the library by their shape, so
// equal tentacles across all designs share one mesh.
#include <cstdint>

#include "designs/design.hpp"

namespace designs {

// One tentacle along the pivot's -z: pivot at `origin` turned by `rotation`, tube, bumps.
// Leaves the builder without a current group.
void add_tentacle(DesignBuilder& b, Vec3 origin, Quat rotation, float length, float radius,
                  float curl, float phase, std::uint64_t nodules, float sway);

// `count` tentacles on an ellipse around `centre`, splayed outward by `tilt`, with alternating
// curl and varied length.
void add_tentacle_ring(DesignBuilder& b, Vec3 centre, std::uint64_t count, float radius_x,
                       float radius_y, float tilt, float base_length, float radius,
                       std::uint64_t nodules, float start_angle);

}  // namespace designs
