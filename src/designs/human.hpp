#pragma once
// The human (faction 0) designs. A design is made in two passes on one fresh builder: the
// parts pass (hulls, pivots, turrets, engines, lights; nothing for kinds 17 to 19), then the
// detail pass (surface detail for kinds 0 to 9, the whole design for kinds 17 to 19, nothing
// for the structures 10 to 16), which ends by bringing buried glowing parts to the surface. Both
// leave the builder without a current group.
#include <cstdint>

#include "designs/design.hpp"
#include "designs/surfacing.hpp"

namespace designs {

void human_design_parts(DesignBuilder& b, std::uint8_t kind);
void human_design_details(DesignBuilder& b, std::uint8_t kind,
                          Surfacing surfacing = Surfacing::baked);

}  // namespace designs
