/*
 * Computes the pixels of the sky, planet, ring and environment light from hashes and noise,
 * without a random generator, so an image comes out the same on every run. The two cube maps
 * sample textures::fbm_color by direction; the pixel functions walk their texels, map each to a
 * direction or radius and sum noise there. Lattice caches and corner memories are locals of the
 * call that uses them, so different images can be made on different threads.
 */
#include "world/sky.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "geom/hash.hpp"
#include "textures/noise.hpp"
#include "util/mathf.hpp"

namespace world {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kInvGamma = 1.0f / 2.2f;

// Lattice values of a box of whole-number points, hashed on first use; points outside the
// box are hashed every time.
class LatticeCache {
 public:
  // Both ends belong to the box, hence the + 1: {0, 0, 0} to {400, 2, 1} holds 401 · 3 · 2 = 2406
  // values. NaN marks a point that has not been hashed yet.
  LatticeCache(glm::ivec3 lo, glm::ivec3 hi)
      : lo_(lo),
        size_(hi - lo + glm::ivec3(1)),
        values_(std::size_t(size_.x) * size_.y * size_.z, std::numeric_limits<float>::quiet_NaN()) {
  }

  // Expects whole numbers: the cast truncates, so 2.7 would land on the slot of 2. A box chosen
  // too small costs time but not correctness, since outside points go straight to the hash.
  float operator()(float x, float y, float z) {
    const int ix = static_cast<int>(x) - lo_.x;
    const int iy = static_cast<int>(y) - lo_.y;
    const int iz = static_cast<int>(z) - lo_.z;
    if (ix < 0 || iy < 0 || iz < 0 || ix >= size_.x || iy >= size_.y || iz >= size_.z) {
      return geom::hash3(x, y, z);
    }
    float& v = values_[(std::size_t(iz) * size_.y + iy) * size_.x + ix];
    if (std::isnan(v)) v = geom::hash3(x, y, z);
    return v;
  }

 private:
  glm::ivec3 lo_;
  glm::ivec3 size_;
  std::vector<float> values_;
};

// Value noise through a lattice source: plain hashing, or the cache. One per octave of a sum,
// because it remembers the eight corners of the last cell it used, in the order
// value_noise_on asks for them: the next texel mostly falls into the same cell.
struct Noise {
  // Not owned; it must outlive this object. Null selects plain hashing, and the memory below is
  // then unused.
  LatticeCache* cache = nullptr;
  std::array<glm::vec3, 8> corner;
  std::array<float, 8> value{};

  explicit Noise(LatticeCache* c = nullptr) : cache(c) {
    // NaN compares unequal to everything, so the first request for each corner is a miss.
    corner.fill(glm::vec3(std::numeric_limits<float>::quiet_NaN()));
  }
  float operator()(glm::vec3 p) {
    if (cache == nullptr) return textures::value_noise3(p.x, p.y, p.z);
    int k = 0;
    const auto lattice = [&](float x, float y, float z) {
      // The call count picks the slot, so value_noise_on must ask for no more than eight corners.
      // A changed order would still give right values, because the coordinates are compared, but
      // fewer hits.
      const int i = k++;
      glm::vec3& c = corner[i];
      if (c.x != x || c.y != y || c.z != z) {
        c = {x, y, z};
        value[i] = (*cache)(x, y, z);
      }
      return value[i];
    };
    return geom::value_noise_on(lattice, p.x, p.y, p.z);
  }
};

// `octaves` noises, one per octave.
template <int N>
struct Octaves {
  std::array<Noise, N> noise;
  explicit Octaves(LatticeCache* cache) {
    for (Noise& n : noise) n = Noise(cache);
  }
};

// The octave sum: amplitude from 0.5, halved, and every coordinate times 2.03 per octave.
template <int N>
float fbm(Octaves<N>& octaves, glm::vec3 p) {
  // The weights add up to 0.9375 for four octaves and 0.875 for three. The sum is not scaled back
  // to 1, and the thresholds in the callers apply to it as it is.
  float sum = 0.0f;
  float amplitude = 0.5f;
  for (int o = 0; o < N; ++o) {
    sum += amplitude * octaves.noise[o](p);
    amplitude *= 0.5f;
    p = glm::vec3(p.x * 2.03f, p.y * 2.03f, p.z * 2.03f);
  }
  return sum;
}

float sm(float x) {
  const float t = textures::clamp01(x);
  return t * t * (3.0f - 2.0f * t);
}

glm::vec3 unit(glm::vec3 v) {
  const float len = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
  return {v.x / len, v.y / len, v.z / len};
}

// Direction of latitude lat and longitude lon.
glm::vec3 sphere_direction(float lat, float lon) {
  const float cl = util::cos_f(lat);
  return {cl * util::cos_f(lon), util::sin_f(lat), cl * util::sin_f(lon)};
}

void put_rgba(std::vector<std::uint8_t>& out, std::size_t i, glm::vec3 c) {
  out[4 * i] = gamma_byte(c.x);
  out[4 * i + 1] = gamma_byte(c.y);
  out[4 * i + 2] = gamma_byte(c.z);
  out[4 * i + 3] = 255;
}

engine::Image srgb_image(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixels,
                         engine::AddressMode address) {
  engine::Image img;
  img.width = w;
  img.height = h;
  img.format = engine::ImageFormat::Rgba8Srgb;
  img.data = std::move(pixels);
  img.sampler.address = address;
  return img;
}

}  // namespace

