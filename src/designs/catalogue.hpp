#pragma once
// The model of every faction and unit kind, built in one run: the faction builders on a fresh
// builder per design, the size correction of the two largest ship kinds, imported models fitted
// in place of their designs, ship parts baked into few meshes, structures given their assembly
// order, and the weapons' muzzle points published once for the simulation.
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "designs/assembly.hpp"
#include "designs/design.hpp"
#include "designs/surfacing.hpp"
#include "geom/prim_library.hpp"

namespace designs {

inline constexpr std::uint8_t kFactionCount = 3;
inline constexpr std::uint8_t kKindCount = 20;

// (faction, unit kind).
using DesignKey = std::pair<std::uint8_t, std::uint8_t>;
// Imported models as model-space triangle lists, by (faction, unit kind).
using ModelImports = std::map<DesignKey, std::vector<StlTriangle>>;

struct DesignCatalogue {
  geom::PrimTable prims;
  std::map<DesignKey, Design> designs;  // all 60
};

constexpr bool is_structure(std::uint8_t kind) {
  return kind >= 10 && kind <= 16;
}

// One design as its faction's two builder steps make it: before the kind scale, merging and
// assembly order. With Surfacing::none its buried glowing parts stay where they were placed.
void build_faction_design(DesignBuilder& b, std::uint8_t faction, std::uint8_t kind,
                          Surfacing surfacing = Surfacing::baked);

// Builds all designs into `library` (give it a fresh, empty one: everything is appended) and
// publishes the muzzle table if no run has yet. An import with no triangles keeps the
// procedural design.
DesignCatalogue build_designs(geom::PrimLibrary& library, const ModelImports& imports);

// The whole model scaled about the origin: 0.8 for kinds 7 and 8, unchanged otherwise. Group
// scales stay, so the parts under a group scale through their own transforms.
Design apply_kind_scale(Design design, std::uint8_t kind);

// The imported triangles as the design's parts, scaled to the procedural model's radius when
// they are far off it; a structure is split into at most 300 connected pieces so that its
// parts can fly in one by one. Keeps the procedural muzzle points; no groups, no order.
Design fit_import(geom::PrimLibrary& library, const Design& procedural,
                  std::span<const StlTriangle> triangles, bool structure);

// One baked mesh per (group, material) of the ordinary parts, in the group's frame, followed
// by the light parts unchanged. Groups and muzzle points stay as they are.
Design merge_parts(geom::PrimLibrary& library, Design design);

// Sum of the first-corner heights and the triangle count of one imported piece.
struct PieceHeight {
  float sum = 0.0f;
  std::uint64_t count = 0;
};
// Stable ascending sort of piece numbers by mean height (IEEE 754 total order).
void sort_import_pieces(std::vector<std::uint64_t>& pieces, std::span<const PieceHeight> heights);

}  // namespace designs
