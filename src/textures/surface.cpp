#include "textures/surface.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "textures/images.hpp"
#include "textures/noise_detail.hpp"
#include "util/mathf.hpp"

namespace textures {
namespace {

constexpr int kN = kSurfaceSize;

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
  std::uint32_t index = 0;  // plate number within the band
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

std::uint32_t band_shift(std::uint32_t band) {
  return util::sat_cast<std::uint32_t>(hash3(static_cast<float>(band), 1.0f, 9.0f) * 512.0f);
}

// The plate of the band under the shifted column xs (< 512), laid out from the left.
Plate find_plate(std::uint32_t band, std::uint32_t xs) {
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
  const std::uint32_t b = uy >> 6;
  const std::uint32_t ry = uy & 63;
  const std::uint32_t xs = (ux + plates.shift(b)) & 511;
  const Plate p = plates.plate(b, xs);
  const std::uint32_t px = xs - p.start;
  const std::uint32_t w = std::min(p.end, 512u) - p.start;
  const float d = static_cast<float>(std::min(63 - ry, std::min(ry, std::min(w - 1 - px, px))));
  const PlateLook look = plates.look(p.index + 64 * b);

  const float seam = 1.0f - smooth(clamp01((d - 0.6f) / 1.6f));
  const float rivet = (d >= 4.0f && d < 6.5f && (uy / 3 + ux) % 14 <= 1) ? 0.25f : 0.0f;

  const float wear = detail::fbm(noise, u, 0.25f * v, 4, 4, 11.0f);
  const float grime = smooth(clamp01((wear - 0.45f) / 0.35000002f));

  const float streak = ((noise.tile(8.0f * u, 64.0f * v, 16, 5.0f) * 0.5f + 0.0f) +
                        noise.tile(16.0f * u, 128.0f * v, 32, 22.0f) * 0.25f) /
                       0.75f;
  const float hi = smooth(clamp01((streak - 0.82f) / 0.13f)) * 0.4f;
  const float fine = detail::fbm(noise, u, v, 32, 3, 2.0f);

  SurfaceSample s;
  s.brightness = (1.0f - seam * 0.55f) *
                 ((((fine * 0.08f + 0.92f) * look.shade) + grime * (-0.22f)) + hi * 0.15f);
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
  const Cellular g = noise.cell(u + 0.37f, v, 22, 33.0f);
  const float gx = (3.0f * u - std::trunc(3.0f * u)) - 0.5f;
  const float gy = (3.0f * v - std::trunc(3.0f * v)) - 0.5f;
  const auto ring =
      static_cast<float>(std::hypot(static_cast<double>(gx), static_cast<double>(gy)));
  const float q0 = limit01_from_zero((std::abs(ring - 0.31f) - 0.006f) / 0.0139999995f);
  const float q1 = limit01_from_zero(((g.f2 - g.f1) - 0.015f) / 0.030000001f);
  const float q2 = limit01_from_zero((f.f2 - f.f1) / 0.08f);
  const float h = smooth(q2);
  const float lines = 1.0f - smooth(q1);
  const float rings = 1.0f - smooth(q0);
  const float show_lines = f.value > 0.45f ? 1.0f : 0.0f;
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
  const float e0 = 1.0f - smooth(clamp01((b.f2 - b.f1) / 0.06f));
  const float e1 = 1.0f - smooth(clamp01((a.f2 - a.f1) / 0.09f));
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
  float tile(float, float, std::int32_t period, float layer) {
    tiles.push_back({period, layer});
    return 0.5f;
  }
  Cellular cell(float, float, std::int32_t n, float seed) {
    cells.push_back({n, seed});
    return {0.5f, 0.6f, 0.5f};
  }
};

[[noreturn]] void noise_order_broken() {
  std::fprintf(stderr, "generate_texture: Rauschfolge weicht von der Aufzeichnung ab\n");
  std::abort();
}

// The lattice of one (period, layer): hash values at the wrapped corners.
struct TileTable {
  std::int32_t period = 1;
  float layer = 0.0f;
  std::vector<float> h;  // row b · period + column a
  TileTable(std::int32_t p, float k) : period(p), layer(k), h(std::size_t(p) * p) {
    for (std::int32_t b = 0; b < p; ++b) {
      for (std::int32_t a = 0; a < p; ++a) {
        h[std::size_t(b) * p + a] = hash3(static_cast<float>(a), static_cast<float>(b), k);
      }
    }
  }
  float at(std::int32_t a, std::int32_t b) const {
    return h[std::size_t(wrap(b, period)) * period + wrap(a, period)];
  }
};

// The feature points of one (cells, seed).
struct CellTable {
  std::int32_t cells = 1;
  float seed = 0.0f;
  std::vector<detail::CellPoint> points;  // row wj · cells + column wi
  CellTable(std::int32_t n, float s) : cells(n), seed(s), points(std::size_t(n) * n) {
    const detail::CellSeed cs = detail::cell_seed(s);
    for (std::int32_t j = 0; j < n; ++j) {
      for (std::int32_t i = 0; i < n; ++i)
        points[std::size_t(j) * n + i] = detail::cell_point(cs, i, j);
    }
  }
};

struct CachedNoise {
  std::vector<TileTable> tiles;
  std::vector<CellTable> cell_tables;
  std::size_t next_tile = 0;
  std::size_t next_cell = 0;

