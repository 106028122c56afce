/*
 * Computes brightness, height, roughness and the other values of a texel from noise formulas and
 * turns 512 × 512 of them into RGBA8 images. The formulas are templates over a noise source and a
 * plate source, so one set of expressions runs on the plain functions or on lookup tables. For a
 * whole image, each_sample runs one texel with a recorder, builds tables in the recorded order and
 * then walks the rows, rewinding the tables' cursors before each texel. Heights are kept aside,
 * since a normal needs its neighbours' heights and is made after the last texel.
 */
#include "textures/surface.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "textures/gamma.hpp"
#include "textures/images.hpp"
#include "textures/noise_detail.hpp"
#include "util/mathf.hpp"

namespace textures {
namespace {

constexpr int kN = kSurfaceSize;
static_assert((kN & (kN - 1)) == 0, "the normal map wraps with a mask");

// Indexed by the numeric value of TextureKind, so the rows must keep the enum's order. `emissive`
// also decides whether the fourth pixel buffer exists at all.
struct KindInfo {
  float tint[3];
  float normal_strength;
  bool emissive;
};
const KindInfo& info(TextureKind kind) {
  static constexpr std::array<KindInfo, 4> kInfo{{
      {{1.0f, 1.0f, 1.0f}, 5.0f, false},   // Plating
      {{1.0f, 0.98f, 0.94f}, 4.0f, true},  // Panels
      {{0.9f, 1.0f, 0.95f}, 3.0f, true},   // Cells
      {{1.0f, 0.96f, 0.9f}, 3.5f, false},  // Rock
  }};
  const auto i = static_cast<std::size_t>(kind);
  // An enum value cast from a number above 3 stops here instead of reading past the table;
  // sample() relies on this, as its switch has no default.
  if (i >= kInfo.size()) {
    std::fprintf(stderr, "generate_texture: Art %zu\n", i);
    std::abort();
  }
  return kInfo[i];
}

float limit01_from_zero(float q) {
  return std::min(q < 0.0f ? 0.0f : q, 1.0f);
}

// ---- the hull plates of Plating, plain and cached ----

struct Plate {
  // Starts again at 0 in each band; plating adds 64 · band to get a number unique in the image.
  std::uint32_t index = 0;  // plate number within the band
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

std::uint32_t band_shift(std::uint32_t band) {
  return util::sat_cast<std::uint32_t>(hash3(static_cast<float>(band), 1.0f, 9.0f) * 512.0f);
}

// The plate of the band under the shifted column xs (< 512), laid out from the left.
Plate find_plate(std::uint32_t band, std::uint32_t xs) {
  // Widths are 48 + 16·q with q from 0 to 7, so 48 to 160 pixels. If the first q is 2, that plate
  // covers columns 0 to 79 and column 80 moves on to the next. At 48 or more per plate, 512
  // columns hold at most 11 plates, which keeps the index below the 64 numbers reserved per band.
  // The last plate's end may lie beyond 512; the caller cuts it.
  std::uint32_t start = 0;
  for (std::uint32_t i = 0;; ++i) {
    const std::uint32_t q = util::sat_cast<std::uint32_t>(
        hash3(static_cast<float>(band), static_cast<float>(i), 4.0f) * 8.0f);
    const std::uint32_t end = start + 48 + 16 * q;
    if (end > xs) return {i, start, end};
    start = std::min(end, 512u);
  }
}

struct PlateLook {
  float shade, jh, jr;
};
// The shade lies between 0.8 and 1, and a second hash above 0.85 darkens the plate further, for
// example from 0.9 to 0.63. jh is centred on zero so that plates can sit higher or lower than the
// average, while jr only adds roughness.
PlateLook plate_look(std::uint32_t id) {
  const float f = static_cast<float>(id);
  float shade = hash3(f, 2.0f, 1.0f) * 0.2f + 0.8f;
  if (hash3(f, 7.0f, 3.0f) > 0.85f) shade = shade * 0.7f;
  return {shade, hash3(f, 5.0f, 2.0f) - 0.5f, hash3(f, 3.0f, 6.0f)};
}

struct PlainPlates {
  std::uint32_t shift(std::uint32_t band) const { return band_shift(band); }
  Plate plate(std::uint32_t band, std::uint32_t xs) const { return find_plate(band, xs); }
  PlateLook look(std::uint32_t id) const { return plate_look(id); }
};

// Answers the same three questions as PlainPlates from tables, for the 8 bands of 64 rows. Valid
// only for bands 0 to 7 and columns below 512.
struct CachedPlates {
  std::array<std::uint32_t, 8> shifts{};
  std::vector<Plate> plates;     // band · 512 + xs
  std::vector<PlateLook> looks;  // by plate number
  CachedPlates() {
    plates.resize(8 * 512);
    std::uint32_t ids = 0;
    for (std::uint32_t b = 0; b < 8; ++b) {
      shifts[b] = band_shift(b);
      for (std::uint32_t xs = 0; xs < 512; ++xs) {
        plates[b * 512 + xs] = find_plate(b, xs);
        // One past the highest plate number seen. If band 7 ends with plate 6, this is 448 + 6 + 1
        // = 455, and the unused numbers between bands get entries too, so that look() can index
        // directly.
        ids = std::max(ids, plates[b * 512 + xs].index + 64 * b + 1);
      }
    }
    looks.resize(ids);
    for (std::uint32_t id = 0; id < ids; ++id) looks[id] = plate_look(id);
  }
  std::uint32_t shift(std::uint32_t band) const { return shifts[band]; }
  Plate plate(std::uint32_t band, std::uint32_t xs) const { return plates[band * 512 + xs]; }
  PlateLook look(std::uint32_t id) const { return looks[id]; }
};

// ---- the four kinds' formulas over any noise source ----

template <class Noise, class Plates>
SurfaceSample plating(Noise& noise, const Plates& plates, int x, int y, float u, float v) {
  const auto ux = static_cast<std::uint32_t>(x);
  const auto uy = static_cast<std::uint32_t>(y);
  // Bands are 64 rows high: y = 130 is row 2 of band 2. Each band is then rotated sideways by its
  // own shift, so that the vertical seams of neighbouring bands need not line up.
  const std::uint32_t b = uy >> 6;
  const std::uint32_t ry = uy & 63;
  const std::uint32_t xs = (ux + plates.shift(b)) & 511;
  const Plate p = plates.plate(b, xs);
  const std::uint32_t px = xs - p.start;
  // A plate reaching past column 512 is cut there, so its right seam falls where the rotated row
  // wraps. No subtraction below can go under zero, because px is less than w and ry is at most 63.
  const std::uint32_t w = std::min(p.end, 512u) - p.start;
  // Whole pixels to the nearest plate edge, 0 on the edge itself. With a plate of columns 0 to 79,
  // xs = 77 and ry = 10, the right side wins with 79 - 77 = 2.
  const float d = static_cast<float>(std::min(63 - ry, std::min(ry, std::min(w - 1 - px, px))));
  const PlateLook look = plates.look(p.index + 64 * b);

  // Full strength at d = 0, about 0.84 at 1, 0.04 at 2 and zero from 3 on.
  const float seam = 1.0f - smooth(clamp01((d - 0.6f) / 1.6f));
  // d is whole, so rivets lie 4 to 6 pixels inside the edge: two columns out of 14, moving one
  // column every three rows.
  const float rivet = (d >= 4.0f && d < 6.5f && (uy / 3 + ux) % 14 <= 1) ? 0.25f : 0.0f;

  const float wear = detail::fbm(noise, u, 0.25f * v, 4, 4, 11.0f);
  const float grime = smooth(clamp01((wear - 0.45f) / 0.35000002f));

  // Two octaves written out as detail::fbm would weigh them: 0.5 and 0.25, divided by their sum
  // 0.75, with layers 17 apart.
  const float streak = ((noise.tile(8.0f * u, 64.0f * v, 16, 5.0f) * 0.5f + 0.0f) +
                        noise.tile(16.0f * u, 128.0f * v, 32, 22.0f) * 0.25f) /
                       0.75f;
  const float hi = smooth(clamp01((streak - 0.82f) / 0.13f)) * 0.4f;
  const float fine = detail::fbm(noise, u, v, 32, 3, 2.0f);

  SurfaceSample s;
  s.brightness = (1.0f - seam * 0.55f) *
                 ((((fine * 0.08f + 0.92f) * look.shade) + grime * (-0.22f)) + hi * 0.15f);
  // Heights need no clamping: the normal map uses only differences, so the constant part cancels
  // out there. The 0.35 drop at a seam is what shows as a groove.
  s.height = (((1.0f - seam) * 0.35f + 0.55f) + rivet) + look.jh * 0.08f;
  s.roughness = std::min(
      std::max(seam * 0.2f + (((look.jr * 0.2f + 0.42f) + grime * 0.35f) - hi * 0.2f), 0.15f),
      1.0f);
  s.metallic = clamp01((seam * (-0.6f) + 1.0f) + grime * (-0.3f));
  s.emissive = 0.0f;
  return s;
}

template <class Noise>
SurfaceSample panels(Noise& noise, float u, float v) {
  const Cellular f = noise.cell(u, v, 11, 21.0f);
  // Shifting u by 0.37 moves the fine cells against the large ones; the noise has period 1, so the
  // pattern still repeats at the image edge.
  const Cellular g = noise.cell(u + 0.37f, v, 22, 33.0f);
  // Cuts the image into 3 × 3 squares with the origin in the middle of each. Truncation acts as
  // floor here because u and v are never negative.
  const float gx = (3.0f * u - std::trunc(3.0f * u)) - 0.5f;
  const float gy = (3.0f * v - std::trunc(3.0f * v)) - 0.5f;
  const auto ring =
      static_cast<float>(std::hypot(static_cast<double>(gx), static_cast<double>(gy)));
  // Distance from a circle of radius 0.31. A point at 0.31 gives 0 and so a full ring; at 0.33 it
  // is (0.02 - 0.006) / 0.014 = 1 and the ring is gone.
  const float q0 = limit01_from_zero((std::abs(ring - 0.31f) - 0.006f) / 0.0139999995f);
  // The two nearest distances are equal on the border between cells, so f2 - f1 is 0 there and
  // grows inwards. Fine lines are full up to a gap of 0.015 and end at 0.045.
  const float q1 = limit01_from_zero(((g.f2 - g.f1) - 0.015f) / 0.030000001f);
  const float q2 = limit01_from_zero((f.f2 - f.f1) / 0.08f);
  const float h = smooth(q2);
  const float lines = 1.0f - smooth(q1);
  const float rings = 1.0f - smooth(q0);
  const float show_lines = f.value > 0.45f ? 1.0f : 0.0f;
  // Multiplying by h fades the glow to nothing at the borders of the large panels, whatever rings
  // or lines cross them.
  const float e = std::min(rings * 0.8f + lines * show_lines, 1.0f) * h;

  const float base = detail::fbm(noise, u, v, 8, 5, 41.0f);
  const float streak = ((noise.tile(64.0f * u, 64.0f * v, 64, 9.0f) * 0.5f + 0.0f) +
                        noise.tile(128.0f * u, 128.0f * v, 128, 26.0f) * 0.25f) /
                       0.75f;
  const float sh = smooth(clamp01((streak - 0.62f) / 0.07999998f)) * 0.2f;
  const float fine = detail::fbm(noise, 0.15f * u, 6.0f * v, 32, 3, 13.0f);

  SurfaceSample s;
  s.brightness = (1.0f - e * 0.2f) *
                 ((h * 0.2f + 0.8f) *
                  ((((f.value - 0.5f) * 0.06f + (base * 0.2f + 0.78f)) - sh) + fine * 0.08f));
  // Glowing parts are sunk by up to 0.25, so lines and rings also appear in the normal map.
  s.height = (base * 0.08f + (e * (-0.25f) + (h * 0.3f + 0.45f))) - sh * 0.2f;
  s.roughness = std::min(std::max((base * 0.2f + 0.72f) - e * 0.3f, 0.2f), 1.0f);
  s.metallic = e * 0.8f;
  s.emissive = e;
  return s;
}

template <class Noise>
SurfaceSample cells(Noise& noise, float u, float v) {
  const Cellular a = noise.cell(u, v, 9, 51.0f);
  const Cellular b = noise.cell(u, v, 27, 61.0f);
  const float base = detail::fbm(noise, u, v, 8, 5, 71.0f);
  // e0 marks the borders of the fine cells and e1 those of the coarse ones; both are 1 on the
  // border and 0 once the gap reaches the divisor.
  const float e0 = 1.0f - smooth(clamp01((b.f2 - b.f1) / 0.06f));
  const float e1 = 1.0f - smooth(clamp01((a.f2 - a.f1) / 0.09f));
  // Peaks at 1 on the feature point and reaches 0 at a distance of 1/1.2, about 0.83; at 0.5 it is
  // 0.4.
  const float dome = clamp01(1.0f - 1.2f * a.f1);
  const float tone = a.value * 0.15f + (base * 0.5f + 0.55f);
  SurfaceSample s;
  s.brightness = ((1.0f - e1 * 0.6f) * tone) * (1.0f - e0 * 0.25f);
  s.height = (((dome * 0.7f + 0.2f) - e1 * 0.35f) - e0 * 0.1f) + base * 0.1f;
  s.roughness = std::min(std::max(e1 * 0.3f + (base * 0.25f + 0.18f), 0.08f), 1.0f);
  s.metallic = 0.0f;
  s.emissive = std::min(e0 * 0.35f + e1, 1.0f);
  return s;
}

template <class Noise>
SurfaceSample rock(Noise& noise, float u, float v) {
  const float base = detail::fbm(noise, u, v, 4, 6, 81.0f);
  const float grain = detail::fbm(noise, u, v, 64, 3, 101.0f);
  const Cellular c = noise.cell(u, v, 7, 91.0f);
  const float rc = c.value * 0.18f + 0.32f;
  float crater = 0.0f;
  // Only points inside the crater radius change. For a cell value of 0.5, rc is 0.41 and the rim
  // starts at 0.3075: the centre goes down to -0.5 and the height climbs to +0.25 just inside rc.
  // No noise is requested in this branch, which keeps the request order the same for every texel.
  if (c.f1 < rc) {
    const float inner = 0.75f * rc;
    const float bowl = 1.0f - c.f1 / rc;
    crater = smooth(clamp01((c.f1 - inner) / (rc - inner))) * 0.25f + (bowl * bowl) * (-0.5f);
  }
  SurfaceSample s;
  s.brightness = crater * 0.3f + ((base * 0.45f + 0.6f) + grain * 0.12f);
  s.height = (base * 0.6f + crater) + grain * 0.15f;
  s.roughness = grain * 0.15f + 0.85f;
  s.metallic = 0.0f;
  s.emissive = 0.0f;
  return s;
}

template <class Noise, class Plates>
SurfaceSample sample(TextureKind kind, Noise& noise, const Plates& plates, int x, int y) {
  // The factor is exactly 1/512, so u and v carry no rounding error and stay below 1: x = 511
  // gives 0.998046875.
  const float u = static_cast<float>(x) * 0.001953125f;
  const float v = static_cast<float>(y) * 0.001953125f;
  SurfaceSample s;
  switch (kind) {
    case TextureKind::Plating:
      s = plating(noise, plates, x, y, u, v);
      break;
    case TextureKind::Panels:
      s = panels(noise, u, v);
      break;
    case TextureKind::Cells:
      s = cells(noise, u, v);
      break;
    case TextureKind::Rock:
      s = rock(noise, u, v);
      break;
  }
  // Tints are set after the formula because none of the formulas fills them.
  const KindInfo& k = info(kind);
  s.tint_r = k.tint[0];
  s.tint_g = k.tint[1];
  s.tint_b = k.tint[2];
  return s;
}

// ---- cached noise: every lattice and cell value that a kind needs, computed once ----

// Notes which noises a kind asks for, in the order it asks for them per texel.
struct RecordNoise {
  struct TileKey {
    std::int32_t period;
    float layer;
  };
  struct CellKey {
    std::int32_t cells;
    float seed;
  };
  std::vector<TileKey> tiles;
  std::vector<CellKey> cells;
  // The coordinates are dropped because a table depends on period and layer alone. The returned
  // value is a filler; no formula chooses its next noise request by an earlier result.
  float tile(float, float, std::int32_t period, float layer) {
    tiles.push_back({period, layer});
    return 0.5f;
  }
  Cellular cell(float, float, std::int32_t n, float seed) {
    cells.push_back({n, seed});
    return {0.5f, 0.6f, 0.5f};
  }
};

// Stops the program, since going on would mix values from the wrong table into the image without
// any sign.
[[noreturn]] void noise_order_broken() {
  std::fprintf(stderr, "generate_texture: Rauschfolge weicht von der Aufzeichnung ab\n");
  std::abort();
}

// What one coordinate of a tile noise contributes: its two wrapped lattice columns (or rows)
// and its weight. Every argument of the kinds' noises depends on the texel's column alone or
// on its row alone, so these are kept per column and per row and reused.
struct TileAxis {
  float arg = std::numeric_limits<float>::quiet_NaN();  // never equal: not yet computed
  std::int32_t w0 = 0;
  std::int32_t w1 = 0;
  float weight = 0.0f;
};
// For t = 15.5 and period 16 the corners are 15 and 16, wrapped to 15 and 0, with weight 0.5.
// Wrapping the second corner is what joins the far edge to the near one.
TileAxis tile_axis(float t, std::int32_t period) {
  const float f = std::floor(t);
  const std::int32_t i0 = util::sat_cast<std::int32_t>(f);
  const std::int32_t i1 = util::sat_cast<std::int32_t>(f + 1.0f);
  return {t, wrap(i0, period), wrap(i1, period), smooth(t - f)};
}

// The lattice of one (period, layer): hash values at the wrapped corners.
struct TileTable {
  // Each table holds period² hashes. The largest here, the third grain octave of Rock with period
  // 256, costs 65536 hashes once instead of four for each of 262144 texels.
  std::int32_t period = 1;
  float layer = 0.0f;
  std::vector<float> h;  // row b · period + column a
  // Entries fill up during the first image row and serve all later rows, while the single `row`
  // entry is replaced when y changes.
  std::vector<TileAxis> columns;
  TileAxis row;
  TileTable(std::int32_t p, float k)
      : period(p), layer(k), h(std::size_t(p) * p), columns(kSurfaceSize) {
    for (std::int32_t b = 0; b < p; ++b) {
      for (std::int32_t a = 0; a < p; ++a) {
        h[std::size_t(b) * p + a] = hash3(static_cast<float>(a), static_cast<float>(b), k);
      }
    }
  }
  float at(std::int32_t wa, std::int32_t wb) const { return h[std::size_t(wb) * period + wa]; }
};

// The cells that a cellular noise searches along one coordinate.
struct CellAxis {
  float arg = std::numeric_limits<float>::quiet_NaN();
  float p = 0.0f;             // the coordinate in cells
  std::int32_t wrapped[3]{};  // the three searched cells, wrapped
  float unwrapped[3]{};       // and as floats, unwrapped
};
CellAxis cell_axis(float t, std::int32_t n) {
  CellAxis a;
  a.arg = t;
  a.p = t * static_cast<float>(n);
  // Widened to 64 bits so that c - 1 and c + 1 cannot overflow, even when the cast has saturated.
  const std::int64_t c = util::sat_cast<std::int32_t>(std::floor(a.p));
  for (int k = 0; k < 3; ++k) {
    // At t = 0 with 11 cells the wrapped indices are 10, 0, 1 and the unwrapped positions -1, 0,
    // 1. The first picks the stored point; the second places it on the near side, so distances
    // across the image edge come out right.
    a.wrapped[k] = detail::wrap64(c - 1 + k, n);
    a.unwrapped[k] = static_cast<float>(c - 1 + k);
  }
  return a;
}

// The feature points of one (cells, seed).
struct CellTable {
  std::int32_t cells = 1;
  float seed = 0.0f;
  std::vector<detail::CellPoint> points;  // row wj · cells + column wi
  std::vector<CellAxis> columns;
  CellAxis row;
  CellTable(std::int32_t n, float s)
      : cells(n), seed(s), points(std::size_t(n) * n), columns(kSurfaceSize) {
    const detail::CellSeed cs = detail::cell_seed(s);
    for (std::int32_t j = 0; j < n; ++j) {
      for (std::int32_t i = 0; i < n; ++i) {
        points[std::size_t(j) * n + i] = detail::cell_point(cs, i, j);
      }
    }
  }
};

// Replays the recorded requests: the n-th tile or cell call of a texel uses the n-th table. A
// formula must therefore ask for the same noises in the same order at every texel.
struct CachedNoise {
  std::vector<TileTable> tiles;
  std::vector<CellTable> cell_tables;
  std::size_t next_tile = 0;
  std::size_t next_cell = 0;
  int column = 0;

