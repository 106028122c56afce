/*
 * Computes five effect sprites from formulas and packs them into one atlas with its own mip chain.
 * Each shape is a small function of the texel position that `sprite` runs for every texel before
 * make_texture_image adds the mip levels. The atlas copies only level 0 of each sprite and filters
 * its own smaller levels with colour weighted by alpha. build_fx_textures runs the whole path, and
 * must build the atlas before it moves the sprites into the asset store.
 */
#include "textures/fx.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "textures/gamma.hpp"
#include "textures/images.hpp"
#include "textures/noise.hpp"
#include "util/mathf.hpp"

namespace textures {
namespace {

// The ramps below run past both ends, so the argument is clamped before it is smoothed.
float sm(float x) {
  return smooth(clamp01(x));
}

// Five octaves with weights 0.5, 0.25 and so on down to 0.03125, which add up to 0.96875. The
// frequency factor is slightly off 2, so that the lattices of the octaves do not line up.
float fbm5(float x, float y, float z) {
  float sum = 0.0f;
  float amplitude = 0.5f;
  for (int o = 0; o < 5; ++o) {
    sum += amplitude * value_noise3(x, y, z);
    amplitude *= 0.5f;
    x *= 2.03f;
    y *= 2.03f;
    z *= 2.03f;
  }
  return sum;
}

// Position from the sprite's middle: u grows with the column, v with the row, both within -1..1.
// rho is the distance from the middle and exceeds 1 in the corners.
struct Texel {
  float u, v, rho;
};

// One sprite of n × n texels; `shade` gives (grey, alpha) of a texel.
template <class Shade>
engine::Image sprite(std::uint32_t n, Shade shade) {
  std::vector<std::uint8_t> px(std::size_t(n) * n * 4);
  const float nf = static_cast<float>(n);
  for (std::uint32_t r = 0; r < n; ++r) {
    for (std::uint32_t c = 0; c < n; ++c) {
      // The half texel samples at texel centres and keeps the sprite symmetric: with n = 128 the
      // first column is at -0.996 and the last at +0.996.
      const float u = ((static_cast<float>(c) + 0.5f) / nf) * 2.0f - 1.0f;
      const float v = ((static_cast<float>(r) + 0.5f) / nf) * 2.0f - 1.0f;
      const float rho = std::sqrt(u * u + v * v);
      const auto [grey, alpha] = shade(Texel{u, v, rho});
      std::uint8_t* o = &px[(std::size_t(r) * n + c) * 4];
      o[0] = o[1] = o[2] = grey;
      // unit_byte clamps, so a shade may return an alpha outside 0..1.
      o[3] = unit_byte(alpha);
    }
  }
  return make_texture_image(n, std::move(px), true, false);
}

struct GreyAlpha {
  std::uint8_t grey;
  float alpha;
};

}  // namespace

FxImages make_fx_images() {
  FxImages out;
  out.glow = sprite(128, [](Texel t) {
    // The bell curve is still 0.0067 at rho = 1, which would round to byte 2; the ramp from 0.85
    // to 1 takes it to zero before the border.
    const float a = util::exp_f(-5.0f * (t.rho * t.rho)) * (1.0f - sm((t.rho - 0.85f) / 0.15f));
    return GreyAlpha{255, a};
  });
  out.smoke = sprite(128, [](Texel t) {
    const float n = fbm5(3.0f * t.u + 10.0f, 3.0f * t.v, 0.5f);
    const float grey = (0.75f + 0.25f * n) - 0.2f * t.rho;
    // The noise shifts the radius at which the disc fades: n = 0.5 fades from rho 0.3 to 1.0, n =
    // 1 already from 0 to 0.7. This gives the ragged outline.
    const float a = (1.0f - sm(((t.rho + 0.6f * (n - 0.5f)) - 0.3f) / 0.7f)) * (0.55f + 0.6f * n);
    return GreyAlpha{unit_byte(grey), a};
  });
  out.cloud = sprite(128, [](Texel t) {
    const float n = fbm5(4.0f * t.u + 3.0f, 4.0f * t.v, 2.5f);
    const float edge = 1.0f - sm(((t.rho + 0.7f * (n - 0.5f)) - 0.2f) / 0.75f);
    return GreyAlpha{255, util::pow_f(edge, 1.4f) * (0.6f + 0.7f * n)};
  });
  out.ring = sprite(128, [](Texel t) {
    // The ring peaks at rho = 0.78 and falls to 1/e about 0.11 to either side.
    const float k = 9.0f * (t.rho - 0.78f);
    return GreyAlpha{255, util::exp_f(-(k * k)) * (1.0f - sm((t.rho - 0.95f) / 0.05f))};
  });
  out.streak = sprite(64, [](Texel t) {
    // The falloff is 40 across and 2.2 along: 0.25 beside the axis the alpha is 0.08, a value
    // reached along the axis only past 1.
    return GreyAlpha{255, util::exp_f(-(2.2f * (t.v * t.v) + 40.0f * (t.u * t.u)))};
  });
  return out;
}

namespace {

// A sprite must not be wider or higher than this: the centring below subtracts its size in
// unsigned arithmetic.
constexpr std::uint32_t kCell = 256;

// Level 0 of `img` as RGBA8 rows.
const std::uint8_t* texel(const engine::Image& img, std::uint32_t x, std::uint32_t y) {
  return img.data.data() + (std::size_t(y) * img.width + x) * 4;
}

// The next mip level of straight-alpha RGBA8 pixels: alpha is the box average, colour the
// average weighted by alpha, so that the transparent margin does not darken the edges.
std::vector<std::uint8_t> half_level(const std::uint8_t* src, std::uint32_t w, std::uint32_t h) {
  const std::uint32_t hw = std::max(1u, w / 2);
  const std::uint32_t hh = std::max(1u, h / 2);
  std::vector<std::uint8_t> out(std::size_t(hw) * hh * 4);
  for (std::uint32_t y = 0; y < hh; ++y) {
    for (std::uint32_t x = 0; x < hw; ++x) {
      unsigned a = 0;
      unsigned rgb[3] = {0, 0, 0};
      unsigned plain[3] = {0, 0, 0};
      for (std::uint32_t dy = 0; dy < 2; ++dy) {
        for (std::uint32_t dx = 0; dx < 2; ++dx) {
          // Once one side has shrunk to a single texel, the limit reads that texel twice, so the
          // four samples and the divisor 4 still hold.
          const std::uint32_t sx = std::min(2 * x + dx, w - 1);
          const std::uint32_t sy = std::min(2 * y + dy, h - 1);
          const std::uint8_t* p = src + (std::size_t(sy) * w + sx) * 4;
          a += p[3];
          for (int c = 0; c < 3; ++c) {
            rgb[c] += unsigned(p[c]) * p[3];
            plain[c] += p[c];
          }
        }
      }
      std::uint8_t* o = &out[(std::size_t(y) * hw + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // One opaque texel of value 200 beside three transparent ones of 255 gives colour 200 and
        // alpha 63. With no alpha at all there is no weight to divide by, so the plain average is
        // used.
        o[c] = static_cast<std::uint8_t>(a > 0 ? rgb[c] / a : plain[c] / 4);
      }
      o[3] = static_cast<std::uint8_t>(a / 4);
    }
  }
  return out;
}

}  // namespace

FxAtlas make_fx_atlas(const FxImages& sprites) {
  // Must follow the enumerators of FxSprite, since FxTex::rect uses them as indices into the
  // rectangles.
  const engine::Image* order[kFxSprites] = {&sprites.glow, &sprites.smoke, &sprites.cloud,
                                            &sprites.ring, &sprites.streak};
  FxAtlas out;
  engine::Image& img = out.image;
  img.width = kCell * kFxSprites;
  img.height = kCell;
  img.format = engine::ImageFormat::Rgba8Srgb;
  img.sampler.linear = true;
  img.sampler.address = engine::AddressMode::ClampToEdge;
  // White and transparent: the colour of the margin never shows, not even at the edges.
  img.data.assign(std::size_t(img.width) * img.height * 4, 255);
  for (std::size_t i = 3; i < img.data.size(); i += 4) img.data[i] = 0;
  const float w = static_cast<float>(img.width);
  const float h = static_cast<float>(img.height);
  for (std::size_t k = 0; k < kFxSprites; ++k) {
    const engine::Image& s = *order[k];
    // Centres the sprite in its cell: the glow starts at x = 64, the 64-texel streak at 1024 + 96
    // = 1120.
    const std::uint32_t x0 = static_cast<std::uint32_t>(k) * kCell + (kCell - s.width) / 2;
    const std::uint32_t y0 = (kCell - s.height) / 2;
    for (std::uint32_t y = 0; y < s.height; ++y) {
      std::copy_n(texel(s, 0, y), std::size_t(s.width) * 4,
                  img.data.begin() + (std::ptrdiff_t(y0 + y) * img.width + x0) * 4);
    }
    out.rects[k] = {static_cast<float>(x0) / w, static_cast<float>(y0) / h,
                    static_cast<float>(x0 + s.width) / w, static_cast<float>(y0 + s.height) / h};
  }
  std::uint32_t lw = img.width;
  std::uint32_t lh = img.height;
  std::size_t offset = 0;
  img.mip_levels = 1;
  // Halves until both sides are 1. The 1280 × 256 atlas gets 11 levels; the height reaches 1 while
  // the width is still 5. The halving here must match half_level, or the next level is read with
  // the wrong row length.
  while (lw > 1 || lh > 1) {
    std::vector<std::uint8_t> next = half_level(img.data.data() + offset, lw, lh);
    // An offset is kept instead of a pointer because the insert may move the data.
    offset = img.data.size();
    img.data.insert(img.data.end(), next.begin(), next.end());
    lw = std::max(1u, lw / 2);
    lh = std::max(1u, lh / 2);
    ++img.mip_levels;
  }
  return out;
}

FxTex build_fx_textures(engine::Assets<engine::Image>& images) {
  FxImages made = make_fx_images();
  FxTex fx;
  FxAtlas atlas = make_fx_atlas(made);
  fx.glow_sprite = images.add(std::move(made.glow));
  fx.smoke_sprite = images.add(std::move(made.smoke));
  fx.ring_sprite = images.add(std::move(made.ring));
  fx.streak_sprite = images.add(std::move(made.streak));
  fx.cloud_sprite = images.add(std::move(made.cloud));
  fx.atlas = images.add(std::move(atlas.image));
  fx.rects = atlas.rects;
  return fx;
}

}  // namespace textures
