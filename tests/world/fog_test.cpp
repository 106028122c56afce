/*
 * Checks the fog of war at two levels: the painter on a bare pixel buffer, and the system that
 * drives it inside a world. Small builders make a match and its objects, and tests then read the
 * alpha of single texels or compare whole pictures with a slow reference implementation. The
 * painter's state remembers explored ground between calls, so the order of paints within a test
 * matters. A changed match counter is what makes it forget.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "sim/game_res.hpp"
#include "sim/rng.hpp"
#include "textures/noise.hpp"
#include "util/mathf.hpp"
#include "world/sky.hpp"
#include "world/world.hpp"

namespace world {
namespace {

// Six texels for each of the 96 grid cells along a side. On the default map of 600 units one texel
// spans about 1.04 units.
constexpr std::uint64_t kN = 576;

// A match of two teams on the default map, the local player 0 in team 0, player 1 its ally,
// player 2 the enemy.
sim::GameRes match() {
  sim::GameRes g;
  g.match_counter = 1;
  // The helper texel() and the cell arithmetic in the tests assume this half-size, which makes a
  // grid cell 600 / 96 = 6.25 units wide.
  g.half_size = 300.0f;
  g.fog.side = 96;
  g.fog.cells.assign(96 * 96, sim::kFogUnexplored);
  g.players.resize(3);
  g.players[0].team = 0;
  g.players[1].team = 0;
  g.players[2].team = 1;
  g.local_player = 0;
  return g;
}

sim::SimObject object(std::uint64_t owner, float x, float z, float sight) {
  sim::SimObject o;
  o.alive = true;
  o.owner = owner;
  o.pos = {x, z};
  o.sight = sight;
  return o;
}

// Texel of a world point, with the default half-size.
std::size_t texel(float x, float z) {
  // About 0.96 texels per unit, so the origin falls on column 288 of row 288. Both coordinates
  // must be at least -300 and below 300, since a negative value has no valid index.
  const float s = static_cast<float>(kN) / 600.0f;
  return static_cast<std::size_t>((z + 300.0f) * s) * kN +
         static_cast<std::size_t>((x + 300.0f) * s);
}

// Keeps state and picture together across paints, so a second paint sees the ground explored by
// the first. The alpha is the fourth byte of a texel.
struct Painter {
  FogState state;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kN * kN * 4, 0);
  std::uint8_t alpha(float x, float z) const { return pixels[texel(x, z) * 4 + 3]; }
  void paint(const sim::GameRes& g) { paint_fog(state, g, pixels, kN); }
};

TEST(FogPaint, UnexploredIsDarkSeenIsClearAndLeftGroundTurnsToTheVeil) {
  Painter p;
  sim::GameRes g = match();
  g.objects.push_back(object(0, 0.0f, 0.0f, 40.0f));
  p.paint(g);
  // Unexplored ground has opacity 0.96, and 0.96 * 255 = 244.8 is cut to 244.
  EXPECT_EQ(p.alpha(200.0f, 200.0f), 244);
  EXPECT_EQ(p.alpha(-250.0f, 100.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, 0.0f), 0);
  // About 22.4 units from the object. Even if the noise pulls the edge in by its full 7 units,
  // that stays inside the 36 units that are fully clear for a sight of 40.
  EXPECT_EQ(p.alpha(20.0f, -10.0f), 0);
  // The object leaves: what it saw stays explored, under the striped veil.
  g.objects[0].pos = {200.0f, 200.0f};
  p.paint(g);
  for (float x = -20.0f; x <= 20.0f; x += 4.0f) {
    const std::uint8_t a = p.alpha(x, 0.0f);
    // The stripes move the opacity between 0.62 and 0.74, which as bytes is 158 to 188.
    EXPECT_GE(a, 158) << x;
    EXPECT_LE(a, 188) << x;
  }
  EXPECT_EQ(p.alpha(200.0f, 200.0f), 0);
  // A new match starts unexplored again.
  g.match_counter += 1;
  g.objects.clear();
  p.paint(g);
  EXPECT_EQ(p.alpha(0.0f, 0.0f), 244);
}

TEST(FogPaint, AlliesClearFogButEnemiesDroneAndTheDeadDoNot) {
  Painter p;
  sim::GameRes g = match();
  g.objects.push_back(object(1, -150.0f, 0.0f, 30.0f));  // ally
  g.objects.push_back(object(2, 150.0f, 0.0f, 30.0f));   // enemy
  sim::SimObject drone = object(0, 0.0f, 150.0f, 30.0f);
  drone.docked = true;
  g.objects.push_back(drone);
  sim::SimObject dead = object(0, 0.0f, -150.0f, 30.0f);
  dead.alive = false;
  g.objects.push_back(dead);
  // Numbers from a snapshot that no rule makes: ignored, not converted.
  g.objects.push_back(object(0, NAN, 0.0f, 30.0f));
  // An infinite sight is ignored, unlike a huge finite one, which is capped and still clears the
  // map.
  g.objects.push_back(object(0, 0.0f, 0.0f, INFINITY));
  g.objects.push_back(object(0, 0.0f, 0.0f, -1e30f));
  p.paint(g);
  EXPECT_EQ(p.alpha(-150.0f, 0.0f), 0);
  EXPECT_EQ(p.alpha(150.0f, 0.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, 150.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, -150.0f), 244);
  // The objects with infinite and with negative sight both stand here, so a clear texel would show
  // that one of them was painted.
  EXPECT_EQ(p.alpha(0.0f, 0.0f), 244);
}

TEST(FogPaint, HugeSightIsCappedAtTheMapAndCornersClipTheDisc) {
  Painter p;
  sim::GameRes g = match();
  g.objects.push_back(object(0, 0.0f, 0.0f, 1e9f));
  p.paint(g);
  // The cap is the map's width of 600 units, and a corner is only about 424 from the centre, so
  // the capped disc still reaches it.
  EXPECT_EQ(p.alpha(299.0f, 299.0f), 0);
  EXPECT_EQ(p.alpha(-299.0f, 299.0f), 0);
  Painter q;
  sim::GameRes h = match();
  h.objects.push_back(object(0, 299.0f, 299.0f, 20.0f));
  q.paint(h);
  EXPECT_EQ(q.alpha(295.0f, 295.0f), 0);
  EXPECT_EQ(q.alpha(-295.0f, -295.0f), 244);
}

TEST(FogPaint, ANewMatchTakesWhatItsGridHasExplored) {
  Painter p;
  sim::GameRes g = match();
  for (std::uint64_t col = 0; col < 48; ++col) g.fog.cells[10 * 96 + col] = sim::kFogExplored;
  // No object looks at this cell, so even a cell marked visible comes out as explored ground under
  // the veil, not as clear.
  g.fog.cells[20 * 96 + 5] = sim::kFogVisible;
  p.paint(g);
  // Cell row 10 covers z from -237.5 to -231.25; its left half is explored.
  const std::uint8_t veil = p.alpha(-100.0f, -234.0f);
  EXPECT_GE(veil, 158);
  EXPECT_LE(veil, 188);
  EXPECT_EQ(p.alpha(100.0f, -234.0f), 244);
  const std::uint8_t seen = p.alpha(-300.0f + 5.5f * 6.25f, -300.0f + 20.5f * 6.25f);
  EXPECT_GE(seen, 158);
  EXPECT_LE(seen, 188);
  // A grid that does not fit the image (a bad snapshot) counts as unexplored.
  Painter q;
  sim::GameRes bad = match();
  bad.fog.cells.assign(10, sim::kFogExplored);
  q.paint(bad);
  EXPECT_EQ(q.alpha(-100.0f, -234.0f), 244);
}

TEST(FogPaint, ChannelBytesAreTheGammaBytes) {
  // The painter looks the bytes up by threshold; every float near each step must agree.
  for (int i = 0; i <= 100000; ++i) {
    const float c = static_cast<float>(i) / 100000.0f;
    ASSERT_EQ(fog_channel_byte(c), gamma_byte(c)) << c;
  }
  for (float c : {-1.0f, 0.0f, 1.0f, 2.0f, NAN, INFINITY})
    EXPECT_EQ(fog_channel_byte(c), gamma_byte(c));
  for (int b = 1; b < 256; ++b) {
    // The first value that reaches byte b, found by bisection, and its neighbours.
    float lo = 0.0f, hi = 1.0f;
    // Throughout, hi reaches byte b and lo does not. Sixty halvings are more than a float can
    // resolve, so the two end as neighbours and hi is the exact step.
    for (int k = 0; k < 60; ++k) {
      const float mid = 0.5f * (lo + hi);
      (gamma_byte(mid) >= b ? hi : lo) = mid;
    }
    for (float c : {std::nextafter(hi, 0.0f), hi, std::nextafter(hi, 1.0f)}) {
      ASSERT_EQ(fog_channel_byte(c), gamma_byte(c)) << b;
    }
  }
}

// The refresh straight from its formulas, texel by texel, with nothing kept but the noise and
// the two maps: what the painter's shortcuts must reproduce byte for byte.
struct PlainFog {
  std::uint64_t n;
  std::vector<float> noise, explored, visible;
  std::uint32_t stamp = 0;

  explicit PlainFog(std::uint64_t side) : n(side), noise(side * side) {
    for (std::uint64_t k = 0; k < n; ++k) {
      for (std::uint64_t c = 0; c < n; ++c) {
        float x = 9.0f * (static_cast<float>(c) / static_cast<float>(n));
        float y = 9.0f * (static_cast<float>(k) / static_cast<float>(n));
        float sum = 0.0f, weight = 0.5f;
        // Each seed is the one before times 2.03, the same factor that x and y grow by per octave.
        // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375.
        const float seeds[4] = {3.3f, 6.699f, 13.598969f, 27.605907f};
        for (int octave = 0; octave < 4; ++octave) {
          sum += weight * textures::value_noise3(x, y, seeds[octave]);
          weight *= 0.5f;
          x *= 2.03f;
          y *= 2.03f;
        }
        noise[k * n + c] = sum;
      }
    }
  }

  // An S-curve from 0 to 1 that is flat at both ends; input outside that range is clamped first.
  static float smooth(float x) {
    const float y = std::clamp(x, 0.0f, 1.0f);
    return y * y * (3.0f - 2.0f * y);
  }

  std::vector<std::uint8_t> paint(const sim::GameRes& g) {
    const std::uint64_t side = g.fog.side;
    // The stamp starts at 0, so the check for an empty map is needed to set up a match whose
    // counter is also 0.
    if (stamp != g.match_counter || explored.empty()) {
      explored.assign(n * n, 0.0f);
      stamp = g.match_counter;
      // Both conditions must hold before the cell index below is valid; otherwise the match starts
      // unexplored.
      if (g.fog.cells.size() == side * side && side * 6 == n) {
        for (std::uint64_t i = 0; i < n * n; ++i) {
          // Row and column are divided by six: texel 34572 is row 60, column 12, and so cell 10 *
          // 96 + 2 = 962.
          const std::uint64_t cell = (i / n / 6) * side + (i % n) / 6;
          if (g.fog.cells[cell] != sim::kFogUnexplored) explored[i] = 1.0f;
        }
      }
    }
    // Visibility is built anew on every refresh, while explored only ever grows within a match.
    visible.assign(n * n, 0.0f);
    // A NaN fails the comparison, so it falls back to 300 just as an infinite or tiny half-size
    // does.
    const float h = g.half_size > 1.0f && std::isfinite(g.half_size) ? g.half_size : 300.0f;
    const float s = static_cast<float>(n) / (2.0f * h);
    const std::uint8_t team = sim::team_of(g, g.local_player);
    for (const sim::SimObject& o : g.objects) {
      if (!o.alive || o.docked) continue;
      if (o.owner != g.local_player && sim::team_of(g, o.owner) != team) continue;
      if (!std::isfinite(o.pos.x) || !std::isfinite(o.pos.z) || !std::isfinite(o.sight)) continue;
      const float px = (o.pos.x + h) * s, pz = (o.pos.z + h) * s;
      const float r = std::min(o.sight, 2.0f * h) * s;
      // The noise can push the edge outwards by up to 7 units, so the searched square is that much
      // larger than the sight.
      const float big_r = r + 7.0f * s;
      const float last = static_cast<float>(n - 1);
      // The bounds are clamped as floats before any conversion to an index. An object far outside,
      // or one with a hugely negative sight, gets an empty range.
      const float c0 = std::max(std::floor(px - big_r), 0.0f);
      const float c1 = std::min(std::ceil(px + big_r), last);
      const float k0 = std::max(std::floor(pz - big_r), 0.0f);
      const float k1 = std::min(std::ceil(pz + big_r), last);
      for (float k = k0; k <= k1; k += 1.0f) {
        for (float c = c0; c <= c1; c += 1.0f) {
          const std::size_t i = static_cast<std::size_t>(k) * n + static_cast<std::size_t>(c);
          const float d =
              std::sqrt((c + 0.5f - px) * (c + 0.5f - px) + (k + 0.5f - pz) * (k + 0.5f - pz));
          // At 0 or below the texel is fully visible, at 1 or above not at all. With noise 0.5 and
          // a sight of 40, the ground is clear up to 36 units and fades out by 40.
          const float q = (d + (2.0f * noise[i] - 1.0f) * (7.0f * s) - (r - 4.0f * s)) / (4.0f * s);
          // Overlapping discs take the stronger value instead of adding up, so the order of the
          // objects does not matter.
          visible[i] = std::max(visible[i], 1.0f - smooth(q));
        }
      }
    }
    std::vector<std::uint8_t> out(n * n * 4);
    for (std::uint64_t i = 0; i < n * n; ++i) {
      const float v = visible[i];
      explored[i] = std::max(explored[i], v);
      const float e = explored[i];
      const float b = 0.35f + 1.4f * noise[i];
      // Peaks at 1 where the texel is half visible and falls to 0 at both ends, which draws a
      // glowing rim along the edge of sight.
      const float m = std::max(0.0f, 1.0f - 2.0f * std::abs(v - 0.5f));
      const float rim = e * (m * m);
      const float base[3] = {(1.0f - e) * b * 0.06f + e * 0.045f,
                             (1.0f - e) * b * 0.07f + e * 0.06f,
                             (1.0f - e) * b * 0.10f + e * 0.095f};
      const float glow[3] = {0.55f, 0.85f, 1.0f};
      for (int ch = 0; ch < 3; ++ch) {
        out[4 * i + ch] = gamma_byte(0.85f * rim * glow[ch] + (1.0f - 0.85f * rim) * base[ch]);
      }
      const float c = static_cast<float>(i % n), k = static_cast<float>(i / n);
      // Dividing by s turns texels back into world units, so the stripes run diagonally and keep
      // their width on any map size.
      const float stripe = 0.5f + 0.5f * util::sin_f(0.55f * (c / s + k / s));
      const float band = 0.62f + 0.12f * util::pow_f(stripe, 10.0f);
      // The rim sets a lower limit for the opacity, so it still shows where the ground is half
      // clear.
      const float alpha = std::max((1.0f - v) * (0.96f * (1.0f - e) + e * band), 0.6f * rim);
      out[4 * i + 3] = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f);
    }
    return out;
  }
};

// Crowds of overlapping discs, discs cut by the map's edges and corners, sights from 0 to far
// beyond the map, on two map sizes, over refreshes in which the objects move on: every byte
// as the formulas give it.
TEST(FogPaint, TheWholePictureIsWhatTheFormulasGive) {
  PlainFog plain(kN);
  Painter p;
  sim::GameRes g = match();
  g.fog.cells[40 * 96 + 40] = sim::kFogExplored;
  // The fixed seed gives the same crowd on each run, so a reported texel can be found again.
  sim::Rng rng{11};
  for (int i = 0; i < 120; ++i) {
    // Positions reach 320 units from the centre, beyond the edge at 300, so some discs lie partly
    // or wholly outside.
    const float x = (sim::rng_f32(rng) - 0.5f) * 640.0f;
    const float z = (sim::rng_f32(rng) - 0.5f) * 640.0f;
    const float sight = i % 10 == 0 ? 0.0f : 2.0f + 60.0f * sim::rng_f32(rng);
    g.objects.push_back(object(static_cast<std::uint64_t>(i % 3), x, z, sight));
  }
  // A tight crowd, a huge sight and a disc over a corner.
  for (int i = 0; i < 30; ++i) {
    g.objects.push_back(
        object(0, 100.0f + 3.0f * float(i % 6), -80.0f + 4.0f * float(i / 6), 20.0f + float(i)));
  }
  // This is object 150, after 120 random and 30 crowded ones. The loop below switches it by that
  // index, so nothing may be inserted before it.
  g.objects.push_back(object(1, -120.0f, 200.0f, 5000.0f));
  g.objects.push_back(object(0, 299.0f, -299.0f, 35.0f));
  for (const float half : {300.0f, 170.0f}) {
    g.half_size = half;
    // Makes both painters drop their explored map, so the second map size does not start from
    // ground seen on the first.
    g.match_counter += 1;
    // The first refresh of the previous map size switched it off.
    g.objects[150].alive = true;
    for (int refresh = 0; refresh < 3; ++refresh) {
      SCOPED_TRACE(testing::Message() << "half-size " << half << ", refresh " << refresh);
      p.paint(g);
      const std::vector<std::uint8_t> expected = plain.paint(g);
      std::size_t differ = 0, first = expected.size();
      for (std::size_t b = 0; b < expected.size(); ++b) {
        if (expected[b] == p.pixels[b]) continue;
        ++differ;
        first = std::min(first, b);
      }
      EXPECT_EQ(differ, 0u) << "first at texel " << first / 4;
      // The objects move on; the far-seeing one leaves after the first refresh.
      for (sim::SimObject& o : g.objects) o.pos = {o.pos.x * 0.9f + 15.0f, o.pos.z * 0.9f - 7.0f};
      if (refresh == 0) g.objects[150].alive = false;
    }
  }
}

// The system in a world: plane visibility, timer and image writes.
struct FogWorld {
  engine::World w;
  engine::Entity plane;
  FogWorld() {
    w.insert_resource(engine::Time{});
    w.insert_resource(match());
    w.insert_resource(sim::Phase::Playing);
    w.insert_resource(engine::Assets<engine::Image>{});
    FogTex fog;
    fog.image = w.resource<engine::Assets<engine::Image>>().add(
        engine::solid_image(kN, kN, engine::ImageFormat::Rgba8Srgb, 0, 0, 0, 240));
    w.insert_resource(fog);
    // Starts hidden, so a visible plane proves that the system has changed it.
    plane = w.spawn(engine::Visibility::Hidden, FogPlane{});
  }
  std::uint64_t version() {
    // The tests use this number to detect writes: it goes up by one with each refresh of the
    // image.
    return w.resource<engine::Assets<engine::Image>>().version(w.resource<FogTex>().image.id());
  }
  engine::Visibility visibility() { return *w.get<engine::Visibility>(plane); }
  void frame(float dt) {
    w.resource<engine::Time>().delta = dt;
    fog_system(w);
  }
};

TEST(FogSystem, HiddenAndUntouchedInTheMenuTheModelShowAndWithFogOff) {
  for (int c = 0; c < 3; ++c) {
    FogWorld f;
    if (c == 0) f.w.insert_resource(sim::Phase::Menu);
    if (c == 1) f.w.resource<sim::GameRes>().model_show = true;
    if (c == 2) f.w.resource<sim::GameRes>().fog_off = true;
    const std::uint64_t before = f.version();
    // A quarter of a second is longer than the refresh interval, so the timer is not what holds
    // the write back.
    f.frame(0.25f);
    EXPECT_EQ(f.visibility(), engine::Visibility::Hidden);
    EXPECT_EQ(f.version(), before);
  }
  FogWorld f;
  f.frame(0.25f);
  EXPECT_EQ(f.visibility(), engine::Visibility::Visible);
  f.w.insert_resource(sim::Phase::Over);
  f.frame(0.25f);
  EXPECT_EQ(f.visibility(), engine::Visibility::Visible);
  f.w.insert_resource(sim::Phase::Menu);
  f.frame(0.25f);
  EXPECT_EQ(f.visibility(), engine::Visibility::Hidden);
}

TEST(FogSystem, RefreshesEveryTenthOfASecondOfFrameTime) {
  FogWorld slow;
  for (int i = 0; i < 5; ++i) {
    const std::uint64_t before = slow.version();
    slow.frame(0.25f);
    // One refresh even though 0.25 s spans two whole intervals: missed ones are not made up.
    EXPECT_EQ(slow.version(), before + 1) << i;
  }
  FogWorld fast;
  int refreshes = 0;
  std::vector<int> at;
  for (int i = 0; i < 60; ++i) {
    const std::uint64_t before = fast.version();
    fast.frame(1.0f / 60.0f);
    if (fast.version() != before) at.push_back(i);
  }
  refreshes = static_cast<int>(at.size());
  // The timer is set to 0.1 on a refresh, not advanced by it: every sixth or seventh frame.
  EXPECT_GE(refreshes, 9);
  // Gaps of seven frames give 9 refreshes in 60 frames, at 0, 7 and so on to 56; gaps of six give
  // 10, the last at 54.
  EXPECT_LE(refreshes, 10);
  EXPECT_EQ(at.front(), 0);
  for (std::size_t k = 1; k < at.size(); ++k) {
    EXPECT_GE(at[k] - at[k - 1], 6);
    EXPECT_LE(at[k] - at[k - 1], 7);
  }
}

TEST(FogSystem, LeavesAnImageTooSmallForTheGridAlone) {
  FogWorld f;
  // At six texels per cell this grid would need 1200 texels a side, and the image has 576.
  f.w.resource<sim::GameRes>().fog.side = 200;
  const std::uint64_t before = f.version();
  f.frame(0.25f);
  EXPECT_EQ(f.version(), before);
  // The square of this side wraps to 0 in 64 bits, so a size test on the product alone would let
  // it through.
  f.w.resource<sim::GameRes>().fog.side = std::uint64_t{1} << 62;
  f.frame(0.25f);
  EXPECT_EQ(f.version(), before);
}

}  // namespace
}  // namespace world