// A plain 1/2.2 power approximates the sRGB curve that the Rgba8Srgb format undoes on sampling:
// 0.5 becomes 0.7297 · 255, byte 186. Input outside 0 to 1 is clamped, so bright stars end at 255.
std::uint8_t gamma_byte(float linear) {
  const float v = util::pow_f(textures::clamp01(linear), kInvGamma) * 255.0f;
  return util::sat_cast<std::uint8_t>(std::min(v, 255.0f));
}

// Faces run +X, -X, +Y, -Y, +Z, -Z. Row and column are taken at texel centres, so with n = 2
// column 0 gives u = -0.5 and no direction lies exactly on an edge.
glm::vec3 cube_direction(int face, std::uint32_t n, std::uint32_t c, std::uint32_t r) {
  const float nf = static_cast<float>(n);
  const float u = ((static_cast<float>(c) + 0.5f) / nf) * 2.0f - 1.0f;
  const float v = ((static_cast<float>(r) + 0.5f) / nf) * 2.0f - 1.0f;
  switch (face) {
    case 0:
      return unit({1.0f, -v, -u});
    case 1:
      return unit({-1.0f, -v, u});
    case 2:
      return unit({u, 1.0f, v});
    case 3:
      return unit({u, -1.0f, -v});
    case 4:
      return unit({u, -v, 1.0f});
    default:
      return unit({-u, -v, -1.0f});
  }
}

std::vector<SkySample> sky_samples() {
  std::vector<SkySample> samples;
  samples.reserve(kSkySamples);
  for (std::uint32_t i = 0; i < kSkySamples; ++i) {
    const float fi = static_cast<float>(i);
    const float h1 = textures::hash3(fi, 1.0f, 3.0f);
    const float h2 = textures::hash3(fi, 2.0f, 5.0f);
    // Equal steps in height cover equal areas of a sphere, so an even spread of y and phi gives
    // directions without crowding at the poles.
    const float y = 2.0f * h2 - 1.0f;
    const float r = std::sqrt(1.0f - y * y);
    const float phi = kTwoPi * h1;
    const glm::vec3 d{r * util::cos_f(phi), y, r * util::sin_f(phi)};
    samples.push_back({d, textures::fbm_color(d, kSunDir, kPlanetDir)});
  }
  return samples;
}

// Cosine-weighted mean of the samples in front of the surface. Dividing by the summed weights
// makes a sky of one colour return that colour; weights 1 and 0.5 with radiances 2 and 8 give (2 +
// 4) / 1.5 = 4.
glm::vec3 irradiance(glm::vec3 normal, const std::vector<SkySample>& samples) {
  glm::vec3 sum{0.0f};
  float weight = 0.0f;
  for (const SkySample& s : samples) {
    const float w =
        (normal.x * s.direction.x + normal.y * s.direction.y) + normal.z * s.direction.z;
    if (!(w > 0.0f)) continue;
    sum += glm::vec3(w * s.radiance.x, w * s.radiance.y, w * s.radiance.z);
    weight += w;
  }
  const float div = std::max(weight, 0.0001f);
  return {sum.x / div, sum.y / div, sum.z / div};
}

