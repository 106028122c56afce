#include "world/fog.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "textures/noise.hpp"
#include "util/mathf.hpp"
#include "world/markers.hpp"
#include "world/sky.hpp"
#include "world/terrain.hpp"

namespace world {

namespace {

// The largest fog grid whose image the game ever makes; a larger side (from a snapshot) is
// not painted rather than allocated.
constexpr std::uint64_t kMaxFogSide = 1024;

// The byte of a channel value is the number of thresholds at or below it: for every byte b of
// 1..255 the smallest value whose gamma byte reaches b, found by bisecting the bit patterns of
// [0, 1] (which order like the floats), so the lookup gives exactly what gamma_byte gives. A
// value's top sixteen bits pick the byte at the start of its bucket; a bucket spans less than
// one byte step, so at most one more threshold is passed.
struct GammaLookup {
  std::array<float, 256> thresholds{};
  std::array<std::uint8_t, (0x3F800000u >> 16) + 1> bucket{};

  std::uint8_t operator()(float c) const {
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    std::uint32_t b = bucket[std::bit_cast<std::uint32_t>(c) >> 16];
    while (b < 255 && thresholds[b + 1] <= c) ++b;
    return static_cast<std::uint8_t>(b);
  }
};

const GammaLookup& gamma_lookup() {
  static const GammaLookup table = [] {
    GammaLookup g;
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    for (int b = 1; b < 256; ++b) {
      std::uint32_t lo = bits(0.0f), hi = bits(1.0f);
      while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (gamma_byte(std::bit_cast<float>(mid)) >= b) {
          hi = mid;
        } else {
          lo = mid + 1;
        }
      }
      g.thresholds[b] = std::bit_cast<float>(lo);
    }
    g.thresholds[0] = -1.0f;
    std::uint32_t byte = 0;
    for (std::uint32_t i = 0; i < g.bucket.size(); ++i) {
      const float start = std::bit_cast<float>(i << 16);
      while (byte < 255 && g.thresholds[byte + 1] <= start) ++byte;
      g.bucket[i] = static_cast<std::uint8_t>(byte);
    }
    return g;
  }();
  return table;
}

float smoothstep(float x) {
  const float y = textures::clamp01(x);
  return y * y * (3.0f - 2.0f * y);
}

void build_noise(FogState& state, std::uint64_t n) {
  state.noise.assign(n * n, 0.0f);
  const float nf = static_cast<float>(n);
  for (std::uint64_t row = 0; row < n; ++row) {
    for (std::uint64_t col = 0; col < n; ++col) {
      float x = 9.0f * (static_cast<float>(col) / nf);
      float y = 9.0f * (static_cast<float>(row) / nf);
      const float a = textures::value_noise3(x, y, 3.3f);
      x *= 2.03f;
      y *= 2.03f;
      const float b = textures::value_noise3(x, y, 6.699f);
      x *= 2.03f;
      y *= 2.03f;
      const float c = textures::value_noise3(x, y, 13.598969f);
      x *= 2.03f;
      y *= 2.03f;
      const float d = textures::value_noise3(x, y, 27.605907f);
      state.noise[row * n + col] = ((0.5f * a + 0.25f * b) + 0.125f * c) + 0.0625f * d;
    }
  }
}

void build_stripes(FogState& state, std::uint64_t n, float s) {
  state.stripes.resize(n * n);
  state.stripe_scale = s;
  for (std::uint64_t k = 0; k < n; ++k) {
    const float ks = static_cast<float>(k) / s;
    for (std::uint64_t c = 0; c < n; ++c) {
      const float h = 0.5f + 0.5f * util::sin_f(0.55f * (static_cast<float>(c) / s + ks));
      state.stripes[k * n + c] = 0.62f + 0.12f * util::pow_f(h, 10.0f);
    }
  }
}

std::uint32_t fog_pixel(const GammaLookup& gamma, float v, float e, float n, float band);

// The colour bytes of a pixel kept as a word, its alpha byte zero.
const std::uint32_t kColourBytes =
    std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{255, 255, 255, 0});

// Most texels are unseen and either never or fully explored: their pixels are kept.
void build_steady(FogState& state, std::uint64_t n) {
  const GammaLookup& gamma = gamma_lookup();
  state.dark.resize(n * n);
  state.veil.resize(n * n);
  for (std::size_t i = 0; i < n * n; ++i) {
    state.dark[i] = fog_pixel(gamma, 0.0f, 0.0f, state.noise[i], state.stripes[i]);
    state.veil[i] = fog_pixel(gamma, 0.0f, 1.0f, state.noise[i], state.stripes[i]);
  }
}

