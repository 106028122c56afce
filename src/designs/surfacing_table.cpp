/*
 * Carries the moves of glowing parts between the search and the stored table. One function replays
 * the rows of a design on the builder that has just made it; the other builds the design without
 * the table, runs the search and records each part whose translation changed. Both compare
 * positions by their bits and abort the process through the same message when table and design
 * cannot agree.
 */
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "designs/catalogue.hpp"
#include "designs/surfacing.hpp"

namespace designs {

namespace {

// Compares bits, not values: 0.0f and -0.0f count as different here although == calls them equal,
// and a NaN equals itself if its bits agree.
bool same_bits(Vec3 a, Vec3 b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

[[noreturn]] void stale(std::uint8_t faction, std::uint8_t kind, const char* why) {
  std::fprintf(stderr,
               "designs: the table of surfaced glowing parts does not fit design %d/%d (%s); "
               "regenerate %s with: %s\n",
               faction, kind, why, kSurfacingTableFile, kSurfacingTableCommand);
  std::abort();
}

}  // namespace

void apply_surfaced_parts(DesignBuilder& b, std::uint8_t faction, std::uint8_t kind) {
  const std::span<const SurfacedPart> table = surfaced_parts();
  const auto key = [](const SurfacedPart& e) { return std::tuple(e.faction, e.kind); };
  // A binary search, so the rows must stay sorted by faction and then kind; in an unsorted table
  // rows could be missed without a message.
  const auto [first, last] = std::ranges::equal_range(table, std::tuple(faction, kind), {}, key);
  if (first == last || first->part_count != b.parts.size()) return;
  for (auto e = first; e != last; ++e) {
    if (e->part >= b.parts.size()) stale(faction, kind, "a moved part is missing");
    Vec3& at = b.parts[e->part].translation;
    // The part must still stand at `from`, so a second call on the same builder stops here once
    // the first has moved the part elsewhere.
    if (!same_bits(at, e->from)) stale(faction, kind, "a moved part starts elsewhere");
    at = e->to;
  }
}

std::vector<SurfacedPart> find_surfaced_parts(geom::PrimLibrary& library,
                                              const geom::PrimTable& prims, std::uint8_t faction,
                                              std::uint8_t kind) {
  DesignBuilder b{library, prims};
  // Building with the table applied would record positions that are already moved as `from`.
  build_faction_design(b, faction, kind, Surfacing::none);
  const std::vector<DesignPart> before = b.parts;
  const std::vector<PartGroup> groups = b.groups;
  const std::vector<MuzzlePoint> muzzles = b.muzzles;
  const std::vector<float> order = b.order;
  const std::size_t meshes = library.meshes.size();
  surface_glowing_parts(b);
  // The equal part count checked here is also what lets the loop below index both part lists with
  // the same k.
  const bool same_rest = b.parts.size() == before.size() && b.groups == groups &&
                         b.muzzles == muzzles && b.order == order &&
                         library.meshes.size() == meshes;
  if (!same_rest) stale(faction, kind, "the search changed more than translations");
  std::vector<SurfacedPart> out;
  for (std::size_t k = 0; k < before.size(); ++k) {
    DesignPart moved = b.parts[k];
    if (same_bits(moved.translation, before[k].translation)) continue;
    // With the old translation put back in the copy, the comparison of whole parts covers every
    // field except the one that may change.
    moved.translation = before[k].translation;
    if (!(moved == before[k])) stale(faction, kind, "the search changed more than translations");
    out.push_back({faction, kind, static_cast<std::uint32_t>(before.size()),
                   static_cast<std::uint32_t>(k), before[k].translation, b.parts[k].translation});
  }
  return out;
}

}  // namespace designs
