#pragma once
// The Skarrnid models: living bodies of noisy blobs in luminous bands, with eyes, nodules and
// glands, trailing swaying tentacles, wing membranes and fins.
#include <cstdint>

#include "designs/design.hpp"
#include "designs/surfacing.hpp"

namespace designs {

// The base parts of kinds 0 to 16; kinds 17 to 19 get nothing here.
void skarrnid_design_parts(DesignBuilder& b, std::uint8_t kind);
// The surface detail of kinds 0 to 9 and the whole design of kinds 17 to 19; structures and
// any other kind get nothing. Ends by bringing buried glowing parts to the surface.
void skarrnid_design_details(DesignBuilder& b, std::uint8_t kind,
                             Surfacing surfacing = Surfacing::baked);

}  // namespace designs
