#include "main/systems.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/app/app.hpp"
#include "engine/window/window_resources.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace {

TEST(SimSystem, StepsOnlyAPlayedRunningMatchByTheCappedFrameTimesTheSpeed) {
  const struct {
    sim::Phase phase;
    bool paused;
    float speed;
    float frame;
    float advance;
  } cases[] = {
      {sim::Phase::Playing, false, 1.0f, 0.04f, 0.04f},
      {sim::Phase::Playing, false, 1.5f, 0.04f, 0.06f},
      {sim::Phase::Playing, false, 0.5f, 0.3f, 0.05f},  // a long frame counts as 0.1 s
      {sim::Phase::Playing, false, 1.25f, 0.1f, 0.125f},
      {sim::Phase::Playing, true, 1.0f, 0.04f, 0.0f},
      {sim::Phase::Menu, false, 1.0f, 0.04f, 0.0f},
      {sim::Phase::Over, false, 1.0f, 0.04f, 0.0f},
  };
  for (const auto& c : cases) {
    engine::App app;
    app.insert_resource(sim::new_game_state());
    app.insert_resource(c.phase);
    app.insert_resource(sim::Paused{c.paused});
    settings::Settings s;
    s.speed = c.speed;
    app.insert_resource(s);
    app.add_system("sim_system", shell::sim_system);
    app.update(c.frame);
    EXPECT_NEAR(app.world().resource<sim::GameRes>().time, c.advance, 1e-6f)
        << static_cast<int>(c.phase) << " paused " << c.paused << " speed " << c.speed << " frame "
        << c.frame;
  }
}

struct IconSeen {
  int times = 0;
};

TEST(WindowIcon, SetOnceInTheFirstFrameWithAnOpenWindow) {
  engine::App app;
  app.add_system("set_window_icon", shell::set_window_icon);
  // Takes the icon as the window runner does after each frame.
  app.add_system("runner",
                 [](engine::World& w) {
                   auto* primary = w.try_resource<engine::PrimaryWindow>();
                   if (primary && primary->icon) {
                     EXPECT_EQ(primary->icon->width, 64);
                     EXPECT_EQ(primary->icon->height, 64);
                     EXPECT_TRUE(std::equal(primary->icon->rgba.begin(), primary->icon->rgba.end(),
                                            shell::kWindowIcon.begin(), shell::kWindowIcon.end()));
                     primary->icon.reset();
                     ++w.init_resource<IconSeen>().times;
                   }
                 })
      .after("set_window_icon");
  engine::World& w = app.world();
  auto seen = [&] { return w.has_resource<IconSeen>() ? w.resource<IconSeen>().times : 0; };

  app.run_frames(2, 0.02f);  // no window resources at all
  w.insert_resource(engine::PrimaryWindow{});
  w.insert_resource(engine::WindowHandle{});
  app.run_frames(2, 0.02f);  // a window that is not open yet
  EXPECT_EQ(seen(), 0);

  // The system only asks whether a native window is there; it never calls it.
  alignas(16) unsigned char stand_in[64] = {};
  w.resource<engine::WindowHandle>().window = reinterpret_cast<engine::Window*>(stand_in);
  app.update(0.02f);
  EXPECT_EQ(seen(), 1);
  app.run_frames(3, 0.02f);
  // A window made anew later gets no second icon either.
  w.insert_resource(engine::WindowHandle{});
  app.update(0.02f);
  w.insert_resource(engine::WindowHandle{reinterpret_cast<engine::Window*>(stand_in)});
  app.run_frames(3, 0.02f);
  EXPECT_EQ(seen(), 1);
}

TEST(WindowIcon, RoundBadgeWithTransparentCorners) {
  ASSERT_EQ(shell::kWindowIcon.size(), 16384u);
  auto pixel = [](int x, int y) { return shell::kWindowIcon.data() + (y * 64 + x) * 4; };
  // Everything clearly outside the badge is fully transparent.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float dx = x + 0.5f - 32.0f, dy = y + 0.5f - 32.0f;
      const float r2 = dx * dx + dy * dy;
      if (r2 > 32.5f * 32.5f) {
        EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;
      } else if (r2 < 29.0f * 29.0f) {
        EXPECT_EQ(pixel(x, y)[3], 255) << x << "," << y;
      }
    }
  }
  // A thin, faint fringe around the rim: present, and nowhere near opaque.
  int fringe = 0;
  for (int y = 0; y < 64; ++y) {
    const std::uint8_t* p = pixel(0, y);
    for (int x = 0; x < 64; ++x, p += 4) {
      const float dx = x + 0.5f - 32.0f, dy = y + 0.5f - 32.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > 31.0f && r < 32.5f && p[3] > 0) {
        ++fringe;
        EXPECT_LT(p[3], 64);
        EXPECT_GT(p[0], p[2]);  // red to yellow, not blue
      }
    }
  }
  EXPECT_GT(fringe, 0);
  // The rim is bright orange: at the top, between the fringe and the sky.
  const std::uint8_t* rim = pixel(32, 3);
  EXPECT_GT(rim[0], 200);
  EXPECT_GT(rim[0], rim[1]);
  EXPECT_GT(rim[1], rim[2]);
  // The sky inside is dark blue.
  const std::uint8_t* sky = pixel(10, 36);
  EXPECT_GT(sky[2], sky[0]);
  EXPECT_LT(sky[0] + sky[1] + sky[2], 3 * 128);
}

}  // namespace
