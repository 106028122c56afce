/*
 * Checks the faction's designs for kinds 0 to 19 as built by two passes, one for the main parts
 * and one for details. Most tests build a whole design and then search its parts and groups for a
 * mesh, scale or speed, because positions in the list depend on what was emitted before. Designs
 * built within a test share one library, so named tentacle tubes carry over from build to build,
 * and the counts of names and meshes rely on that.
 */
#include "designs/skarrnid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "builder_fixture.hpp"

namespace designs_test {
namespace {

using designs::skarrnid_design_details;
using designs::skarrnid_design_parts;

using Skarrnid = Bench;

// Runs the parts pass before the details pass on one builder, as a full design needs both. A group
// still open at the end would catch parts added later, so none may remain.
designs::Design whole(geom::PrimLibrary& library, const geom::PrimTable& prims, std::uint8_t kind) {
  designs::DesignBuilder builder{library, prims};
  skarrnid_design_parts(builder, kind);
  skarrnid_design_details(builder, kind);
  EXPECT_FALSE(builder.current_group) << int(kind);
  return builder.take_design();
}

// The library maps names to meshes, so this searches it backwards. Tube names start with "tent_",
// as in tent_3.00_0.25_0.35_0.90.
bool is_tentacle_body(const geom::PrimLibrary& library, geom::MeshIndex mesh) {
  return std::any_of(library.names.begin(), library.names.end(), [&](const auto& entry) {
    return entry.second == mesh && entry.first.starts_with("tent_");
  });
}

// The parts pass must add nothing for kinds 17 to 19, nor the details pass for 10 to 16; one
// builder takes both loops, so any stray output shows up.
TEST_F(Skarrnid, PassesLeaveTheirKindsAlone) {
  for (const std::uint8_t kind : {17, 18, 19}) skarrnid_design_parts(b, kind);
  for (std::uint8_t kind = 10; kind <= 16; ++kind) skarrnid_design_details(b, kind);
  EXPECT_TRUE(b.parts.empty() && b.groups.empty() && b.muzzles.empty());
  EXPECT_EQ(new_meshes(), 0u);
}

// Every tentacle of the faction has its own shape, so each makes one named tube.
TEST_F(Skarrnid, EveryTentacleHasItsOwnTube) {
  std::size_t bodies = 0;
  for (std::uint8_t kind = 0; kind < 20; ++kind) {
    const designs::Design d = whole(library, prims, kind);
    for (const designs::DesignPart& part : d.parts) bodies += is_tentacle_body(library, part.mesh);
  }
  // Bodies count uses and names count distinct shapes. If two tentacles shared a shape, there
  // would be 131 bodies but only 130 new names beside the 28 present at the start.
  EXPECT_EQ(bodies, 131u);
  EXPECT_EQ(library.names.size(), 28u + 131u);
}

TEST_F(Skarrnid, OnlyTheLateKindsFire) {
  // Indexed by kind: 17 has three muzzles, 18 has one and 19 has three.
  constexpr std::array<std::size_t, 20> kMuzzles{0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 3, 1, 3};
  for (std::uint8_t kind = 0; kind < 20; ++kind) {
    EXPECT_EQ(whole(library, prims, kind).muzzles.size(), kMuzzles[kind]) << int(kind);
  }
  const designs::Design wurm = whole(library, prims, 17);
  EXPECT_EQ(wurm.muzzles[0].position, (util::Vec3{0.0f, 0.0f, 2.85f}));
  EXPECT_EQ(wurm.muzzles[1].position, (util::Vec3{-0.95f, -0.15f, 1.5f}));
  EXPECT_FLOAT_EQ(wurm.muzzles[2].reach, 0.2f);
}

TEST_F(Skarrnid, StructuresCarryNoSurfaceDetail) {
  for (std::uint8_t kind = 10; kind <= 16; ++kind) {
    designs::DesignBuilder builder{library, prims};
    skarrnid_design_parts(builder, kind);
    const std::size_t parts = builder.parts.size();
    skarrnid_design_details(builder, kind);
    // The details pass may not add a part here; the loop below also rules out the detail meshes in
    // what the parts pass made.
    EXPECT_EQ(builder.parts.size(), parts) << int(kind);
    for (const designs::DesignPart& part : builder.parts) {
      EXPECT_NE(part.mesh, prims.cone6) << int(kind);     // spines, mandibles
      EXPECT_NE(part.mesh, prims.torus_lo) << int(kind);  // blister rims
    }
  }
}

// An amplitude of zero marks a steady spin about +y, and a positive one a sway. The three kinds
// listed have exactly one spinning group at the given speed, and groups with other speeds must
// sway.
TEST_F(Skarrnid, SpinningCrowns) {
  struct Case {
    std::uint8_t kind;
    float speed;
  };
  for (const Case c : {Case{6, 0.8f}, Case{10, 0.4f}, Case{18, 0.5f}}) {
    const designs::Design d = whole(library, prims, c.kind);
    const auto spins = std::count_if(d.groups.begin(), d.groups.end(), [&](const auto& g) {
      return g.amplitude == 0.0f && g.speed == c.speed && g.axis == util::Vec3{0.0f, 1.0f, 0.0f};
    });
    EXPECT_EQ(spins, 1) << int(c.kind);
    for (const designs::PartGroup& g : d.groups) {
      EXPECT_FALSE(g.aim || g.turret);
      if (g.speed != c.speed) {
        EXPECT_GT(g.amplitude, 0.0f) << int(c.kind);
      }
    }
  }
}

// The stalk's tip bulb hangs in the stalk's own pivot, at the tube's tip.
TEST_F(Skarrnid, TipBulbSwaysWithItsStalk) {
  // The bulb is recognised by its mesh together with an exact x scale of 0.85, so a change to that
  // size makes the search fail.
  const designs::Design d = whole(library, prims, 14);
  const auto bulb = std::find_if(d.parts.begin(), d.parts.end(), [&](const auto& p) {
    return p.mesh == prims.sphere_lo && p.scale.x == 0.85f;
  });
  ASSERT_NE(bulb, d.parts.end());
  EXPECT_NEAR(bulb->translation.x, 0.389122f, 1e-5f);
  EXPECT_FLOAT_EQ(bulb->translation.z, -7.0f);
  EXPECT_EQ(*bulb->group, 0u);
  // Sharing the group is what makes bulb and tube move together; a bulb placed in another pivot
  // would drift off the tip.
  const auto stalk = std::find_if(d.parts.begin(), d.parts.end(), [&](const auto& p) {
    return p.group == bulb->group && is_tentacle_body(library, p.mesh);
  });
  EXPECT_NE(stalk, d.parts.end());
  EXPECT_EQ(std::next(bulb)->material, 10);
  // The part emitted right after the bulb must stay in the same pivot too, so the order of the two
  // matters.
  EXPECT_EQ(std::next(bulb)->group, bulb->group);
}

TEST_F(Skarrnid, MandiblesOfTheHarvester) {
  const designs::Design d = whole(library, prims, 0);
  // Takes the first material 2 cone left of x = -0.3. Other details may use the same cone, so the
  // x limit and the order of parts both decide which one is found.
  const auto jaw = std::find_if(d.parts.begin(), d.parts.end(), [&](const auto& p) {
    return p.mesh == prims.cone6 && p.material == 2 && p.translation.x < -0.3f;
  });
  ASSERT_NE(jaw, d.parts.end());
  EXPECT_NEAR(jaw->translation.x, -0.338418f, 1e-5f);
  EXPECT_NEAR(jaw->translation.y, -0.313156f, 1e-5f);
  EXPECT_NEAR(jaw->translation.z, 1.602623f, 1e-5f);
}

// A second build of a kind makes its membranes and veins again but reuses the tentacle tubes.
TEST_F(Skarrnid, RebuildReusesTentacleTubes) {
  const designs::Design first = whole(library, prims, 1);
  const std::size_t names = library.names.size();
  const designs::Design second = whole(library, prims, 1);
  EXPECT_EQ(library.names.size(), names);
  // The loop indexes both lists by the same i, so unequal sizes must stop the test here.
  ASSERT_EQ(first.parts.size(), second.parts.size());
  for (std::size_t i = 0; i < first.parts.size(); ++i) {
    if (is_tentacle_body(library, first.parts[i].mesh)) {
      // Indices below 28 are the primitives and are not compared. Tubes must keep their index,
      // while other generated meshes must get a new one in the second build.
      EXPECT_EQ(first.parts[i].mesh, second.parts[i].mesh);
    } else if (first.parts[i].mesh >= 28) {
      EXPECT_NE(first.parts[i].mesh, second.parts[i].mesh);
    }
  }
}

}  // namespace
}  // namespace designs_test
