#pragma once
// A headless app with the interface, a primary window, a main camera and two directional
// lights, the settings window's systems in their order, and a player who types keys and
// clicks the window's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/input.hpp"
#include "engine/window/window_resources.hpp"
#include "settings/test_env.hpp"
#include "settings_app.hpp"
#include "settings_ui/settings_ui.hpp"
#include "world/main_cam.hpp"

namespace settings_ui_test {

using settings::SBtn;
using settings::SText;

class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    settings::reset_key_bindings();
    build_settings_app(app, sim::Phase::Menu, sim::GameRes{});
    engine::World& w = app.world();
    camera = w.spawn(engine::Camera{}, world::MainCam{});
    dim_light = w.spawn(engine::DirectionalLight{.illuminance = 5000.0f});
    sun = w.spawn(engine::DirectionalLight{.illuminance = 5001.0f});
    frame();
  }
  void TearDown() override { settings::reset_key_bindings(); }

  engine::World& world() { return app.world(); }
  settings::Settings& prefs() { return world().resource<settings::Settings>(); }
  settings::SettingsUi& ui() { return world().resource<settings::SettingsUi>(); }
  bool is_open() { return world().resource<settings::SettingsOpen>().open; }

  void frame() {
    app.update(1.0f / 60.0f);
    input().begin_frame();
  }
  engine::Input& input() { return world().resource<engine::Input>(); }

  // Opens the window as the menu does and lets it lay out.
  void open() {
    world().resource<settings::SettingsOpen>().open = true;
    frame();
    frame();
  }

  // A press and its release; `typed` is what the press typed when that differs from the key's
  // own character (Shift, dead keys).
  void key(engine::KeyCode code, engine::Key key, std::string text = {}, std::string typed = {}) {
    input().key_events.push_back({code, key, std::move(text), true, false, std::move(typed)});
    input().key_events.push_back({code, key, {}, false, false, {}});
    frame();
  }
  void letter(engine::KeyCode code, std::string text, std::string typed = {}) {
    key(code, engine::Key::Character, std::move(text), std::move(typed));
  }
  void escape() { key(engine::KeyCode::Escape, engine::Key::Escape); }

  engine::Entity button(SBtn btn) {
    engine::Entity found;
    int count = 0;
    for (auto [e, b] : world().query<engine::Entity, const SBtn>()) {
      if (b == btn) {
        found = e;
        ++count;
      }
    }
    EXPECT_EQ(count, 1);
    return found;
  }

  // A click on the button where the layout put it: down in one frame, up in the next.
  void click(SBtn btn) {
    const engine::Entity e = button(btn);
    const auto* node = world().get<engine::ui::ComputedNode>(e);
    ASSERT_TRUE(node && node->displayed) << "button not on screen";
    engine::Input& in = input();
    in.cursor_inside = true;
    in.cursor_x = node->rect.x + node->rect.w / 2;
    in.cursor_y = node->rect.y + node->rect.h / 2;
    in.mouse.press(engine::MouseButton::Left);
    frame();
    input().mouse.release(engine::MouseButton::Left);
    frame();
  }
  void plus(std::uint32_t row) { click({SBtn::Tag::Plus, row}); }
  void tab(std::uint32_t n) { click({SBtn::Tag::Tab, n}); }

  const engine::ui::TextSpan& text(SText which) {
    for (auto [t, txt] : world().query<const SText, const engine::ui::Text>()) {
      if (t == which) return txt.spans.front();
    }
    ADD_FAILURE() << "no such text";
    static engine::ui::TextSpan none;
    return none;
  }
  std::string row_text(std::uint32_t row) { return text({SText::Tag::Row, row}).text; }
  std::string key_text(std::uint32_t slot) { return text({SText::Tag::Key, slot}).text; }

  settings_test::TempAppData appdata;
  settings_test::ScopedEnv username{"USERNAME", std::string("Testkapitän")};
  engine::App app;
  engine::Entity camera, dim_light, sun;
};

inline constexpr engine::ui::Color kOrange{1.0f, 0.54f, 0.12f, 1.0f};
inline constexpr engine::ui::Color kRed{1.0f, 0.35f, 0.3f, 1.0f};
inline constexpr engine::ui::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr engine::ui::Color kGrey{0.62f, 0.6f, 0.56f, 1.0f};

}  // namespace settings_ui_test