  explicit CachedNoise(const RecordNoise& r) {
    tiles.reserve(r.tiles.size());
    for (const auto& k : r.tiles) tiles.emplace_back(k.period, k.layer);
    cell_tables.reserve(r.cells.size());
    for (const auto& k : r.cells) cell_tables.emplace_back(k.cells, k.seed);
  }
  // Must run before every texel; otherwise the cursors continue past the last table and the next
  // request aborts.
  void next_texel(int x) {
    next_tile = next_cell = 0;
    column = x;
  }

  float tile(float x, float y, std::int32_t period, float layer) {
    if (next_tile >= tiles.size()) noise_order_broken();
    TileTable& t = tiles[next_tile++];
    if (t.period != period || t.layer != layer) noise_order_broken();
    TileAxis& cx = t.columns[column];
    // Equality of the argument decides on reuse, so an argument that varied with the row as well
    // would still be correct, only recomputed each time.
    if (cx.arg != x) cx = tile_axis(x, period);
    if (t.row.arg != y) t.row = tile_axis(y, period);
    const TileAxis& cy = t.row;
    // Blends along x on both lattice rows, then along y. Regrouping this can change the last bits
    // and break the match with the uncached path.
    return lerp(lerp(t.at(cx.w0, cy.w0), t.at(cx.w1, cy.w0), cx.weight),
                lerp(t.at(cx.w0, cy.w1), t.at(cx.w1, cy.w1), cx.weight), cy.weight);
  }

