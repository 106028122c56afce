/*
 * Converts designs and their triangle meshes into what the renderer uses. make_model_meshes builds
 * the designs and computes texture coordinates and tangents without touching the asset store;
 * add_model_assets then stores the meshes and resolves mesh indices to handles. Everything hinges
 * on one shared order: mesh i of the library becomes made.meshes[i] and then handles[i], so no
 * step may reorder or skip a mesh. An inconsistent mesh index or too few normals ends the process
 * through broken.
 */
#include "models/model_set.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace models {
namespace {

// Being noreturn, it lets callers go straight on to the checked access without an error path of
// their own.
[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "Modelle: %s\n", what);
  std::abort();
}

glm::vec3 vec(util::Vec3 v) {
  return {v.x, v.y, v.z};
}

// The design's quaternion divided by its length.
glm::quat unit_rotation(geom::Quat q) {
  // The components stay in x, y, z, w order here; to_glm does the reordering.
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return to_glm({q.x / len, q.y / len, q.z / len, q.w / len});
}

// Divided by its length, or zero when the reciprocal length is not finite.
glm::vec3 unit_or_zero(glm::vec3 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float inv = 1.0f / len;
  // Zero length gives an infinite reciprocal and a NaN length gives NaN; both end as an exact zero
  // vector, which mesh_from_prim compares against.
  if (!std::isfinite(inv) || len == 0.0f) return glm::vec3(0.0f);
  return v * inv;
}

// Never returns 0, and negative zero counts as negative. The tangent fallback divides by a sum
// that relies on this.
float sign_of(float v) {
  return std::signbit(v) ? -1.0f : 1.0f;
}

glm::vec3 sub(glm::vec3 a, glm::vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
glm::vec3 cross3(glm::vec3 a, glm::vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot3(glm::vec3 a, glm::vec3 b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

}  // namespace

Model model_from_design(const designs::Design& design,
                        std::span<const engine::Handle<engine::Mesh>> handles) {
  Model model;
  model.parts.reserve(design.parts.size());
  for (std::size_t i = 0; i < design.parts.size(); ++i) {
    const designs::DesignPart& p = design.parts[i];
    if (p.mesh >= handles.size()) broken("Teil verweist auf ein fehlendes Netz");
    ModelPart part;
    // Stays valid as a pivot index because the loop below makes exactly one pivot per group, in
    // group order.
    part.pivot = p.group;
    part.transform.rotation = unit_rotation(p.rotation);
    part.transform.translation = vec(p.translation);
    part.transform.scale = vec(p.scale);
    part.mesh = handles[p.mesh];
    // The order list may be shorter than the part list; parts beyond its end keep an empty order.
    if (i < design.order.size()) part.order = design.order[i];
    part.material = p.material;
    part.effect = p.light;
    model.parts.push_back(std::move(part));
  }
  model.pivots.reserve(design.groups.size());
  for (const designs::PartGroup& g : design.groups) {
    PivotNode pivot;
    pivot.transform.rotation = unit_rotation(g.rotation);
    pivot.transform.translation = vec(g.translation);
    pivot.transform.scale = vec(g.scale);
    pivot.axis = unit_or_zero(vec(g.axis));
    pivot.speed = g.speed;
    pivot.amplitude = g.amplitude;
    pivot.phase = g.phase;
    pivot.aim = g.aim;
    pivot.turret = g.turret;
    model.pivots.push_back(pivot);
  }
  return model;
}

// Reads the points as a plain triangle list, three in a row per triangle. Vertices are not shared
// between triangles, so each one can take the projection of its own face.
engine::Mesh mesh_from_prim(const geom::TriMesh& prim) {
  const std::size_t n = prim.positions.size();
  if (prim.normals.size() < n) broken("Netz mit weniger Normalen als Punkten");
  engine::Mesh mesh;
  mesh.positions.reserve(n);
  mesh.normals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    mesh.positions.push_back(vec(prim.positions[i]));
    mesh.normals.push_back(vec(prim.normals[i]));
  }
  // These defaults remain for one or two leftover points at the end, and the tangents also for
  // triangles whose texture area is nearly zero.
  mesh.uvs.assign(n, glm::vec2(0.0f));
  mesh.tangents.assign(n, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));

  // Texture units per unit of length: one repeat spans 1 / 0.18, about 5.6 units, measured before
  // a part's scale is applied.
  constexpr float kScale = 0.18f;
  for (std::size_t k = 0; k + 3 <= n; k += 3) {
    const glm::vec3 p[3] = {mesh.positions[k], mesh.positions[k + 1], mesh.positions[k + 2]};
    const glm::vec3 e1 = sub(p[1], p[0]);
    const glm::vec3 e2 = sub(p[2], p[0]);
    // The unnormalised face normal, from the winding. Its largest component picks the axis to
    // project along; on a tie x wins over y and y over z.
    const glm::vec3 m = cross3(e1, e2);
    const float ax = std::abs(m.x), ay = std::abs(m.y), az = std::abs(m.z);
    glm::vec2 c[3];
    if (ax >= ay && ax >= az) {
      // The sign flips one coordinate so that opposite faces share the same handedness; without it
      // one of the two would show the texture mirrored relative to the other.
      const float s = sign_of(m.x);
      for (int v = 0; v < 3; ++v) c[v] = {kScale * s * p[v].z, -kScale * p[v].y};
    } else if (ay >= az) {
      const float s = sign_of(m.y);
      for (int v = 0; v < 3; ++v) c[v] = {kScale * p[v].x, kScale * s * p[v].z};
    } else {
      const float s = sign_of(m.z);
      for (int v = 0; v < 3; ++v) c[v] = {-kScale * s * p[v].x, -kScale * p[v].y};
    }
    for (int v = 0; v < 3; ++v) mesh.uvs[k + v] = c[v];

    const float du1 = c[1].x - c[0].x, dv1 = c[1].y - c[0].y;
    const float du2 = c[2].x - c[0].x, dv2 = c[2].y - c[0].y;
    // Twice the signed area of the triangle in texture space. Near zero the division below would
    // blow up, so such a triangle keeps its coordinates but gets the default tangents.
    const float det = du1 * dv2 - dv1 * du2;
    if (std::abs(det) <= 1e-10f) continue;
    const float r = 1.0f / det;
    // Solves e1 = du1 * T + dv1 * B and e2 = du2 * T + dv2 * B for the directions in which u and v
    // grow.
    const glm::vec3 t_dir = sub(e1 * dv2, e2 * dv1) * r;
    const glm::vec3 b_dir = sub(e2 * du1, e1 * du2) * r;
    for (int v = 0; v < 3; ++v) {
      const glm::vec3 nrm = mesh.normals[k + v];
      // Removes the part along the normal, per vertex because the three normals may differ, so
      // that the tangent lies at right angles to a unit normal.
      const glm::vec3 t = unit_or_zero(sub(t_dir, nrm * dot3(nrm, t_dir)));
      if (t == glm::vec3(0.0f)) {
        // The normal has no part across the texture direction: any frame around it will do.
        const float sigma = sign_of(nrm.z);
        // sigma has the sign of nrm.z, so the divisor is at least 1 in size. For the normal (0, 0,
        // 1) a is -0.5 and the tangent becomes (0, 1, 0).
        const float a = -1.0f / (sigma + nrm.z);
        mesh.tangents[k + v] = {nrm.x * nrm.y * a, sigma + nrm.y * nrm.y * a, -nrm.y, 1.0f};
      } else {
        // Handedness: the bitangent is w * cross(normal, tangent). A flat face towards +X gets 1,
        // one towards +Y gets -1.
        const float w = dot3(cross3(nrm, t), b_dir) < 0.0f ? -1.0f : 1.0f;
        mesh.tangents[k + v] = {t, w};
      }
    }
  }
  return mesh;
}

