#pragma once
// A design is the model of one object kind of one faction: parts (each a mesh of the shared
// mesh list, placed by rotation, translation and scale), one level of animated pivot groups,
// the weapon muzzle points and, for structures, the assembly order of the parts. Designs are
// made through a DesignBuilder; parts, groups and muzzle points keep the order they were added.
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/prim_library.hpp"
#include "geom/quat.hpp"
#include "geom/tri_mesh.hpp"
#include "sim/muzzles.hpp"
#include "util/vec.hpp"

namespace designs {

using geom::MeshIndex;
using geom::Quat;
using util::Vec3;

using GroupIndex = std::uint32_t;

inline constexpr Vec3 kUnitScale{1.0f, 1.0f, 1.0f};

struct DesignPart {
  std::optional<GroupIndex> group;
  MeshIndex mesh = 0;
  Quat rotation;
  Vec3 translation;
  Vec3 scale = kUnitScale;
  std::uint8_t material = 0;  // slot 0..13 of the faction's materials
  std::uint8_t light = 0;     // 0 ordinary, 1 flicker, 2 blink, 4 flash, others strobe
  friend bool operator==(const DesignPart&, const DesignPart&) = default;
};

// A pivot. Motion by precedence: aim, turret, sway (amplitude > 0), else spin at `speed`.
struct PartGroup {
  Quat rotation;
  Vec3 translation;
  Vec3 scale = kUnitScale;
  Vec3 axis;
  float speed = 0.0f;
  float amplitude = 0.0f;
  float phase = 0.0f;
  bool aim = false;
  bool turret = false;
  friend bool operator==(const PartGroup&, const PartGroup&) = default;
};

// Where a weapon's shots leave (model space) and how far ahead of it they start: the record
// the simulation fires from, so the published table is the designs' own lists.
using sim::MuzzlePoint;

struct Design {
  std::vector<DesignPart> parts;
  std::vector<PartGroup> groups;
  std::vector<MuzzlePoint> muzzles;
  std::vector<float> order;  // structures only: one assembly value per part
};

// The state while one design is made. The mesh library is shared by every design of one build
// of the model set: meshes made here stay in it for the model assets.
struct DesignBuilder {
  DesignBuilder(geom::PrimLibrary& library, const geom::PrimTable& prims)
      : library(&library), prims(prims) {}

  std::optional<GroupIndex> current_group;
  std::vector<DesignPart> parts;
  std::vector<PartGroup> groups;
  std::vector<MuzzlePoint> muzzles;
  std::vector<float> order;
  geom::PrimLibrary* library;
  geom::PrimTable prims;

  // Appends a part under the current group.
  void add_part(MeshIndex mesh, Quat rotation, Vec3 translation, Vec3 scale, std::uint8_t material,
                std::uint8_t light);
  // Appends a pivot and makes it the current group (replacing any current one).
  void open_group(const PartGroup& group);
  void close_group() { current_group.reset(); }
  // Appends a mesh made on the spot to the shared list and returns its index.
  MeshIndex add_mesh(geom::TriMesh mesh) { return library->add(std::move(mesh)); }
  void add_muzzle(Vec3 position, float reach) { muzzles.push_back({position, reach}); }

  // The design made so far; the builder's lists are left empty.
  Design take_design();
};

}  // namespace designs
