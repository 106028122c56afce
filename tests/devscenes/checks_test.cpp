// The picture checks on drawn pictures: each must refuse what a broken frame looks like and
// accept what the screen shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devscenes/picture_checks.hpp"
#include "devscenes/safety_quit.hpp"

namespace vq_devscenes {
namespace {

Picture filled(Rgb c, std::uint32_t w = 1600, std::uint32_t h = 900) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    p.rgba[i] = c.r;
    p.rgba[i + 1] = c.g;
    p.rgba[i + 2] = c.b;
    p.rgba[i + 3] = 255;
  }
  return p;
}

void paint(Picture& p, Area a, Rgb c) {
  for (int y = a.y0; y < a.y1; ++y) {
    for (int x = a.x0; x < a.x1; ++x) {
      std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  }
}

// A dark scene with a gradient of many colours, as a drawn frame has.
Picture scene() {
  Picture p = filled({10, 10, 14});
  for (std::uint32_t y = 40; y < 680; ++y) {
    for (std::uint32_t x = 0; x < 1600; ++x) {
      std::uint8_t* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
      px[0] = static_cast<std::uint8_t>(x % 256);
      px[1] = static_cast<std::uint8_t>((y * 3) % 256);
      px[2] = static_cast<std::uint8_t>((x + y) % 200);
    }
  }
  return p;
}

TEST(PictureChecks, BlankAndWrongSizedPicturesAreRefused) {
  EXPECT_FALSE(not_blank(filled({0, 0, 0})));
  EXPECT_FALSE(not_blank(filled({200, 120, 40})));
  EXPECT_TRUE(not_blank(scene()));
  EXPECT_FALSE(full_window(filled({0, 0, 0}, 800, 600)));
  EXPECT_TRUE(full_window(scene()));
}

TEST(PictureChecks, MenuNeedsTheAccentOfItsTitle) {
  Picture p = scene();
  EXPECT_FALSE(menu_look(p));
  paint(p, {1000, 100, 1200, 300}, kAccent);  // orange elsewhere does not count
  EXPECT_FALSE(menu_look(p));
  paint(p, {210, 50, 330, 80}, {252, 135, 33});  // the title's letters, within the tolerance
  EXPECT_TRUE(menu_look(p));
  EXPECT_FALSE(dialog_look(p));  // a dialog darkens the title
  Picture dialog = scene();
  paint(dialog, {370, 170, 1230, 180}, kAccent);
  paint(dialog, {370, 720, 1230, 730}, kAccent);
  EXPECT_TRUE(dialog_look(dialog));
}

TEST(PictureChecks, HudNeedsDarkStripsAndADrawnMinimap) {
  Picture p = scene();
  paint(p, kMinimap, {0, 0, 0});
  EXPECT_FALSE(hud_look(p));  // the minimap is one colour
  paint(p, {kMinimap.x0 + 20, 710, kMinimap.x1 - 20, 870}, {50, 80, 140});  // the map
  for (int i = 0; i < 20; ++i) {
    paint(p, {kMinimap.x0 + 8 * i, 700 + 8 * i, kMinimap.x0 + 8 * i + 6, 706 + 8 * i},
          {static_cast<std::uint8_t>(40 + 10 * i), 90, 200});
  }
  EXPECT_TRUE(hud_look(p));
  paint(p, kHudTop, {180, 180, 180});  // no dark bar on top
  EXPECT_FALSE(hud_look(p));
}

TEST(PictureChecks, ChatNeedsItsLinesAndItsInputBox) {
  Picture p = filled({20, 20, 30});
  EXPECT_FALSE(chat_text(p));
  paint(p, {20, 600, 420, 602}, kNotice);  // a line of notice text
  EXPECT_FALSE(chat_text(p));
  paint(p, {14, 638, 634, 640}, kAccent);  // the input box
  EXPECT_TRUE(chat_text(p));
}

TEST(PictureChecks, EffectsAreBrightPixelsInTheWorldView) {
  Picture p = filled({20, 20, 30});
  EXPECT_FALSE(bright_effects(p));
  paint(p, {20, 600, 420, 602}, {240, 220, 160});  // text is not as light as a flash
  EXPECT_FALSE(bright_effects(p));
  paint(p, {800, 300, 815, 315}, {255, 250, 240});
  EXPECT_TRUE(bright_effects(p));
  Picture hud = filled({20, 20, 30});
  paint(hud, {800, 700, 815, 715}, {255, 250, 240});  // the HUD panel is no world view
  EXPECT_FALSE(bright_effects(hud));
}

TEST(PictureChecks, PicturesThatDifferOnlyInAFewPixelsCountAsEqual) {
  const Picture a = scene();
  Picture b = a;
  paint(b, {0, 0, 10, 10}, {255, 255, 255});
  EXPECT_FALSE(differ(a, b));
  paint(b, {0, 100, 1600, 400}, {0, 0, 0});
  EXPECT_TRUE(differ(a, b));
}

// A log of frame-rate lines, one per entry.
std::string fps_log(const std::vector<int>& rates) {
  std::string out;
  for (int fps : rates) {
    out += "FPS " + std::to_string(fps) + "  schlechtestes Bild 12.5 ms  Schiffe 3\n";
  }
  return out;
}

// The early end of a pair is excused only when it is the scene's own safety quit (code 0, a part
// of its pictures) and a game of the pair logged frames too slow for its timers after the
// start-up; a wrong result stays a fault however slow the machine.
TEST(SafetyQuit, OnlyAnEarlyEndAtFramesTooSlowForTheTimersIsExcused) {
  const std::set<std::string> wanted = {"x_lobby.png", "x_spiel.png"};
  const std::string slow = fps_log({10000, 0, 1, 1});
  const std::string fast = fps_log({10000, 0, 12, 9});
  const std::string fast_then_slow_start = fps_log({10000, 1, 12});
  struct Case {
    const char* what;
    PairRun host;
    PairRun guest;
    bool excused;
  };
  const PairRun whole{true, 0, wanted, wanted, fast};
  const std::vector<Case> cases = {
      {"no picture, slow", {true, 0, {}, wanted, slow}, whole, true},
      {"lobby only, guest slow",
       {true, 0, {"x_lobby.png"}, wanted, fast},
       {true, 0, {}, wanted, slow},
       true},
      {"no picture, fast", {true, 0, {}, wanted, fast}, whole, false},
      {"only the start-up slow", {true, 0, {}, wanted, fast_then_slow_start}, whole, false},
      {"no frame-rate line", {true, 0, {}, wanted, ""}, whole, false},
      {"exit code 1, slow", {true, 1, {}, wanted, slow}, whole, false},
      {"stopped at the limit, slow", {false, -1, {}, wanted, slow}, whole, false},
      {"a foreign picture, slow", {true, 0, {"x_anders.png"}, wanted, slow}, whole, false},
      {"whole runs, slow", {true, 0, wanted, wanted, slow}, {true, 0, wanted, wanted, slow}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safety_quit_under_load(c.host, c.guest).has_value(), c.excused) << c.what;
  }
}

TEST(SafetyQuit, SlowestRateSkipsTheFirstFrameAndTheStartUp) {
  EXPECT_EQ(slowest_fps_after_start(fps_log({10000, 0})), std::nullopt);
  EXPECT_EQ(slowest_fps_after_start(fps_log({10000, 0, 7, 3, 5})), 3);
  EXPECT_EQ(
      slowest_fps_after_start("TEST x\n" + fps_log({10000, 0}) + "FPS 2 kaputt\n" + fps_log({4})),
      4);
}

}  // namespace
}  // namespace vq_devscenes
