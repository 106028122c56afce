#pragma once
// What every faction's design passes share: a table of per-kind recipes and the two kinds of
// moving pivot that hang animated parts.
#include <cstddef>
#include <cstdint>

#include "designs/design.hpp"

namespace designs {

// One kind's design steps; a faction keeps a table of them for a run of consecutive kinds.
using Recipe = void (*)(DesignBuilder&);

// Runs the recipe of `kind` from a table that starts at kind `first`; other kinds add nothing.
template <std::size_t N>
void run_recipe(const Recipe (&recipes)[N], std::uint8_t first, DesignBuilder& b,
                std::uint8_t kind) {
  if (kind >= first && kind - first < static_cast<int>(N)) recipes[kind - first](b);
}

// A pivot that spins about `axis` at `speed` radians per second.
inline PartGroup spin_group(Vec3 translation, Vec3 axis, float speed) {
  PartGroup g;
  g.translation = translation;
  g.axis = axis;
  g.speed = speed;
  return g;
}

// A pivot that sways about `axis` by `amplitude` radians at frequency `speed`.
inline PartGroup sway_group(Vec3 translation, Vec3 axis, float speed, float amplitude,
                            float phase) {
  PartGroup g = spin_group(translation, axis, speed);
  g.amplitude = amplitude;
  g.phase = phase;
  return g;
}

}  // namespace designs
