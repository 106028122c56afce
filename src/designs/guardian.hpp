#pragma once
// The Guardian models: smooth lofted hulls, upright spires and flat faceted crystals, with
// crystal fins and wings that sway, slowly spinning rings and emissive lines.
#include <cstdint>

#include "designs/design.hpp"
#include "designs/surfacing.hpp"

namespace designs {

// The main parts of kinds 0 to 16; kinds 17 to 19 get nothing here.
void guardian_design_parts(DesignBuilder& b, std::uint8_t kind);
// The fine detail of kinds 0 to 9 and the whole design of kinds 17 to 19; structures and any
// other kind get nothing. Ends by bringing buried glowing parts to the surface.
void guardian_design_details(DesignBuilder& b, std::uint8_t kind,
                             Surfacing surfacing = Surfacing::baked);

}  // namespace designs