ModelMeshes make_model_meshes(const ModelImports& imports) {
  geom::PrimLibrary library;
  // build_designs has to run first, since it fills the library whose meshes are read below.
  ModelMeshes made{designs::build_designs(library, imports.models), {}};
  // Each mesh depends on its own triangles alone: two threads take every other one.
  const std::size_t n = library.meshes.size();
  // Sized before the second task starts, so each task writes its own elements and the vector never
  // reallocates under them. With 5 meshes one takes 0, 2, 4 and the other 1, 3.
  made.meshes.resize(n);
  const auto convert = [&](std::size_t first) {
    for (std::size_t i = first; i < n; i += 2) made.meshes[i] = mesh_from_prim(library.meshes[i]);
  };
  // The flags let the library defer the task; it then runs inside odd.get() on this thread. That
  // call is needed in either case, because the task uses locals of this function.
  std::future<void> odd = std::async(std::launch::async | std::launch::deferred, convert, 1);
  convert(0);
  odd.get();
  return made;
}

ModelAssets build_model_assets(engine::Assets<engine::Mesh>& meshes, const ModelImports& imports) {
  return add_model_assets(meshes, make_model_meshes(imports));
}

ModelAssets add_model_assets(engine::Assets<engine::Mesh>& meshes, ModelMeshes made) {
  // Stays usable after the loop below, which moves just the meshes out of made.
  const designs::DesignCatalogue& catalogue = made.catalogue;
  std::vector<engine::Handle<engine::Mesh>> handles;
  handles.reserve(made.meshes.size());
  for (engine::Mesh& mesh : made.meshes) handles.push_back(meshes.add(std::move(mesh)));

  const auto at = [&](geom::MeshIndex index) -> const engine::Handle<engine::Mesh>& {
    if (index >= handles.size()) broken("Grundform außerhalb der Bibliothek");
    return handles[index];
  };
  ModelAssets out;
  const geom::PrimTable& t = catalogue.prims;
  out.prims.cube = at(t.cube);
  out.prims.sphere = at(t.sphere);
  out.prims.sphere_lo = at(t.sphere_lo);
  out.prims.octa = at(t.octa);
  out.prims.torus = at(t.torus);
  for (std::size_t i = 0; i < t.rocks.size(); ++i) out.prims.rocks[i] = at(t.rocks[i]);
  // Not part of the library, so it gets no entry in handles and shifts no index.
  out.prims.quad = meshes.add(engine::rectangle(1.0f, 1.0f));
  out.prims.cone = at(t.cone);
  out.prims.cyl8 = at(t.cyl8);

  for (const auto& [key, design] : catalogue.designs) {
    // Parts hold copies of the handles, so models using the same library mesh share one asset and
    // the local handle list may go away.
    out.set.models.insert_or_assign(key, model_from_design(design, handles));
  }
  return out;
}

}  // namespace models
