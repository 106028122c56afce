#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/platform/files.hpp"
#include "engine/render/components.hpp"
#include "engine/render/png.hpp"
#include "engine/ui/ui.hpp"
#include "lobbychat/lobbychat.hpp"
#include "main/app.hpp"
#include "settings/key_bindings.hpp"
#include "support/fake_vantorquel_server.hpp"
#include "support/temp_dir.hpp"
#include "ui/state.hpp"

namespace {

namespace fs = std::filesystem;

// The whole game on the LAN page against a loopback web server with three chat lines: the
// panel shows them with the counter of players online, and the player is typing. The
// screenshot stays in the build folder for a look.
TEST(LobbyChatScreenshot, PanelOnTheLanPage) {
  vq_test::TempDir temp;
  vq_test::FakeVantorquelServer server;
  server.add_chat_line("Mira", "Wer spielt heute Abend Zwillingsringe?");
  server.add_chat_line("Jonas", "Ich! Hoste gleich über den Webserver.");
  server.add_chat_line("Anna", "Bin dabei, 2 gegen 2?");
  ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
  ::setenv("VANTORQUEL_SERVER", server.base_url().c_str(), 1);
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "lobbychat_gl" / "lobbychat.png";
  fs::create_directories(shot.parent_path());
  fs::remove(shot);

  engine::App app;
  shell::build_app(app, {.seed = 3, .window = true});
  int frame = 0;
  int shot_frame = 0;
  app.add_system("script",
                 [&](engine::World& w) {
                   ++frame;
                   lobbychat::LobbyChat& chat = w.resource<lobbychat::LobbyChat>();
                   if (frame == 1) w.resource<ui::UiState>().menu_tab = 2;
                   // The replies come from worker threads: wait for them, but not into the frames
                   // in which the game starts drawing its model pictures.
                   const bool arrived = chat.lines.size() == 3 && chat.online_count;
                   if (shot_frame == 0 && (arrived || frame == 16)) {
                     chat.focused = true;
                     chat.input_line = "Ich auch";
                     shot_frame = frame + 2;
                   }
                   if (frame == shot_frame) {
                     w.resource<engine::Screenshots>().pending.push_back({shot, {}});
                   }
                   if (shot_frame != 0 && frame == shot_frame + 1) engine::request_exit(w);
                 })
      .before("lobbychat::lobby_chat_input");
  ASSERT_EQ(app.run(), 0);

  engine::World& w = app.world();
  const lobbychat::LobbyChat& chat = w.resource<lobbychat::LobbyChat>();
  ASSERT_EQ(chat.lines.size(), 3u);
  EXPECT_EQ(chat.online_count, 1u);
  std::string lines;
  for (auto [text, marker] : w.query<engine::ui::Text, const lobbychat::ChatLines>()) {
    lines = text.spans.at(0).text;
  }
  EXPECT_EQ(lines,
            "Mira: Wer spielt heute Abend Zwillingsringe?\nJonas: Ich! Hoste gleich über den "
            "Webserver.\nAnna: Bin dabei, 2 gegen 2?");

  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value()) << shot;
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, 1600u);
  // The send button's orange in the lower right, where the panel stands.
  int orange = 0;
  for (std::size_t y = 700; y < png->height; ++y) {
    for (std::size_t x = 1000; x < png->width; ++x) {
      const std::size_t i = (y * png->width + x) * 4;
      const int r = png->rgba[i], g = png->rgba[i + 1], b = png->rgba[i + 2];
      if (r > 230 && g > 120 && g < 155 && b < 60) ++orange;
    }
  }
  EXPECT_GT(orange, 1000);
  ::unsetenv("VANTORQUEL_SERVER");
  ::unsetenv("APPDATA");
  settings::reset_key_bindings();
}

}  // namespace