std::array<textures::CubeFace, 6> specular_faces() {
  std::array<textures::CubeFace, 6> faces;
  for (int f = 0; f < 6; ++f) {
    textures::CubeFace& face = faces[f];
    face.resize(kSpecularLevels);
    std::vector<glm::vec3>& top = face[0];
    top.resize(std::size_t(kSpecularSize) * kSpecularSize);
    for (std::uint32_t r = 0; r < kSpecularSize; ++r) {
      for (std::uint32_t c = 0; c < kSpecularSize; ++c) {
        top[std::size_t(r) * kSpecularSize + c] =
            textures::fbm_color(cube_direction(f, kSpecularSize, c, r), kSunDir, kPlanetDir);
      }
    }
    for (std::uint32_t m = 1; m < kSpecularLevels; ++m) {
      // Each level halves the one above, so kSpecularSize must be divisible by 2 once per further
      // level; otherwise `up` would not be the real row width.
      const std::uint32_t n = kSpecularSize >> m;
      const std::uint32_t up = n * 2;
      const std::vector<glm::vec3>& above = face[m - 1];
      std::vector<glm::vec3>& level = face[m];
      level.resize(std::size_t(n) * n);
      for (std::uint32_t r = 0; r < n; ++r) {
        for (std::uint32_t c = 0; c < n; ++c) {
          // Texel (r, c) averages a block of 2 × 2: r = 1, c = 3 reads rows 2 and 3, columns 6 and
          // 7. Blocks stay within their face.
          const glm::vec3 a = above[std::size_t(2 * r) * up + 2 * c];
          const glm::vec3 b = above[std::size_t(2 * r) * up + 2 * c + 1];
          const glm::vec3 d = above[std::size_t(2 * r + 1) * up + 2 * c];
          const glm::vec3 e = above[std::size_t(2 * r + 1) * up + 2 * c + 1];
          const auto mean = [](float p, float q, float s, float t) {
            return ((p * 0.25f + q * 0.25f) + s * 0.25f) + t * 0.25f;
          };
          level[std::size_t(r) * n + c] = {mean(a.x, b.x, d.x, e.x), mean(a.y, b.y, d.y, e.y),
                                           mean(a.z, b.z, d.z, e.z)};
        }
      }
    }
  }
  return faces;
}

std::array<textures::CubeFace, 6> diffuse_faces(const std::vector<SkySample>& samples) {
  std::array<textures::CubeFace, 6> faces;
  for (int f = 0; f < 6; ++f) {
    faces[f].resize(1);
    std::vector<glm::vec3>& texels = faces[f][0];
    texels.resize(std::size_t(kDiffuseSize) * kDiffuseSize);
    for (std::uint32_t r = 0; r < kDiffuseSize; ++r) {
      for (std::uint32_t c = 0; c < kDiffuseSize; ++c) {
        texels[std::size_t(r) * kDiffuseSize + c] =
            irradiance(cube_direction(f, kDiffuseSize, c, r), samples);
      }
    }
  }
  return faces;
}

EnvironmentImages make_environment_images() {
  EnvironmentImages out;
  out.specular = textures::make_cube_map(kSpecularSize, specular_faces(), kSpecularLevels);
  out.diffuse = textures::make_cube_map(kDiffuseSize, diffuse_faces(sky_samples()), 1);
  return out;
}

glm::vec3 star_light(float s, float c) {
  if (!(s > 0.9975f)) return glm::vec3(0.0f);
  // Brightness grows from 0.3 at the threshold to 1.2 at s = 1; s = 0.99875, halfway, gives 0.75.
  const float b = ((s - 0.9975f) / 0.0025f) * 0.9f + 0.3f;
  glm::vec3 tint{1.0f, 1.0f, 1.0f};
  if (c < 0.15f) {
    tint = {1.0f, 0.75f, 0.55f};
  } else if (c < 0.3f) {
    tint = {0.65f, 0.8f, 1.0f};
  }
  return {b * tint.x, b * tint.y, b * tint.z};
}

