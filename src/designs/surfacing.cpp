#include "designs/surfacing.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "geom/quat.hpp"

namespace designs {

namespace {

constexpr std::uint8_t kFirstGlowingSlot = 5;

Vec3 times(Vec3 s, Vec3 v) {
  return {s.x * v.x, s.y * v.y, s.z * v.z};
}

struct Box {
  Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
          std::numeric_limits<float>::max()};
  Vec3 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
          std::numeric_limits<float>::lowest()};
  void add(Vec3 v) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  Vec3 centre() const { return (lo + hi) / 2.0f; }
  bool holds(const Box& inner) const {
    return lo.x <= inner.lo.x && lo.y <= inner.lo.y && lo.z <= inner.lo.z && hi.x >= inner.hi.x &&
           hi.y >= inner.hi.y && hi.z >= inner.hi.z;
  }
  bool has(Vec3 p) const {
    return lo.x <= p.x && lo.y <= p.y && lo.z <= p.z && hi.x >= p.x && hi.y >= p.y && hi.z >= p.z;
  }
};

// The box round the positions, four lanes at a time so that the compiler can use vector
// minima and maxima; a box is the same whatever the order it is gathered in.
Box mesh_box(const std::vector<Vec3>& positions) {
  std::array<Box, 4> lanes;
  const std::size_t whole = positions.size() / 4 * 4;
  for (std::size_t k = 0; k < whole; k += 4) {
    for (std::size_t l = 0; l < 4; ++l) {
      const Vec3 v = positions[k + l];
      Box& box = lanes[l];
      box.lo = {v.x < box.lo.x ? v.x : box.lo.x, v.y < box.lo.y ? v.y : box.lo.y,
                v.z < box.lo.z ? v.z : box.lo.z};
      box.hi = {v.x > box.hi.x ? v.x : box.hi.x, v.y > box.hi.y ? v.y : box.hi.y,
                v.z > box.hi.z ? v.z : box.hi.z};
    }
  }
  Box out;
  for (std::size_t k = whole; k < positions.size(); ++k) out.add(positions[k]);
  if (whole == 0) return out;
  for (const Box& box : lanes) out.add(box.lo), out.add(box.hi);
  return out;
}

Vec3 to_model(const DesignBuilder& b, const DesignPart& part, Vec3 v) {
  Vec3 p = geom::rotate(part.rotation, times(part.scale, v)) + part.translation;
  if (part.group && *part.group < b.groups.size()) {
    const PartGroup& g = b.groups[*part.group];
    p = geom::rotate(g.rotation, times(g.scale, p)) + g.translation;
  }
  return p;
}

// The model-space point p in the frame the part's mesh is stored in, or nothing where a zero
// scale flattens the part (which then holds nothing).
std::optional<Vec3> to_mesh_frame(const DesignBuilder& b, const DesignPart& part, Vec3 p) {
  auto back = [](Quat q, Vec3 s, Vec3 v) -> std::optional<Vec3> {
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return std::nullopt;
    const Vec3 r = geom::rotate({-q.x, -q.y, -q.z, q.w}, v);
    return Vec3{r.x / s.x, r.y / s.y, r.z / s.z};
  };
  if (part.group && *part.group < b.groups.size()) {
    const PartGroup& g = b.groups[*part.group];
    const std::optional<Vec3> in_group = back(g.rotation, g.scale, p - g.translation);
    if (!in_group) return std::nullopt;
    p = *in_group;
  }
  return back(part.rotation, part.scale, p - part.translation);
}

// Where the ray p + t d meets the triangle abc (Möller–Trumbore), if it does ahead of p.
std::optional<float> meets(Vec3 a, Vec3 b, Vec3 c, Vec3 p, Vec3 d) {
  const Vec3 e1 = b - a, e2 = c - a;
  const Vec3 h = util::cross(d, e2);
  const float det = util::dot(e1, h);
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  const float f = 1.0f / det;
  const Vec3 s = p - a;
  const float u = f * util::dot(s, h);
  if (u < 0.0f || u > 1.0f) return std::nullopt;
  const Vec3 q = util::cross(s, e1);
  const float v = f * util::dot(d, q);
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  const float t = f * util::dot(e2, q);
  if (t > 0.0f) return t;
  return std::nullopt;
}

// A skew direction, so that rays meet no edge of the axis-aligned primitives head on.
constexpr Vec3 kSkew{0.5716f, 0.6021f, 0.5575f};

// Two axes across kSkew.
constexpr Vec3 kAcrossU{-kSkew.z, 0.0f, kSkew.x};
const Vec3 kAcrossV = util::cross(kSkew, kAcrossU);