  Cellular cell(float x, float y, std::int32_t n, float seed) {
    if (next_cell >= cell_tables.size()) noise_order_broken();
    CellTable& t = cell_tables[next_cell++];
    if (t.cells != n || t.seed != seed) noise_order_broken();
    CellAxis& ax = t.columns[column];
    if (ax.arg != x) ax = cell_axis(x, n);
    if (t.row.arg != y) t.row = cell_axis(y, n);
    const CellAxis& ay = t.row;
    // Both distances start at 9, more than any searched point can be away (at most 2 cells along
    // each axis), so nine visits always replace them. Rows run outside and columns inside; as ties
    // keep the earlier point, this order can decide `value`.
    Cellular out;
    for (int j = 0; j < 3; ++j) {
      const detail::CellPoint* row = &t.points[std::size_t(ay.wrapped[j]) * n];
      for (int i = 0; i < 3; ++i) {
        const detail::CellPoint& c = row[ax.wrapped[i]];
        detail::cell_visit(out, ax.unwrapped[i] + c.dx, ay.unwrapped[j] + c.dy, c.value, ax.p,
                           ay.p);
      }
    }
    return out;
  }
};

}  // namespace

SurfaceSample surface_sample(TextureKind kind, int x, int y) {
  detail::PlainNoise noise;
  return sample(kind, noise, PlainPlates{}, x, y);
}

namespace {

// Calls sink(index, sample) for every texel in row order, with the caches of the kind.
template <class Plates, class Sink>
void each_sample(TextureKind kind, const Plates& plates, Sink&& sink) {
  // Any texel would do for the trial run, since periods, layers, cell counts and seeds do not
  // depend on the position.
  RecordNoise record;
  sample(kind, record, plates, 0, 0);
  CachedNoise noise(record);
  for (int y = 0; y < kN; ++y) {
    for (int x = 0; x < kN; ++x) {
      noise.next_texel(x);
      sink(std::size_t(y) * kN + x, sample(kind, noise, plates, x, y));
    }
  }
}
template <class Sink>
void each_sample(TextureKind kind, Sink&& sink) {
  // Only the plating formula asks for plates, so the other kinds skip building the plate tables.
  if (kind == TextureKind::Plating) {
    each_sample(kind, CachedPlates{}, sink);
  } else {
    each_sample(kind, PlainPlates{}, sink);
  }
}

constexpr std::size_t kTexels = std::size_t(kN) * kN;

// Level-0 buffers with room for the mip chain that make_texture_image appends.
std::vector<std::uint8_t> pixel_buffer() {
  std::vector<std::uint8_t> v;
  // 262144 + 87381 = 349525 texels, or 1398100 bytes. Reserving first lets the later levels be
  // appended without moving the pixels.
  v.reserve(4 * (kTexels + (kTexels - 1) / 3));  // 4 · (512² + 256² + … + 1)
  v.resize(4 * kTexels);
  return v;
}

// Every byte of a texel but its normal; its height goes to `heights`.
void convert_texel(const KindInfo& k, const GammaTable& gamma, const SurfaceSample& s,
                   std::size_t i, SurfacePixels& px, std::vector<float>& heights) {
  std::uint8_t* o = &px.base_color[4 * i];
  // Limited before tinting, so a brightness above 1 keeps the tint's proportions instead of
  // washing out to white.
  const float l = clamp01(s.brightness);
  o[0] = gamma_byte(gamma, s.tint_r * l);
  o[1] = gamma_byte(gamma, s.tint_g * l);
  o[2] = gamma_byte(gamma, s.tint_b * l);
  o[3] = 255;

  o = &px.metal_rough[4 * i];
  o[0] = 255;
  // Only the lower end is limited here; the formulas keep roughness, metallic and emissive from
  // exceeding 1.
  o[1] = unit_byte(std::max(s.roughness, 0.0f));
  o[2] = unit_byte(std::max(s.metallic, 0.0f));
  o[3] = 255;

  // Without this test the write would go into an empty vector for the kinds that do not glow.
  if (k.emissive) {
    const std::uint8_t e = unit_byte(std::max(s.emissive, 0.0f));
    o = &px.emissive[4 * i];
    o[0] = o[1] = o[2] = e;
    o[3] = 255;
  }
  heights[i] = s.height;
}

// The tangent-space normals from the heights, neighbours wrapping around the edges.
void fill_normals(const KindInfo& k, const std::vector<float>& heights,
                  std::vector<std::uint8_t>& normal) {
  const float strength = k.normal_strength;
  const auto h = [&](int hx, int hy) {
    // The mask turns -1 into 511 and 512 into 0.
    return heights[std::size_t(hy & (kN - 1)) * kN + std::size_t(hx & (kN - 1))];
  };
  for (int y = 0; y < kN; ++y) {
    for (int x = 0; x < kN; ++x) {
      // A height difference of 0.1 at strength 5 gives nx = -0.5; with ny = 0 the normalised x is
      // -0.447, stored as about 0.276 of full scale. Flat ground stores 0.5, 0.5, 1.
      const float dx = h(x + 1, y) - h(x - 1, y);
      const float dy = h(x, y + 1) - h(x, y - 1);
      const float nx = dx * (-strength);
      const float ny = dy * (-strength);
      const float kk = 1.0f / std::sqrt((nx * nx + ny * ny) + 1.0f);
      std::uint8_t* o = &normal[4 * (std::size_t(y) * kN + x)];
      o[0] = unit_byte((nx * kk) * 0.5f + 0.5f);
      o[1] = unit_byte((ny * kk) * 0.5f + 0.5f);
      o[2] = unit_byte(kk * 0.5f + 0.5f);
      o[3] = 255;
    }
  }
}

SurfacePixels empty_pixels(const KindInfo& k) {
  SurfacePixels px;
  px.base_color = pixel_buffer();
  px.metal_rough = pixel_buffer();
  px.normal = pixel_buffer();
  if (k.emissive) px.emissive = pixel_buffer();
  return px;
}

}  // namespace

std::vector<SurfaceSample> surface_samples(TextureKind kind) {
  std::vector<SurfaceSample> out(kTexels);
  each_sample(kind, [&](std::size_t i, const SurfaceSample& s) { out[i] = s; });
  return out;
}

SurfacePixels surface_pixels(TextureKind kind, std::span<const SurfaceSample> samples) {
  // The conversion indexes samples, buffers and heights by the same fixed count, so any other size
  // would read or write out of bounds.
  if (samples.size() != kTexels) {
    std::fprintf(stderr, "surface_pixels: %zu Proben\n", samples.size());
    std::abort();
  }
  const KindInfo& k = info(kind);
  const GammaTable& gamma = gamma_table();
  SurfacePixels px = empty_pixels(k);
  std::vector<float> heights(kTexels);
  for (std::size_t i = 0; i < kTexels; ++i) convert_texel(k, gamma, samples[i], i, px, heights);
  fill_normals(k, heights, px.normal);
  return px;
}

// Converts each texel as soon as it is sampled, keeping only the heights for the normals.
SurfacePixels generate_pixels(TextureKind kind) {
  const KindInfo& k = info(kind);
  const GammaTable& gamma = gamma_table();
  SurfacePixels px = empty_pixels(k);
  // Takes 1 MiB, where keeping whole samples of eight floats would take 8 MiB.
  std::vector<float> heights(kTexels);
  each_sample(kind, [&](std::size_t i, const SurfaceSample& s) {
    convert_texel(k, gamma, s, i, px, heights);
  });
  fill_normals(k, heights, px.normal);
  return px;
}

TextureSet generate_texture(TextureKind kind, engine::Assets<engine::Image>& images) {
  SurfacePixels px = generate_pixels(kind);
  TextureSet set;
  // The first flag is true for the two sRGB images and false for those holding plain data. Each
  // buffer is moved out, so px must not be read afterwards.
  set.base_color = images.add(make_texture_image(kN, std::move(px.base_color), true, true));
  set.metal_rough = images.add(make_texture_image(kN, std::move(px.metal_rough), false, true));
  set.normal = images.add(make_texture_image(kN, std::move(px.normal), false, true));
  if (info(kind).emissive) {
    set.emissive = images.add(make_texture_image(kN, std::move(px.emissive), true, true));
  }
  return set;
}

}  // namespace textures
