#include "designs/human.hpp"

#include "designs/human_parts.hpp"
#include "designs/surfacing.hpp"

namespace designs {

void human_design_parts(DesignBuilder& b, std::uint8_t kind) {
  if (kind <= 9) {
    human::ship_parts(b, kind);
  } else if (kind <= 16) {
    human::structure_parts(b, kind);
  }
  // Kinds 17 to 19 are made whole by the detail pass.
}

void human_design_details(DesignBuilder& b, std::uint8_t kind, Surfacing surfacing) {
  if (kind <= 9) {
    human::ship_details(b, kind);
  } else if (kind >= 17 && kind <= 19) {
    human::late_ship(b, kind);
  }
  // The structures are complete after the parts pass.
  if (surfacing == Surfacing::baked) apply_surfaced_parts(b, 0, kind);
}

}  // namespace designs
