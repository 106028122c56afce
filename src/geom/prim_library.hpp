#pragma once
// The shared mesh list of one build of the model set: the named primitives first, then every
// mesh that a design makes on the spot. A mesh's index in the list is its one name everywhere,
// also for its renderable copy; entries are only ever appended.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/tri_mesh.hpp"

namespace geom {

using MeshIndex = std::uint64_t;

struct PrimLibrary {
  std::vector<TriMesh> meshes;
  std::unordered_map<std::string, MeshIndex> names;

  // Appends a mesh without a name and returns its index.
  MeshIndex add(TriMesh mesh) {
    meshes.push_back(std::move(mesh));
    return meshes.size() - 1;
  }
};

// The mesh index of every named primitive, copied into every design builder.
struct PrimTable {
  MeshIndex cube = 0;
  MeshIndex cyl = 0;
  MeshIndex cyl8 = 0;
  MeshIndex cyl6 = 0;
  MeshIndex cone = 0;
  MeshIndex cone6 = 0;
  MeshIndex frust = 0;
  MeshIndex sphere = 0;
  MeshIndex sphere_lo = 0;
  MeshIndex octa = 0;
  MeshIndex torus = 0;
  MeshIndex torus_thick = 0;
  MeshIndex torus_lo = 0;
  MeshIndex blade = 0;
  MeshIndex org0 = 0;
  MeshIndex org1 = 0;
  MeshIndex org2 = 0;
  MeshIndex nozzle = 0;
  MeshIndex slats = 0;
  MeshIndex blob0 = 0;
  MeshIndex blob1 = 0;
  MeshIndex blob2 = 0;
  std::array<MeshIndex, 6> rocks{};
  friend bool operator==(const PrimTable&, const PrimTable&) = default;
};

// The index stored under `name`; when there is none, builds the mesh, appends it and only
// then registers the name.
template <class Build>
MeshIndex prim_or_build(PrimLibrary& library, std::string_view name, Build&& build) {
  if (auto it = library.names.find(std::string(name)); it != library.names.end()) {
    return it->second;
  }
  const MeshIndex index = library.add(std::forward<Build>(build)());
  library.names.emplace(std::string(name), index);
  return index;
}

// Puts the 22 primitives and six rocks into the library (reusing names it already holds).
PrimTable build_prim_library(PrimLibrary& library);

}  // namespace geom
