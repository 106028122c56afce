/*
 * Shapes bodies by sampling a width curve at evenly spaced stations and skinning the resulting
 * rings with one shared loft routine. Hulls take the curve from hull_profile and spires from a
 * simple taper; the finished mesh is then registered with the builder and placed. The trim asks
 * hull_profile for the same factors to find the hull's surface, so a change to that curve moves
 * hull and trim together. Its ridge is itself a small loft, while the hoops and strips use shared
 * primitives.
 */
#include "designs/hull_lofts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "designs/part_helpers.hpp"
#include "geom/shapes.hpp"
#include "util/mathf.hpp"

namespace designs {

using detail::put;

namespace {

// Points per ring. Each gap between two rings takes 2 × 22 side triangles, so a hull of 27
// stations has 1144 of them before its caps.
constexpr std::size_t kRing = 22;

// Width and height are full extents, halved when the ring is built. Stations must run from low to
// high z, because the first cap is made to face -z and the last +z.
struct Station {
  float z;
  float width;
  float height;
};

// Closed body through superellipse rings at the stations, smooth sides and flat end caps.
// Side triangles are kept even where a ring has shrunk to a point, so the side count is fixed.
geom::TriMesh superellipse_loft(const std::vector<Station>& stations, float squareness) {
  // At least two stations are needed to form a side, and an empty list would make the unsigned n -
  // 1 below wrap around.
  const std::size_t n = stations.size();
  // The exponent is 2 for squareness 1, 1 for squareness 2 and 0.5 for squareness 4. The floor of
  // 0.6 keeps the division away from zero and limits the exponent to about 3.3.
  const float e = 2.0f / std::max(squareness, 0.6f);
  std::array<float, kRing> cx{}, cy{};
  for (std::size_t j = 0; j < kRing; ++j) {
    const float theta = geom::ring_angle(static_cast<float>(j), static_cast<float>(kRing));
    const float c = util::cos_f(theta), s = util::sin_f(theta);
    // A negative base with a fractional exponent has no real power, so the magnitude is raised and
    // the sign put back afterwards.
    cx[j] = std::copysign(1.0f, c) * util::pow_f(std::fabs(c), e);
    cy[j] = std::copysign(1.0f, s) * util::pow_f(std::fabs(s), e);
  }
  std::vector<Vec3> ring(n * kRing);
  std::vector<Vec3> normal(n * kRing);
  // The wrap on j joins the last column to the first: at(0, 22) is at(0, 0), so the ring closes
  // without a duplicate point.
  auto at = [](std::size_t i, std::size_t j) { return i * kRing + j % kRing; };
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < kRing; ++j) {
      ring[at(i, j)] = {cx[j] * stations[i].width / 2.0f, cy[j] * stations[i].height / 2.0f,
                        stations[i].z};
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vec3 axis{0.0f, 0.0f, (stations[i].z + stations[i + 1].z) / 2.0f};
    for (std::size_t j = 0; j < kRing; ++j) {
      const std::size_t k[4] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
      // The cross product of the diagonals gives the quad's normal with a length that grows with
      // its area. It is turned away from the hull axis, then added unnormalised to all four
      // corners, so larger quads weigh more in the smooth normals.
      Vec3 f = util::cross(ring[k[2]] - ring[k[0]], ring[k[3]] - ring[k[1]]);
      const Vec3 g = (ring[k[0]] + ring[k[1]] + ring[k[2]] + ring[k[3]]) / 4.0f;
      if (util::dot(f, g - axis) < 0.0f) f = -f;
      for (const std::size_t c : k) normal[c] = normal[c] + f;
    }
  }
  geom::TriMesh mesh;
  // Triangles own their three vertices, which lets a cap keep its flat normal where it meets the
  // smoothly shaded side.
  auto emit = [&mesh](Vec3 a, Vec3 b, Vec3 c, Vec3 na, Vec3 nb, Vec3 nc) {
    mesh.positions.insert(mesh.positions.end(), {a, b, c});
    mesh.normals.insert(mesh.normals.end(), {na, nb, nc});
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = 0; j < kRing; ++j) {
      const std::size_t k[4] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
      const Vec3 c0 = ring[k[0]], c1 = ring[k[1]], c2 = ring[k[2]], c3 = ring[k[3]];
      const Vec3 n0 = geom::normalize_or_zero(normal[k[0]]);
      const Vec3 n1 = geom::normalize_or_zero(normal[k[1]]);
      const Vec3 n2 = geom::normalize_or_zero(normal[k[2]]);
      const Vec3 n3 = geom::normalize_or_zero(normal[k[3]]);
      const Vec3 sum = normal[k[0]] + normal[k[1]] + normal[k[2]];
      // The winding is tested against the summed outward normals and reversed if they disagree.
      // Both orders split the quad along the same c0 to c2 diagonal.
      if (util::dot(util::cross(c1 - c0, c2 - c0), sum) < 0.0f) {
        emit(c0, c2, c1, n0, n2, n1);
        emit(c0, c3, c2, n0, n3, n2);
      } else {
        emit(c0, c1, c2, n0, n1, n2);
        emit(c0, c2, c3, n0, n2, n3);
      }
    }
  }
  for (const std::size_t i : {std::size_t{0}, n - 1}) {
    const Vec3 cap{0.0f, 0.0f, i == 0 ? -1.0f : 1.0f};
    const Vec3 centre{0.0f, 0.0f, stations[i].z};
    for (std::size_t j = 0; j < kRing; ++j) {
      const Vec3 a = ring[at(i, j)], b = ring[at(i, j + 1)];
      const Vec3 f = util::cross(a - centre, b - centre);
      // An end ring shrunk to a point gives triangles without area; these are dropped, so a
      // pointed end gets no cap.
      if (util::length_sq(f) < 1e-10f) continue;
      if (f.z * cap.z < 0.0f) {
        emit(centre, b, a, cap, cap, cap);
      } else {
        emit(centre, a, b, cap, cap, cap);
      }
    }
  }
  return mesh;
}

}  // namespace

