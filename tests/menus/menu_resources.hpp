#pragma once
// The resources the main menu reads as the game starts, without its tree: for the menu's tests
// and its benchmark. Free of GoogleTest, so that the benchmark can include it.
#include <string>
#include <utility>

#include "engine/render/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/ui.hpp"
#include "maps/builtin.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "ui/ui.hpp"

namespace menus_test {

// The match, the phase and the menu's own state, with the built-in maps and `prefs`.
inline void insert_menu_state(engine::World& w, settings::Settings prefs) {
  w.insert_resource(sim::GameRes{});
  w.insert_resource(sim::Phase::Menu);
  w.insert_resource(sim::Paused{});
  w.insert_resource(ui::default_ui_state({}));
  w.insert_resource(ui::MapList{maps::builtin_maps()});
  w.insert_resource(std::move(prefs));
}

// The above, with the fonts from the source tree, the interface's scale and window and the
// image store.
inline void insert_menu_resources(engine::World& w, settings::Settings prefs) {
  w.insert_resource(engine::ui::UiContext(std::string(VQ_SOURCE_DIR) + "/assets"));
  w.init_resource<engine::ui::UiScale>();
  w.init_resource<engine::ui::UiWindow>();
  w.init_resource<engine::Assets<engine::Image>>();
  insert_menu_state(w, std::move(prefs));
}

}  // namespace menus_test
