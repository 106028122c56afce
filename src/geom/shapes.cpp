/*
 * Generates triangle meshes for basic solids, noisy spheres and shapes spanned from outlines. The
 * generators share one pattern: compute points on a ring, grid or outline, then hand triangles to
 * the mesh together with a hint for their facing. That hint is either a point inside the solid,
 * which the facet turns away from, or a direction it should look in, so the vertex order given
 * here need not be consistent. The round shapes are built about the origin, and noise only moves
 * their points along the radius.
 */
#include "geom/shapes.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "geom/hash.hpp"
#include "util/mathf.hpp"

namespace geom {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Averages the corners, not the area, so closely spaced corners pull the result toward them. An
// empty outline would divide by zero, which is why the callers return before they get here.
Vec2 outline_mean(std::span<const Vec2> outline) {
  Vec2 sum{};
  for (const Vec2& p : outline) sum = sum + p;
  const float n = static_cast<float>(outline.size());
  return {sum.x / n, sum.z / n};
}

// Points in row-major order: row i is a latitude, column j a longitude. Access is unchecked, so
// cells must hold rows times columns entries. The users add one extra column that repeats the
// first, so that a cell can read j + 1 without wrapping.
struct Grid {
  std::size_t columns;
  std::vector<Vec3> cells;
  Vec3& at(std::size_t i, std::size_t j) { return cells[i * columns + j]; }
};

// Unit direction at latitude lambda and longitude mu.
Vec3 sphere_direction(float lambda, float mu) {
  const float cl = util::cos_f(lambda);
  return {util::cos_f(mu) * cl, util::sin_f(lambda), util::sin_f(mu) * cl};
}

// Row 0 is the pole at -y and row `rows` the pole at +y; of 18 rows, row 9 is the equator. rows
// must not be zero.
float row_latitude(unsigned i, unsigned rows) {
  return static_cast<float>(i) / static_cast<float>(rows) * kPi - kHalfPi;
}

}  // namespace