// A new match: what its fog grid holds as explored or visible counts as explored, so a
// resumed match keeps its map.
void seed_explored(FogState& state, const sim::GameRes& game, std::uint64_t n) {
  state.explored.assign(n * n, 0.0f);
  const std::uint64_t side = game.fog.side;
  if (side == 0 || game.fog.cells.size() != side * side || n != side * kFogTexelsPerCell) return;
  for (std::uint64_t row = 0; row < n; ++row) {
    for (std::uint64_t col = 0; col < n; ++col) {
      const std::uint8_t cell =
          game.fog.cells[(row / kFogTexelsPerCell) * side + col / kFogTexelsPerCell];
      if (cell != sim::kFogUnexplored) state.explored[row * n + col] = 1.0f;
    }
  }
}

using Disc = FogDisc;

std::int64_t texel_index(float f) {
  return util::sat_cast<std::int64_t>(f);
}

// The discs of the objects that clear fog for the local player: alive, not docked in a
// carrier, owned by the local team, with finite numbers; sight at most across the map.
std::vector<Disc>& seeing_discs(std::vector<Disc>& discs, const sim::GameRes& game, std::uint64_t n,
                                float half) {
  discs.clear();
  const float s = static_cast<float>(n) / (2.0f * half);
  const float s4 = 4.0f * s;
  const float s7 = 7.0f * s;
  const std::uint8_t team = sim::team_of(game, game.local_player);
  const float max_index = static_cast<float>(n - 1);
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.docked) continue;
    if (o.owner != game.local_player && sim::team_of(game, o.owner) != team) continue;
    if (!std::isfinite(o.pos.x) || !std::isfinite(o.pos.z) || !std::isfinite(o.sight)) continue;
    const float sight = std::min(o.sight, 2.0f * half);
    Disc d;
    d.px = (o.pos.x + half) * s;
    d.pz = (o.pos.z + half) * s;
    d.s4 = s4;
    d.s7 = s7;
    const float r = sight * s;
    d.reach = r + s7;
    d.c0 = std::max(std::floor(d.px - d.reach), 0.0f);
    d.c1 = std::min(std::ceil(d.px + d.reach), max_index);
    d.k0 = std::max(std::floor(d.pz - d.reach), 0.0f);
    d.k1 = std::min(std::ceil(d.pz + d.reach), max_index);
    if (!(d.c0 <= d.c1) || !(d.k0 <= d.k1)) continue;
    d.inner = r - s4;
    // At the full reach or beyond, no noise pulls the edge out far enough to clear anything;
    // well inside r - 11 s no noise pulls it in far enough to leave anything unclear.
    d.reach2 = d.reach * d.reach;
    d.full = r - 11.5f * s;
    d.full2 = d.full > 0.0f ? d.full * d.full : -1.0f;
    discs.push_back(d);
  }
  return discs;
}

// The columns of row k that a disc touches, [lo, hi]; false when the row misses the disc.
bool reach_span(const Disc& d, std::int64_t k, std::int64_t& lo, std::int64_t& hi, float& dz2) {
  const float dz = static_cast<float>(k) + 0.5f - d.pz;
  dz2 = dz * dz;
  lo = texel_index(d.c0);
  hi = texel_index(d.c1);
  if (d.reach > 0.0f) {
    if (dz2 >= d.reach2) return false;
    const float w = std::sqrt(d.reach2 - dz2);
    lo = std::max(lo, texel_index(std::floor(d.px - 0.5f - w)));
    hi = std::min(hi, texel_index(std::ceil(d.px - 0.5f + w)));
  }
  return lo <= hi;
}

// The columns of row k that a disc surely clears, [lo, hi]; false when there are none. The
// sure circle lies within the reach (full² <= reach²), so these columns lie within the row's
// reach span too and need no clipping to it.
bool sure_span(const Disc& d, std::int64_t k, std::int64_t& lo, std::int64_t& hi) {
  const float dz = static_cast<float>(k) + 0.5f - d.pz;
  const float dz2 = dz * dz;
  if (!(d.full2 > dz2)) return false;
  const float w = std::sqrt(d.full2 - dz2);
  lo = std::max(texel_index(d.c0), texel_index(std::ceil(d.px - 0.5f - w)));
  hi = std::min(texel_index(d.c1), texel_index(std::floor(d.px - 0.5f + w)));
  return lo <= hi;
}

// Bits lo..hi (within one word) set.
std::uint64_t bit_range(std::int64_t lo, std::int64_t hi) {
  const std::uint64_t upper = hi >= 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hi + 1)) - 1;
  return upper & ~((std::uint64_t{1} << lo) - 1);
}

void set_bits(std::uint64_t* words, std::int64_t lo, std::int64_t hi) {
  for (std::int64_t w = lo >> 6; w <= hi >> 6; ++w) {
    words[w] |=
        bit_range(std::max(lo - 64 * w, std::int64_t{0}), std::min(hi - 64 * w, std::int64_t{63}));
  }
}

