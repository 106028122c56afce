#pragma once
// Detail of crystalline hulls: glowing line traces on both flanks and rings of crystal shards
// orbiting on a spinning pivot of their own.
#include <cstddef>

#include "designs/design.hpp"

namespace designs {

// n seeded trace cells between z0 and z1 on both flanks, each a vertical, a slanted and a
// lengthwise bar of height `size`: 6n parts.
void add_circuit_traces(DesignBuilder& b, float seed, float x, float y, float z0, float z1,
                        float size, std::size_t n);
// n crystals (shard and core) on a circle of `radius` in the pivot's x-z plane, tilted by
// `ring_rotation`; the pivot at `centre` spins about `axis` at `speed`. Leaves the builder
// without a current group.
void add_orbit_ring(DesignBuilder& b, Vec3 centre, float radius, std::size_t n, float speed,
                    float size, Vec3 axis, Quat ring_rotation);

}  // namespace designs
