#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "sim/game_res.hpp"
#include "world/sky.hpp"
#include "world/world.hpp"

namespace world {
namespace {

constexpr std::uint64_t kN = 576;

// A match of two teams on the default map, the local player 0 in team 0, player 1 its ally,
// player 2 the enemy.
sim::GameRes match() {
  sim::GameRes g;
  g.match_counter = 1;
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
  const float s = static_cast<float>(kN) / 600.0f;
  return static_cast<std::size_t>((z + 300.0f) * s) * kN +
         static_cast<std::size_t>((x + 300.0f) * s);
}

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
  EXPECT_EQ(p.alpha(200.0f, 200.0f), 244);
  EXPECT_EQ(p.alpha(-250.0f, 100.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, 0.0f), 0);
  EXPECT_EQ(p.alpha(20.0f, -10.0f), 0);
  // The object leaves: what it saw stays explored, under the striped veil.
  g.objects[0].pos = {200.0f, 200.0f};
  p.paint(g);
  for (float x = -20.0f; x <= 20.0f; x += 4.0f) {
    const std::uint8_t a = p.alpha(x, 0.0f);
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
  g.objects.push_back(object(0, 0.0f, 0.0f, INFINITY));
  g.objects.push_back(object(0, 0.0f, 0.0f, -1e30f));
  p.paint(g);
  EXPECT_EQ(p.alpha(-150.0f, 0.0f), 0);
  EXPECT_EQ(p.alpha(150.0f, 0.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, 150.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, -150.0f), 244);
  EXPECT_EQ(p.alpha(0.0f, 0.0f), 244);
}

TEST(FogPaint, HugeSightIsCappedAtTheMapAndCornersClipTheDisc) {
  Painter p;
  sim::GameRes g = match();
  g.objects.push_back(object(0, 0.0f, 0.0f, 1e9f));
  p.paint(g);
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
    for (int k = 0; k < 60; ++k) {
      const float mid = 0.5f * (lo + hi);
      (gamma_byte(mid) >= b ? hi : lo) = mid;
    }
    for (float c : {std::nextafter(hi, 0.0f), hi, std::nextafter(hi, 1.0f)}) {
      ASSERT_EQ(fog_channel_byte(c), gamma_byte(c)) << b;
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
    plane = w.spawn(engine::Visibility::Hidden, FogPlane{});
  }
  std::uint64_t version() {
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
  EXPECT_LE(refreshes, 10);
  EXPECT_EQ(at.front(), 0);
  for (std::size_t k = 1; k < at.size(); ++k) {
    EXPECT_GE(at[k] - at[k - 1], 6);
    EXPECT_LE(at[k] - at[k - 1], 7);
  }
}

TEST(FogSystem, LeavesAnImageTooSmallForTheGridAlone) {
  FogWorld f;
  f.w.resource<sim::GameRes>().fog.side = 200;
  const std::uint64_t before = f.version();
  f.frame(0.25f);
  EXPECT_EQ(f.version(), before);
  f.w.resource<sim::GameRes>().fog.side = std::uint64_t{1} << 62;
  f.frame(0.25f);
  EXPECT_EQ(f.version(), before);
}

}  // namespace
}  // namespace world