  explicit CachedNoise(const RecordNoise& r) {
    tiles.reserve(r.tiles.size());
    for (const auto& k : r.tiles) tiles.emplace_back(k.period, k.layer);
    cell_tables.reserve(r.cells.size());
    for (const auto& k : r.cells) cell_tables.emplace_back(k.cells, k.seed);
  }
  void next_texel() { next_tile = next_cell = 0; }

  float tile(float x, float y, std::int32_t period, float layer) {
    if (next_tile >= tiles.size()) noise_order_broken();
    const TileTable& t = tiles[next_tile++];
    if (t.period != period || t.layer != layer) noise_order_broken();
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const std::int32_t ix = util::sat_cast<std::int32_t>(fx);
    const std::int32_t iy = util::sat_cast<std::int32_t>(fy);
    const std::int32_t ix1 = util::sat_cast<std::int32_t>(fx + 1.0f);
    const std::int32_t iy1 = util::sat_cast<std::int32_t>(fy + 1.0f);
    const float sx = smooth(x - fx);
    const float sy = smooth(y - fy);
    return lerp(lerp(t.at(ix, iy), t.at(ix1, iy), sx), lerp(t.at(ix, iy1), t.at(ix1, iy1), sx), sy);
  }

  Cellular cell(float x, float y, std::int32_t n, float seed) {
    if (next_cell >= cell_tables.size()) noise_order_broken();
    const CellTable& t = cell_tables[next_cell++];
    if (t.cells != n || t.seed != seed) noise_order_broken();
    const float px = x * static_cast<float>(n);
    const float py = y * static_cast<float>(n);
    const std::int64_t cx = util::sat_cast<std::int32_t>(std::floor(px));
    const std::int64_t cy = util::sat_cast<std::int32_t>(std::floor(py));
    Cellular out;
    for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
      const std::size_t row = std::size_t(detail::wrap64(j, n)) * n;
      for (std::int64_t i = cx - 1; i <= cx + 1; ++i) {
        const detail::CellPoint& c = t.points[row + detail::wrap64(i, n)];
        detail::cell_visit(out, static_cast<float>(i) + c.dx, static_cast<float>(j) + c.dy, c.value,
                           px, py);
      }
    }
    return out;
  }
};

std::uint8_t to_byte(float t) {
  return static_cast<std::uint8_t>(
      util::sat_cast<std::int32_t>(std::min(std::max(clamp01(t) * 255.0f + 0.5f, 0.0f), 255.0f)));
}

}  // namespace

SurfaceSample surface_sample(TextureKind kind, int x, int y) {
  detail::PlainNoise noise;
  return sample(kind, noise, PlainPlates{}, x, y);
}

