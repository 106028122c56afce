#pragma once
// A headless world with what the button and typing systems read and write, its data folder in
// a fresh temporary folder, and presses, hovers and keys made the way the framework reports
// them.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "input/state.hpp"
#include "maps/builtin.hpp"
#include "menu_resources.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "settings/test_env.hpp"
#include "sim/game_res.hpp"
#include "support/temp_dir.hpp"
#include "ui/actions.hpp"
#include "ui/markers.hpp"
#include "ui/state.hpp"
#include "updater/dialog.hpp"

namespace menus_test {

struct ActionWorld {
  vq_test::TempDir temp;
  settings_test::ScopedEnv appdata{"APPDATA", temp.path().string()};
  engine::World w;
  ui::NetView net;  // the network as the buttons see it

  ActionWorld() {
    settings::Settings s = settings::default_settings();
    s.name = "Testerin";
    insert_menu_state(w, std::move(s));
    w.init_resource<settings::SettingsOpen>();
    w.init_resource<updater::UpdateUi>();
    w.init_resource<input::InputState>();
    w.init_resource<input::CamState>();
    w.init_resource<engine::Time>();
    w.init_resource<engine::Input>();
    w.init_resource<engine::ui::InteractionChanges>();
    w.init_resource<engine::AppExit>();
  }

  ui::UiState& state() { return w.resource<ui::UiState>(); }
  sim::GameRes& game() { return w.resource<sim::GameRes>(); }
  sim::Phase phase() { return w.resource<sim::Phase>(); }
  void set_phase(sim::Phase p) { w.resource<sim::Phase>() = p; }
  void at_time(double seconds) { w.resource<engine::Time>().elapsed_exact = seconds; }

  // One frame of the button system in which this button took this interaction state.
  void button(ui::UiButton marker, engine::ui::Interaction how) {
    const engine::Entity e = w.spawn(marker, engine::ui::ButtonState{how});
    w.resource<engine::ui::InteractionChanges>().entities = {e};
    ui::ui_buttons_with(w, net);
    w.resource<engine::ui::InteractionChanges>().entities.clear();
    w.despawn(e);
  }
  void press(ui::ButtonKind kind, std::uint64_t index = 0, std::uint64_t index2 = 0) {
    button({kind, index, index2}, engine::ui::Interaction::Pressed);
  }
  void hover(ui::ButtonKind kind, std::uint64_t index = 0) {
    button({kind, index, 0}, engine::ui::Interaction::Hovered);
  }
  void leave(ui::ButtonKind kind, std::uint64_t index = 0) {
    button({kind, index, 0}, engine::ui::Interaction::None);
  }
  // A frame without any changed button.
  void idle_frame() { ui::ui_buttons_with(w, net); }

  void hold(engine::KeyCode code, bool down) {
    engine::Input& in = w.resource<engine::Input>();
    if (down) {
      in.keys.press(code);
    } else {
      in.keys.release(code);
    }
  }
  // A frame of the address field with these key events.
  void keys(std::vector<engine::KeyEvent> events) {
    w.resource<engine::Input>().key_events = std::move(events);
    ui::ip_typing(w);
    w.resource<engine::Input>().key_events.clear();
  }
};

inline engine::KeyEvent typed(std::string text, bool pressed = true, bool repeat = false) {
  engine::KeyEvent e;
  e.key = engine::Key::Character;
  e.text = text;
  e.typed = std::move(text);
  e.pressed = pressed;
  e.repeat = repeat;
  return e;
}

inline engine::KeyEvent named(engine::Key key, bool pressed = true) {
  engine::KeyEvent e;
  e.key = key;
  e.pressed = pressed;
  return e;
}

}  // namespace menus_test
