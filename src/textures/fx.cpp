#include "textures/fx.hpp"

#include <cmath>
#include <vector>

#include "textures/gamma.hpp"
#include "textures/images.hpp"
#include "textures/noise.hpp"
#include "util/mathf.hpp"

namespace textures {
namespace {

float sm(float x) {
  return smooth(clamp01(x));
}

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
      const float u = ((static_cast<float>(c) + 0.5f) / nf) * 2.0f - 1.0f;
      const float v = ((static_cast<float>(r) + 0.5f) / nf) * 2.0f - 1.0f;
      const float rho = std::sqrt(u * u + v * v);
      const auto [grey, alpha] = shade(Texel{u, v, rho});
      std::uint8_t* o = &px[(std::size_t(r) * n + c) * 4];
      o[0] = o[1] = o[2] = grey;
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
    const float a = util::exp_f(-5.0f * (t.rho * t.rho)) * (1.0f - sm((t.rho - 0.85f) / 0.15f));
    return GreyAlpha{255, a};
  });
  out.smoke = sprite(128, [](Texel t) {
    const float n = fbm5(3.0f * t.u + 10.0f, 3.0f * t.v, 0.5f);
    const float grey = (0.75f + 0.25f * n) - 0.2f * t.rho;
    const float a = (1.0f - sm(((t.rho + 0.6f * (n - 0.5f)) - 0.3f) / 0.7f)) * (0.55f + 0.6f * n);
    return GreyAlpha{unit_byte(grey), a};
  });
  out.cloud = sprite(128, [](Texel t) {
    const float n = fbm5(4.0f * t.u + 3.0f, 4.0f * t.v, 2.5f);
    const float edge = 1.0f - sm(((t.rho + 0.7f * (n - 0.5f)) - 0.2f) / 0.75f);
    return GreyAlpha{255, util::pow_f(edge, 1.4f) * (0.6f + 0.7f * n)};
  });
  out.ring = sprite(128, [](Texel t) {
    const float k = 9.0f * (t.rho - 0.78f);
    return GreyAlpha{255, util::exp_f(-(k * k)) * (1.0f - sm((t.rho - 0.95f) / 0.05f))};
  });
  out.streak = sprite(64, [](Texel t) {
    return GreyAlpha{255, util::exp_f(-(2.2f * (t.v * t.v) + 40.0f * (t.u * t.u)))};
  });
  return out;
}

FxTex build_fx_textures(engine::Assets<engine::Image>& images) {
  FxImages made = make_fx_images();
  FxTex fx;
  fx.glow_sprite = images.add(std::move(made.glow));
  fx.smoke_sprite = images.add(std::move(made.smoke));
  fx.ring_sprite = images.add(std::move(made.ring));
  fx.streak_sprite = images.add(std::move(made.streak));
  fx.cloud_sprite = images.add(std::move(made.cloud));
  return fx;
}

}  // namespace textures