// A closed mesh as stored, its triangles binned by where they lie across kSkew, so that the
// parity of a ray along kSkew looks at the few triangles that can meet it. One per mesh serves
// every part made of it: the point goes into the mesh's frame instead.
class MeshSolid {
 public:
  explicit MeshSolid(const std::vector<Vec3>& positions) : pos_(&positions) {
    const std::size_t count = positions.size() / 3;
    // About four triangles to a cell: parts are asked a few dozen times, so the bins must be
    // cheap to make rather than as fine as can be.
    cells_ = std::clamp(static_cast<int>(std::sqrt(static_cast<float>(count)) / 2.0f), 1, 24);
    std::vector<std::array<float, 2>> across(3 * count);
    float u1 = std::numeric_limits<float>::lowest(), v1 = u1;
    for (std::size_t k = 0; k < 3 * count; ++k) {
      const float u = util::dot(positions[k], kAcrossU), v = util::dot(positions[k], kAcrossV);
      across[k] = {u, v};
      u0_ = std::min(u0_, u), u1 = std::max(u1, u), v0_ = std::min(v0_, v), v1 = std::max(v1, v);
    }
    du_ = std::max((u1 - u0_) / cells_, 1e-6f), dv_ = std::max((v1 - v0_) / cells_, 1e-6f);
    // Each triangle's span of cells, then the cells' lists in one array.
    std::vector<std::array<std::uint8_t, 4>> spans(count);
    start_.assign(cells_ * cells_ + 1, 0);
    for (std::size_t t = 0; t < count; ++t) {
      const auto& [a, b, c] = std::tie(across[3 * t], across[3 * t + 1], across[3 * t + 2]);
      const float a0 = std::min({a[0], b[0], c[0]}), a1 = std::max({a[0], b[0], c[0]});
      const float b0 = std::min({a[1], b[1], c[1]}), b1 = std::max({a[1], b[1], c[1]});
      const auto& span = spans[t] = {cell(a0, u0_, du_), cell(a1, u0_, du_), cell(b0, v0_, dv_),
                                     cell(b1, v0_, dv_)};
      for (int i = span[0]; i <= span[1]; ++i) {
        for (int j = span[2]; j <= span[3]; ++j) ++start_[i * cells_ + j + 1];
      }
    }
    for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    index_.resize(start_.back());
    for (std::uint32_t t = 0; t < count; ++t) {
      const auto& span = spans[t];
      for (int i = span[0]; i <= span[1]; ++i) {
        for (int j = span[2]; j <= span[3]; ++j) index_[next[i * cells_ + j]++] = t;
      }
    }
  }

  // Parity of the crossings of the ray from q along kSkew: odd inside.
  bool inside(Vec3 q) const {
    const float u = util::dot(q, kAcrossU), v = util::dot(q, kAcrossV);
    const float i = std::floor((u - u0_) / du_), j = std::floor((v - v0_) / dv_);
    if (!(i >= 0.0f && j >= 0.0f && i < cells_ && j < cells_)) return false;
    const int at = static_cast<int>(i) * cells_ + static_cast<int>(j);
    const std::vector<Vec3>& pos = *pos_;
    bool odd = false;
    for (std::uint32_t k = start_[at]; k < start_[at + 1]; ++k) {
      const std::size_t t = 3 * std::size_t{index_[k]};
      if (meets(pos[t], pos[t + 1], pos[t + 2], q, kSkew)) odd = !odd;
    }
    return odd;
  }

 private:
  std::uint8_t cell(float value, float origin, float step) const {
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<int>((value - origin) / step), 0, cells_ - 1));
  }

  const std::vector<Vec3>* pos_;
  int cells_ = 1;
  float u0_ = std::numeric_limits<float>::max(), v0_ = std::numeric_limits<float>::max();
  float du_ = 1.0f, dv_ = 1.0f;
  std::vector<std::uint32_t> start_;  // cells² + 1 offsets into index_
  std::vector<std::uint32_t> index_;
};

// A mesh's distinct positions in the order they first occur, and which of them are the first
// corners of its triangles: every placed copy of the mesh transforms each of them once. Every
// third corner is enough to tell a buried part, since the meshes repeat shared corners.
struct MeshPoints {
  std::vector<Vec3> points;
  std::vector<std::uint32_t> slots;   // per stored corner, its index in `points`
  std::vector<std::uint32_t> firsts;  // indices into `points`
};