TriMesh make_cube() {
  constexpr float h = 0.5f;
  // The corners of a face go round its edge, so the diagonal from c[0] to c[2] splits it into two
  // triangles that do not overlap.
  constexpr std::array<std::array<Vec3, 4>, 6> faces{{
      {{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}},
      {{{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}}},
      {{{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}},
      {{{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}},
      {{{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}}},
      {{{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}},
  }};
  TriMesh mesh;
  for (const auto& c : faces) {
    add_flat_tri(mesh, c[0], c[1], c[2], {});
    add_flat_tri(mesh, c[0], c[2], c[3], {});
  }
  return mesh;
}

// The axis is y, from -0.5 to 0.5, and the bottom radius is 1; only the top radius varies. Each
// segment adds its piece of the side and of the caps, so the mesh is closed once the ring is.
TriMesh make_cylinder(unsigned segments, float top_radius) {
  TriMesh mesh;
  const float n = static_cast<float>(segments);
  const float r = top_radius;
  for (unsigned i = 0; i < segments; ++i) {
    // Wrapping to index 0 reuses the first angle exactly, so no sliver opens at the seam.
    const unsigned next = i + 1 == segments ? 0 : i + 1;
    const float a0 = angle_step(static_cast<float>(i), n);
    const float a1 = angle_step(static_cast<float>(next), n);
    const float c0 = util::cos_f(a0), s0 = util::sin_f(a0);
    const float c1 = util::cos_f(a1), s1 = util::sin_f(a1);
    const Vec3 b0{c0, -0.5f, s0};
    const Vec3 b1{c1, -0.5f, s1};
    // Near zero the top ring would collapse to a point and leave triangles without area, so a cone
    // gets one side facet per segment and no top cap. Its inner point sits lower on the axis,
    // where the cone is wider.
    if (r > 0.0001f) {
      const Vec3 t0{r * c0, 0.5f, r * s0};
      const Vec3 t1{r * c1, 0.5f, r * s1};
      add_flat_tri(mesh, b0, b1, t1, {});
      add_flat_tri(mesh, b0, t1, t0, {});
      add_flat_tri_facing(mesh, {0.0f, 0.5f, 0.0f}, t0, t1, {0.0f, 1.0f, 0.0f});
    } else {
      add_flat_tri(mesh, b0, b1, {0.0f, 0.5f, 0.0f}, {0.0f, -0.2f, 0.0f});
    }
    add_flat_tri_facing(mesh, {0.0f, -0.5f, 0.0f}, b0, b1, {0.0f, -1.0f, 0.0f});
  }
  return mesh;
}

// With amount 0 this is a plain unit sphere and the seed has no effect. Otherwise two layers of
// noise push each point in or out before flat facets are laid over the grid.
TriMesh make_sphere(float seed, unsigned rings, unsigned segments, float amount, float frequency) {
  TriMesh mesh;
  if (rings == 0 || segments == 0) return mesh;
  Grid p{segments + 1, std::vector<Vec3>((rings + 1) * (segments + 1))};
  const float c = amount;
  const float d = frequency;
  for (unsigned i = 0; i <= rings; ++i) {
    const float lambda = row_latitude(i, rings);
    for (unsigned j = 0; j <= segments; ++j) {
      const Vec3 u =
          sphere_direction(lambda, angle_step(static_cast<float>(j), static_cast<float>(segments)));
      float radius = 1.0f;
      if (c > 0.0f) {
        // The seed shifts where the noise is sampled, so different seeds give different lumps at
        // the same frequency.
        const float o1 = value_noise(d * u.x + 7.0f * seed, d * u.y, d * u.z + seed);
        const float d2 = 2.3f * d;
        const float o2 = value_noise(d2 * u.x + seed, d2 * u.y, d2 * u.z);
        // The weights add up to 1 and the noise lies between 0 and 1, so the radius stays within
        // half of amount around 1: an amount of 0.6 gives 0.7 to 1.3.
        radius = 1.0f - 0.5f * c + c * (0.65f * o1 + 0.35f * o2);
      }
      p.at(i, j) = u * radius;
    }
  }
  for (unsigned i = 0; i < rings; ++i) {
    for (unsigned j = 0; j < segments; ++j) {
      const Vec3 a = p.at(i, j), b = p.at(i, j + 1), cc = p.at(i + 1, j), dd = p.at(i + 1, j + 1);
      add_flat_tri(mesh, a, b, dd, {});
      add_flat_tri(mesh, a, dd, cc, {});
    }
  }
  return mesh;
}

// The ring has radius 1 in the x-z plane, and the tube is swept around it.
TriMesh make_torus(float tube_radius, unsigned ring_segments, unsigned tube_segments) {
  TriMesh mesh;
  const float m = static_cast<float>(ring_segments);
  const float k = static_cast<float>(tube_segments);
  const float t = tube_radius;
  auto point = [t](float theta, float phi) {
    const float r = 1.0f + t * util::cos_f(phi);
    return Vec3{r * util::cos_f(theta), t * util::sin_f(phi), r * util::sin_f(theta)};
  };
  for (unsigned i = 0; i < ring_segments; ++i) {
    const float fi = static_cast<float>(i);
    const float th0 = angle_step(fi, m);
    const float th1 = angle_step(fi + 1.0f, m);
    const float thm = angle_step(fi + 0.5f, m);
    // The inner point is the tube's centre halfway along this segment. The origin lies in the hole
    // of the ring, so using it would turn the facets on the hole's side inward.
    const Vec3 inside{util::cos_f(thm), 0.0f, util::sin_f(thm)};
    for (unsigned j = 0; j < tube_segments; ++j) {
      const float fj = static_cast<float>(j);
      const float ph0 = angle_step(fj, k);
      const float ph1 = angle_step(fj + 1.0f, k);
      const Vec3 p00 = point(th0, ph0), p10 = point(th1, ph0);
      const Vec3 p11 = point(th1, ph1), p01 = point(th0, ph1);
      add_flat_tri(mesh, p00, p10, p11, inside);
      add_flat_tri(mesh, p00, p11, p01, inside);
    }
  }
  return mesh;
}

// Unlike make_sphere this shades smoothly. It needs three passes: place the points, sum the facet
// normals at each vertex, then emit triangles. Emission has to wait because a vertex collects
// normals from neighbouring cells that are visited later.
TriMesh make_blob(float seed, float amount, float frequency) {
  constexpr unsigned kRows = 18;
  constexpr unsigned kColumns = 28;
  Grid p{kColumns + 1, std::vector<Vec3>((kRows + 1) * (kColumns + 1))};
  Grid nrm{kColumns + 1, std::vector<Vec3>((kRows + 1) * (kColumns + 1))};
  const float a = seed, b = amount, c = frequency;
  for (unsigned i = 0; i <= kRows; ++i) {
    const float lambda = row_latitude(i, kRows);
    for (unsigned j = 0; j <= kColumns; ++j) {
      // The remainder gives the last column the angle of column 0, so both ends of a row are the
      // same point and the surface closes exactly.
      const float mu = angle_step(static_cast<float>(j % kColumns), static_cast<float>(kColumns));
      const Vec3 u = sphere_direction(lambda, mu);
      const float n = value_noise(c * u.x + 7.0f * a, c * u.y, c * u.z + a);
      // An amount of 0.2 keeps the radius between 0.9 and 1.1.
      p.at(i, j) = u * (1.0f - 0.5f * b + b * n);
    }
  }
  for (unsigned i = 0; i < kRows; ++i) {
    for (unsigned j = 0; j < kColumns; ++j) {
      const Vec3 A = p.at(i, j), B = p.at(i, j + 1), C = p.at(i + 1, j), D = p.at(i + 1, j + 1);
      // Adds the cross products at corners A and B. They are not normalised, so larger cells weigh
      // more in the vertex normals.
      Vec3 f = cross(B - A, C - A) + cross(D - B, A - B);
      // Longitude crossed with latitude points inward here: at mu = 0 on the equator, +z × +y is
      // -x. Comparing with the cell's own position turns the sum outward.
      if (util::dot(f, (A + D) / 2.0f) < 0.0f) f = -f;
      nrm.at(i, j) = nrm.at(i, j) + f;
      nrm.at(i, j + 1) = nrm.at(i, j + 1) + f;
      nrm.at(i + 1, j + 1) = nrm.at(i + 1, j + 1) + f;
      nrm.at(i + 1, j) = nrm.at(i + 1, j) + f;
    }
  }
  for (unsigned i = 0; i <= kRows; ++i) {
    // The first and last columns are the same points but each has collected only the cells on its
    // own side. Both get the full sum; otherwise a shading crease would run from pole to pole.
    const Vec3 seam = nrm.at(i, 0) + nrm.at(i, kColumns);
    nrm.at(i, 0) = seam;
    nrm.at(i, kColumns) = seam;
  }
  TriMesh mesh;
  for (unsigned i = 0; i < kRows; ++i) {
    for (unsigned j = 0; j < kColumns; ++j) {
      const Vec3 A = p.at(i, j), B = p.at(i, j + 1), C = p.at(i + 1, j), D = p.at(i + 1, j + 1);
      const Vec3 nA = nrm.at(i, j), nB = nrm.at(i, j + 1);
      const Vec3 nC = nrm.at(i + 1, j), nD = nrm.at(i + 1, j + 1);
      add_smooth_tri(mesh, A, B, D, nA, nB, nD, {});
      add_smooth_tri(mesh, A, D, C, nA, nD, nC, {});
    }
  }
  return mesh;
}

// Both halves rise from the outline through a ring shrunk halfway to the centroid up to an apex,
// and an upright band joins them. For height 2 the band ends at 0.16, the ring lies at 0.84 and
// the apex at 1, mirrored below.
TriMesh make_gem(std::span<const Vec2> outline, float height) {
  TriMesh mesh;
  const std::size_t n = outline.size();
  if (n == 0) return mesh;
  const Vec2 centre = outline_mean(outline);
  const float cx = centre.x, cz = centre.z;
  const float h = height;
  // Each facet faces away from the middle plane on its own half. Facing away from a point
  // below the apex would turn the facets over the reflex corners of a concave outline inward.
  for (const float s : {1.0f, -1.0f}) {
    const float yr = 0.08f * h * s;
    const float ym = 0.42f * h * s;
    const Vec3 apex{cx, 0.5f * h * s, cz};
    const Vec3 up{0.0f, s, 0.0f};
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 p0 = outline[i];
      const Vec2 p1 = outline[(i + 1) % n];
      const Vec3 r0{p0.x, yr, p0.z};
      const Vec3 r1{p1.x, yr, p1.z};
      const Vec3 m0{cx + (p0.x - cx) / 2.0f, ym, cz + (p0.z - cz) / 2.0f};
      const Vec3 m1{cx + (p1.x - cx) / 2.0f, ym, cz + (p1.z - cz) / 2.0f};
      add_flat_tri_facing(mesh, r0, r1, m1, up);
      add_flat_tri_facing(mesh, r0, m1, m0, up);
      add_flat_tri_facing(mesh, m0, m1, apex, up);
    }
  }
  // The band faces away from the outline's interior. Which side that is follows from the
  // outline's turning sense, so the band is right for outlines that are not star-shaped about
  // their centroid too; a degenerate outline falls back to facing away from the centroid.
  float twice_area = 0.0f;
  // Twice the signed area: the corners (0, 0), (1, 0), (1, 1) give 0 + 1 + 0 = 1, a positive turn.
  // Their first edge then has (dx, dz) = (1, 0) and its outside is -z.
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 p0 = outline[i];
    const Vec2 p1 = outline[(i + 1) % n];
    twice_area += p0.x * p1.z - p1.x * p0.z;
  }
  const float band = 0.08f * h;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 p0 = outline[i];
    const Vec2 p1 = outline[(i + 1) % n];
    const Vec3 t0{p0.x, band, p0.z}, t1{p1.x, band, p1.z};
    const Vec3 b0{p0.x, -band, p0.z}, b1{p1.x, -band, p1.z};
    if (twice_area == 0.0f) {
      add_flat_tri(mesh, t0, t1, b1, {cx, 0.0f, cz});
      add_flat_tri(mesh, t0, b1, b0, {cx, 0.0f, cz});
      continue;
    }
    // An outline of positive area in (x, z) turns from +x toward +z; the outside of each of
    // its edges (dx, dz) then lies along (dz, -dx).
    const float sign = twice_area > 0.0f ? 1.0f : -1.0f;
    const Vec3 out{(p1.z - p0.z) * sign, 0.0f, -(p1.x - p0.x) * sign};
    add_flat_tri_facing(mesh, t0, t1, b1, out);
    add_flat_tri_facing(mesh, t0, b1, b0, out);
  }
  return mesh;
}