std::vector<std::uint8_t> panorama_pixels(Lattice lattice, RowRange rows) {
  // Every lattice point the three sums reach: |q| = 1 scaled up to 2.03³ (or 2.03²).
  LatticeCache cache({-52, -42, -42}, {102, 42, 42});
  LatticeCache* source = lattice == Lattice::Cached ? &cache : nullptr;
  Octaves<4> oa(source), ob(source);
  Octaves<3> oc(source);
  const std::uint32_t last = std::min(rows.last, kPanoramaHeight);
  // Clamping first to last turns a reversed or out-of-range request into an empty result instead
  // of a negative size.
  const std::uint32_t first = std::min(rows.first, last);
  std::vector<std::uint8_t> out(std::size_t(last - first) * kPanoramaWidth * 4);
  for (std::uint32_t j = first; j < last; ++j) {
    // Texel centres; row 0 is just below the zenith. The literal 512 here and 1024 below have to
    // agree with the image's height and width.
    const float lat = (0.5f - (static_cast<float>(j) + 0.5f) / 512.0f) * kPi;
    for (std::uint32_t k = 0; k < kPanoramaWidth; ++k) {
      const float lon = ((static_cast<float>(k) + 0.5f) / 1024.0f) * kTwoPi;
      const glm::vec3 q = sphere_direction(lat, lon);
      const float na = fbm(oa, {2.3f * q.x, 2.3f * q.y, 2.3f * q.z});
      const float nb = fbm(ob, {4.7f * q.x + 7.3f, 4.7f * q.y, 4.7f * q.z});
      const float nc = fbm(oc, {9.0f * q.x - 3.1f, 9.0f * q.y, 9.0f * q.z});
      const float a1 = sm((na - 0.42f) / 0.43f);
      const float a2 = sm((nb - 0.48f) / 0.42f);
      // e is zero on a tilted great circle, and the glow falls off as exp(-2e²): 1 on the circle,
      // about 0.14 at e = 1.
      const float e = 2.6f * q.y - 0.7f * q.x;
      const float band = util::exp_f(-2.0f * (e * e));
      const float dim = 0.6f + 0.4f * sm((nc - 0.2f) * 2.0f);
      const float wb = 1.0f - nb;
      glm::vec3 c{(((0.3f * wb + 0.95f * nb) * a1 * 0.3f + 0.003f) + a2 * 0.04f * 0.4f +
                   nc * band * 0.22f * 0.3f) *
                      dim,
                  (((0.05f * wb + 0.42f * nb) * a1 * 0.3f + 0.004f) + a2 * 0.1f * 0.4f +
                   nc * band * 0.2f * 0.3f) *
                      dim,
                  (((0.22f * wb + 0.1f * nb) * a1 * 0.3f + 0.01f) + a2 * 0.28f * 0.4f +
                   nc * band * 0.3f * 0.3f) *
                      dim};
      const float fk = static_cast<float>(k);
      const float fj = static_cast<float>(j);
      const float s = textures::hash3(fk, fj, 1.0f);
      // Same threshold as in star_light, tested here to skip the second hash for texels without a
      // star. Added after `dim`, so that factor does not darken stars.
      if (s > 0.9975f) c += star_light(s, textures::hash3(fk, fj, 2.0f));
      put_rgba(out, std::size_t(j - first) * kPanoramaWidth + k, c);
    }
  }
  return out;
}

