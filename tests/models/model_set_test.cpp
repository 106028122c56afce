/*
 * Checks the step from generated triangle lists and designs to the meshes and models the engine
 * draws. The first tests hand small triangles to the mesh converter and compare its texture
 * coordinates, tangents and start values with figures worked out by hand. The next ones turn a
 * hand-made design into a model and carry quaternions across two libraries. The last suite builds
 * the built-in models once into a shared store and compares them with a library built separately.
 * Its tests share that state, and the final one removes meshes from the store, so their order
 * matters.
 */
#include "models/model_set.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace models_test {
namespace {

using geom::TriMesh;
using util::Vec3;

// The vertex normal n is independent of the winding of a, b and c. A test can so set it apart from
// the face normal, which follows from the positions alone.
TriMesh triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  TriMesh m;
  m.positions = {a, b, c};
  m.normals = {n, n, n};
  return m;
}

// The tangent a vertex keeps when no triangle gives it a direction: +X, with handedness +1 in w.
constexpr glm::vec4 kStartTangent{1.0f, 0.0f, 0.0f, 1.0f};

TEST(MeshFromPrim, EmptyMeshGivesFourEmptyLists) {
  const engine::Mesh m = models::mesh_from_prim(TriMesh{});
  EXPECT_TRUE(m.positions.empty());
  EXPECT_TRUE(m.normals.empty());
  EXPECT_TRUE(m.uvs.empty());
  EXPECT_TRUE(m.tangents.empty());
  EXPECT_TRUE(m.indices.empty());
}

