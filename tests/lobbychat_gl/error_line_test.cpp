#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

// The panel alone in the 1600 × 900 window with the web library's long failure as its last
// line: drawn, the text ends at the panel's edge and the window right of it stays dark. The
// picture stays in the build folder for a look.
TEST(LobbyChatScreenshot, LongErrorLineEndsAtThePanelsEdge) {
  settings_test::TempAppData appdata;
  settings_test::ScopedEnv devshot{"VANTORQUEL_DEVSHOT", std::nullopt};
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "lobbychat_gl" / "lobbychat_fehler.png";
  fs::create_directories(shot.parent_path());
  fs::remove(shot);

  engine::App app;
  app.add_plugin(engine::render_plugin);
  ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
  vq_test::use_hidden_window(app, 1600, 900);

  lobbychat::LobbyChat chat = lobbychat_test::silent_chat();
  chat.workers.read = [](lobbychat::LobbySender sender, std::uint64_t) {
    sender.send({lobbychat::LobbyMsg::Error{
        "Chat nicht erreichbar: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't "
        "connect to server"}});
  };
  lobbychat_test::add_lan_page_chat(app, std::move(chat));
  app.add_startup_system("camera", [](engine::World& w) {
    w.spawn(engine::Transform::from_xyz(0, 0, 8).looking_at({0, 0, 0}, {0, 1, 0}),
            engine::Camera{});
  });
  int frames = 0;
  app.add_system("frame", [&](engine::World& w) {
    if (++frames == 3) w.resource<engine::Screenshots>().pending.push_back({shot, {}});
    if (frames == 4) engine::request_exit(w);
  });
  ASSERT_EQ(app.run(), 0);

  engine::World& w = app.world();
  ASSERT_FALSE(w.resource<lobbychat::LobbyChat>().error_text.empty());
  Rect panel{};
  for (auto [node, marker] : w.query<const ComputedNode, const lobbychat::ChatPanel>()) {
    panel = node.rect;
  }
  ASSERT_GT(panel.w, 500.0f);
  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value()) << shot;
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 1600u);
  // Light text pixels inside the panel, none between its right edge and the window's.
  int inside = 0, outside = 0;
  for (std::size_t y = static_cast<std::size_t>(panel.y); y < panel.y + panel.h; ++y) {
    for (std::size_t x = static_cast<std::size_t>(panel.x); x < png->width; ++x) {
      const std::uint8_t* p = png->rgba.data() + (y * png->width + x) * 4;
      if (p[0] < 150 || p[1] < 150 || p[2] < 150) continue;
      ++(x < panel.x + panel.w ? inside : outside);
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
}

}  // namespace
