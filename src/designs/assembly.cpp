/*
 * Ranks the parts of a design for construction and turns designs into plain triangles. For the
 * ranking, assembly_order computes one key per part from its place in model space, its size, its
 * light and a jitter, sorts part indices by it and spreads the ranks over the build. Flattening
 * places the vertices by the same chain of transforms, the part's first and then its group's. In
 * both, a group index out of range counts as no group.
 */
#include "designs/assembly.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "util/mathf.hpp"

namespace designs {

namespace {

// Maps a float onto a signed integer whose natural order is the IEEE 754 total order.
std::int32_t total_order_key(float v) {
  const auto bits = std::bit_cast<std::int32_t>(v);
  // Negative floats have integer patterns that grow with their magnitude, so flipping all bits but
  // the sign reverses them. This makes -0 into -1, directly below +0 at 0, and gives NaNs a
  // definite place, which a sort with plain < would lack.
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

Vec3 scaled(Vec3 s, Vec3 v) {
  return {s.x * v.x, s.y * v.y, s.z * v.z};
}

// A part's frame, then (for a grouped part) its group's frame.
Vec3 place(const DesignPart& part, const PartGroup* group, Vec3 v) {
  Vec3 p = part.translation + geom::rotate(part.rotation, scaled(part.scale, v));
  if (group) p = group->translation + geom::rotate(group->rotation, scaled(group->scale, p));
  return p;
}

const PartGroup* group_of(const Design& design, const DesignPart& part) {
  if (!part.group || *part.group >= design.groups.size()) return nullptr;
  return &design.groups[*part.group];
}

float largest_extent(Vec3 s) {
  float m = 0.0f;
  for (const float c : {s.x, s.y, s.z}) {
    // The absolute value lets mirrored parts count by their size, and NaN components are passed
    // over so that they cannot reach the key.
    if (!std::isnan(c)) m = std::max(m, std::fabs(c));
  }
  return m;
}

float fract(float v) {
  return v - std::floor(v);
}

}  // namespace

void sort_assembly_steps(std::vector<std::uint64_t>& steps, std::span<const float> keys) {
  std::stable_sort(steps.begin(), steps.end(), [&](std::uint64_t a, std::uint64_t b) {
    return total_order_key(keys[a]) < total_order_key(keys[b]);
  });
}

void insertion_sort_assembly_steps(std::vector<std::uint64_t>& steps, std::span<const float> keys) {
  for (std::size_t i = 1; i < steps.size(); ++i) {
    const std::uint64_t step = steps[i];
    const std::int32_t key = total_order_key(keys[step]);
    std::size_t j = i;
    // The strict comparison stops at equal keys, which keeps ties in their former order, just as
    // the stable sort does.
    for (; j > 0 && total_order_key(keys[steps[j - 1]]) > key; --j) steps[j] = steps[j - 1];
    steps[j] = step;
  }
}

Design assembly_order(Design design) {
  const std::size_t n = design.parts.size();
  std::vector<float> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const DesignPart& part = design.parts[i];
    Vec3 p = part.translation;
    // A grouped part's translation is relative to its pivot. Without this step a turret high on a
    // tower would rank as if it stood on the ground.
    if (const PartGroup* g = group_of(design, part)) {
      p = g->translation + geom::rotate(g->rotation, scaled(g->scale, p));
    }
    const float size = largest_extent(part.scale);
    // The hash depends on the index alone, so the same design is always built in the same order.
    const float jitter = fract(util::sin_f(static_cast<float>(i) * 127.1f + 74.7f) * 43758.547f);
    const float lit = part.light != 0 ? 3.0f : 0.0f;
    // A part at (3, 2, 4) with largest scale 2 gets -0.3 + 2 + 0.6 = 2.3, plus less than 0.4 of
    // jitter; a light gets 3 more. The brackets fix the rounding, which can decide between nearly
    // equal keys.
    keys[i] =
        ((-0.15f * size + (p.y + 0.12f * std::sqrt(p.x * p.x + p.z * p.z))) + lit) + 0.4f * jitter;
  }
  std::vector<std::uint64_t> steps(n);
  for (std::size_t i = 0; i < n; ++i) steps[i] = i;
  // Both sorts give the same order, so the limit of 20 affects only speed.
  if (n > 20) {
    sort_assembly_steps(steps, keys);
  } else {
    insertion_sort_assembly_steps(steps, keys);
  }
  design.order.assign(n, 0.0f);
  for (std::size_t r = 0; r < n; ++r) {
    // The value is stored by part, not by rank. Four parts get 0.325, 0.55, 0.775 and 1.0 in the
    // order of their keys; an empty design never reaches the division.
    design.order[steps[r]] = (static_cast<float>(r + 1) * 0.9f) / static_cast<float>(n) + 0.1f;
  }
  return design;
}

std::vector<StlTriangle> flatten_design(std::span<const geom::TriMesh> meshes,
                                        const Design& design) {
  std::size_t total = 0;
  for (const DesignPart& part : design.parts) {
    if (part.mesh < meshes.size()) total += meshes[part.mesh].positions.size() / 3;
  }
  std::vector<StlTriangle> out;
  out.reserve(total);
  for (const DesignPart& part : design.parts) {
    if (part.mesh >= meshes.size()) continue;  // never made by the catalogue; nothing to read
    const geom::TriMesh& mesh = meshes[part.mesh];
    const PartGroup* group = group_of(design, part);
    // An odd number of negative scales turns the triangles inside out; swapping the last two
    // corners restores their winding.
    const bool mirrored = (part.scale.x * part.scale.y) * part.scale.z < 0.0f;
    const std::size_t count = mesh.positions.size() / 3;
    for (std::size_t t = 0; t < count; ++t) {
      const Vec3 a = place(part, group, mesh.positions[3 * t]);
      const Vec3 b = place(part, group, mesh.positions[3 * t + 1]);
      const Vec3 c = place(part, group, mesh.positions[3 * t + 2]);
      out.push_back({mirrored ? std::array{a, c, b} : std::array{a, b, c}, part.material});
    }
  }
  return out;
}

}  // namespace designs