// Texture coordinates follow the axis the face normal points along most, with its sign.
TEST(MeshFromPrim, ProjectionAxesSignsAndTies) {
  // uv_b and uv_c are the coordinates expected at the second and third vertex.
  struct Case {
    const char* name;
    Vec3 a, b, c;
    glm::vec2 uv_b, uv_c;
  };
  // Texture units per unit of length: an edge of length 1 along a projected axis spans 0.18.
  const float k = 0.18f;
  const Case cases[] = {
      // Plane x = 2, normal +X: u = 0.18 z, v = -0.18 y.
      {"x+", {2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {0.0f, -k}, {k, -0.0f}},
      // The same triangle wound the other way, normal -X: u = -0.18 z.
      {"x-", {2, 0, 0}, {2, 0, 1}, {2, 1, 0}, {-k, -0.0f}, {-0.0f, -k}},
      // Normal (1, 1, 0): the tie goes to X.
      {"tie xy", {0, 0, 0}, {0, 0, 1}, {1, -1, 0}, {k, -0.0f}, {0.0f, k}},
      // Normal (0, 1, 1): the tie goes to Y; u = 0.18 x, v = 0.18 z.
      {"tie yz", {0, 0, 0}, {1, 0, 0}, {0, 1, -1}, {k, 0.0f}, {0.0f, -k}},
      // Normal -Z: u = 0.18 x (the sign flips the mirrored -0.18 x), v = -0.18 y.
      {"z-", {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {0.0f, -k}, {k, -0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The vertex normal stays +Z in all cases while the faces point elsewhere, so a projection
    // chosen by the vertex normal would fail. In "x+" the edges (0, 1, 0) and (0, 0, 1) have the
    // cross product (1, 0, 0), which selects X.
    const engine::Mesh m = models::mesh_from_prim(triangle(c.a, c.b, c.c, {0, 0, 1}));
    ASSERT_EQ(m.uvs.size(), 3u);
    // This comparison takes -0 and +0 as equal, so the signed zeros in the table show the
    // arithmetic but are not told apart here.
    EXPECT_FLOAT_EQ(m.uvs[1].x, c.uv_b.x);
    EXPECT_FLOAT_EQ(m.uvs[1].y, c.uv_b.y);
    EXPECT_FLOAT_EQ(m.uvs[2].x, c.uv_c.x);
    EXPECT_FLOAT_EQ(m.uvs[2].y, c.uv_c.y);
  }
}

// A point triangle has the face normal (-0, 0, 0) or (+0, 0, 0) depending on the sign of a
// zero: the sign bit decides the direction of u.
TEST(MeshFromPrim, SignBitOfNegativeZeroCounts) {
  // The edge from a to b is (0, -0, 0), so the x term of the cross product is -0 · 0 - 0 · 0 = -0.
  // All three components tie at zero, which selects X. The points lie at z = 1 so that u = ±0.18 z
  // makes the sign visible; at z = 0 both results would compare equal.
  const engine::Mesh neg =
      models::mesh_from_prim(triangle({0, 0, 1}, {0, -0.0f, 1}, {0, 0, 1}, {0, 0, 1}));
  const engine::Mesh pos =
      models::mesh_from_prim(triangle({0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(neg.uvs[0].x, -0.18f);
  EXPECT_FLOAT_EQ(pos.uvs[0].x, 0.18f);
  // Degenerate: no tangent direction.
  EXPECT_EQ(neg.tangents[0], kStartTangent);
}

TEST(MeshFromPrim, TangentFollowsGrowingU) {
  const engine::Mesh m =
      models::mesh_from_prim(triangle({2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 0, 0}));
  // On this +X face u = 0.18 z, so u grows along +Z. The vertex normal +X is already perpendicular
  // to that, so the direction comes through unchanged.
  for (const glm::vec4& t : m.tangents) {
    EXPECT_FLOAT_EQ(t.x, 0.0f);
    EXPECT_FLOAT_EQ(t.y, 0.0f);
    EXPECT_FLOAT_EQ(t.z, 1.0f);
    EXPECT_EQ(t.w, 1.0f);
  }
  // Mirrored texture space (u runs against the bitangent's side): handedness -1.
  const engine::Mesh mirrored =
      models::mesh_from_prim(triangle({2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {-1, 0, 0}));
  // Positions and texture coordinates are those of the first mesh; the vertex normal alone is
  // turned. v = -0.18 y grows along -Y. With the normal +X, normal × tangent is (0, -1, 0) and
  // agrees with it; with -X it is (0, 1, 0) and opposes it, hence the -1.
  EXPECT_EQ(mirrored.tangents[0].w, -1.0f);
}

// Dividing by a determinant near zero would blow up rounding errors, so such a triangle
// contributes no tangent and its vertices keep the start value.
TEST(MeshFromPrim, SliverTriangleKeepsStartTangent) {
  const float tiny = 1e-5f;  // determinant 0.18² · 1e-10, below the limit
  const engine::Mesh sliver =
      models::mesh_from_prim(triangle({0, 0, 0}, {tiny, 0, 0}, {0, tiny, 0}, {0, 0, 1}));
  for (const glm::vec4& t : sliver.tangents) EXPECT_EQ(t, kStartTangent);
  const float small = 1e-3f;  // determinant well above the limit
  const engine::Mesh normal =
      models::mesh_from_prim(triangle({0, 0, 0}, {small, 0, 0}, {0, small, 0}, {0, 0, 1}));
  // The determinant is 0.18² · 1e-6, about 3.2e-8. On a +Z face u = -0.18 x, so u grows towards
  // -X. That differs from the start tangent, which proves that this one was computed.
  EXPECT_FLOAT_EQ(normal.tangents[0].x, -1.0f);
}

// Vertex normals along the texture direction leave no tangent: the fixed frame around the
// normal takes over.
TEST(MeshFromPrim, FallbackTangentForNormalsAlongT) {
  const engine::Mesh up =
      models::mesh_from_prim(triangle({2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {0, 0, 1}));
  const engine::Mesh down =
      models::mesh_from_prim(triangle({2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {0, 0, -1}));
  for (int v = 0; v < 3; ++v) {
    // The texture direction is +Z. Taking away its part along a normal of ±Z leaves the zero
    // vector, which cannot be normalised. The replacement is perpendicular to the normal, its sign
    // follows the normal's z, and w stays +1.
    EXPECT_EQ(up.tangents[v], glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(down.tangents[v], glm::vec4(0.0f, -1.0f, 0.0f, 1.0f));
  }
}

// Triangles are taken three vertices at a time. With seven vertices the last one belongs to no
// complete triangle: its position and normal are carried over, but it gets no projection.
TEST(MeshFromPrim, TrailingVertexKeepsStartValues) {
  TriMesh m = triangle({2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 0, 0});
  const TriMesh second = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  m.positions.insert(m.positions.end(), second.positions.begin(), second.positions.end());
  m.normals.insert(m.normals.end(), second.normals.begin(), second.normals.end());
  m.positions.push_back({5, 6, 7});
  m.normals.push_back({0, 1, 0});
  const engine::Mesh out = models::mesh_from_prim(m);
  ASSERT_EQ(out.positions.size(), 7u);
  // The first triangle has the tangent direction +Z and the second -X, so neither can be mistaken
  // for the start value +X.
  for (int v = 0; v < 6; ++v) EXPECT_NE(out.tangents[v], kStartTangent) << v;
  EXPECT_EQ(out.uvs[6], glm::vec2(0.0f));
  EXPECT_EQ(out.tangents[6], kStartTangent);
  EXPECT_EQ(out.positions[6], glm::vec3(5, 6, 7));
  EXPECT_EQ(out.normals[6], glm::vec3(0, 1, 0));
}

// Quaternions and axes of any length must come out as unit values, and mesh numbers must become
// handles by position in the given list.
TEST(ModelFromDesign, NormalisesRotationsAndAxesAndKeepsOrderWhereGiven) {
  engine::Assets<engine::Mesh> store;
  std::vector<engine::Handle<engine::Mesh>> handles;
  // Three separate meshes give three different handles, so a part that picks the wrong one is
  // noticed.
  for (int i = 0; i < 3; ++i) handles.push_back(store.add(engine::Mesh{}));

  designs::Design d;
  designs::DesignPart a;
  a.mesh = 2;
  a.rotation = {0.0f, 0.0f, 0.0f, 2.0f};
  a.translation = {1, 2, 3};
  a.scale = {2, 2, 2};
  a.material = 7;
  a.light = 3;
  // b and c copy a while its group is still unset, so each states its own group below.
  designs::DesignPart b = a;
  b.group = 1;
  b.mesh = 0;
  // The length is 5, so y = 3 / 5 = 0.6 and w = 4 / 5 = 0.8.
  b.rotation = {0.0f, 3.0f, 0.0f, 4.0f};
  designs::DesignPart c = a;
  c.group = 0;
  d.parts = {a, b, c};
  d.order = {0.5f, 0.25f};  // the third part has none
  designs::PartGroup g0;
  // A zero axis has no direction and must stay zero; dividing by its length would give NaN.
  g0.axis = {0, 0, 0};
  g0.speed = 1.5f;
  g0.aim = true;
  designs::PartGroup g1;
  g1.axis = {0, 0, 2};
  g1.amplitude = 0.3f;
  g1.phase = 0.7f;
  g1.turret = true;
  // Shorter than 1 this time: w = 0.5 must grow to 1, so scaling has to work both ways.
  g1.rotation = {0.0f, 0.0f, 0.0f, 0.5f};
  d.groups = {g0, g1};

  const models::Model m = models::model_from_design(d, handles);
  ASSERT_EQ(m.parts.size(), 3u);
  // Part a has no group. Group 0 is a valid one, so "no group" must become an empty pivot and not
  // pivot 0.
  EXPECT_FALSE(m.parts[0].pivot.has_value());
  EXPECT_EQ(m.parts[1].pivot, 1u);
  // glm::quat takes w first in its constructor, while the design's quaternions list x, y, z, w.
  // The design's (0, 0, 0, 2) therefore becomes (1, 0, 0, 0) here.
  EXPECT_EQ(m.parts[0].transform.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(m.parts[1].transform.rotation.y, 0.6f);
  EXPECT_FLOAT_EQ(m.parts[1].transform.rotation.w, 0.8f);
  EXPECT_EQ(m.parts[0].transform.translation, glm::vec3(1, 2, 3));
  EXPECT_EQ(m.parts[0].transform.scale, glm::vec3(2, 2, 2));
  EXPECT_EQ(m.parts[0].mesh, handles[2]);
  EXPECT_EQ(m.parts[1].mesh, handles[0]);
  // Copied values are compared exactly; the results of a division above are compared with a
  // tolerance.
  EXPECT_EQ(m.parts[0].order, 0.5f);
  EXPECT_EQ(m.parts[1].order, 0.25f);
  EXPECT_FALSE(m.parts[2].order.has_value());
  EXPECT_EQ(m.parts[0].material, 7);
  // The design's light number arrives in the model part as effect.
  EXPECT_EQ(m.parts[0].effect, 3);

  ASSERT_EQ(m.pivots.size(), 2u);
  EXPECT_EQ(m.pivots[0].axis, glm::vec3(0.0f));
  EXPECT_EQ(m.pivots[1].axis, glm::vec3(0, 0, 1));
  EXPECT_EQ(m.pivots[1].transform.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_TRUE(m.pivots[0].aim);
  EXPECT_FALSE(m.pivots[0].turret);
  EXPECT_TRUE(m.pivots[1].turret);
  EXPECT_EQ(m.pivots[0].speed, 1.5f);
  EXPECT_EQ(m.pivots[1].amplitude, 0.3f);
  EXPECT_EQ(m.pivots[1].phase, 0.7f);
}

TEST(QuatConversion, KeepsComponentsInPlace) {
  // The four values differ, so a swapped pair shows. Their squares add up to 0.95, so a conversion
  // that normalised would fail the exact comparisons too.
  const geom::Quat q{0.1f, 0.2f, 0.3f, 0.9f};
  const glm::quat g = models::to_glm(q);
  EXPECT_EQ(g.x, 0.1f);
  EXPECT_EQ(g.y, 0.2f);
  EXPECT_EQ(g.z, 0.3f);
  EXPECT_EQ(g.w, 0.9f);
  EXPECT_EQ(models::from_glm(g), q);
}

// One build of the built-in models into a fresh store, next to the same library built alone
// (the build is deterministic, so indices match).
struct BuiltIn : ::testing::Test {
  // Runs once before the first test of the suite. What one test changes in the store is still
  // changed for the tests after it.
  static void SetUpTestSuite() {
    store = new engine::Assets<engine::Mesh>();
    assets = new models::ModelAssets(models::build_model_assets(*store, {}));
    library = new geom::PrimLibrary();
    catalogue = new designs::DesignCatalogue(designs::build_designs(*library, {}));
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the handles in assets go before the store they point into.
    delete catalogue;
    delete library;
    delete assets;
    delete store;
  }
  // Static because GoogleTest makes a new fixture object for each test, while the build is to be
  // shared.
  static engine::Assets<engine::Mesh>* store;
  static models::ModelAssets* assets;
  static geom::PrimLibrary* library;
  static designs::DesignCatalogue* catalogue;
};
engine::Assets<engine::Mesh>* BuiltIn::store = nullptr;
models::ModelAssets* BuiltIn::assets = nullptr;
geom::PrimLibrary* BuiltIn::library = nullptr;
designs::DesignCatalogue* BuiltIn::catalogue = nullptr;

TEST_F(BuiltIn, SixtyModelsWhosePartsUseTheirLibraryMeshes) {
  ASSERT_EQ(assets->set.models.size(), 60u);
  const std::uint32_t library_size = static_cast<std::uint32_t>(library->meshes.size());
  for (const auto& [key, model] : assets->set.models) {
    // at() throws when a model has no design under its key, which fails the test.
    const designs::Design& design = catalogue->designs.at(key);
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(model.parts.size(), design.parts.size());
    ASSERT_EQ(model.pivots.size(), design.groups.size());
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
      // A fresh store numbers the step-2 meshes like the library.
      EXPECT_EQ(model.parts[i].mesh.id().index, design.parts[i].mesh);
      EXPECT_LT(model.parts[i].mesh.id().index, library_size);
      // Parts of structures carry an order value; parts of other kinds carry none.
      EXPECT_EQ(model.parts[i].order.has_value(), designs::is_structure(key.second));
    }
  }
  const models::Model* miner = assets->set.find(0, 0);
  ASSERT_NE(miner, nullptr);
  // A key without a model gives null and adds nothing.
  EXPECT_EQ(assets->set.find(3, 0), nullptr);
}

TEST_F(BuiltIn, PrimsInFieldOrderAndQuadMadeAfterTheLibrary) {
  const geom::PrimTable& t = catalogue->prims;
  const models::Prims& p = assets->prims;
  EXPECT_EQ(p.cube.id().index, t.cube);
  EXPECT_EQ(p.sphere.id().index, t.sphere);
  EXPECT_EQ(p.sphere_lo.id().index, t.sphere_lo);
  EXPECT_EQ(p.octa.id().index, t.octa);
  EXPECT_EQ(p.torus.id().index, t.torus);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.rocks[i].id().index, t.rocks[i]);
  EXPECT_EQ(p.cone.id().index, t.cone);
  EXPECT_EQ(p.cyl8.id().index, t.cyl8);
  // The library meshes take the indices 0 to size - 1, so the first mesh added after them has the
  // index size.
  EXPECT_EQ(p.quad.id().index, library->meshes.size());
  const engine::Mesh* quad = store->get(p.quad);
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->positions[0], glm::vec3(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(quad->uvs[2], glm::vec2(0.0f, 1.0f));
  // The rock meshes carry generated texture coordinates.
  const engine::Mesh* rock = store->get(p.rocks[0]);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->uvs.size(), rock->positions.size());
  EXPECT_EQ(rock->tangents.size(), rock->positions.size());
}

// The meshes are made on two threads: each lands at its own library index, as made alone.
TEST_F(BuiltIn, EveryStoreMeshIsItsLibraryMeshMadeAlone) {
  // Counts the comparisons, so that a loop which visits too few meshes cannot pass.
  std::size_t compared = 0;
  store->for_each([&](engine::AssetId id, const engine::Mesh& stored) {
    if (id.index >= library->meshes.size()) return;  // the quad
    // The id leads back to the library entry, so the order in which the store visits its meshes is
    // of no account.
    const engine::Mesh alone = models::mesh_from_prim(library->meshes[id.index]);
    // Exact equality is right here: the same conversion of the same input must give the same
    // floats, whichever thread ran it.
    EXPECT_TRUE(stored.positions == alone.positions && stored.normals == alone.normals &&
                stored.uvs == alone.uvs && stored.tangents == alone.tangents)
        << "mesh " << id.index;
    ++compared;
  });
  EXPECT_EQ(compared, library->meshes.size());
}

// Kept last in this suite: it releases what nothing refers to.
TEST_F(BuiltIn, UnreferencedMeshesAreReleasedByCollect) {
  // A set, because models share meshes: a mesh used by several parts counts once.
  std::set<engine::AssetId> used;
  for (const auto& [key, model] : assets->set.models) {
    for (const models::ModelPart& part : model.parts) used.insert(part.mesh.id());
  }
  const models::Prims& p = assets->prims;
  for (const auto* h :
       {&p.cube, &p.sphere, &p.sphere_lo, &p.octa, &p.torus, &p.quad, &p.cone, &p.cyl8}) {
    used.insert(h->id());
  }
  for (const auto& h : p.rocks) used.insert(h.id());
  const std::size_t before = store->size();
  // The extra mesh is the quad, which is in the store but not in the library.
  EXPECT_EQ(before, library->meshes.size() + 1);
  // Frees the meshes that no handle keeps alive. The comparison of the store with the whole
  // library needs those meshes and would fail if it ran after this.
  const std::size_t released = store->collect();
  EXPECT_GT(released, 0u);
  EXPECT_EQ(store->size(), used.size());
  EXPECT_EQ(released + used.size(), before);
  // The count alone could hide a mesh freed in place of another, so each used id is looked up.
  for (const engine::AssetId id : used) EXPECT_TRUE(store->contains(id));
}

}  // namespace
}  // namespace models_test