bool all_set(const std::uint64_t* words, std::int64_t lo, std::int64_t hi) {
  for (std::int64_t w = lo >> 6; w <= hi >> 6; ++w) {
    const std::uint64_t want =
        bit_range(std::max(lo - 64 * w, std::int64_t{0}), std::min(hi - 64 * w, std::int64_t{63}));
    if ((words[w] & want) != want) return false;
  }
  return true;
}

// Marks every texel inside some disc's sure circle in the bit map (a bit per texel, rows of
// whole words).
void mark_sure(FogState& state, std::uint64_t words) {
  for (const Disc& d : state.discs) {
    if (!(d.full > 0.0f)) continue;
    // The square around the sure circle (each row's span lies within it): rows wholly set
    // there already are passed over without working out their span.
    const std::int64_t k0 =
        std::max(texel_index(d.k0), texel_index(std::floor(d.pz - 0.5f - d.full)));
    const std::int64_t k1 =
        std::min(texel_index(d.k1), texel_index(std::ceil(d.pz - 0.5f + d.full)));
    const std::int64_t c0 =
        std::max(texel_index(d.c0), texel_index(std::floor(d.px - 0.5f - d.full)));
    const std::int64_t c1 =
        std::min(texel_index(d.c1), texel_index(std::ceil(d.px - 0.5f + d.full)));
    for (std::int64_t k = k0; k <= k1; ++k) {
      std::uint64_t* row = state.clear_bits.data() + k * static_cast<std::int64_t>(words);
      if (all_set(row, c0, c1)) continue;
      std::int64_t lo, hi;
      if (sure_span(d, k, lo, hi)) set_bits(row, lo, hi);
    }
  }
}

// The fading edges of the discs on the texels that no sure circle covers: the largest value
// any disc gives.
void fade_edges(FogState& state, std::uint64_t n, std::uint64_t words) {
  for (const Disc& d : state.discs) {
    const std::int64_t c0 = texel_index(d.c0), c1 = texel_index(d.c1);
    for (std::int64_t k = texel_index(d.k0); k <= texel_index(d.k1); ++k) {
      std::uint64_t* clear = state.clear_bits.data() + k * static_cast<std::int64_t>(words);
      if (all_set(clear, c0, c1)) continue;
      std::int64_t lo, hi;
      float dz2;
      if (!reach_span(d, k, lo, hi, dz2)) continue;
      float* row = state.visible.data() + k * static_cast<std::int64_t>(n);
      const float* noise = state.noise.data() + k * static_cast<std::int64_t>(n);
      for (std::int64_t w = lo >> 6; w <= hi >> 6; ++w) {
        std::uint64_t open = ~clear[w] & bit_range(std::max(lo - 64 * w, std::int64_t{0}),
                                                   std::min(hi - 64 * w, std::int64_t{63}));
        while (open != 0) {
          const int bit = std::countr_zero(open);
          const std::int64_t c = 64 * w + bit;
          open &= open - 1;
          float& seen = row[c];
          const float dx = static_cast<float>(c) + 0.5f - d.px;
          const float d2 = dx * dx + dz2;
          if (d2 >= d.reach2 && d.reach > 0.0f) continue;
          const float dist = std::sqrt(d2);
          const float q = (dist + (2.0f * noise[c] - 1.0f) * d.s7 - d.inner) / d.s4;
          const float v = 1.0f - smoothstep(q);
          if (v > seen) seen = v;
          // Clear all the same: the discs after this one pass it over.
          if (v >= 1.0f) clear[w] |= std::uint64_t{1} << bit;
        }
      }
    }
  }
}

// The sure texels of the bit map become 1 in the visible map.
void fill_sure(FogState& state, std::uint64_t n, std::uint64_t words) {
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::uint64_t* clear = state.clear_bits.data() + k * words;
    float* row = state.visible.data() + k * n;
    for (std::uint64_t w = 0; w < words; ++w) {
      std::uint64_t bits = clear[w];
      if (bits == ~std::uint64_t{0}) {
        std::fill_n(row + 64 * w, 64, 1.0f);
        continue;
      }
      while (bits != 0) {
        row[64 * w + std::countr_zero(bits)] = 1.0f;
        bits &= bits - 1;
      }
    }
  }
}

// The visible map: 1 wherever some disc's sure circle lies, else the largest value that the
// discs' fading edges give. Where discs crowd, most of each edge lies inside a neighbour's
// sure circle; marking those circles first in a bit map lets the edges skip such texels
// sixty-four at a time. The result does not depend on the order (a maximum of values <= 1).
void clear_discs(FogState& state, const sim::GameRes& game, std::uint64_t n, float half) {
  seeing_discs(state.discs, game, n, half);
  const std::uint64_t words = (n + 63) / 64;
  state.clear_bits.assign(n * words, 0);
  mark_sure(state, words);
  fade_edges(state, n, words);
  fill_sure(state, n, words);
}