// Rises along a parabola to 1 at the peak, then falls with a power of 1.6; both pieces are level
// there, so no crease shows. For stern 0.25, peak 0.5 and bow 0.15, e = 0.25 gives 0.8125 and e =
// 0.75 about 0.72. The small minimums avoid dividing by zero when the peak lies at either end.
float hull_profile(float e, const HullProfile& profile) {
  const float s = profile.stern, p = profile.peak, b = profile.bow;
  if (e < p) {
    const float g = 1.0f - e / std::max(p, 0.0001f);
    return (1.0f - g * g) * (1.0f - s) + s;
  }
  const float v = util::pow_f((e - p) / std::max(1.0f - p, 0.0001f), 1.6f);
  return 1.0f - v * (1.0f - b);
}

void add_loft_hull(DesignBuilder& b, float length, float width, float height, float squareness,
                   const HullProfile& profile, std::uint8_t material, Vec3 translation,
                   Quat rotation) {
  constexpr int kStations = 27;
  std::vector<Station> stations;
  stations.reserve(kStations);
  for (int i = 0; i < kStations; ++i) {
    // Dividing by one less than the count puts stations exactly on both ends, at -length / 2 and
    // length / 2.
    const float t = static_cast<float>(i) / static_cast<float>(kStations - 1);
    const float f = hull_profile(t, profile);
    stations.push_back(
        {t * length - length / 2.0f, std::max(width * f, 0.0f), std::max(height * f, 0.0f)});
  }
  const MeshIndex mesh = b.add_mesh(superellipse_loft(stations, squareness));
  put(b, mesh, translation, kUnitScale, material, rotation);
}

