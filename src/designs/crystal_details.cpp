/*
 * Adds glowing line traces and spinning shard rings to a design that is being built. Both
 * functions place their parts through put, under whichever group is current. The traces keep the
 * caller's group, while the ring opens a pivot of its own and clears it at the end, so hull parts
 * may follow at once.
 */
#include "designs/crystal_details.hpp"

#include "designs/part_helpers.hpp"
#include "geom/hash.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;

void add_circuit_traces(DesignBuilder& b, float seed, float x, float y, float z0, float z1,
                        float size, std::size_t n) {
  const float half = 0.5f * size;
  for (std::size_t i = 0; i < n; ++i) {
    // The step of 6.7 gives the cells different hash inputs, while both flanks share one set of
    // values and so stay mirror images.
    const float s = seed + 6.7f * static_cast<float>(i);
    const float r1 = geom::detail_hash(s, 1), r2 = geom::detail_hash(s, 2);
    const float r3 = geom::detail_hash(s, 3), r4 = geom::detail_hash(s, 4);
    // Cells are placed by their middles: z0 = 0, z1 = 4 and n = 4 give 0.5, 1.5, 2.5 and 3.5.
    const float z = (static_cast<float>(i) + 0.5f) * (z1 - z0) / static_cast<float>(n) + z0;
    const float slant = r3 + 0.8f;
    const Quat slanted{util::sin_f(slant / 2.0f), 0.0f, 0.0f, util::cos_f(slant / 2.0f)};
    for (const float side : {-1.0f, 1.0f}) {
      put(b, b.prims.cube, {side * x, y, z}, {0.025f, half, 0.025f}, 8);
    }
    for (const float side : {-1.0f, 1.0f}) {
      put(b, b.prims.cube, {side * x, y + (r2 - 0.5f) * half, z + (r1 - 0.5f) * half},
          {0.025f, 0.6f * half, 0.025f}, 8, slanted);
    }
    for (const float side : {-1.0f, 1.0f}) {
      put(b, b.prims.cube, {side * x, y + (r4 - 0.3f) * half, z}, {0.025f, 0.5f * half, 0.025f}, 8,
          geom::kQuarterX);
    }
  }
}

void add_orbit_ring(DesignBuilder& b, Vec3 centre, float radius, std::size_t n, float speed,
                    float size, Vec3 axis, Quat ring_rotation) {
  // The centre goes into the pivot alone. The crystals below are placed relative to it, so adding
  // it to p would shift them twice.
  PartGroup pivot;
  pivot.translation = centre;
  pivot.axis = axis;
  pivot.speed = speed;
  b.open_group(pivot);
  for (std::size_t i = 0; i < n; ++i) {
    const float phi = geom::angle_step(static_cast<float>(i), static_cast<float>(n));
    const Vec3 p =
        geom::rotate(ring_rotation, {radius * util::cos_f(phi), 0.0f, radius * util::sin_f(phi)});
    // A lean of 0.3 rad about z, then a turn by -phi about y: every top leans to the centre.
    const float sh = util::sin_f(-phi / 2.0f), ch = util::cos_f(-phi / 2.0f);
    const Quat turn{0.14943814f * sh, 0.9887711f * sh, 0.14943814f * ch, 0.9887711f * ch};
    put(b, b.prims.octa, p, {0.45f * size, 1.2f * size, 0.45f * size}, 1, turn);
    // The glowing core is longer than its shard, so both of its tips shine out of the ends.
    put(b, b.prims.octa, p, {0.2f * size, 1.45f * size, 0.2f * size}, 6, turn);
  }
  b.close_group();
}

}  // namespace designs