// The four bytes of a texel of visibility v, explored value e, noise n and stripe band.
std::uint32_t fog_pixel(const GammaLookup& gamma, float v, float e, float n, float band) {
  const float b = 0.35f + 1.4f * n;
  const float m = std::max(0.0f, 1.0f - 2.0f * std::abs(v - 0.5f));
  const float g = e * (m * m);
  const float fog = (1.0f - e) * b;
  const float rim = 0.85f * g;
  const float keep = 1.0f - rim;
  const float red = rim * 0.55f + keep * (fog * 0.06f + e * 0.045f);
  const float green = rim * 0.85f + keep * (fog * 0.07f + e * 0.06f);
  const float blue = rim * 1.0f + keep * (fog * 0.10f + e * 0.095f);
  const float alpha = std::max((1.0f - v) * (0.96f * (1.0f - e) + e * band), 0.6f * g);
  const std::uint8_t bytes[4] = {
      gamma(red), gamma(green), gamma(blue),
      util::sat_cast<std::uint8_t>(std::min(textures::clamp01(alpha) * 255.0f, 255.0f))};
  return std::bit_cast<std::uint32_t>(bytes);
}

}  // namespace

std::uint8_t fog_channel_byte(float linear) {
  return gamma_lookup()(linear);
}

bool fog_active(const sim::GameRes& game, sim::Phase phase) {
  return phase != sim::Phase::Menu && !game.model_show && !game.fog_off;
}

std::uint64_t fog_image_side(const sim::GameRes& game) {
  if (game.fog.side > kMaxFogSide) return 0;
  return game.fog.side * kFogTexelsPerCell;
}

void paint_fog(FogState& state, const sim::GameRes& game, std::span<std::uint8_t> pixels,
               std::uint64_t n) {
  const std::size_t texels = n * n;
  if (pixels.size() < texels * 4) return;
  if (state.noise.size() != texels) {
    build_noise(state, n);
    state.noise_built = true;
  }
  if (state.stamp != game.match_counter || state.explored.size() != texels) {
    seed_explored(state, game, n);
    state.stamp = game.match_counter;
  }
  state.visible.assign(texels, 0.0f);
  const float half = effective_half_size(game.half_size);
  if (n > 0) clear_discs(state, game, n, half);

  const float s = static_cast<float>(n) / (2.0f * half);
  if (state.stripes.size() != texels || state.stripe_scale != s || state.noise_built) {
    build_stripes(state, n, s);
    build_steady(state, n);
    state.noise_built = false;
  }
  const GammaLookup& gamma = gamma_lookup();
  for (std::size_t i = 0; i < texels; ++i) {
    const float v = state.visible[i];
    float& explored = state.explored[i];
    if (v > explored) explored = v;
    const float e = explored;
    std::uint32_t px;
    if (v == 0.0f && e == 0.0f) {
      px = state.dark[i];
    } else if (v == 0.0f && e == 1.0f) {
      px = state.veil[i];
    } else if (v == 1.0f) {
      // Seen now: no rim, no veil; the explored colour fully transparent.
      px = state.veil[i] & kColourBytes;
    } else {
      px = fog_pixel(gamma, v, e, state.noise[i], state.stripes[i]);
    }
    std::memcpy(pixels.data() + 4 * i, &px, 4);
  }
}

void fog_system(engine::World& world) {
  const sim::GameRes* game = world.try_resource<sim::GameRes>();
  const sim::Phase* phase = world.try_resource<sim::Phase>();
  const bool active = game != nullptr && phase != nullptr && fog_active(*game, *phase);
  const engine::Visibility wanted =
      active ? engine::Visibility::Visible : engine::Visibility::Hidden;
  for (engine::Visibility& vis : world.query<engine::Visibility, engine::With<FogPlane>>()) {
    if (vis != wanted) vis = wanted;
  }
  if (!active) return;
  FogState& state = world.local<FogState>();
  state.timer -= world.resource<engine::Time>().delta;
  if (state.timer > 0.0f) return;
  state.timer = kFogRefresh;
  const FogTex* fog = world.try_resource<FogTex>();
  if (fog == nullptr) return;
  const std::uint64_t n = fog_image_side(*game);
  auto& images = world.resource<engine::Assets<engine::Image>>();
  const engine::Image* image = images.get(fog->image);
  if (n == 0 || image == nullptr || image->data.size() < n * n * 4) return;
  // Writing through the store is what makes the renderer upload the picture again.
  engine::Image* target = images.get_mut(fog->image);
  paint_fog(state, *game, target->data, n);
}

}  // namespace world