// Joins neighbouring sections with walls and closes both ends. Corners are paired by index, so
// outlines should start at matching corners and run the same way round, or the walls twist. Fewer
// than two sections give an empty mesh.
TriMesh loft_sections(std::span<const LoftSection> sections) {
  TriMesh mesh;
  auto mean = [](const LoftSection& s) {
    LoftSection::Point sum{};
    for (const auto& p : s.outline) sum = {sum.x + p.x, sum.y + p.y};
    const float n = static_cast<float>(s.outline.size());
    return LoftSection::Point{sum.x / n, sum.y / n};
  };
  auto at = [](const LoftSection& s, std::size_t i) {
    return Vec3{s.outline[i].x, s.outline[i].y, s.z};
  };
  for (std::size_t k = 0; k + 1 < sections.size(); ++k) {
    const LoftSection& l0 = sections[k];
    const LoftSection& l1 = sections[k + 1];
    // When the counts differ, the wall uses only the corners both outlines have. An empty outline
    // skips the pair, which also keeps mean from dividing by zero.
    const std::size_t m = std::min(l0.outline.size(), l1.outline.size());
    if (m == 0) continue;
    const auto m0 = mean(l0), m1 = mean(l1);
    const Vec3 inside{(m0.x + m1.x) / 2.0f, (m0.y + m1.y) / 2.0f, (l0.z + l1.z) / 2.0f};
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t next = i + 1 == m ? 0 : i + 1;
      const Vec3 a = at(l0, i), b = at(l0, next), c = at(l1, next), d = at(l1, i);
      add_flat_tri(mesh, a, b, c, inside);
      add_flat_tri(mesh, a, c, d, inside);
    }
  }
  if (sections.size() < 2) return mesh;
  auto cap = [&](const LoftSection& s, const LoftSection& neighbour) {
    const std::size_t n = s.outline.size();
    if (n == 0) return;
    // An end cap looks away from its neighbour, whichever way the sections are ordered: for z = 0,
    // 1, 3 the first faces -z and the last +z.
    const Vec3 facing{0.0f, 0.0f, s.z < neighbour.z ? -1.0f : 1.0f};
    const auto m = mean(s);
    const Vec3 centre{m.x, m.y, s.z};
    for (std::size_t i = 0; i < n; ++i) {
      add_flat_tri_facing(mesh, centre, at(s, i), at(s, (i + 1) % n), facing);
    }
  };
  cap(sections.front(), sections[1]);
  cap(sections.back(), sections[sections.size() - 2]);
  return mesh;
}

