/*
 * Checks the whole path from the faction builders to the finished catalogue: scaling by kind,
 * merging of ship parts, ordering of structures, fitting of imported models and publishing of the
 * muzzle table. Most expectations come from raw_design, which stops before the catalogue's own
 * steps, so that a test can apply or predict those steps itself. Built keeps a library and its
 * catalogue together because parts refer to meshes by index. Tests that only need the plain
 * catalogue share first_build, while the import tests assemble their models from add_box.
 */
#include "designs/catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "design_bounds.hpp"
#include "designs/guardian.hpp"
#include "designs/human.hpp"
#include "designs/skarrnid.hpp"
#include "sim/muzzles.hpp"

namespace designs_test {
namespace {

using designs::Design;
using designs::DesignKey;
using designs::ModelImports;
using designs::StlTriangle;
using util::Vec3;

// One full build on a fresh library, as the model assets make it.
struct Built {
  // Has to be declared before catalogue: members are initialised in declaration order, and
  // build_designs fills this library while catalogue is being made.
  geom::PrimLibrary library;
  designs::DesignCatalogue catalogue;
  explicit Built(const ModelImports& imports = {})
      : catalogue(designs::build_designs(library, imports)) {}
  const Design& at(std::uint8_t faction, std::uint8_t kind) const {
    return catalogue.designs.at({faction, kind});
  }
};

// The design as its faction's builders leave it, before the catalogue touches it.
Design raw_design(std::uint8_t faction, std::uint8_t kind) {
  // This library is gone once the function returns, so the mesh indices in the result cannot be
  // looked up afterwards. Callers may compare fields, but must not flatten the design.
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  designs::DesignBuilder b{library, prims};
  if (faction == 0) {
    // Parts and details go into the same builder, parts first, so the details follow them in the
    // part list and share its group numbering.
    designs::human_design_parts(b, kind);
    designs::human_design_details(b, kind);
  } else if (faction == 1) {
    designs::skarrnid_design_parts(b, kind);
    designs::skarrnid_design_details(b, kind);
  } else {
    designs::guardian_design_parts(b, kind);
    designs::guardian_design_details(b, kind);
  }
  return b.take_design();
}

template <class T>
void put_bytes(std::string& out, const T& value) {
  // Copies the raw bytes of the value, which makes the comparison stricter than ==: -0 and +0
  // differ. Padding bytes need not match between equal objects, so parts and groups are written
  // field by field.
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void put_vec(std::string& out, Vec3 v) {
  put_bytes(out, v.x), put_bytes(out, v.y), put_bytes(out, v.z);
}

// Every field of the library and the designs as bytes, in a fixed order.
std::string serialise(const Built& built) {
  std::string out;
  for (const geom::TriMesh& m : built.library.meshes) {
    put_bytes(out, m.positions.size());
    for (const Vec3& v : m.positions) put_vec(out, v);
    for (const Vec3& v : m.normals) put_vec(out, v);
  }
  for (const auto& [key, d] : built.catalogue.designs) {
    put_bytes(out, key);
    for (const designs::DesignPart& p : d.parts) {
      // ~0u stands for no group, which keeps an ungrouped part distinct from one in group 0.
      put_bytes(out, p.group.value_or(~0u)), put_bytes(out, p.mesh);
      put_bytes(out, p.rotation.x), put_bytes(out, p.rotation.y), put_bytes(out, p.rotation.z);
      put_bytes(out, p.rotation.w), put_vec(out, p.translation), put_vec(out, p.scale);
      put_bytes(out, p.material), put_bytes(out, p.light);
    }
    for (const designs::PartGroup& g : d.groups) {
      put_vec(out, g.translation), put_vec(out, g.scale), put_vec(out, g.axis);
      put_bytes(out, g.speed), put_bytes(out, g.amplitude), put_bytes(out, g.phase);
      put_bytes(out, g.aim), put_bytes(out, g.turret);
    }
    for (const designs::MuzzlePoint& m : d.muzzles)
      put_vec(out, m.position), put_bytes(out, m.reach);
    for (const float o : d.order) put_bytes(out, o);
  }
  return out;
}

// An axis-aligned box of 12 triangles, outward winding, in one material.
void add_box(std::vector<StlTriangle>& out, Vec3 lo, Vec3 hi, std::uint8_t material) {
  // Corners 0 to 3 go round the side at lo.z and 4 to 7 repeat them at hi.z. The first triangle
  // starts at corner 0, so the first position of a box is its lo corner; a test below reads the
  // height of a piece from it.
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                     {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                     {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // Each row goes round one side anticlockwise as seen from outside. Row {0, 3, 2, 1} turns
  // towards -z, and it is cut into triangles 0, 3, 2 and 0, 2, 1.
  constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  for (const auto& f : kFaces) {
    out.push_back({{c[f[0]], c[f[1]], c[f[2]]}, material});
    out.push_back({{c[f[0]], c[f[2]], c[f[3]]}, material});
  }
}

const Built& first_build() {
  // Built on the first call and then shared, so the tests may run in any order or alone.
  static const Built built;
  return built;
}

TEST(Catalogue, SixtyDesignsAndTheNamedMeshes) {
  const Built& built = first_build();
  EXPECT_EQ(built.catalogue.designs.size(), 60u);
  // 28 primitives and one tube per distinct tentacle.
  EXPECT_EQ(built.library.names.size(), 159u);
  for (const auto& [key, d] : built.catalogue.designs) {
    for (const designs::DesignPart& p : d.parts) {
      // Checked here because flattening skips a part whose mesh index is out of range, so a wrong
      // index would only show up as missing triangles.
      ASSERT_LT(p.mesh, built.library.meshes.size());
      if (p.group) {
        ASSERT_LT(*p.group, d.groups.size());
      }
    }
  }
}

// Ships: one part per (group, material) of their ordinary parts plus their lights; structures
// keep their parts and get an order.
TEST(Catalogue, ShipsMergedStructuresOrdered) {
  const Built& built = first_build();
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    for (std::uint8_t kind = 0; kind < 20; ++kind) {
      // The raw design gets the same scaling as the catalogue applies, so groups and muzzles can
      // be compared exactly.
      const Design raw = designs::apply_kind_scale(raw_design(faction, kind), kind);
      const Design& d = built.at(faction, kind);
      EXPECT_EQ(d.groups, raw.groups);
      EXPECT_EQ(d.muzzles, raw.muzzles);
      if (designs::is_structure(kind)) {
        // As built; meshes made on the spot sit at other indices of the other library.
        ASSERT_EQ(d.parts.size(), raw.parts.size());
        for (std::size_t i = 0; i < d.parts.size(); ++i) {
          designs::DesignPart a = d.parts[i], r = raw.parts[i];
          // Indices below 28 are primitives and equal in both libraries, so they are still
          // compared. A later mesh has an index that depends on how many designs were built before
          // it, so that index is taken over from the raw part.
          if (r.mesh >= 28) a.mesh = r.mesh;
          EXPECT_TRUE(a == r) << int(faction) << "/" << int(kind) << " part " << i;
        }
        EXPECT_EQ(d.order.size(), d.parts.size());
        continue;
      }
      std::set<std::pair<std::uint32_t, std::uint8_t>> batches;
      std::size_t lights = 0;
      for (const designs::DesignPart& p : raw.parts) {
        if (p.light != 0) {
          ++lights;
        } else {
          // Group numbers are shifted by one so that 0 can mean no group. Without the shift,
          // ungrouped parts and those of group 0 would fall into one batch and the expected count
          // would be too low.
          batches.insert({p.group ? *p.group + 1 : 0u, p.material});
        }
      }
      EXPECT_EQ(d.parts.size(), batches.size() + lights) << int(faction) << "/" << int(kind);
      EXPECT_TRUE(d.order.empty());
    }
  }
}

// Merging keeps every triangle in place: the model flattens to the same set of corners.
TEST(Catalogue, MergeKeepsTheModel) {
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  designs::DesignBuilder b{library, prims};
  designs::guardian_design_parts(b, 5);
  designs::guardian_design_details(b, 5);
  // A mirrored cube without a group makes sure the merge also meets a part whose winding has to be
  // swapped.
  b.add_part(prims.cube, geom::kIdentity, {1.0f, 2.0f, 3.0f}, {1.0f, -2.0f, 1.0f}, 0, 0);
  const Design raw = b.take_design();
  // The merge puts its baked meshes into the same library, where the indices of raw stay valid.
  // Both designs can therefore be flattened from it afterwards.
  const Design merged = designs::merge_parts(library, raw);
  // Merging regroups triangles by batch, so their sequence changes. Sorting the keys lets the two
  // lists be compared entry by entry.
  auto sorted = [&](const Design& d) {
    std::vector<StlTriangle> t = designs::flatten_design(library.meshes, d);
    std::vector<std::array<float, 10>> keys;
    for (const StlTriangle& s : t) {
      // Rotated so that the triangle starts at its smallest corner: winding is kept.
      std::size_t first = 0;
      for (std::size_t k = 1; k < 3; ++k) {
        const Vec3 a = s.corners[k], m = s.corners[first];
        // Corners are compared by x, then y, then z. A triangle stored as b, c, a gets the same
        // key as a, b, c, but the mirrored a, c, b gets another, so a flipped face is noticed.
        if (std::tie(a.x, a.y, a.z) < std::tie(m.x, m.y, m.z)) first = k;
      }
      std::array<float, 10> key{};
      for (std::size_t k = 0; k < 3; ++k) {
        const Vec3 v = s.corners[(first + k) % 3];
        key[3 * k] = v.x, key[3 * k + 1] = v.y, key[3 * k + 2] = v.z;
      }
      key[9] = s.material;
      keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const auto a = sorted(raw), c = sorted(merged);
  ASSERT_EQ(a.size(), c.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t k = 0; k < 10; ++k) ASSERT_NEAR(a[i][k], c[i][k], 1e-4f) << i;
  }
}

TEST(Catalogue, LargestKindsScaledByFourFifths) {
  const Built& built = first_build();
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    for (const std::uint8_t kind : {7, 8}) {
      const Design raw = raw_design(faction, kind);
      const Design& d = built.at(faction, kind);
      ASSERT_EQ(d.groups.size(), raw.groups.size());
      for (std::size_t g = 0; g < raw.groups.size(); ++g) {
        EXPECT_EQ(d.groups[g].translation, raw.groups[g].translation * 0.8f);
        // The group's scale must stay as it is, because it multiplies parts that have already
        // shrunk. Scaling it as well would leave them at 0.8 * 0.8 = 0.64 of their size.
        EXPECT_EQ(d.groups[g].scale, raw.groups[g].scale);
      }
      ASSERT_EQ(d.muzzles.size(), raw.muzzles.size());
      for (std::size_t m = 0; m < raw.muzzles.size(); ++m) {
        EXPECT_EQ(d.muzzles[m].position, raw.muzzles[m].position * 0.8f);
        EXPECT_EQ(d.muzzles[m].reach, raw.muzzles[m].reach * 0.8f);
      }
      // Light parts survive the merge as they were, scaled.
      std::vector<designs::DesignPart> lights;
      for (const designs::DesignPart& p : raw.parts) {
        if (p.light != 0) lights.push_back(p);
      }
      ASSERT_LE(lights.size(), d.parts.size());
      // The merge puts lights after the batches and keeps them in their old sequence, so the last
      // lights.size() parts match the raw lights one by one.
      const auto first_light = d.parts.end() - static_cast<std::ptrdiff_t>(lights.size());
      for (std::size_t i = 0; i < lights.size(); ++i) {
        EXPECT_EQ(first_light[i].translation, lights[i].translation * 0.8f);
        EXPECT_EQ(first_light[i].scale, lights[i].scale * 0.8f);
      }
    }
  }
  // Every other kind is left as built.
  const Design raw = raw_design(2, 10);
  EXPECT_EQ(designs::apply_kind_scale(raw, 10).parts, raw.parts);
  // The same raw design shrinks when passed as kind 7, so the factor depends on the kind argument
  // alone and not on the design's content.
  const Design scaled = designs::apply_kind_scale(raw, 7);
  EXPECT_EQ(scaled.parts[3].scale, raw.parts[3].scale * 0.8f);
  EXPECT_EQ(scaled.parts[3].translation, raw.parts[3].translation * 0.8f);
}

TEST(Catalogue, TwoBuildsByteIdentical) {
  const Built second;
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both byte strings in full on a
  // failure.
  EXPECT_TRUE(serialise(first_build()) == serialise(second));
}

TEST(Catalogue, MuzzleTablePublishedOnceAndKept) {
  const Built& built = first_build();
  const sim::MuzzleTable* table = sim::muzzle_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->size(), 60u);
  for (const auto& [key, d] : built.catalogue.designs) EXPECT_EQ(table->at(key), d.muzzles);
  // A copy, not a reference: the pointer check below notices a table that was replaced, and this
  // copy notices one that was rewritten in place.
  const sim::MuzzleTable before = *table;

  ModelImports imports;
  std::vector<StlTriangle> box;
  // Far larger than the unit's own model, so any influence of the import on the muzzles would show
  // in the checks below.
  add_box(box, {-30.0f, -30.0f, -30.0f}, {30.0f, 30.0f, 30.0f}, 0);
  imports[{2, 4}] = box;
  const Built rebuilt(imports);
  EXPECT_EQ(sim::muzzle_table(), table);
  EXPECT_EQ(*sim::muzzle_table(), before);
  EXPECT_EQ(rebuilt.at(2, 4).muzzles, built.at(2, 4).muzzles);
  EXPECT_EQ(sim::muzzle_points(2, 4).size(), 3u);
}

struct Fit : ::testing::Test {
  geom::PrimLibrary library;
  // Must come after library, which it fills and whose meshes it indexes.
  geom::PrimTable prims = geom::build_prim_library(library);
  // A procedural model of radius 2: a cube part of edge 2/sqrt(3) * 2.
  Design procedural() {
    Design d;
    // Half the edge of a cube whose corners lie 2 from the centre: half * sqrt(3) = 2, so half is
    // about 1.155 and the edge about 2.309.
    const float half = 2.0f / std::sqrt(3.0f);
    designs::DesignPart part;
    part.mesh = prims.cube;
    part.scale = {2.0f * half, 2.0f * half, 2.0f * half};
    d.parts.push_back(part);
    d.muzzles.push_back({{0.0f, 0.0f, 1.0f}, 0.5f});
    return d;
  }
  float radius(const Design& d) {
    // Measured from the origin to the farthest corner, not from the middle of the model. A design
    // without triangles gives 0.
    float r = 0.0f;
    for (const StlTriangle& t : designs::flatten_design(library.meshes, d)) {
      for (const Vec3& v : t.corners) r = std::max(r, std::sqrt(util::length_sq(v)));
    }
    return r;
  }
};

TEST_F(Fit, FarOffSizesScaledToTheProceduralRadius) {
  struct Case {
    float half;      // of the imported cube, radius half * sqrt(3)
    float expected;  // radius after fitting
  };
  const float root3 = std::sqrt(3.0f);
  // Against the procedural radius of 2, the cases are 5, 0.1, 0.5, 3.95 and 0.3 times as large.
  // The first two are scaled to radius 2, the first by 0.2 and the second by 10. The other three
  // keep their own size, so the limits lie between 0.1 and 0.3 and between 3.95 and 5.
  for (const Case c :
       {Case{10.0f / root3, 2.0f}, Case{0.2f / root3, 2.0f}, Case{1.0f / root3, 1.0f},
        Case{7.9f / root3, 7.9f}, Case{0.6f / root3, 0.6f}}) {
    std::vector<StlTriangle> box;
    add_box(box, {-c.half, -c.half, -c.half}, {c.half, c.half, c.half}, 3);
    const Design d = designs::fit_import(library, procedural(), box, false);
    EXPECT_NEAR(radius(d), c.expected, 1e-4f) << c.half;
    ASSERT_EQ(d.parts.size(), 1u);
    EXPECT_EQ(d.parts[0].material, 3);
    EXPECT_FALSE(d.parts[0].group);
    EXPECT_TRUE(d.groups.empty() && d.order.empty());
    // Muzzles come from the procedural design and are not scaled with the import.
    EXPECT_EQ(d.muzzles, procedural().muzzles);
  }
}

TEST_F(Fit, ShipsSplitByMaterialOnly) {
  std::vector<StlTriangle> model;
  // The first and third boxes lie apart but share material 0. With the last argument false,
  // connection does not count, and they end up in one mesh of 2 * 12 = 24 triangles.
  add_box(model, {-1.0f, -1.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, 0);
  add_box(model, {2.0f, 2.0f, 2.0f}, {3.0f, 3.0f, 3.0f}, 4);
  add_box(model, {-3.0f, 2.0f, 2.0f}, {-2.0f, 3.0f, 3.0f}, 0);
  add_box(model, {2.0f, -3.0f, 2.0f}, {3.0f, -2.0f, 3.0f}, 7);
  const Design d = designs::fit_import(library, procedural(), model, false);
  ASSERT_EQ(d.parts.size(), 3u);
  EXPECT_EQ(d.parts[0].material, 0);
  EXPECT_EQ(d.parts[1].material, 4);
  EXPECT_EQ(d.parts[2].material, 7);
  EXPECT_EQ(library.meshes[d.parts[0].mesh].triangle_count(), 24u);
  // Face normals point out of the boxes.
  const geom::TriMesh& m = library.meshes[d.parts[1].mesh];
  // The model's radius is about 5.2, or 2.6 times the procedural one, so it is not rescaled and
  // the box from 2 to 3 still has its centre at 2.5.
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    EXPECT_GT(util::dot(m.normals[i], m.positions[i] - Vec3{2.5f, 2.5f, 2.5f}), 0.0f);
  }
}

TEST_F(Fit, StructuresSplitIntoConnectedPieces) {
  std::vector<StlTriangle> apart;
  add_box(apart, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 2);
  // The gap of 0.5 leaves no shared corner, so equal material is not enough to join the boxes of a
  // structure.
  add_box(apart, {1.5f, 0.0f, 0.0f}, {2.5f, 1.0f, 1.0f}, 2);
  EXPECT_EQ(designs::fit_import(library, procedural(), apart, true).parts.size(), 2u);
  // Sharing one corner (to a thousandth) joins them.
  std::vector<StlTriangle> touching;
  add_box(touching, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 2);
  // Only the corner near (1, 1, 1) is common to both boxes. 1.0002 and 1 agree when rounded to a
  // thousandth, and that single match is enough to join them.
  add_box(touching, {1.0002f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, 2);
  EXPECT_EQ(designs::fit_import(library, procedural(), touching, true).parts.size(), 1u);
}

TEST_F(Fit, ManyPiecesPooledByHeight) {
  std::vector<StlTriangle> model;
  // 40 columns by 25 rows at a pitch of 0.1, with boxes 0.05 wide, so none touch. Materials
  // alternate, which gives 500 pieces each, more than the 300 parts allowed per material.
  for (int i = 0; i < 1000; ++i) {
    const float x = static_cast<float>(i % 40) * 0.1f - 2.0f;
    const float y = static_cast<float>(i / 40) * 0.1f - 1.25f;
    add_box(model, {x, y, 0.0f}, {x + 0.05f, y + 0.05f, 0.05f}, i % 2 == 0 ? 0 : 1);
  }
  const Design d = designs::fit_import(library, procedural(), model, true);
  std::size_t per_material[2] = {0, 0};
  for (const designs::DesignPart& p : d.parts) ++per_material[p.material];
  EXPECT_LE(per_material[0], 300u);
  EXPECT_LE(per_material[1], 300u);
  EXPECT_GE(d.parts.size(), 300u);
  // A pooled part holds pieces of neighbouring heights only.
  for (const designs::DesignPart& p : d.parts) {
    float lo = 1e9f, hi = -1e9f;
    for (const Vec3& v : library.meshes[p.mesh].positions)
      lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    // Two neighbouring rows span 0.1 + 0.05 = 0.15, which passes, while three would span 0.25.
    // Pooling pieces without sorting them by height first could break this.
    EXPECT_LT(hi - lo, 0.16f);
  }
}

TEST_F(Fit, PiecesNumberedAsFirstMetAndPooledEvenly) {
  // Up to 300 pieces keep their own part, in the order their first triangle comes.
  std::vector<StlTriangle> two;
  // The higher box comes first on purpose: if so few pieces were sorted by height, the two parts
  // would change places.
  add_box(two, {0.0f, 5.0f, 0.0f}, {1.0f, 6.0f, 1.0f}, 2);
  add_box(two, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 2);
  const Design d = designs::fit_import(library, procedural(), two, true);
  ASSERT_EQ(d.parts.size(), 2u);
  EXPECT_EQ(library.meshes[d.parts[0].mesh].positions[0].y, 5.0f);
  EXPECT_EQ(library.meshes[d.parts[1].mesh].positions[0].y, 0.0f);
  // 600 pieces go two by two into the 300 buckets.
  std::vector<StlTriangle> many;
  // 30 columns by 20 rows of separate boxes, all in one material. With 600 pieces for 300 buckets,
  // each takes two, so a part has 2 * 12 = 24 triangles. An uneven split would leave some with 12
  // or 36.
  for (int i = 0; i < 600; ++i) {
    const float x = static_cast<float>(i % 30) * 0.2f - 3.0f;
    const float y = static_cast<float>(i / 30) * 0.2f - 2.0f;
    add_box(many, {x, y, 0.0f}, {x + 0.1f, y + 0.1f, 0.1f}, 0);
  }
  const Design pooled = designs::fit_import(library, procedural(), many, true);
  ASSERT_EQ(pooled.parts.size(), 300u);
  for (const designs::DesignPart& p : pooled.parts) {
    EXPECT_EQ(library.meshes[p.mesh].triangle_count(), 24u);
  }
}

TEST(Catalogue, ImportedModelsReplaceTheirDesigns) {
  ModelImports imports;
  std::vector<StlTriangle> tower;
  add_box(tower, {-1.0f, 0.0f, -1.0f}, {1.0f, 4.0f, 1.0f}, 0);
  add_box(tower, {-3.0f, 0.0f, -3.0f}, {-2.0f, 1.0f, -2.0f}, 2);
  imports[{1, 11}] = tower;  // a structure
  std::vector<StlTriangle> ship;
  // Three separate boxes in two materials: a ship is split by material only, so two parts are
  // expected. Splitting by connection would give three.
  add_box(ship, {-0.5f, -0.5f, -1.0f}, {0.5f, 0.5f, 1.0f}, 1);
  add_box(ship, {-0.2f, 0.5f, -0.2f}, {0.2f, 0.9f, 0.2f}, 6);
  add_box(ship, {0.6f, 0.0f, 0.0f}, {0.9f, 0.2f, 0.2f}, 1);
  imports[{0, 2}] = ship;
  // An empty list must count as no import at all; treating it as a model would leave the unit
  // without parts.
  imports[{2, 0}] = {};  // nothing in the file: the unit keeps its own model
  const Built built(imports);
  const Built& plain = first_build();

  const Design& structure = built.at(1, 11);
  EXPECT_EQ(structure.parts.size(), 2u);
  // An imported structure still passes through the ordering step and gets one value per part,
  // while an imported ship has none.
  EXPECT_EQ(structure.order.size(), 2u);
  EXPECT_TRUE(structure.groups.empty());

  const Design& imported_ship = built.at(0, 2);
  EXPECT_EQ(imported_ship.parts.size(), 2u);
  EXPECT_TRUE(imported_ship.groups.empty() && imported_ship.order.empty());
  EXPECT_EQ(imported_ship.muzzles, plain.at(0, 2).muzzles);

  const Design& kept = built.at(2, 0);
  EXPECT_FALSE(kept.parts.empty());
  EXPECT_EQ(kept.groups, plain.at(2, 0).groups);
  // Mesh indices may differ between the two libraries, so the designs are compared as triangles,
  // each flattened with its own library.
  EXPECT_TRUE(designs::flatten_design(built.library.meshes, kept) ==
              designs::flatten_design(plain.library.meshes, plain.at(2, 0)));
}

TEST(Catalogue, ImportPiecesSortedByMeanHeight) {
  // Each entry is a sum of heights and its count. Pieces 0 and 2 tie at 6 / 3 = 4 / 2 = 2 and keep
  // their order, whereas sorting by the bare sums would put piece 2 first.
  const std::vector<designs::PieceHeight> heights{{6.0f, 3}, {-1.0f, 1}, {4.0f, 2},
                                                  {0.0f, 1}, {-0.0f, 2}, {9.0f, 3}};
  std::vector<std::uint64_t> pieces{0, 1, 2, 3, 4, 5};
  designs::sort_import_pieces(pieces, heights);
  // Means 2, -1, 2, 0, -0, 3: -0 before +0, equal means keep their order.
  EXPECT_EQ(pieces, (std::vector<std::uint64_t>{1, 4, 3, 0, 2, 5}));
}

}  // namespace
}  // namespace designs_test

namespace designs_test {
namespace {

// Flat faces stay flat and outward after the bake, also for stretched, turned and mirrored
// parts: every normal is the unit normal of its baked triangle.
TEST(Catalogue, BakedNormalsFollowTheirFaces) {
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  designs::DesignBuilder b{library, prims};
  const geom::Quat turn = geom::rotation_y(0.7f) * geom::rotation_x(0.3f);
  b.add_part(prims.cube, turn, {1.0f, 0.0f, 0.0f}, {3.0f, 0.5f, 1.0f}, 2, 0);
  // One negative scale mirrors this cube, so its corners must be swapped in the bake or its faces
  // would point inwards. The octa below has two, which is a half turn, and keeps its winding.
  b.add_part(prims.cube, turn, {0.0f, 2.0f, 0.0f}, {-1.0f, 2.0f, 0.5f}, 2, 0);
  b.add_part(prims.octa, geom::kIdentity, {0.0f, 0.0f, 4.0f}, {1.0f, -1.0f, -1.0f}, 2, 0);
  const Design merged = designs::merge_parts(library, b.take_design());
  // All three parts share material 2, have no group and are not lights, so they form a single
  // batch.
  ASSERT_EQ(merged.parts.size(), 1u);
  const geom::TriMesh& m = library.meshes[merged.parts[0].mesh];
  ASSERT_EQ(m.triangle_count(), 12u + 12u + 8u);
  for (std::size_t t = 0; t < m.triangle_count(); ++t) {
    const Vec3 a = m.positions[3 * t], c = m.positions[3 * t + 1], d = m.positions[3 * t + 2];
    const Vec3 face = geom::normalize_or_zero(util::cross(c - a, d - a));
    for (std::size_t k = 0; k < 3; ++k) {
      // The face vector has length 1, so a matching unit normal gives 1 and a flipped one -1. A
      // triangle without area gets a zero face vector and fails as well.
      EXPECT_NEAR(util::dot(face, m.normals[3 * t + k]), 1.0f, 1e-4f) << t;
    }
  }
}

}  // namespace
}  // namespace designs_test