MeshPoints distinct_points(const std::vector<Vec3>& pos) {
  const std::size_t used = pos.size() / 3 * 3;
  auto bits = [&](std::size_t k) {
    return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(pos[k].x),
                                        std::bit_cast<std::uint32_t>(pos[k].y),
                                        std::bit_cast<std::uint32_t>(pos[k].z)};
  };
  // An open-addressed table of the points seen so far, by their bits.
  std::size_t size = 16;
  while (size < 2 * used) size *= 2;
  constexpr std::uint32_t kFree = ~std::uint32_t{0};
  std::vector<std::uint32_t> table(size, kFree);  // slot in `points`
  MeshPoints out;
  std::vector<std::uint32_t>& slot_of = out.slots;
  slot_of.resize(used);
  for (std::size_t k = 0; k < used; ++k) {
    const auto key = bits(k);
    std::size_t h =
        (key[0] * 0x9E3779B1u ^ key[1] * 0x85EBCA77u ^ key[2] * 0xC2B2AE3Du) & (size - 1);
    while (table[h] != kFree &&
           std::bit_cast<std::array<std::uint32_t, 3>>(out.points[table[h]]) != key) {
      h = (h + 1) & (size - 1);
    }
    if (table[h] == kFree) {
      table[h] = static_cast<std::uint32_t>(out.points.size());
      out.points.push_back(pos[k]);
    }
    slot_of[k] = table[h];
  }
  std::vector<bool> taken(out.points.size(), false);
  for (std::size_t k = 0; k < used; k += 3) {
    if (!taken[slot_of[k]]) taken[slot_of[k]] = true, out.firsts.push_back(slot_of[k]);
  }
  return out;
}

// A part that hides a glowing one, in model space: its triangles with their boxes, for the
// rays that look for the nearest way out.
struct Hider {
  std::vector<Vec3> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;  // indices into `points`
  std::vector<Box> boxes;                               // one per triangle
  Box box;
  float margin = 0.0f;  // far beyond the rounding of a ray test at this size
};

