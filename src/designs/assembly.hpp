#pragma once
// What is done with a finished design: the order in which a structure's parts arrive while it
// is being built, and the design as one flat list of model-space triangles (the form of the
// model export and of imported models).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "designs/design.hpp"
#include "geom/tri_mesh.hpp"

namespace designs {

// One triangle in model space, corners counter-clockwise seen from outside; no normal.
struct StlTriangle {
  std::array<Vec3, 3> corners;
  std::uint8_t material = 0;
  friend bool operator==(const StlTriangle&, const StlTriangle&) = default;
};

// Fills `order` with one value in (0.1, 1.0] per part: low, central and large parts first,
// lights last, with a fixed jitter taken from the part's index.
Design assembly_order(Design design);

// The triangles of every part in part order, each part's mesh placed by the part's and then
// its group's transform; mirrored parts (negative scale product) keep their outside out.
std::vector<StlTriangle> flatten_design(std::span<const geom::TriMesh> meshes,
                                        const Design& design);

// Stable ascending sort of `steps` by keys[step] in IEEE 754 total order (-0 before +0, NaNs
// by sign at the ends). Every step must index into `keys`.
void sort_assembly_steps(std::vector<std::uint64_t>& steps, std::span<const float> keys);
// The same order by straight insertion, for short lists.
void insertion_sort_assembly_steps(std::vector<std::uint64_t>& steps, std::span<const float> keys);

}  // namespace designs