std::vector<std::uint8_t> planet_pixels(Lattice lattice) {
  LatticeCache cache({-23, -112, -23}, {40, 112, 23});
  LatticeCache* source = lattice == Lattice::Cached ? &cache : nullptr;
  Octaves<4> ob(source);
  Octaves<3> os(source);
  std::vector<std::uint8_t> out(std::size_t(kPlanetWidth) * kPlanetHeight * 4);
  for (std::uint32_t k = 0; k < kPlanetHeight; ++k) {
    const float lat = (0.5f - static_cast<float>(k) / 256.0f) * kPi;
    for (std::uint32_t l = 0; l < kPlanetWidth; ++l) {
      const float lon = (static_cast<float>(l) / 512.0f) * kTwoPi;
      const glm::vec3 q = sphere_direction(lat, lon);
      const float fb = fbm(ob, {2.5f * q.x, 13.0f * q.y, 2.5f * q.z});
      const float fs = fbm(os, {3.0f + 6.0f * q.x, 6.0f * q.y, 6.0f * q.z});
      // 24 · q.y alone swings through about 7.6 light and dark bands from pole to pole; fb bends
      // their edges.
      const float c = 0.5f + 0.5f * util::sin_f(6.0f * fb + 24.0f * q.y);
      const float s = 0.6f * sm((fs - 0.55f) / 0.3f);
      const float wc = 1.0f - c;
      const float ws = 1.0f - s;
      const glm::vec3 col{((0.42f * wc + 0.86f * c) * ws + 0.25f * s) * 0.8f,
                          ((0.24f * wc + 0.66f * c) * ws + 0.12f * s) * 0.8f,
                          ((0.14f * wc + 0.44f * c) * ws + 0.08f * s) * 0.8f};
      put_rgba(out, std::size_t(k) * kPlanetWidth + l, col);
    }
  }
  return out;
}

namespace {

// Depends on r alone, so the streaks are concentric. The two ramps fade in from 700 to 760 and out
// from 980 to 1050, leaving zero outside.
float ring_alpha_with(Noise& noise_a, Noise& noise_b, float r) {
  const float na = noise_a({0.06f * r, 0.0f, 0.0f});
  const float nb = noise_b({0.25f * r, 1.0f, 0.0f});
  const float a =
      (0.7f * na + 0.3f * nb) * sm((r - 700.0f) / 60.0f) * (1.0f - sm((r - 980.0f) / 70.0f)) * 0.6f;
  return textures::clamp01(a);
}

}  // namespace

float ring_alpha(float r) {
  Noise a, b;
  return ring_alpha_with(a, b, r);
}

std::vector<std::uint8_t> ring_pixels(Lattice lattice) {
  // r reaches 1050 · √2 on the quad's corners.
  LatticeCache cache({0, 0, 0}, {400, 2, 1});
  Noise noise_a(lattice == Lattice::Cached ? &cache : nullptr);
  Noise noise_b(noise_a.cache);
  std::vector<std::uint8_t> out(std::size_t(kRingSize) * kRingSize * 4);
  for (std::uint32_t l = 0; l < kRingSize; ++l) {
    for (std::uint32_t m = 0; m < kRingSize; ++m) {
      // Column and row 256 are the centre, r = 0. For m = 448, l = 256: x = 0.375 and r = 2100 ·
      // 0.375 = 787.5, inside the ring.
      const float x = static_cast<float>(m) / 512.0f - 0.5f;
      const float y = static_cast<float>(l) / 512.0f - 0.5f;
      const float r = 2.0f * 1050.0f * std::sqrt(x * x + y * y);
      const float a = ring_alpha_with(noise_a, noise_b, r) * 255.0f;
      const std::size_t i = (std::size_t(l) * kRingSize + m) * 4;
      out[i] = 150;
      out[i + 1] = 125;
      out[i + 2] = 100;
      out[i + 3] = static_cast<std::uint8_t>(std::min(std::max(a, 0.0f), 255.0f));
    }
  }
  return out;
}

engine::Image panorama_image() {
  // Longitude wraps round, so Repeat lets filtering blend the last column with the first.
  return srgb_image(kPanoramaWidth, kPanoramaHeight, panorama_pixels(),
                    engine::AddressMode::Repeat);
}

engine::Image planet_image() {
  return srgb_image(kPlanetWidth, kPlanetHeight, planet_pixels(), engine::AddressMode::Repeat);
}

engine::Image ring_image() {
  return srgb_image(kRingSize, kRingSize, ring_pixels(), engine::AddressMode::ClampToEdge);
}

}  // namespace world