Hider make_hider(const DesignBuilder& b, const DesignPart& part, const MeshPoints& mesh) {
  Hider out;
  out.points.reserve(mesh.points.size());
  for (const Vec3& v : mesh.points) {
    out.points.push_back(to_model(b, part, v));
    out.box.add(out.points.back());
  }
  out.triangles.reserve(mesh.slots.size() / 3);
  out.boxes.reserve(mesh.slots.size() / 3);
  for (std::size_t k = 0; k + 2 < mesh.slots.size(); k += 3) {
    out.triangles.push_back({mesh.slots[k], mesh.slots[k + 1], mesh.slots[k + 2]});
    Box& box = out.boxes.emplace_back();
    for (const std::uint32_t corner : out.triangles.back()) box.add(out.points[corner]);
  }
  const Vec3 lo = out.box.lo, hi = out.box.hi;
  out.margin = 1e-3f * std::max({1.0f, std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z),
                                 std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
  return out;
}

// Whether the ray p + t d (t >= 0) passes within `margin` of the box.
bool passes_near(Vec3 p, Vec3 d, const Box& box, float margin) {
  float near = 0.0f, far = std::numeric_limits<float>::max();
  auto slab = [&](float o, float s, float lo, float hi) {
    lo -= margin, hi += margin;
    if (s == 0.0f) return o >= lo && o <= hi;
    const float t1 = (lo - o) / s, t2 = (hi - o) / s;
    near = std::max(near, std::min(t1, t2));
    far = std::min(far, std::max(t1, t2));
    return near <= far;
  };
  return slab(p.x, d.x, box.lo.x, box.hi.x) && slab(p.y, d.y, box.lo.y, box.hi.y) &&
         slab(p.z, d.z, box.lo.z, box.hi.z);
}

// How far the centre c must travel along the unit d to leave the hider: the first crossing.
// A triangle whose box the ray passes well clear of cannot be met and is not asked.
std::optional<float> way_out(const Hider& hider, Vec3 c, Vec3 d) {
  std::size_t count = 0;
  float first = std::numeric_limits<float>::max();
  for (std::size_t k = 0; k < hider.triangles.size(); ++k) {
    if (!passes_near(c, d, hider.boxes[k], hider.margin)) continue;
    const auto& [a, b, e] = hider.triangles[k];
    if (const std::optional<float> t =
            meets(hider.points[a], hider.points[b], hider.points[e], c, d)) {
      ++count;
      first = std::min(first, *t);
    }
  }
  if (count % 2 == 0) return std::nullopt;
  return first;
}

// A glowing part in model space: its box and the corners that tell whether it is buried.
struct Glow {
  Box box;
  std::vector<Vec3> corners;
};

Glow place_glow(const DesignBuilder& b, const DesignPart& part, const MeshPoints& mesh) {
  Glow out;
  std::vector<Vec3> placed;
  placed.reserve(mesh.points.size());
  for (const Vec3& v : mesh.points) {
    placed.push_back(to_model(b, part, v));
    out.box.add(placed.back());
  }
  out.corners.reserve(mesh.firsts.size());
  for (const std::uint32_t k : mesh.firsts) out.corners.push_back(placed[k]);
  return out;
}

// The shift in model space that brings the glowing part's centre to the hider's surface.
Vec3 shift_out(const Hider& hider, const Glow& part) {
  const Vec3 c = part.box.centre();
  const Vec3 radial = geom::normalize_or_zero(c - hider.box.centre());
  std::vector<Vec3> ways;
  const Vec3 lateral{std::fabs(c.x) > 1e-3f ? std::copysign(1.0f, c.x) : 0.0f, 0.0f, 0.0f};
  // Straight away from the hiding part's middle suits round bodies and a pupil in its eye;
  // where that way out is long (a window in a long pod) it leaves sideways out of the flank.
  // Nothing on a flank leaves toward the middle of the design, and a part close to the hiding
  // part's middle (a core in its bud) has no way out of its own.
  const Vec3 half = (hider.box.hi - hider.box.lo) / 2.0f;
  const float off = geom::length(c - hider.box.centre()) / std::max(geom::length(half), 1e-6f);
  // A core at the middle of its bud or dome comes up through the top, where it is seen.
  if (off <= 0.2f) {
    // Measured a hair off the vertical, which would run along the seams of a pole.
    const std::optional<float> up =
        way_out(hider, c, geom::normalize_or_zero({0.011f, 1.0f, 0.007f}));
    float reach = 0.0f;
    for (const Vec3& v : part.corners) reach = std::max(reach, v.y - c.y);
    if (up) return {0.0f, *up + 0.2f * reach, 0.0f};
  }
  if (util::length_sq(radial) > 0.0f && util::dot(radial, lateral) >= 0.0f) {
    ways.push_back(radial);
  }
  if (util::length_sq(lateral) > 0.0f) ways.push_back(lateral);
  for (const Vec3 axis : {Vec3{0, 1, 0}, Vec3{0, -1, 0}, Vec3{0, 0, 1}, Vec3{0, 0, -1}}) {
    ways.push_back(axis);
  }
  std::vector<std::optional<float>> lengths;
  float nearest = std::numeric_limits<float>::max();
  for (const Vec3& d : ways) {
    lengths.push_back(way_out(hider, c, d));
    if (lengths.back()) nearest = std::min(nearest, *lengths.back());
  }
  for (std::size_t k = 0; k < ways.size(); ++k) {
    if (!lengths[k] || *lengths[k] > 1.5f * nearest) continue;
    // A little past the surface, so that the centre lies plainly outside.
    float reach = 0.0f;
    for (const Vec3& v : part.corners) reach = std::max(reach, util::dot(v - c, ways[k]));
    return ways[k] * (*lengths[k] + 0.2f * reach);
  }
  return {};
}

// The model-space shift as a change of the part's own translation.
Vec3 in_part_frame(const DesignBuilder& b, const DesignPart& part, Vec3 shift) {
  if (!part.group || *part.group >= b.groups.size()) return shift;
  const PartGroup& g = b.groups[*part.group];
  const Quat back{-g.rotation.x, -g.rotation.y, -g.rotation.z, g.rotation.w};
  const Vec3 local = geom::rotate(back, shift);
  auto over = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
  return {over(local.x, g.scale.x), over(local.y, g.scale.y), over(local.z, g.scale.z)};
}

}  // namespace