void add_spire(DesignBuilder& b, float length, float width, float taper, float squareness,
               std::uint8_t material, Vec3 translation) {
  constexpr int kStations = 25;
  std::vector<Station> stations;
  stations.reserve(kStations);
  for (int i = 0; i < kStations; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kStations - 1);
    // The power 0.9 narrows the column slightly faster near its foot: width 2 with taper 0.5
    // measures about 1.46 halfway up, where a straight taper would give 1.5.
    const float d = std::max(width * (1.0f - util::pow_f(t, 0.9f) * (1.0f - taper)), 0.0f);
    stations.push_back({t * length - length / 2.0f, d, d});
  }
  const MeshIndex mesh = b.add_mesh(superellipse_loft(stations, squareness));
  // A quarter turn about -x carries +z to +y: the narrow end stands on top.
  put(b, mesh, translation, kUnitScale, material, {-0.70710677f, 0.0f, 0.0f, 0.70710677f});
}

void add_hull_trim(DesignBuilder& b, float length, float width, float height,
                   const HullProfile& profile, Vec3 t) {
  const float a = length, w = width, c = height;
  static constexpr float kShort[] = {0.45f};
  static constexpr float kMedium[] = {0.25f, 0.5f, 0.72f};
  static constexpr float kLong[] = {0.18f, 0.34f, 0.5f, 0.66f, 0.8f};
  // Longer hulls carry more hoops: five from length 8, three from 3.5, otherwise one in the rear
  // half.
  const std::span<const float> hoops = a >= 8.0f   ? std::span<const float>(kLong)
                                       : a >= 3.5f ? std::span<const float>(kMedium)
                                                   : std::span<const float>(kShort);
  for (const float u : hoops) {
    const float f = hull_profile(u, profile);
    // The quarter turn about x lays the torus's y axis along the hull, so the second scale sets
    // the hoop's extent in z and the third its height. The minimum of 0.05 takes over below a
    // length of about 4.2.
    put(b, b.prims.torus_thick, {t.x, t.y, t.z + (u - 0.5f) * a},
        {0.53f * w * f, std::max(0.012f * a, 0.05f) / 0.15f, 0.53f * c * f}, 1, geom::kQuarterX);
  }
  // The ridge's centre sits at 0.46 of the height, just under the skin at 0.5, so its lower half
  // is sunk into the hull and no gap shows.
  add_loft_hull(b, 0.62f * a, 0.12f * w, 0.2f * c, 2.0f, {0.25f, 0.5f, 0.15f}, 3,
                {t.x, t.y + 0.46f * c * hull_profile(0.5f, profile), t.z - 0.04f * a},
                geom::kIdentity);
  if (!(a >= 5.0f)) return;
  // The length check above keeps the count at 2 or more, so the division by it is sound. A length
  // of 10 gives 4 strips, at fractions from 0.3025 to 0.6775.
  const int count = util::sat_cast<int>(a / 2.4f);
  for (int j = 0; j < count; ++j) {
    const float u = (static_cast<float>(j) + 0.5f) * 0.5f / static_cast<float>(count) + 0.24f;
    const float f = hull_profile(u, profile);
    const float y = t.y - 0.05f * c;
    const float z = t.z + (u - 0.5f) * a;
    const Vec3 plate{0.08f, 0.16f * c * f, 0.035f * a};
    const Vec3 inlay{0.04f, 0.08f * c * f, 0.022f * a};
    // Slightly less than half the local width, which seats the plate in the skin. The thinner
    // inlay is shifted out by 0.03, so its outer face ends 0.01 beyond the plate's.
    const float side = 0.495f * w * f;
    put(b, b.prims.cube, {t.x - side, y, z}, plate, 2);
    put(b, b.prims.cube, {t.x - side - 0.03f, y, z}, inlay, 8);
    put(b, b.prims.cube, {t.x + side, y, z}, plate, 2);
    put(b, b.prims.cube, {t.x + side + 0.03f, y, z}, inlay, 8);
  }
}

}  // namespace designs
