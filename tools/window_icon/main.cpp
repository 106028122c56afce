// Paints the 64 × 64 window icon: a round badge with a bright orange rim around a dark blue,
// starry sky with a violet haze; a white arrow of a ship with an orange stripe flies up to the
// right, trailing orange, green and blue streaks, over the dark orange edge of a planet.
//
//   vq-window-icon <array.cpp> [<preview.png>]
//
// The preview is eight times as large, over a grey checkerboard that shows the transparency.
// Every pixel is the average of 8 × 8 samples, so edges come out smooth; the corners stay
// transparent.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/png.hpp"

namespace {

constexpr int kSize = 64;
constexpr int kSamples = 8;
constexpr double kCentre = 32.0;
constexpr double kRimOuter = 30.0;
constexpr double kRimInner = 26.0;
constexpr double kFringeOuter = 31.6;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

// Paints `top` over `base` (straight alpha on both).
Rgba over(const Rgba& base, const Rgba& top) {
  const double a = top.a + base.a * (1.0 - top.a);
  if (a <= 0.0) return {};
  auto mix = [&](double t, double b) { return (t * top.a + b * base.a * (1.0 - top.a)) / a; };
  return {mix(top.r, base.r), mix(top.g, base.g), mix(top.b, base.b), a};
}

Rgba rgb(int r, int g, int b, double a = 1.0) {
  return {r / 255.0, g / 255.0, b / 255.0, a};
}

double smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A fixed scatter of stars: position, radius, brightness.
struct Star {
  double x, y, radius, light;
};
constexpr std::array<Star, 17> kStars = {{
    {20.5, 14.5, 0.9, 1.0},
    {13.2, 24.0, 0.6, 0.7},
    {27.0, 9.5, 0.6, 0.8},
    {40.5, 11.0, 0.7, 0.9},
    {48.0, 17.5, 0.9, 1.0},
    {52.5, 28.0, 0.6, 0.7},
    {16.0, 33.5, 0.7, 0.8},
    {9.5, 30.0, 0.5, 0.6},
    {35.0, 17.0, 0.5, 0.6},
    {46.0, 36.5, 0.6, 0.8},
    {24.5, 21.0, 0.5, 0.6},
    {31.0, 6.5, 0.5, 0.7},
    {53.5, 22.0, 0.5, 0.6},
    {11.0, 19.0, 0.6, 0.8},
    {42.5, 43.0, 0.5, 0.6},
    {22.0, 40.0, 0.5, 0.6},
    {37.0, 27.5, 0.5, 0.6},
}};

// The ship's frame: it flies up to the right; u along its heading, v across it.
constexpr double kShipX = 38.0;
constexpr double kShipY = 24.0;
const double kHeadX = std::sqrt(0.5);
const double kHeadY = -std::sqrt(0.5);

void ship_frame(double x, double y, double& u, double& v) {
  const double dx = x - kShipX;
  const double dy = y - kShipY;
  u = dx * kHeadX + dy * kHeadY;
  v = dx * -kHeadY + dy * kHeadX;
}

// Inside the arrow: nose ahead, two swept wings, a notch at the tail.
bool in_ship(double u, double v) {
  const double nose = 12.0, wing_u = -8.0, wing_v = 8.5, notch = -3.5;
  if (u > nose || u < wing_u) return false;
  // Leading edges from the nose to the wing tips.
  const double half = (nose - u) / (nose - wing_u) * wing_v;
  if (std::abs(v) > half) return false;
  // Trailing edges from the wing tips to the notch.
  const double tail = notch + (wing_u - notch) * std::abs(v) / wing_v;
  return u >= tail;
}

Rgba paint(double x, double y) {
  const double dx = x - kCentre;
  const double dy = y - kCentre;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (r >= kFringeOuter) return {};
  if (r >= kRimOuter) {
    // A thin, nearly transparent fringe that turns from red to yellow around the badge.
    const double angle = std::atan2(dy, dx);
    const double t = 0.5 + 0.5 * std::sin(angle * 3.0);
    return rgb(255, static_cast<int>(60 + 170 * t), 30, 0.12);
  }
  if (r >= kRimInner) {
    // The rim, brighter along its middle and toward the upper left.
    const double mid = 1.0 - std::abs((r - (kRimInner + kRimOuter) / 2) / 2.0);
    const double light = 0.85 + 0.15 * (-(dx + dy) / (r * std::sqrt(2.0)));
    return rgb(static_cast<int>(std::min(255.0, 255 * light)),
               static_cast<int>((110 + 60 * mid) * light), static_cast<int>(20 + 30 * mid));
  }

  // Sky: dark blue, a little lighter toward the top.
  const double height = y / kSize;
  Rgba c = rgb(static_cast<int>(10 + 8 * (1 - height)), static_cast<int>(14 + 10 * (1 - height)),
               static_cast<int>(44 + 26 * (1 - height)));
  // Violet haze, two soft clouds.
  auto haze = [&](double cx, double cy, double radius, double strength) {
    const double d = std::hypot(x - cx, y - cy) / radius;
    const double a = strength * std::exp(-d * d * 2.0);
    c = over(c, rgb(120, 50, 170, a));
  };
  haze(18.0, 18.0, 16.0, 0.55);
  haze(44.0, 34.0, 12.0, 0.35);
  for (const Star& s : kStars) {
    const double d = std::hypot(x - s.x, y - s.y);
    const double a = s.light * (1.0 - smoothstep(s.radius * 0.4, s.radius, d));
    c = over(c, rgb(235, 240, 255, a));
  }

  // The planet: a large disc whose curved edge runs along the bottom.
  const double planet = std::hypot(x - 24.0, y - 122.0) - 78.0;
  if (planet < 0.0) {
    const double shade = smoothstep(-14.0, 0.0, planet);
    Rgba ground = rgb(static_cast<int>(110 + 60 * shade), static_cast<int>(42 + 26 * shade),
                      static_cast<int>(12 + 8 * shade));
    // A glowing limb on the edge.
    ground = over(ground, rgb(240, 130, 40, smoothstep(-1.6, 0.0, planet) * 0.8));
    c = ground;
  } else {
    // Atmosphere just above the edge.
    c = over(c, rgb(230, 110, 40, 0.35 * (1.0 - smoothstep(0.0, 2.5, planet))));
  }

  // Three streaks behind the ship toward the lower left, fading with distance.
  double u = 0, v = 0;
  ship_frame(x, y, u, v);
  const std::array<Rgba, 3> streak_colours = {rgb(255, 150, 30), rgb(70, 230, 90),
                                              rgb(60, 140, 255)};
  for (int i = 0; i < 3; ++i) {
    const double lane = (i - 1) * 3.2;
    const double start = -4.0, end = -30.0;
    if (u > start || u < end) continue;
    const double along = (start - u) / (start - end);  // 0 at the ship, 1 at the end
    const double width = 1.15 * (1.0 - 0.5 * along);
    const double across = std::abs(v - lane);
    const double a = (1.0 - smoothstep(width * 0.5, width, across)) * (1.0 - along) * 0.95;
    Rgba s = streak_colours[static_cast<std::size_t>(i)];
    s.a = a;
    c = over(c, s);
  }

  // The ship, white with an orange stripe along its middle and a darker underside.
  if (in_ship(u, v)) {
    Rgba hull = v < 0 ? rgb(250, 250, 255) : rgb(205, 210, 225);
    if (std::abs(v) < 0.9 && u > -4.0 && u < 9.0) hull = rgb(255, 130, 20);
    c = hull;
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vq-window-icon <array.cpp> [<preview.png>]\n");
    return 2;
  }
  engine::RgbaPixels pixels;
  pixels.width = kSize;
  pixels.height = kSize;
  pixels.rgba.resize(std::size_t{kSize} * kSize * 4);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      // Averaged with premultiplied colours so that transparent samples add no colour.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Rgba c = paint(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      const double n = kSamples * kSamples;
      std::uint8_t* out = pixels.rgba.data() + (std::size_t(py) * kSize + px) * 4;
      const auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
      };
      out[3] = byte(a / n);
      if (out[3] == 0) {
        out[0] = out[1] = out[2] = 0;
      } else {
        out[0] = byte(r / a);
        out[1] = byte(g / a);
        out[2] = byte(b / a);
      }
    }
  }

  std::string text =
      "// The window icon: 64 x 64 RGBA, straight alpha, rows from the top.\n"
      "// Written by tools/window_icon (vq-window-icon); paint there, not here.\n"
      "#include \"main/systems.hpp\"\n\n"
      "namespace shell {\n\n"
      "// clang-format off\n"
      "const std::array<std::uint8_t, kIconBytes> kWindowIcon = {\n";
  for (std::size_t i = 0; i < pixels.rgba.size(); ++i) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%s%u,", i % 16 == 0 ? "    " : " ", unsigned{pixels.rgba[i]});
    text += cell;
    if (i % 16 == 15) text += '\n';
  }
  text += "};\n// clang-format on\n\n}  // namespace shell\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3) {
    constexpr int kZoom = 8;
    engine::RgbaPixels big;
    big.width = big.height = kSize * kZoom;
    big.rgba.resize(std::size_t{big.width} * big.height * 4);
    for (std::uint32_t y = 0; y < big.height; ++y) {
      for (std::uint32_t x = 0; x < big.width; ++x) {
        const std::uint8_t* src = pixels.rgba.data() + ((y / kZoom) * kSize + x / kZoom) * 4;
        const double check = ((x / 16 + y / 16) % 2) ? 0.55 : 0.75;
        const double a = src[3] / 255.0;
        std::uint8_t* dst = big.rgba.data() + (std::size_t{y} * big.width + x) * 4;
        for (int k = 0; k < 3; ++k) {
          dst[k] = static_cast<std::uint8_t>(std::lround(src[k] * a + check * 255.0 * (1.0 - a)));
        }
        dst[3] = 255;
      }
    }
    if (const auto error = engine::save_png(argv[2], big)) {
      std::fprintf(stderr, "cannot write %s: %s\n", argv[2], error->c_str());
      return 1;
    }
  }
  return 0;
}
