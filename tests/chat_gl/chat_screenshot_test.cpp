/*
 * Runs the whole game in a window, plays a scripted chat session and checks both the chat state
 * and a screenshot of it. A system named "script" runs ahead of the chat's key handling and queues
 * input by frame number, so each step is handled in the frame that queues it. After the run the
 * PNG is read back and its pixels are counted by colour to show that the border, the lines and the
 * input were drawn.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chat/systems.hpp"
#include "engine/platform/files.hpp"
#include "engine/render/components.hpp"
#include "engine/render/png.hpp"
#include "engine/window/window_resources.hpp"
#include "main/app.hpp"
#include "maps/builtin.hpp"
#include "settings/key_bindings.hpp"
#include "sim/setup.hpp"
#include "support/temp_dir.hpp"
#include "util/unicode.hpp"
#include "world/main_cam.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Key;
using engine::KeyCode;

// Number of pixels found for each of the overlay's colours.
struct Counts {
  int orange = 0, blue = 0, light = 0, gold = 0;
};

// Steps through the pixels four bytes at a time and ignores alpha. The ranges do not overlap, so a
// pixel counts at most once, and they leave some room around the exact colour. The peer blue 0.55,
// 0.85, 1.0 is about 140, 217, 255 in bytes and falls inside the second range.
Counts count(const engine::RgbaPixels& png) {
  Counts c;
  for (std::size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
    const int r = png.rgba[i], g = png.rgba[i + 1], b = png.rgba[i + 2];
    if (r > 230 && g > 110 && g < 160 && b < 60) ++c.orange;           // the box's border
    if (r > 110 && r < 160 && g > 190 && b > 230) ++c.blue;            // a peer's line
    if (r > 225 && g > 225 && b > 225) ++c.light;                      // own lines and the input
    if (r > 230 && g > 195 && g < 225 && b > 90 && b < 130) ++c.gold;  // the reply
  }
  return c;
}

// The game as it starts, put into a single match: the player opens the chat, gives himself
// money, gets a line from another player and starts typing with a selection. The screenshot
// stays in the build folder for a look.
TEST(ChatScreenshot, OpenInputBoxAndThreeLines) {
  // APPDATA points into a temporary folder, so whatever the app reads or stores there stays apart
  // from the user's own files. It has to be set before the app is built.
  vq_test::TempDir temp;
  ::setenv("APPDATA", (temp.path() / "appdata").c_str(), 1);
  const fs::path shot = fs::path(VQ_BINARY_DIR) / "chat_gl" / "chat.png";
  fs::create_directories(shot.parent_path());
  // Without this, a picture from an earlier run could pass the checks when the new one was not
  // written.
  fs::remove(shot);

  engine::App app;
  shell::build_app(app, {.seed = 3, .window = true});
  float money_before = 0.0f;
  int frame = 0;
  app.add_system(
         "script",
         [&](engine::World& w) {
           ++frame;
           engine::Input& in = w.resource<engine::Input>();
           auto key = [&](KeyCode code, Key k, std::string typed = {}) {
             in.key_events.push_back({code, k, typed, true, false, typed});
           };
           // Sends one key event per character, not per byte, so that the two bytes of "ä" arrive
           // together. KeyA stands in for each key but Space, since the chat takes the character
           // from the event's text.
           auto type = [&](std::string_view text) {
             for (std::size_t pos = 0; pos < text.size();) {
               const std::size_t start = pos;
               if (util::next_code_point(text, pos) == U' ') {
                 key(KeyCode::Space, Key::Space, " ");
               } else {
                 key(KeyCode::KeyA, Key::Character, std::string(text.substr(start, pos - start)));
               }
             }
           };
           // The first frame prepares the scene: a camera, a match with two players and the
           // Playing phase, because the chat stays closed in the menu. The money is read after the
           // match has been replaced, so it belongs to the player who later gets the credits.
           if (frame == 1) {
             engine::Camera cam;
             cam.clear_color = {0.02f, 0.025f, 0.04f, 1.0f};
             w.spawn(cam, world::MainCam{});
             const std::vector<sim::PlayerSpec> players = {{"Kommandant", 0, 0, 0}, {"", 1, 1, 1}};
             sim::replace_match(
                 w.resource<sim::GameRes>(),
                 sim::new_game(players, sim::AiSettings{}, 3, maps::builtin_maps().front()));
             w.resource<sim::Phase>() = sim::Phase::Playing;
             money_before = w.resource<sim::GameRes>().players[0].money;
           }
           if (frame == 3) key(KeyCode::Enter, Key::Enter);
           if (frame == 4) type("/geld 500");
           if (frame == 5) key(KeyCode::Enter, Key::Enter);
           if (frame == 6) {
             chat::push_chat_text(w.resource<chat::ChatState>(),
                                  "Mira: Schön, dann greifen wir gemeinsam an!", chat::kPeerColour);
             key(KeyCode::NumpadEnter, Key::Enter);
           }
           // Completion turns "/sp" into "/spawn " with its trailing space, so the next frame can
           // go on with the argument directly.
           if (frame == 7) type("/sp");
           if (frame == 8) key(KeyCode::Tab, Key::Tab);
           if (frame == 9) {
             type("jäger 12");
             // Shift must be held while the two arrow events are handled, so it is released a
             // frame later. The typed text is unaffected, as its characters come with the events.
             // The arrows select the "12".
             in.keys.press(KeyCode::ShiftLeft);
             key(KeyCode::ArrowLeft, Key::ArrowLeft);
             key(KeyCode::ArrowLeft, Key::ArrowLeft);
           }
           if (frame == 10) in.keys.release(KeyCode::ShiftLeft);
           // A few frames pass without input before the picture is requested, and the exit is
           // asked for one frame after that.
           if (frame == 14) {
             w.resource<engine::Screenshots>().pending.push_back({shot, {}});
           }
           if (frame == 15) engine::request_exit(w);
         })
      .before("chat::chat_keys");
  ASSERT_EQ(app.run(), 0);

  engine::World& w = app.world();
  const chat::ChatState& chat = w.resource<chat::ChatState>();
  // The echo, the reply and the peer's line. The completion of "/sp" has a single match and adds
  // no message.
  ASSERT_EQ(chat.lines.size(), 3u);
  EXPECT_EQ(chat.lines[0].text, "> /geld 500");
  EXPECT_EQ(chat.lines[1].text, "+500 Credits gutgeschrieben.");
  EXPECT_EQ(w.resource<sim::GameRes>().players[0].money, money_before + 500.0f);
  EXPECT_TRUE(chat.open);
  EXPECT_EQ(chat.input, "/spawn jäger 12");

  const auto file = engine::platform::read_file(shot);
  ASSERT_TRUE(file.bytes.has_value()) << shot;
  const auto png = engine::decode_png(*file.bytes);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->width, 1600u);
  EXPECT_EQ(png->height, 900u);
  // The limits are lower bounds: they show that each colour is clearly present without fixing the
  // exact shape of the glyphs.
  const Counts c = count(*png);
  EXPECT_GT(c.orange, 1000);  // the border and the selected "12"
  EXPECT_GT(c.blue, 100);
  EXPECT_GT(c.gold, 100);
  EXPECT_GT(c.light, 120);
  ::unsetenv("APPDATA");
  // The bindings are not held by the app object, so they are put back for tests that run later in
  // the same process.
  settings::reset_key_bindings();
}

}  // namespace
