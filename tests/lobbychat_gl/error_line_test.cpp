#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/platform/files.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_world.hpp"
#include "engine/render/runner.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window_resources.hpp"
#include "lobbychat/lan_page_chat.hpp"
#include "lobbychat/lobbychat.hpp"
#include "settings/test_env.hpp"
#include "support/hidden_window.hpp"

namespace {

namespace fs = std::filesystem;
using namespace engine::ui;

struct DrawnPanel {
  engine::RgbaPixels png;
  Rect panel, lines;
  lobbychat::LobbyChat chat;
};

// The panel alone in the 1600 × 900 window at an interface scale, with what the chat's read
// worker answers. The picture stays in the build folder for a look.
DrawnPanel draw_panel(float scale, lobbychat::LobbyChat chat, const std::string& name) {
  settings_test::TempAppData appdata;
  settings_test::ScopedEnv devshot{"VANTORQUEL_DEVSHOT", std::nullopt};
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "lobbychat_gl" / name;
  fs::create_directories(shot.parent_path());
  fs::remove(shot);

  engine::App app;
  app.add_plugin(engine::render_plugin);
  ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  vq_test::use_hidden_window(app, 1600, 900);
  lobbychat_test::add_lan_page_chat(app, std::move(chat));
  app.add_startup_system("camera", [scale](engine::World& w) {
    w.resource<UiScale>().value = scale;
    w.spawn(engine::Transform::from_xyz(0, 0, 8).looking_at({0, 0, 0}, {0, 1, 0}),
            engine::Camera{});
  });
  int frames = 0;
  app.add_system("frame", [&](engine::World& w) {
    if (++frames == 3) w.resource<engine::Screenshots>().pending.push_back({shot, {}});
    if (frames == 4) engine::request_exit(w);
  });
  DrawnPanel out;
  EXPECT_EQ(app.run(), 0);
  engine::World& w = app.world();
  for (auto [node, marker] : w.query<const ComputedNode, const lobbychat::ChatPanel>()) {
    out.panel = node.rect;
  }
  for (auto [node, marker] : w.query<const ComputedNode, const lobbychat::ChatLines>()) {
    out.lines = node.rect;
  }
  out.chat = std::move(w.resource<lobbychat::LobbyChat>());
  const auto file = engine::platform::read_file(shot);
  EXPECT_TRUE(file.bytes.has_value()) << shot;
  if (!file.bytes) return out;
  if (auto png = engine::decode_png(*file.bytes)) out.png = std::move(*png);
  return out;
}

// Light text pixels, also the faint edges of a glyph; the orange title is not light.
bool light(const engine::RgbaPixels& png, int x, int y, int least = 90) {
  const std::uint8_t* p = png.rgba.data() + (static_cast<std::size_t>(y) * png.width + x) * 4;
  return p[0] >= least && p[1] >= least && p[2] >= least;
}

int light_in(const engine::RgbaPixels& png, int x0, int y0, int x1, int y1, int least = 90) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += light(png, x, y, least);
  }
  return n;
}

// The first pixel the rasteriser fills from an edge at `v`.
int first_pixel(float v) {
  return static_cast<int>(std::ceil(v - 0.5f));
}

// The web library's long failure as the panel's last line: drawn, the text ends at the panel's
// edge and the window right of it stays dark.
TEST(LobbyChatScreenshot, LongErrorLineEndsAtThePanelsEdge) {
  lobbychat::LobbyChat chat = lobbychat_test::silent_chat();
  chat.workers.read = [](lobbychat::LobbySender sender, std::uint64_t) {
    sender.send({lobbychat::LobbyMsg::Error{
        "Chat nicht erreichbar: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't "
        "connect to server"}});
  };
  const DrawnPanel d = draw_panel(1.0f, std::move(chat), "lobbychat_fehler.png");
  ASSERT_FALSE(d.chat.error_text.empty());
  ASSERT_GT(d.panel.w, 500.0f);
  ASSERT_EQ(d.png.width, 1600u);
  // Light text pixels inside the panel, none between its right edge and the window's.
  const int top = static_cast<int>(d.panel.y), bottom = static_cast<int>(d.panel.y + d.panel.h);
  const int right = first_pixel(d.panel.x + d.panel.w);
  EXPECT_GT(light_in(d.png, static_cast<int>(d.panel.x), top, right, bottom, 150), 500);
  EXPECT_EQ(light_in(d.png, right, top, 1600, bottom, 150), 0);
}

// Letters whose ink lies outside their line's box: the umlaut dots above the first line and a
// "J" that reaches left of its pen are drawn whole at every scale, while a line longer than
// the panel is still cut at the lines' edge.
TEST(LobbyChatScreenshot, LettersOfLinesThatFitAreDrawnWhole) {
  struct Case {
    float scale;
    bool dots_above;  // the dots of the first line reach above the lines' box at this scale
  };
  for (const Case c :
       {Case{0.9f, true}, Case{1.0f, false}, Case{1.125f, false}, Case{1.35f, true}}) {
    SCOPED_TRACE(c.scale);
    lobbychat::LobbyChat chat = lobbychat_test::silent_chat();
    chat.workers.read = [](lobbychat::LobbySender sender, std::uint64_t) {
      sender.send({lobbychat::LobbyMsg::Lines{
          {{"Jörg", "Öfter Übungsspiele? Ärger gibt's später.", 1},
           {"Jana", "Ja, gern.", 2},
           {"Jonas",
            "http://vantorquel.example.org:8080/api/lobby/chat/lesen?seit=18446744073709551615&"
            "ort=lobby&id=0123456789abcdef0123456789abcdef",
            3}},
          1}});
    };
    const DrawnPanel d =
        draw_panel(c.scale, std::move(chat),
                   "lobbychat_zeilen_" + std::to_string(static_cast<int>(c.scale * 1000)) + ".png");
    ASSERT_EQ(d.chat.lines.size(), 3u);
    ASSERT_EQ(d.png.width, 1600u);
    const Rect& l = d.lines;
    ASSERT_GT(l.w, 500.0f * c.scale);
    const int x0 = first_pixel(l.x), x1 = first_pixel(l.x + l.w);
    const int y0 = first_pixel(l.y), y1 = first_pixel(l.y + l.h);
    const float line = 13.0f * 1.2f * c.scale;
    // Above the box, in the gap below the title: the dots of "Ö" and "Ü".
    const int above = light_in(d.png, x0, y0 - 4, x1, y0);
    if (c.dots_above) {
      EXPECT_GT(above, 4);
    }
    // Left of the box: the hook of the "J" of every line.
    for (int row = 0; row < 3; ++row) {
      const int top = first_pixel(l.y + row * line), bottom = first_pixel(l.y + (row + 1) * line);
      EXPECT_GT(light_in(d.png, x0 - 3, top, x0, bottom), 0)
          << "line " << row << " rows " << top << "-" << bottom << " left of " << x0;
    }
    // The long line ends at the box's edge: nothing light between it and the panel's edge,
    // nor right of the panel.
    const int right = first_pixel(d.panel.x + d.panel.w);
    EXPECT_GT(
        light_in(d.png, x1 - 40, first_pixel(l.y + 2 * line), x1, first_pixel(l.y + 3 * line)), 20);
    EXPECT_EQ(light_in(d.png, x1, y0, 1600, y1), 0);
    EXPECT_EQ(light_in(d.png, right, static_cast<int>(d.panel.y), 1600,
                       static_cast<int>(d.panel.y + d.panel.h)),
              0);
  }
}

}  // namespace