void surface_glowing_parts(DesignBuilder& b) {
  const std::size_t n = b.parts.size();
  const std::vector<geom::TriMesh>& meshes = b.library->meshes;
  auto glowing = [&](std::size_t k) {
    return b.parts[k].material >= kFirstGlowingSlot && b.parts[k].mesh < meshes.size();
  };
  // Every part's box: glowing parts are placed exactly; any other part gets the box round its
  // mesh's own box, which is all the search for a hiding part needs.
  std::vector<Box> boxes(n);
  std::vector<Glow> glows(n);
  std::unordered_map<MeshIndex, Box> mesh_boxes;
  std::unordered_map<MeshIndex, MeshPoints> mesh_points;
  auto points = [&](MeshIndex mesh) -> const MeshPoints& {
    auto [it, fresh] = mesh_points.try_emplace(mesh);
    if (fresh) it->second = distinct_points(meshes[mesh].positions);
    return it->second;
  };
  auto place = [&](std::size_t k) {
    glows[k] = place_glow(b, b.parts[k], points(b.parts[k].mesh));
    boxes[k] = glows[k].box;
  };
  for (std::size_t k = 0; k < n; ++k) {
    const DesignPart& part = b.parts[k];
    if (part.mesh >= meshes.size()) continue;
    if (glowing(k)) {
      place(k);
      continue;
    }
    auto [it, fresh] = mesh_boxes.try_emplace(part.mesh);
    if (fresh) {
      it->second = mesh_box(meshes[part.mesh].positions);
    }
    const Box& own = it->second;
    for (int c = 0; c < 8; ++c) {
      boxes[k].add(to_model(b, part,
                            {(c & 1) ? own.hi.x : own.lo.x, (c & 2) ? own.hi.y : own.lo.y,
                             (c & 4) ? own.hi.z : own.lo.z}));
    }
  }
  // Parity tests run in each mesh's own frame, so a mesh is binned once however many parts
  // share it, and only when a glowing part first lies in the box of one of them.
  std::unordered_map<MeshIndex, MeshSolid> solids;
  auto solid = [&](MeshIndex mesh) -> const MeshSolid& {
    auto it = solids.find(mesh);
    if (it == solids.end()) it = solids.emplace(mesh, MeshSolid(meshes[mesh].positions)).first;
    return it->second;
  };
  // Whether part j swallows glowing part i whole: i's box within j's and every corner of i
  // inside j. Open or tiny meshes hide nothing.
  auto buries = [&](std::size_t j, std::size_t i) {
    const DesignPart& outer = b.parts[j];
    if (glows[i].corners.empty() || !boxes[j].holds(boxes[i])) return false;
    if (meshes[outer.mesh].positions.size() < 12) return false;
    const MeshSolid& s = solid(outer.mesh);
    return std::all_of(glows[i].corners.begin(), glows[i].corners.end(), [&](Vec3 v) {
      const std::optional<Vec3> q = to_mesh_frame(b, outer, v);
      return q && s.inside(*q);
    });
  };
  // The shifts already made, by the centre the part had before: a mirrored twin takes its
  // twin's shift mirrored, so that the two stay mirror images to the last bit.
  struct Made {
    Vec3 from;
    Vec3 shift;
    std::uint8_t material;
  };
  std::vector<Made> made;
  // The hiding parts in model space, by part, until a part moves.
  std::unordered_map<std::size_t, Hider> hiders;
  for (std::size_t i = 0; i < n; ++i) {
    if (!glowing(i)) continue;
    for (int round = 0; round < 6; ++round) {
      std::optional<std::size_t> hider;
      for (std::size_t j = 0; j < n && !hider; ++j) {
        // Parts under other pivots move against this one: hiding at rest is passing through.
        if (j == i || b.parts[j].group != b.parts[i].group || b.parts[j].mesh >= meshes.size()) {
          continue;
        }
        if (buries(j, i)) hider = j;
      }
      if (!hider) break;
      const Vec3 from = boxes[i].centre();
      std::optional<Vec3> shift;
      for (const Made& m : made) {
        const Vec3 mirrored{-m.from.x, m.from.y, m.from.z};
        if (m.material == b.parts[i].material && std::fabs(from.x) > 1e-3f &&
            util::length_sq(mirrored - from) < 1e-6f) {
          shift = Vec3{-m.shift.x, m.shift.y, m.shift.z};
          break;
        }
      }
      if (!shift) {
        auto known = hiders.find(*hider);
        if (known == hiders.end()) {
          const DesignPart& part = b.parts[*hider];
          known = hiders.emplace(*hider, make_hider(b, part, points(part.mesh))).first;
        }
        shift = shift_out(known->second, glows[i]);
      }
      if (util::length_sq(*shift) == 0.0f) break;
      made.push_back({from, *shift, b.parts[i].material});
      // What sits in this part (a pupil in its eye) goes with it.
      std::vector<std::size_t> riders{i};
      for (std::size_t k = i + 1; k < n; ++k) {
        if (glowing(k) && b.parts[k].group == b.parts[i].group && boxes[i].has(boxes[k].centre()) &&
            !boxes[k].holds(boxes[i])) {
          riders.push_back(k);
        }
      }
      for (const std::size_t k : riders) {
        DesignPart& part = b.parts[k];
        part.translation = part.translation + in_part_frame(b, part, *shift);
        place(k);
        hiders.erase(k);
      }
    }
  }
}

}  // namespace designs
