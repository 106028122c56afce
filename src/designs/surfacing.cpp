#include "designs/surfacing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "geom/quat.hpp"

namespace designs {

namespace {

constexpr std::uint8_t kFirstGlowingSlot = 5;

Vec3 times(Vec3 s, Vec3 v) {
  return {s.x * v.x, s.y * v.y, s.z * v.z};
}

struct Placed {
  std::vector<std::array<Vec3, 3>> triangles;
  std::vector<Vec3> corners;
  Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
          std::numeric_limits<float>::max()};
  Vec3 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
          std::numeric_limits<float>::lowest()};
  bool whole = false;
  // The triangles binned by where they lie across the parity ray's direction, so that a
  // parity test looks at the few that can meet its ray; built when the part first hides.
  struct Grid {
    float u0 = 0.0f, v0 = 0.0f, du = 1.0f, dv = 1.0f;
    std::vector<std::uint32_t> start;  // kCells² + 1 offsets into `index`
    std::vector<std::uint32_t> index;
  };
  Grid grid;
  Vec3 centre() const { return (lo + hi) / 2.0f; }
};

constexpr int kCells = 24;

Vec3 to_model(const DesignBuilder& b, const DesignPart& part, Vec3 v) {
  Vec3 p = geom::rotate(part.rotation, times(part.scale, v)) + part.translation;
  if (part.group && *part.group < b.groups.size()) {
    const PartGroup& g = b.groups[*part.group];
    p = geom::rotate(g.rotation, times(g.scale, p)) + g.translation;
  }
  return p;
}

// The part's box and corners; with `whole` also its triangles, which only parts that may hide
// another need.
Placed place(const DesignBuilder& b, const DesignPart& part, bool whole) {
  Placed out;
  out.whole = whole;
  if (part.mesh >= b.library->meshes.size()) return out;
  const geom::TriMesh& mesh = b.library->meshes[part.mesh];
  if (whole) out.triangles.reserve(mesh.positions.size() / 3);
  out.corners.reserve(mesh.positions.size() / 3);
  for (std::size_t t = 0; t + 2 < mesh.positions.size(); t += 3) {
    const std::array<Vec3, 3> tri{to_model(b, part, mesh.positions[t]),
                                  to_model(b, part, mesh.positions[t + 1]),
                                  to_model(b, part, mesh.positions[t + 2])};
    if (whole) out.triangles.push_back(tri);
    // Every third corner is enough to tell a buried part: the meshes repeat shared corners.
    out.corners.push_back(tri[0]);
    for (const Vec3& v : tri) {
      out.lo = {std::min(out.lo.x, v.x), std::min(out.lo.y, v.y), std::min(out.lo.z, v.z)};
      out.hi = {std::max(out.hi.x, v.x), std::max(out.hi.y, v.y), std::max(out.hi.z, v.z)};
    }
  }
  // The outermost corners come first, since they are the ones that show when anything does.
  for (int axis = 0; axis < 3; ++axis) {
    if (out.corners.size() < 2 * axis + 2) break;
    auto key = [axis](Vec3 v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    const auto rest = out.corners.begin() + 2 * axis;
    std::iter_swap(rest, std::min_element(rest, out.corners.end(),
                                          [&](Vec3 a, Vec3 c) { return key(a) < key(c); }));
    std::iter_swap(rest + 1, std::max_element(rest + 1, out.corners.end(),
                                              [&](Vec3 a, Vec3 c) { return key(a) < key(c); }));
  }
  return out;
}

// Calls hit(t) for every crossing of the ray p + t d (t > 0) with the solid's surface.
template <class Hit>
void each_crossing(const Placed& solid, Vec3 p, Vec3 d, Hit&& hit) {
  for (const auto& [a, b, c] : solid.triangles) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 h = util::cross(d, e2);
    const float det = util::dot(e1, h);
    if (std::fabs(det) < 1e-12f) continue;
    const float f = 1.0f / det;
    const Vec3 s = p - a;
    const float u = f * util::dot(s, h);
    if (u < 0.0f || u > 1.0f) continue;
    const Vec3 q = util::cross(s, e1);
    const float v = f * util::dot(d, q);
    if (v < 0.0f || u + v > 1.0f) continue;
    const float t = f * util::dot(e2, q);
    if (t > 0.0f) hit(t);
  }
}

// A skew direction, so that rays meet no edge of the axis-aligned primitives head on.
constexpr Vec3 kSkew{0.5716f, 0.6021f, 0.5575f};

// Two axes across kSkew.
constexpr Vec3 kAcrossU{-kSkew.z, 0.0f, kSkew.x};
const Vec3 kAcrossV = util::cross(kSkew, kAcrossU);

