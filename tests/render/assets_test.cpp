/*
 * Checks the asset store, the mesh builders and the colour conversion in plain memory. Handles
 * count the users of an asset, while bare ids do not; dropping the last handle releases nothing
 * until collect() runs on that store. The mesh tests check positions, winding and normals against
 * geometry worked out by hand.
 */
#include "engine/render/assets.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace engine {
namespace {

TEST(Assets, LastHandleReleasesOnCollect) {
  Assets<std::string> store;
  Handle<std::string> a = store.add("eins");
  Handle<std::string> b = a;
  const AssetId id = a.id();
  EXPECT_EQ(a.use_count(), 2);
  a = {};
  // collect() returns how many assets it released: none here, as b still holds the string.
  EXPECT_EQ(store.collect(), 0u);
  ASSERT_NE(store.get(id), nullptr);
  EXPECT_EQ(*store.get(id), "eins");
  b = {};
  EXPECT_NE(store.get(id), nullptr);  // released only at the next collect
  EXPECT_EQ(store.collect(), 1u);
  EXPECT_EQ(store.get(id), nullptr);
  EXPECT_EQ(store.size(), 0u);
  // The slot is reused under a new generation; the old id stays dead.
  Handle<std::string> c = store.add("zwei");
  // Same index but a different id, so an old id cannot reach the new asset in its slot.
  EXPECT_EQ(c.id().index, id.index);
  EXPECT_NE(c.id(), id);
  EXPECT_EQ(store.get(id), nullptr);
  EXPECT_EQ(*store.get(c), "zwei");
}

TEST(Assets, WritesBumpTheVersionAndStrongRevivesLiveIds) {
  Assets<int> store;
  Handle<int> h = store.add(1);
  const auto v0 = store.version(h.id());
  *store.get_mut(h) = 5;
  EXPECT_GT(store.version(h.id()), v0);
  // Turns a bare id back into a counted handle, which works while the asset is still stored.
  auto again = store.strong(h.id());
  ASSERT_TRUE(again.has_value());
  h = {};
  store.collect();
  EXPECT_EQ(*store.get(*again), 5);  // still held by the revived handle
  again.reset();
  store.collect();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.version(AssetId{}), 0u);
}

TEST(Assets, MaterialsKeepTheirImagesAlive) {
  Assets<Image> images;
  Assets<StandardMaterial> materials;
  StandardMaterial m;
  m.base_color_texture = images.add(solid_image(2, 2, ImageFormat::Rgba8Srgb, 1, 2, 3, 4));
  const AssetId img = m.base_color_texture.id();
  // Moved, so that the local material keeps no handle of its own that would hold the image.
  Handle<StandardMaterial> mh = materials.add(std::move(m));
  images.collect();
  EXPECT_TRUE(images.contains(img));
  mh = {};
  // Materials go first: releasing the material drops its texture handle, and only then can the
  // image store let go of the image.
  materials.collect();
  images.collect();
  EXPECT_FALSE(images.contains(img));
}

TEST(Meshes, RectangleMatchesTheFrameworkLayout) {
  const Mesh r = rectangle(1.0f, 1.0f);
  ASSERT_EQ(r.positions.size(), 4u);
  EXPECT_EQ(r.positions[0], glm::vec3(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(r.positions[1], glm::vec3(-0.5f, 0.5f, 0.0f));
  EXPECT_EQ(r.positions[2], glm::vec3(-0.5f, -0.5f, 0.0f));
  EXPECT_EQ(r.positions[3], glm::vec3(0.5f, -0.5f, 0.0f));
  // Texture v runs downwards: the upper right corner is (1, 0), the lower left (0, 1).
  EXPECT_EQ(r.uvs[0], glm::vec2(1.0f, 0.0f));
  EXPECT_EQ(r.uvs[2], glm::vec2(0.0f, 1.0f));
  EXPECT_EQ(r.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  for (const glm::vec3& n : r.normals) EXPECT_EQ(n, glm::vec3(0, 0, 1));
}

TEST(Meshes, UvSphereIsAPanorama) {
  const Mesh s = uv_sphere(2.0f, 8, 4);
  // 8 sectors and 4 stacks need 9 by 5 vertices, because the seam column is stored twice, once for
  // each end of u.
  ASSERT_EQ(s.positions.size(), 9u * 5u);
  for (std::size_t i = 0; i < s.positions.size(); ++i) {
    EXPECT_NEAR(glm::length(s.positions[i]), 2.0f, 1e-5f);
    EXPECT_NEAR(glm::length(s.normals[i]), 1.0f, 1e-5f);
  }
  EXPECT_NEAR(s.positions[0].y, 2.0f, 1e-5f);  // v = 0 at the north pole
  // u = 0.25 on the equator looks along +Z (longitude 90 degrees).
  const std::size_t eq = 2 * 9 + 2;
  // Index 20 is row 2 of 4, the equator, and column 2 of 8, a quarter turn.
  EXPECT_NEAR(s.normals[eq].z, 1.0f, 1e-5f);
  EXPECT_EQ(s.indices.size() % 3, 0u);
  // Every triangle winds counter-clockwise seen from outside.
  for (std::size_t t = 0; t < s.indices.size(); t += 3) {
    const glm::vec3 a = s.positions[s.indices[t]], b = s.positions[s.indices[t + 1]],
                    c = s.positions[s.indices[t + 2]];
    // The sum of the corners points away from the centre. A strict comparison also rules out
    // triangles without area at the poles.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0.0f);
  }
  const Bounds bounds = mesh_bounds(s);
  EXPECT_NEAR(bounds.radius, 2.0f, 1e-4f);
}

TEST(Colors, SrgbRoundTrip) {
  // 0.02 lies on the straight part of the sRGB curve, 0.25 and above on the power part.
  for (float c : {0.0f, 0.02f, 0.25f, 0.5f, 0.78f, 1.0f}) {
    EXPECT_NEAR(linear_to_srgb(srgb_to_linear(c)), c, 1e-6f);
  }
  EXPECT_NEAR(srgb(0.5f, 0.5f, 0.5f).r, 0.21404114f, 1e-6f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Meshes, BoxFacesPointOutward) {
  const Mesh b = box_mesh({2.0f, 1.0f, 4.0f});
  // 6 faces of 2 triangles with 3 corners each, none shared.
  ASSERT_EQ(b.positions.size(), 36u);
  for (std::size_t t = 0; t < 36; t += 3) {
    const glm::vec3 f =
        glm::cross(b.positions[t + 1] - b.positions[t], b.positions[t + 2] - b.positions[t]);
    EXPECT_GT(glm::dot(f, b.normals[t]), 0.0f);
    EXPECT_GT(glm::dot(b.positions[t], b.normals[t]), 0.0f);
  }
  const Bounds bounds = mesh_bounds(b);
  // The radius is half the diagonal: the root of 1 + 0.25 + 4, about 2.29.
  EXPECT_NEAR(bounds.radius, glm::length(glm::vec3(1.0f, 0.5f, 2.0f)), 1e-5f);
}

}  // namespace
}  // namespace engine
