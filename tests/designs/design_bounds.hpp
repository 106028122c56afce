/*
 * Measures a design by flattening it to triangles and growing a box over their corners, so part
 * transforms are included in the result.
 */
#pragma once
#include <algorithm>
#include <limits>

#include "designs/assembly.hpp"
#include "geom/prim_library.hpp"

namespace designs_test {

// The box around every triangle corner of a design at rest.
struct Bounds {
  // The box starts inside out, so the first corner replaces both ends; a design without triangles
  // keeps lo above hi.
  util::Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
  util::Vec3 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                std::numeric_limits<float>::lowest()};
};

inline Bounds bounds_of(const geom::PrimLibrary& library, const designs::Design& design) {
  Bounds box;
  for (const designs::StlTriangle& t : designs::flatten_design(library.meshes, design)) {
    for (const util::Vec3& v : t.corners) {
      box.lo = {std::min(box.lo.x, v.x), std::min(box.lo.y, v.y), std::min(box.lo.z, v.z)};
      box.hi = {std::max(box.hi.x, v.x), std::max(box.hi.y, v.y), std::max(box.hi.z, v.z)};
    }
  }
  return box;
}

}  // namespace designs_test