void build_grid(Placed& solid) {
  Placed::Grid& g = solid.grid;
  float u0 = std::numeric_limits<float>::max(), u1 = std::numeric_limits<float>::lowest();
  float v0 = u0, v1 = u1;
  for (const auto& tri : solid.triangles) {
    for (const Vec3& c : tri) {
      const float u = util::dot(c, kAcrossU), v = util::dot(c, kAcrossV);
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
  }
  g.u0 = u0, g.v0 = v0;
  g.du = std::max((u1 - u0) / kCells, 1e-6f), g.dv = std::max((v1 - v0) / kCells, 1e-6f);
  auto cell = [&](float value, float origin, float step) {
    return std::clamp(static_cast<int>((value - origin) / step), 0, kCells - 1);
  };
  std::vector<std::array<int, 4>> spans;
  spans.reserve(solid.triangles.size());
  std::vector<std::uint32_t> count(kCells * kCells + 1, 0);
  for (const auto& tri : solid.triangles) {
    float a0 = std::numeric_limits<float>::max(), a1 = std::numeric_limits<float>::lowest();
    float b0 = a0, b1 = a1;
    for (const Vec3& c : tri) {
      const float u = util::dot(c, kAcrossU), v = util::dot(c, kAcrossV);
      a0 = std::min(a0, u), a1 = std::max(a1, u), b0 = std::min(b0, v), b1 = std::max(b1, v);
    }
    const std::array<int, 4> span{cell(a0, g.u0, g.du), cell(a1, g.u0, g.du), cell(b0, g.v0, g.dv),
                                  cell(b1, g.v0, g.dv)};
    spans.push_back(span);
    for (int i = span[0]; i <= span[1]; ++i) {
      for (int j = span[2]; j <= span[3]; ++j) ++count[i * kCells + j + 1];
    }
  }
  for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
  g.start = count;
  g.index.resize(count.back());
  for (std::uint32_t t = 0; t < spans.size(); ++t) {
    const auto& span = spans[t];
    for (int i = span[0]; i <= span[1]; ++i) {
      for (int j = span[2]; j <= span[3]; ++j) g.index[count[i * kCells + j]++] = t;
    }
  }
}

// Parity of the crossings of the ray from p along kSkew: odd inside a closed solid.
bool inside(const Placed& solid, Vec3 p) {
  const Placed::Grid& g = solid.grid;
  const float u = util::dot(p, kAcrossU), v = util::dot(p, kAcrossV);
  const int i = static_cast<int>(std::floor((u - g.u0) / g.du));
  const int j = static_cast<int>(std::floor((v - g.v0) / g.dv));
  if (i < 0 || j < 0 || i >= kCells || j >= kCells || g.start.empty()) return false;
  bool odd = false;
  for (std::uint32_t k = g.start[i * kCells + j]; k < g.start[i * kCells + j + 1]; ++k) {
    const auto& [a, b, c] = solid.triangles[g.index[k]];
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 h = util::cross(kSkew, e2);
    const float det = util::dot(e1, h);
    if (std::fabs(det) < 1e-12f) continue;
    const float f = 1.0f / det;
    const Vec3 s = p - a;
    const float w1 = f * util::dot(s, h);
    if (w1 < 0.0f || w1 > 1.0f) continue;
    const Vec3 q = util::cross(s, e1);
    const float w2 = f * util::dot(kSkew, q);
    if (w2 < 0.0f || w1 + w2 > 1.0f) continue;
    if (f * util::dot(e2, q) > 0.0f) odd = !odd;
  }
  return odd;
}

bool box_holds(const Placed& outer, const Placed& inner) {
  return outer.lo.x <= inner.lo.x && outer.lo.y <= inner.lo.y && outer.lo.z <= inner.lo.z &&
         outer.hi.x >= inner.hi.x && outer.hi.y >= inner.hi.y && outer.hi.z >= inner.hi.z;
}

bool box_has(const Placed& box, Vec3 p) {
  return box.lo.x <= p.x && box.lo.y <= p.y && box.lo.z <= p.z && box.hi.x >= p.x &&
         box.hi.y >= p.y && box.hi.z >= p.z;
}

bool buried_in(const Placed& outer, const Placed& inner) {
  if (inner.corners.empty() || outer.triangles.size() < 4) return false;
  return std::all_of(inner.corners.begin(), inner.corners.end(),
                     [&](Vec3 v) { return inside(outer, v); });
}

// How far the centre c must travel along the unit d to leave the solid: the first crossing.
std::optional<float> way_out(const Placed& solid, Vec3 c, Vec3 d) {
  std::size_t count = 0;
  float first = std::numeric_limits<float>::max();
  each_crossing(solid, c, d, [&](float t) {
    ++count;
    first = std::min(first, t);
  });
  if (count % 2 == 0) return std::nullopt;
  return first;
}

// The shift in model space that brings `part`'s centre to the hiding part's surface.
Vec3 shift_out(const Placed& hider, const Placed& part) {
  const Vec3 c = part.centre();
  const Vec3 radial = geom::normalize_or_zero(c - hider.centre());
  std::vector<Vec3> ways;
  const Vec3 lateral{std::fabs(c.x) > 1e-3f ? std::copysign(1.0f, c.x) : 0.0f, 0.0f, 0.0f};
  // Straight away from the hiding part's middle suits round bodies and a pupil in its eye;
  // where that way out is long (a window in a long pod) it leaves sideways out of the flank.
  // Nothing on a flank leaves toward the middle of the design, and a part close to the hiding
  // part's middle (a core in its bud) has no way out of its own.
  const Vec3 half = (hider.hi - hider.lo) / 2.0f;
  const float off = geom::length(c - hider.centre()) / std::max(geom::length(half), 1e-6f);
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
  std::vector<Placed> placed;
  placed.reserve(b.parts.size());
  // Glowing parts are placed whole; any other part gets the box round its mesh's own box,
  // which is all the search for a hiding part needs until that part is a candidate.
  std::unordered_map<MeshIndex, std::pair<Vec3, Vec3>> mesh_boxes;
  for (const DesignPart& part : b.parts) {
    if (part.material >= kFirstGlowingSlot || part.mesh >= b.library->meshes.size()) {
      placed.push_back(place(b, part, false));
      continue;
    }
    auto [it, fresh] = mesh_boxes.try_emplace(part.mesh);
    if (fresh) {
      Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
              std::numeric_limits<float>::max()};
      Vec3 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
              std::numeric_limits<float>::lowest()};
      for (const Vec3& v : b.library->meshes[part.mesh].positions) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
      }
      it->second = {lo, hi};
    }
    const auto [lo, hi] = it->second;
    Placed box;
    for (int k = 0; k < 8; ++k) {
      const Vec3 v =
          to_model(b, part, {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z});
      box.lo = {std::min(box.lo.x, v.x), std::min(box.lo.y, v.y), std::min(box.lo.z, v.z)};
      box.hi = {std::max(box.hi.x, v.x), std::max(box.hi.y, v.y), std::max(box.hi.z, v.z)};
    }
    placed.push_back(std::move(box));
  }
  auto whole = [&](std::size_t k) -> const Placed& {
    if (!placed[k].whole) placed[k] = place(b, b.parts[k], true);
    if (placed[k].grid.start.empty()) build_grid(placed[k]);
    return placed[k];
  };
  // The shifts already made, by the centre the part had before: a mirrored twin takes its
  // twin's shift mirrored, so that the two stay mirror images to the last bit.
  struct Made {
    Vec3 from;
    Vec3 shift;
    std::uint8_t material;
  };
  std::vector<Made> made;
  for (std::size_t i = 0; i < b.parts.size(); ++i) {
    if (b.parts[i].material < kFirstGlowingSlot) continue;
    for (int round = 0; round < 6; ++round) {
      std::optional<std::size_t> hider;
      for (std::size_t j = 0; j < placed.size() && !hider; ++j) {
        // Parts under other pivots move against this one: hiding at rest is passing through.
        if (j == i || b.parts[j].group != b.parts[i].group) continue;
        if (box_holds(placed[j], placed[i]) && buried_in(whole(j), placed[i])) hider = j;
      }
      if (!hider) break;
      const Vec3 from = placed[i].centre();
      Vec3 shift = shift_out(placed[*hider], placed[i]);
      for (const Made& m : made) {
        const Vec3 mirrored{-m.from.x, m.from.y, m.from.z};
        if (m.material == b.parts[i].material && std::fabs(from.x) > 1e-3f &&
            util::length_sq(mirrored - from) < 1e-6f) {
          shift = {-m.shift.x, m.shift.y, m.shift.z};
          break;
        }
      }
      if (util::length_sq(shift) == 0.0f) break;
      made.push_back({from, shift, b.parts[i].material});
      // What sits in this part (a pupil in its eye) goes with it.
      std::vector<std::size_t> riders{i};
      for (std::size_t k = i + 1; k < b.parts.size(); ++k) {
        if (b.parts[k].material >= kFirstGlowingSlot && b.parts[k].group == b.parts[i].group &&
            box_has(placed[i], placed[k].centre()) && !box_holds(placed[k], placed[i])) {
          riders.push_back(k);
        }
      }
      for (const std::size_t k : riders) {
        DesignPart& part = b.parts[k];
        part.translation = part.translation + in_part_frame(b, part, shift);
        placed[k] = place(b, part, false);
      }
    }
  }
}

}  // namespace designs
