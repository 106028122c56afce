#pragma once
// A single match of two players (the local player 0 of the Menschen against a computer of
// the Skarrniden), the player's settings in a fresh data folder, and the chat's systems in a
// headless app with the interface, an in-process clipboard and a keyboard the test types on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat/editing.hpp"
#include "chat/systems.hpp"
#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "maps/builtin.hpp"
#include "settings/screen.hpp"
#include "settings/test_env.hpp"
#include "sim/setup.hpp"
#include "util/unicode.hpp"

namespace chat_test {

using engine::Key;
using engine::KeyCode;

inline sim::GameRes two_player_match() {
  const std::vector<sim::PlayerSpec> players = {{"Kommandant", 0, 0, 0}, {"", 1, 1, 1}};
  return sim::new_game(players, sim::AiSettings{}, 11, maps::builtin_maps().front());
}

class ChatApp : public testing::Test {
 protected:
  void SetUp() override {
    engine::ui::ui_plugin(app, std::string(VQ_SOURCE_DIR) + "/assets");
    app.insert_resource(engine::Input{});
    app.insert_resource(sim::Phase::Playing);
    app.insert_resource(two_player_match());
    settings::Settings s;
    app.insert_resource(std::move(s));
    app.init_resource<settings::SettingsOpen>();
    app.init_resource<chat::ChatState>();
    app.init_resource<engine::LocalClipboard>();
    app.add_startup_system("chat::setup_chat", chat::setup_chat);
    app.add_chain(engine::Schedule::Update,
                  {{"chat::chat_keys", chat::chat_keys}, {"chat::chat_ui", chat::chat_ui}});
    frame();
  }

  engine::World& world() { return app.world(); }
  chat::ChatState& chat() { return world().resource<chat::ChatState>(); }
  sim::GameRes& game() { return world().resource<sim::GameRes>(); }
  engine::Input& input() { return world().resource<engine::Input>(); }
  engine::LocalClipboard& clipboard() { return world().resource<engine::LocalClipboard>(); }

  void frame(float seconds = 1.0f / 60.0f) {
    app.update(seconds);
    input().begin_frame();
  }

  // Queues a press (and its release) for the next frame.
  void queue(KeyCode code, Key key, std::string typed = {}, bool repeat = false) {
    input().key_events.push_back({code, key, typed, true, repeat, typed});
    if (!repeat) input().key_events.push_back({code, key, {}, false, false, {}});
  }
  void press(KeyCode code, Key key) {
    queue(code, key);
    frame();
  }
  // Every character of `text` as its own key press, in one frame; blanks as Space.
  void type(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      const char32_t c = util::next_code_point(text, pos);
      if (c == U' ') {
        queue(KeyCode::Space, Key::Space, " ");
      } else {
        queue(KeyCode::KeyA, Key::Character, std::string(text.substr(start, pos - start)));
      }
    }
    frame();
  }
  void enter() { press(KeyCode::Enter, Key::Enter); }
  void tab(bool shift = false) {
    if (shift) input().keys.press(KeyCode::ShiftLeft);
    press(KeyCode::Tab, Key::Tab);
    if (shift) input().keys.release(KeyCode::ShiftLeft);
  }
  // A Control shortcut by physical key; the logical key is what a German layout reports.
  void control(KeyCode code, Key key = Key::Character) {
    input().keys.press(KeyCode::ControlLeft);
    press(code, key);
    input().keys.release(KeyCode::ControlLeft);
  }
  void shift(KeyCode code, Key key) {
    input().keys.press(KeyCode::ShiftLeft);
    press(code, key);
    input().keys.release(KeyCode::ShiftLeft);
  }
  // Opens the chat and types the line into it.
  void open_and_type(std::string_view text) {
    if (!chat().open) enter();
    if (!text.empty()) type(text);
  }

  std::vector<std::string> line_texts() {
    std::vector<std::string> out;
    for (const chat::ChatLine& l : chat().lines) out.push_back(l.text);
    return out;
  }

  settings_test::TempAppData appdata;
  engine::App app;
};

}  // namespace chat_test
