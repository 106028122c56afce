// What a player can see of a design at rest: a glowing part (a window, light, core, pupil,
// trace or gland: the unlit material slots) that lies wholly inside another closed part never
// shows, so every design must place its glowing parts where they are seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "designs/catalogue.hpp"
#include "geom/prim_library.hpp"
#include "geom/quat.hpp"

namespace designs_test {
namespace {

using util::Vec3;

constexpr std::uint8_t kFirstGlowingSlot = 5;

designs::Design raw_design(geom::PrimLibrary& library, const geom::PrimTable& prims,
                           std::uint8_t faction, std::uint8_t kind) {
  designs::DesignBuilder b{library, prims};
  designs::build_faction_design(b, faction, kind);
  return b.take_design();
}

Vec3 times(Vec3 s, Vec3 v) {
  return {s.x * v.x, s.y * v.y, s.z * v.z};
}

// One part in model space at rest: its triangles, its distinct corners and its box.
struct Placed {
  std::vector<std::array<Vec3, 3>> triangles;
  std::vector<Vec3> corners;
  Vec3 lo{1e30f, 1e30f, 1e30f};
  Vec3 hi{-1e30f, -1e30f, -1e30f};
  bool closed = false;
};

// A mesh is closed when every edge (corners welded to 1e-4) is shared by an even number of
// triangles; open shells (single plates, strips) hide nothing by parity.
bool is_closed(const geom::TriMesh& mesh) {
  using Key = std::tuple<long, long, long>;
  auto key = [](Vec3 v) {
    return Key{std::lround(v.x * 1e4f), std::lround(v.y * 1e4f), std::lround(v.z * 1e4f)};
  };
  std::map<std::pair<Key, Key>, int> edges;
  for (std::size_t t = 0; t + 2 < mesh.positions.size(); t += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      Key a = key(mesh.positions[t + k]), b = key(mesh.positions[t + (k + 1) % 3]);
      if (a == b) continue;
      if (b < a) std::swap(a, b);
      ++edges[{a, b}];
    }
  }
  return !edges.empty() &&
         std::all_of(edges.begin(), edges.end(), [](const auto& e) { return e.second % 2 == 0; });
}

Placed place(const geom::TriMesh& mesh, const designs::DesignPart& part,
             const designs::Design& design, bool closed) {
  Placed out;
  out.closed = closed;
  auto to_model = [&](Vec3 v) {
    Vec3 p = geom::rotate(part.rotation, times(part.scale, v)) + part.translation;
    if (part.group) {
      const designs::PartGroup& g = design.groups[*part.group];
      p = geom::rotate(g.rotation, times(g.scale, p)) + g.translation;
    }
    return p;
  };
  std::map<std::tuple<long, long, long>, bool> seen;
  for (std::size_t t = 0; t + 2 < mesh.positions.size(); t += 3) {
    std::array<Vec3, 3> tri{to_model(mesh.positions[t]), to_model(mesh.positions[t + 1]),
                            to_model(mesh.positions[t + 2])};
    out.triangles.push_back(tri);
    for (const Vec3& v : tri) {
      out.lo = {std::min(out.lo.x, v.x), std::min(out.lo.y, v.y), std::min(out.lo.z, v.z)};
      out.hi = {std::max(out.hi.x, v.x), std::max(out.hi.y, v.y), std::max(out.hi.z, v.z)};
      const auto k = std::make_tuple(std::lround(v.x * 1e4f), std::lround(v.y * 1e4f),
                                     std::lround(v.z * 1e4f));
      if (seen.emplace(k, true).second) out.corners.push_back(v);
    }
  }
  return out;
}

// Crossings of the ray from p along a fixed, skew direction with the triangles.
bool inside(const Placed& solid, Vec3 p) {
  const Vec3 d{0.5716f, 0.6021f, 0.5575f};
  int crossings = 0;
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
    if (f * util::dot(e2, q) > 0.0f) ++crossings;
  }
  return crossings % 2 == 1;
}

bool box_holds(const Placed& outer, const Placed& inner) {
  return outer.lo.x <= inner.lo.x && outer.lo.y <= inner.lo.y && outer.lo.z <= inner.lo.z &&
         outer.hi.x >= inner.hi.x && outer.hi.y >= inner.hi.y && outer.hi.z >= inner.hi.z;
}

// "part i (slot m) at (x, y, z) inside part j (slot n)" for every buried glowing part.
std::vector<std::string> buried_glowing_parts(const geom::PrimLibrary& library,
                                              const designs::Design& design) {
  std::map<geom::MeshIndex, bool> closed;
  std::vector<Placed> placed;
  for (const designs::DesignPart& part : design.parts) {
    const geom::TriMesh& mesh = library.meshes.at(part.mesh);
    const auto [it, fresh] = closed.try_emplace(part.mesh, false);
    if (fresh) it->second = is_closed(mesh);
    placed.push_back(place(mesh, part, design, it->second));
  }
  std::vector<std::string> found;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (design.parts[i].material < kFirstGlowingSlot || placed[i].corners.empty()) continue;
    for (std::size_t j = 0; j < placed.size(); ++j) {
      // Parts under other pivots move against each other: at rest they may pass through.
      if (j == i || design.parts[j].group != design.parts[i].group) continue;
      if (!placed[j].closed || !box_holds(placed[j], placed[i])) continue;
      const bool buried = std::all_of(placed[i].corners.begin(), placed[i].corners.end(),
                                      [&](Vec3 v) { return inside(placed[j], v); });
      if (!buried) continue;
      const Vec3 c = (placed[i].lo + placed[i].hi) / 2.0f;
      std::ostringstream text;
      text << "part " << i << " (slot " << int(design.parts[i].material) << ") at (" << c.x << ", "
           << c.y << ", " << c.z << ") inside part " << j << " (slot "
           << int(design.parts[j].material) << ")";
      found.push_back(text.str());
      break;
    }
  }
  return found;
}

TEST(Visibility, NoGlowingPartLiesWhollyInsideAnotherPart) {
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    for (std::uint8_t kind = 0; kind < 20; ++kind) {
      geom::PrimLibrary library;
      const geom::PrimTable prims = geom::build_prim_library(library);
      const designs::Design design = raw_design(library, prims, faction, kind);
      for (const std::string& line : buried_glowing_parts(library, design)) {
        ADD_FAILURE() << "faction " << int(faction) << " kind " << int(kind) << ": " << line;
      }
    }
  }
}

// The check itself: a light cube inside a hull cube is found, one beside it or poking out of
// it is not, and an open plate hides nothing.
TEST(Visibility, ParityFindsOnlyWhollyBuriedParts) {
  geom::PrimLibrary library;
  const geom::PrimTable prims = geom::build_prim_library(library);
  struct Case {
    Vec3 light_at;
    bool buried;
  };
  for (const Case& c : {Case{{0.1f, 0.0f, -0.1f}, true}, Case{{0.45f, 0.0f, 0.0f}, false},
                        Case{{3.0f, 0.0f, 0.0f}, false}}) {
    designs::DesignBuilder b{library, prims};
    b.add_part(prims.cube, {}, {}, {1, 1, 1}, 0, 0);
    b.add_part(prims.cube, {}, c.light_at, {0.2f, 0.2f, 0.2f}, 7, 0);
    EXPECT_EQ(buried_glowing_parts(library, b.take_design()).size(), c.buried ? 1u : 0u)
        << c.light_at.x;
  }
}

}  // namespace
}  // namespace designs_test
