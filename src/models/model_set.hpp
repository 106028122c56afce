#pragma once
// What the renderer draws of the designs: one mesh asset per mesh of the primitive library (with
// texture coordinates and tangents made here), the handles of the few primitives that other
// systems spawn themselves, and one ready-to-spawn model per faction and unit kind. A part
// names a material slot, never a material: whoever spawns it looks (faction, slot) up in the
// palette of materials.hpp.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "designs/catalogue.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/components.hpp"
#include "engine/render/mesh.hpp"
#include "geom/quat.hpp"
#include "geom/tri_mesh.hpp"

namespace models {

// (faction 0..2, unit kind 0..19).
using ModelKey = designs::DesignKey;

// Resource: the triangles the user imported in place of built-in designs; empty unless
// imported models are switched on.
struct ModelImports {
  designs::ModelImports models;
};

// An animated pivot of a model, relative to the model's root.
struct PivotNode {
  engine::Transform transform;
  glm::vec3 axis{0.0f};  // unit length, or zero when the design's axis has no direction
  float speed = 0.0f;    // rotation speed or sway frequency
  float amplitude = 0.0f;
  float phase = 0.0f;
  bool aim = false;     // the aiming part of a turret
  bool turret = false;  // a turret mount
};

struct ModelPart {
  std::optional<std::uint32_t> pivot;  // index into the model's pivots; none: on the root
  engine::Transform transform;         // relative to the pivot (or the root)
  engine::Handle<engine::Mesh> mesh;
  std::optional<float> order;  // assembly order of a structure's part
  std::uint8_t material = 0;   // slot 0..13
  std::uint8_t effect = 0;     // light-effect mode, 0 none
};

struct Model {
  std::vector<ModelPart> parts;
  std::vector<PivotNode> pivots;
};

// Resource: one model per (faction, kind) that the designs provide.
struct ModelSet {
  std::map<ModelKey, Model> models;
  const Model* find(std::uint8_t faction, std::uint8_t kind) const {
    const auto it = models.find({faction, kind});
    return it == models.end() ? nullptr : &it->second;
  }
};

// Resource: primitive meshes that systems spawn without a model.
struct Prims {
  engine::Handle<engine::Mesh> cube;
  engine::Handle<engine::Mesh> sphere;
  engine::Handle<engine::Mesh> sphere_lo;
  engine::Handle<engine::Mesh> octa;
  engine::Handle<engine::Mesh> torus;
  std::array<engine::Handle<engine::Mesh>, 6> rocks;
  engine::Handle<engine::Mesh> quad;  // side 1 in the XY plane facing +Z
  engine::Handle<engine::Mesh> cone;
  engine::Handle<engine::Mesh> cyl8;
};

struct ModelAssets {
  Prims prims;
  ModelSet set;
};

// Builds every design (with the imports in place of their designs) and adds one mesh asset per
// library mesh and one quad to `meshes`. Meshes that no returned handle refers to are released
// by the store's next collect(). The same as add_model_assets(meshes, make_model_meshes(imports)).
ModelAssets build_model_assets(engine::Assets<engine::Mesh>& meshes, const ModelImports& imports);

// The work of build_model_assets that touches no store, so that it may run on another thread
// while the caller goes on: the designs and the renderable copy of every library mesh.
struct ModelMeshes {
  designs::DesignCatalogue catalogue;
  std::vector<engine::Mesh> meshes;  // indexed like the library
};
ModelMeshes make_model_meshes(const ModelImports& imports);

// The rest of it: adds the meshes in library order, then the quad, and makes the models.
ModelAssets add_model_assets(engine::Assets<engine::Mesh>& meshes, ModelMeshes made);

// The model of one design: unit rotations, pivot axes of unit length (or zero), order values
// for the parts that have one, part meshes from `meshes` (indexed like the library).
Model model_from_design(const designs::Design& design,
                        std::span<const engine::Handle<engine::Mesh>> meshes);

// The renderable copy of one library mesh: positions, normals, generated texture coordinates
// and tangents, no index list.
engine::Mesh mesh_from_prim(const geom::TriMesh& prim);

// The one place where the designs' (x, y, z, w) quaternions meet glm's (w, x, y, z) ones.
inline glm::quat to_glm(geom::Quat q) {
  return glm::quat(q.w, q.x, q.y, q.z);
}
inline geom::Quat from_glm(glm::quat q) {
  return {q.x, q.y, q.z, q.w};
}

}  // namespace models
