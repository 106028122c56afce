#pragma once
// Shorthands of the assembly and detail builders: most of their parts are unrotated, unlit
// primitives under the current group.
#include <cstdint>

#include "designs/design.hpp"

namespace designs::detail {

inline void put(DesignBuilder& b, MeshIndex mesh, Vec3 translation, Vec3 scale,
                std::uint8_t material, Quat rotation = geom::kIdentity, std::uint8_t light = 0) {
  b.add_part(mesh, rotation, translation, scale, material, light);
}

constexpr Vec3 uniform(float s) {
  return {s, s, s};
}

}  // namespace designs::detail