// The plate is centred on y = 0, so thickness 0.2 spans -0.1 to 0.1. Its caps are fans around the
// mean of the corners, and the walls face away from that same point, so each edge needs it on its
// inner side.
TriMesh extrude_outline(std::span<const Vec2> outline, float thickness) {
  TriMesh mesh;
  const std::size_t n = outline.size();
  if (n == 0) return mesh;
  const Vec2 centre = outline_mean(outline);
  const float cx = centre.x, cz = centre.z;
  const float h = thickness / 2.0f;
  for (std::size_t i = 1; i <= n; ++i) {
    const Vec2 p = outline[i - 1];
    // At i = n the remainder picks corner 0, which closes the outline.
    const Vec2 q = outline[i % n];
    add_flat_tri_facing(mesh, {cx, h, cz}, {p.x, h, p.z}, {q.x, h, q.z}, {0.0f, 1.0f, 0.0f});
    add_flat_tri_facing(mesh, {cx, -h, cz}, {p.x, -h, p.z}, {q.x, -h, q.z}, {0.0f, -1.0f, 0.0f});
    add_flat_tri(mesh, {p.x, h, p.z}, {q.x, h, q.z}, {q.x, -h, q.z}, {cx, 0.0f, cz});
    add_flat_tri(mesh, {p.x, h, p.z}, {q.x, -h, q.z}, {p.x, -h, p.z}, {cx, 0.0f, cz});
  }
  return mesh;
}

}  // namespace geom