namespace {

template <class Plates>
std::vector<SurfaceSample> all_samples(TextureKind kind, const Plates& plates) {
  RecordNoise record;
  sample(kind, record, plates, 0, 0);
  CachedNoise noise(record);
  std::vector<SurfaceSample> out;
  out.reserve(std::size_t(kN) * kN);
  for (int y = 0; y < kN; ++y) {
    for (int x = 0; x < kN; ++x) {
      noise.next_texel();
      out.push_back(sample(kind, noise, plates, x, y));
    }
  }
  return out;
}

}  // namespace

std::vector<SurfaceSample> surface_samples(TextureKind kind) {
  if (kind == TextureKind::Plating) return all_samples(kind, CachedPlates{});
  return all_samples(kind, PlainPlates{});
}

SurfacePixels surface_pixels(TextureKind kind, std::span<const SurfaceSample> samples) {
  const std::size_t count = std::size_t(kN) * kN;
  if (samples.size() != count) {
    std::fprintf(stderr, "surface_pixels: %zu Proben\n", samples.size());
    std::abort();
  }
  const KindInfo& k = info(kind);
  SurfacePixels px;
  px.base_color.resize(count * 4);
  px.metal_rough.resize(count * 4);
  px.normal.resize(count * 4);
  if (k.emissive) px.emissive.resize(count * 4);
  constexpr float kGamma = 0.45454544f;
  const float strength = k.normal_strength;
  for (int y = 0; y < kN; ++y) {
    for (int x = 0; x < kN; ++x) {
      const std::size_t i = std::size_t(y) * kN + x;
      const SurfaceSample& s = samples[i];
      std::uint8_t* o = &px.base_color[4 * i];
      const float l = clamp01(s.brightness);
      o[0] = to_byte(util::pow_f(s.tint_r * l, kGamma));
      o[1] = to_byte(util::pow_f(s.tint_g * l, kGamma));
      o[2] = to_byte(util::pow_f(s.tint_b * l, kGamma));
      o[3] = 255;

      o = &px.metal_rough[4 * i];
      o[0] = 255;
      o[1] = to_byte(std::max(s.roughness, 0.0f));
      o[2] = to_byte(std::max(s.metallic, 0.0f));
      o[3] = 255;

      const auto h = [&](int hx, int hy) {
        return samples[std::size_t((hy + kN) % kN) * kN + std::size_t((hx + kN) % kN)].height;
      };
      const float dx = h(x + 1, y) - h(x - 1, y);
      const float dy = h(x, y + 1) - h(x, y - 1);
      const float nx = dx * (-strength);
      const float ny = dy * (-strength);
      const float kk = 1.0f / std::sqrt((nx * nx + ny * ny) + 1.0f);
      o = &px.normal[4 * i];
      o[0] = to_byte((nx * kk) * 0.5f + 0.5f);
      o[1] = to_byte((ny * kk) * 0.5f + 0.5f);
      o[2] = to_byte(kk * 0.5f + 0.5f);
      o[3] = 255;

      if (k.emissive) {
        const std::uint8_t e = to_byte(std::max(s.emissive, 0.0f));
        o = &px.emissive[4 * i];
        o[0] = o[1] = o[2] = e;
        o[3] = 255;
      }
    }
  }
  return px;
}

TextureSet generate_texture(TextureKind kind, engine::Assets<engine::Image>& images) {
  SurfacePixels px;
  {
    const std::vector<SurfaceSample> samples = surface_samples(kind);
    px = surface_pixels(kind, samples);
  }
  TextureSet set;
  set.base_color = images.add(make_texture_image(kN, std::move(px.base_color), true, true));
  set.metal_rough = images.add(make_texture_image(kN, std::move(px.metal_rough), false, true));
  set.normal = images.add(make_texture_image(kN, std::move(px.normal), false, true));
  if (info(kind).emissive) {
    set.emissive = images.add(make_texture_image(kN, std::move(px.emissive), true, true));
  }
  return set;
}

}  // namespace textures
