// Every build applies the generated table of surfaced glowing parts instead of searching for
// buried ones; the table must say exactly what the search finds in the designs as they are.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "designs/catalogue.hpp"
#include "designs/surfacing.hpp"
#include "geom/prim_library.hpp"

namespace designs_test {
namespace {

using designs::SurfacedPart;
using util::Vec3;

bool same_bits(Vec3 a, Vec3 b) {
  return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
         std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
         std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

bool same_move(const SurfacedPart& a, const SurfacedPart& b) {
  return a.faction == b.faction && a.kind == b.kind && a.part_count == b.part_count &&
         a.part == b.part && same_bits(a.from, b.from) && same_bits(a.to, b.to);
}

std::string text(const SurfacedPart& m) {
  std::ostringstream out;
  out.precision(9);
  out << "design " << int(m.faction) << "/" << int(m.kind) << " of " << m.part_count
      << " parts, part " << m.part << ": (" << m.from.x << ", " << m.from.y << ", " << m.from.z
      << ") -> (" << m.to.x << ", " << m.to.y << ", " << m.to.z << ")";
  return out.str();
}

designs::Design build(geom::PrimLibrary& library, const geom::PrimTable& prims,
                      std::uint8_t faction, std::uint8_t kind, designs::Surfacing surfacing) {
  designs::DesignBuilder b{library, prims};
  designs::build_faction_design(b, faction, kind, surfacing);
  return b.take_design();
}

// The search over all designs, and each design as a build makes it with the table: the table
// holds the search's moves to the bit, and applying it changes those translations and nothing
// else.
TEST(SurfacingTable, HoldsWhatTheSearchFinds) {
  geom::PrimLibrary searched, baked, plain;
  const geom::PrimTable prims = geom::build_prim_library(searched);
  geom::build_prim_library(baked);
  geom::build_prim_library(plain);
  std::vector<SurfacedPart> found;
  for (std::uint8_t faction = 0; faction < designs::kFactionCount; ++faction) {
    for (std::uint8_t kind = 0; kind < designs::kKindCount; ++kind) {
      const std::vector<SurfacedPart> moves =
          designs::find_surfaced_parts(searched, prims, faction, kind);
      found.insert(found.end(), moves.begin(), moves.end());
      const designs::Design with = build(baked, prims, faction, kind, designs::Surfacing::baked);
      designs::Design without = build(plain, prims, faction, kind, designs::Surfacing::none);
      ASSERT_EQ(with.parts.size(), without.parts.size());
      for (const SurfacedPart& m : moves) without.parts[m.part].translation = m.to;
      for (std::size_t k = 0; k < with.parts.size(); ++k) {
        EXPECT_TRUE(with.parts[k] == without.parts[k] &&
                    same_bits(with.parts[k].translation, without.parts[k].translation))
            << "design " << int(faction) << "/" << int(kind) << " part " << k;
      }
      EXPECT_TRUE(with.groups == without.groups && with.muzzles == without.muzzles);
    }
  }
  const std::span<const SurfacedPart> table = designs::surfaced_parts();
  std::size_t k = 0;
  while (k < found.size() && k < table.size() && same_move(found[k], table[k])) ++k;
  if (k < found.size() || k < table.size()) {
    ADD_FAILURE() << designs::kSurfacingTableFile << " is stale (" << table.size()
                  << " moves in the table, " << found.size() << " found; first difference: "
                  << (k < table.size() ? "table " + text(table[k]) : "table ends") << " / "
                  << (k < found.size() ? "search " + text(found[k]) : "search ends")
                  << "). Regenerate it with: " << designs::kSurfacingTableCommand;
  }
}

// A part that no longer starts where the table says is a stale table, which must not be
// applied half-right; a builder holding part of a design is not that design and stays as it is.
TEST(SurfacingTableDeathTest, StaleStartStopsTheBuild) {
  const std::span<const SurfacedPart> table = designs::surfaced_parts();
  ASSERT_FALSE(table.empty());
  const SurfacedPart& m = table.front();
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  designs::DesignBuilder b{library, prims};
  designs::build_faction_design(b, m.faction, m.kind, designs::Surfacing::none);
  ASSERT_EQ(b.parts.size(), m.part_count);
  b.parts[m.part].translation.y += 0.5f;
  EXPECT_DEATH(designs::apply_surfaced_parts(b, m.faction, m.kind), "regenerate");

  b.parts.pop_back();
  const std::vector<designs::DesignPart> partial = b.parts;
  designs::apply_surfaced_parts(b, m.faction, m.kind);
  EXPECT_EQ(b.parts, partial);
}

}  // namespace
}  // namespace designs_test
