/*
 * Makes the model of every faction and kind and collects them in one catalogue. Each model starts
 * as procedural parts, is scaled for its kind and then takes one of three ways: an import replaces
 * it, a structure gets the build order of its parts, or a ship is baked into few meshes.
 * Structures are not baked because their parts arrive one by one. All meshes go into the one
 * library passed in, and the mesh indices of the designs hold only together with it. Muzzle points
 * always stem from the procedural model and are published for the simulation once.
 */
#include "designs/catalogue.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "designs/guardian.hpp"
#include "designs/human.hpp"
#include "designs/skarrnid.hpp"
#include "sim/muzzles.hpp"
#include "util/mathf.hpp"

namespace designs {

namespace {

// An imported structure keeps at most this many pieces to fly in.
constexpr std::uint64_t kMaxImportPieces = 300;

Vec3 scaled(Vec3 s, Vec3 v) {
  return {s.x * v.x, s.y * v.y, s.z * v.z};
}

// The largest distance of a corner from the origin; NaN distances are skipped.
float radius_of(std::span<const StlTriangle> triangles) {
  float r = 0.0f;
  for (const StlTriangle& t : triangles) {
    for (const Vec3& v : t.corners) {
      const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      if (!std::isnan(d)) r = std::max(r, d);
    }
  }
  return r;
}

// Corners that meet to a thousandth of a unit are welded.
struct WeldKey {
  std::int32_t x, y, z;
  friend bool operator==(const WeldKey&, const WeldKey&) = default;
};
struct WeldHash {
  // The casts to unsigned keep a negative coordinate from filling the upper half of the word with
  // sign bits. The last shift folds high bits into the low ones. Equal hashes do no harm, as
  // WeldKey's comparison decides.
  std::size_t operator()(const WeldKey& k) const {
    std::uint64_t h = static_cast<std::uint32_t>(k.x);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.y);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.z);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

WeldKey weld_key(Vec3 v) {
  // Two corners are the same when all three coordinates round to the same thousandth: 0.9998 and
  // 1.0002 both give 1000. Since the keys are integers, -0 and +0 also meet.
  return {util::sat_cast<std::int32_t>(std::round(1000.0f * v.x)),
          util::sat_cast<std::int32_t>(std::round(1000.0f * v.y)),
          util::sat_cast<std::int32_t>(std::round(1000.0f * v.z))};
}

std::uint64_t find_root(std::vector<std::uint64_t>& parent, std::uint64_t i) {
  while (parent[i] != i) {
    // Each step hangs the node on its grandparent, which shortens the path for later searches
    // without changing the root.
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// The connected piece of every triangle, numbered in the order the pieces are first met.
std::vector<std::uint64_t> connected_pieces(std::span<const StlTriangle> triangles,
                                            std::uint64_t& piece_count) {
  const std::size_t n = triangles.size();
  std::vector<std::uint64_t> parent(n);
  for (std::size_t i = 0; i < n; ++i) parent[i] = i;
  std::unordered_map<WeldKey, std::uint64_t, WeldHash> first;
  first.reserve(3 * n);
  for (std::size_t t = 0; t < n; ++t) {
    for (const Vec3& corner : triangles[t].corners) {
      // The map remembers the first triangle at each welded corner, and any later triangle there
      // is joined to that one's set. If triangles 0 and 1 share a corner and 2 stands apart, the
      // pieces are 0, 0, 1. A corner repeated within one triangle finds its own root and changes
      // nothing.
      const auto [it, fresh] = first.try_emplace(weld_key(corner), t);
      if (fresh) continue;
      const std::uint64_t mine = find_root(parent, t);
      const std::uint64_t theirs = find_root(parent, it->second);
      if (mine != theirs) parent[mine] = theirs;
    }
  }
  constexpr std::uint64_t kUnnumbered = ~std::uint64_t{0};
  std::vector<std::uint64_t> number(n, kUnnumbered);
  std::vector<std::uint64_t> piece(n);
  piece_count = 0;
  // Numbering waits until all joins are done, because a root found earlier could still be hung
  // under another.
  for (std::size_t t = 0; t < n; ++t) {
    const std::uint64_t root = find_root(parent, t);
    if (number[root] == kUnnumbered) number[root] = piece_count++;
    piece[t] = number[root];
  }
  return piece;
}

// Too many pieces are pooled by height: pieces of similar mean height share a bucket.
void pool_pieces(std::span<const StlTriangle> triangles, std::vector<std::uint64_t>& piece,
                 std::uint64_t piece_count) {
  // Every piece number was given to at least one triangle, so no count stays 0 and the mean is
  // defined. One corner per triangle is enough for a rough height.
  std::vector<PieceHeight> heights(piece_count);
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    heights[piece[t]].sum += triangles[t].corners[0].y;
    heights[piece[t]].count += 1;
  }
  std::vector<std::uint64_t> ranked(piece_count);
  for (std::uint64_t p = 0; p < piece_count; ++p) ranked[p] = p;
  sort_import_pieces(ranked, heights);
  std::vector<std::uint64_t> bucket(piece_count);
  for (std::uint64_t r = 0; r < piece_count; ++r) {
    // Multiplying first matters in integer arithmetic, as r / piece_count alone would be 0. With
    // 600 pieces ranks 0 and 1 share bucket 0 and rank 599 gets 299. The caller has more pieces
    // than buckets, so none stays empty.
    bucket[ranked[r]] = r * kMaxImportPieces / piece_count;
  }
  for (std::uint64_t& p : piece) p = bucket[p];
}

// Positions and normals of one baked mesh and what it is keyed by.
struct Batch {
  std::optional<GroupIndex> group;
  std::uint8_t material = 0;
  geom::TriMesh mesh;
};

std::uint64_t merge_key(std::optional<GroupIndex> group, std::uint8_t material) {
  // The added 1 keeps ungrouped parts (0) apart from group 0. The material fills the low eight
  // bits: group 2 with material 5 gives 3 * 256 + 5 = 773.
  const std::uint64_t g = group ? std::uint64_t{*group} + 1 : 0;
  return g << 8 | material;
}

// The transform stays at its default, because the vertices of such a mesh have already been
// placed.
DesignPart whole_mesh_part(std::optional<GroupIndex> group, MeshIndex mesh, std::uint8_t material) {
  DesignPart part;
  part.group = group;
  part.mesh = mesh;
  part.material = material;
  return part;
}

}  // namespace

void build_faction_design(DesignBuilder& b, std::uint8_t faction, std::uint8_t kind,
                          Surfacing surfacing) {
  // Each faction's details follow its main parts, which therefore keep the lower part indices. Any
  // faction number above 1 gets the guardian models.
  switch (faction) {
    case 0:
      human_design_parts(b, kind);
      human_design_details(b, kind, surfacing);
      break;
    case 1:
      skarrnid_design_parts(b, kind);
      skarrnid_design_details(b, kind, surfacing);
      break;
    default:
      guardian_design_parts(b, kind);
      guardian_design_details(b, kind, surfacing);
      break;
  }
}

void sort_import_pieces(std::vector<std::uint64_t>& pieces, std::span<const PieceHeight> heights) {
  // Each piece needs a count above 0; a mean of 0 / 0 would be NaN and sort to one end of the
  // list.
  std::vector<float> mean(heights.size());
  for (std::size_t p = 0; p < heights.size(); ++p) {
    mean[p] = heights[p].sum / static_cast<float>(heights[p].count);
  }
  sort_assembly_steps(pieces, mean);  // the same stable total order by key
}

Design apply_kind_scale(Design design, std::uint8_t kind) {
  static constexpr float kFactor[2] = {1.0f, 0.8f};
  const float f = kFactor[kind == 7 || kind == 8 ? 1 : 0];
  if (!(std::fabs(f - 1.0f) > 0.0001f)) return design;
  // The group's own scale must stay as it is. It already acts on the shrunken parts inside the
  // group, so shrinking it too would give them 0.8 * 0.8 = 0.64 of their size.
  for (DesignPart& part : design.parts) {
    part.translation = part.translation * f;
    part.scale = part.scale * f;
  }
  for (PartGroup& group : design.groups) group.translation = group.translation * f;
  for (MuzzlePoint& muzzle : design.muzzles) {
    muzzle.position = muzzle.position * f;
    muzzle.reach *= f;
  }
  return design;
}

Design fit_import(geom::PrimLibrary& library, const Design& procedural,
                  std::span<const StlTriangle> triangles, bool structure) {
  const float rp = radius_of(flatten_design(library.meshes, procedural));
  // The lower bound keeps the division below defined for an import whose corners all lie at the
  // origin.
  const float ri = std::max(radius_of(triangles), 0.000001f);
  // An import keeps its size unless its radius is more than four times too large or too small.
  // Against a procedural radius of 2, an import of 5 stays as it is, while one of 10 is scaled by
  // 0.2. A procedural radius of 0 gives no measure and leaves the factor at 1.
  const float f = rp > 0.0f && (ri > 4.0f * rp || ri < 0.25f * rp) ? rp / ri : 1.0f;

  std::vector<StlTriangle> fitted(triangles.begin(), triangles.end());
  for (StlTriangle& t : fitted) {
    for (Vec3& v : t.corners) v = v * f;
  }

  // For a ship every triangle stays in piece 0, so its batches differ by material alone.
  std::vector<std::uint64_t> piece(fitted.size(), 0);
  if (structure) {
    std::uint64_t piece_count = 0;
    // The pieces are found after the scaling, so the welding distance applies to the size seen in
    // the game.
    piece = connected_pieces(fitted, piece_count);
    if (piece_count > kMaxImportPieces) pool_pieces(fitted, piece, piece_count);
  }

  std::vector<geom::TriMesh> meshes;
  std::vector<std::uint8_t> materials;
  std::unordered_map<std::uint64_t, std::size_t> batch_of;
  for (std::size_t t = 0; t < fitted.size(); ++t) {
    const StlTriangle& tri = fitted[t];
    // At most 300 pieces (or any piece number of a ship, which is 0) and 256 materials.
    const std::uint64_t key = piece[t] << 8 | tri.material;
    // The index offered is the size before the new mesh is appended, hence exactly the place it
    // takes. `materials` grows in step and shares that index.
    const auto [it, fresh] = batch_of.try_emplace(key, meshes.size());
    if (fresh) {
      meshes.emplace_back();
      materials.push_back(tri.material);
    }
    geom::TriMesh& mesh = meshes[it->second];
    const auto& [a, b, c] = tri.corners;
    // All three corners get the face's own normal, which makes imports flat-shaded. It points
    // outward for counter-clockwise corners, and a triangle without area gets a zero vector
    // instead of NaN.
    const Vec3 n = geom::normalize_or_zero(util::cross(b - a, c - a));
    for (const Vec3& v : tri.corners) {
      mesh.positions.push_back(v);
      mesh.normals.push_back(n);
    }
  }

  Design design;
  design.parts.reserve(meshes.size());
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const MeshIndex mesh = library.add(std::move(meshes[i]));
    design.parts.push_back(whole_mesh_part(std::nullopt, mesh, materials[i]));
  }
  design.muzzles = procedural.muzzles;
  return design;
}

Design merge_parts(geom::PrimLibrary& library, Design design) {
  // First the batch of every ordinary part and the size of every batch, so that each baked
  // mesh is allocated once.
  constexpr std::size_t kLight = ~std::size_t{0};
  std::vector<Batch> batches;
  std::vector<std::size_t> batch_of_part(design.parts.size(), kLight);
  std::vector<std::size_t> corners;
  std::unordered_map<std::uint64_t, std::size_t> batch_of;
  // Counting and baking both use this function, so the reserved sizes match what is appended.
  // Vertices beyond the shorter of the two arrays or beyond the last full triangle are left out.
  auto complete_triangles = [&](const DesignPart& part) -> std::size_t {
    if (part.mesh >= library.meshes.size()) return 0;  // never made here; nothing to read
    const geom::TriMesh& mesh = library.meshes[part.mesh];
    return std::min(mesh.positions.size(), mesh.normals.size()) / 3;
  };
  for (std::size_t i = 0; i < design.parts.size(); ++i) {
    const DesignPart& part = design.parts[i];
    // A batch records only group and material, so a light merged into it would lose its light
    // value.
    if (part.light != 0) continue;
    const auto [it, fresh] =
        batch_of.try_emplace(merge_key(part.group, part.material), batches.size());
    if (fresh) {
      batches.push_back({part.group, part.material, {}});
      corners.push_back(0);
    }
    batch_of_part[i] = it->second;
    corners[it->second] += 3 * complete_triangles(part);
  }
  for (std::size_t k = 0; k < batches.size(); ++k) {
    batches[k].mesh.positions.reserve(corners[k]);
    batches[k].mesh.normals.reserve(corners[k]);
  }

  std::vector<DesignPart> lights;
  for (std::size_t i = 0; i < design.parts.size(); ++i) {
    const DesignPart& part = design.parts[i];
    if (batch_of_part[i] == kLight) {
      lights.push_back(part);
      continue;
    }
    geom::TriMesh& out = batches[batch_of_part[i]].mesh;
    const std::size_t count = complete_triangles(part);
    if (count == 0) continue;
    const geom::TriMesh& mesh = library.meshes[part.mesh];
    const bool mirrored = (part.scale.x * part.scale.y) * part.scale.z < 0.0f;
    const std::array<std::size_t, 3> order =
        mirrored ? std::array<std::size_t, 3>{0, 2, 1} : std::array<std::size_t, 3>{0, 1, 2};
    for (std::size_t t = 0; t < count; ++t) {
      for (const std::size_t k : order) {
        const Vec3 p = mesh.positions[3 * t + k];
        const Vec3 n = mesh.normals[3 * t + k];
        // Only the part's own transform is baked in. The batch still belongs to the group, whose
        // transform is applied later, and baking it here would apply it twice.
        out.positions.push_back(geom::rotate(part.rotation, scaled(part.scale, p)) +
                                part.translation);
        // Normals are divided by the scale so that they stay perpendicular to a stretched surface.
        // With scale (2, 1, 1) the direction (1, 1, 0) becomes (0.5, 1, 0); multiplying would give
        // (2, 1, 0), which leans the wrong way.
        const Vec3 bent{n.x / part.scale.x, n.y / part.scale.y, n.z / part.scale.z};
        out.normals.push_back(geom::normalize_or_zero(geom::rotate(part.rotation, bent)));
      }
    }
  }

  std::vector<DesignPart> parts;
  parts.reserve(batches.size() + lights.size());
  for (Batch& batch : batches) {
    const MeshIndex mesh = library.add(std::move(batch.mesh));
    parts.push_back(whole_mesh_part(batch.group, mesh, batch.material));
  }
  // Lights follow the baked batches in their old order and keep their transforms and meshes.
  parts.insert(parts.end(), lights.begin(), lights.end());
  design.parts = std::move(parts);
  return design;
}

DesignCatalogue build_designs(geom::PrimLibrary& library, const ModelImports& imports) {
  DesignCatalogue catalogue;
  catalogue.prims = geom::build_prim_library(library);
  for (std::uint8_t faction = 0; faction < kFactionCount; ++faction) {
    for (std::uint8_t kind = 0; kind < kKindCount; ++kind) {
      DesignBuilder builder(library, catalogue.prims);
      build_faction_design(builder, faction, kind);
      // The scale comes before the import is fitted, so the import is measured against the unit's
      // final size.
      Design design = apply_kind_scale(builder.take_design(), kind);
      const auto imported = imports.find({faction, kind});
      // An empty import would leave the unit invisible: it keeps its own model instead.
      if (imported != imports.end() && !imported->second.empty()) {
        design = fit_import(library, design, imported->second, is_structure(kind));
        // The order needs one value per part, so it is computed only after the import has replaced
        // the parts. Imported ships skip merge_parts, as fit_import already makes one mesh per
        // material.
        if (is_structure(kind)) design = assembly_order(std::move(design));
      } else if (is_structure(kind)) {
        design = assembly_order(std::move(design));
      } else {
        design = merge_parts(library, std::move(design));
      }
      catalogue.designs.emplace(DesignKey{faction, kind}, std::move(design));
    }
  }
  // Imports keep the procedural muzzle points, so any later run would make the same table.
  if (sim::muzzle_table() == nullptr) {
    sim::MuzzleTable muzzles;
    // The points are copied after apply_kind_scale, so shots start where the scaled model has its
    // barrels.
    for (const auto& [key, design] : catalogue.designs) muzzles.emplace(key, design.muzzles);
    sim::publish_muzzle_table(std::move(muzzles));
  }
  return catalogue;
}

}  // namespace designs
