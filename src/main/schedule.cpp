#include "main/schedule.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "main/systems.hpp"

// The systems' modules, one line each; a module that lands puts its include in its own line,
// and the blank lines between keep parallel additions apart.
// chat
#include "chat/systems.hpp"

// devshot
#include "devshot/devshot.hpp"

// editor
#include "editor/panel.hpp"

// input
#include "input/camera.hpp"
#include "input/gizmos.hpp"
#include "input/orders.hpp"

// lobbychat
#include "lobbychat/lobbychat.hpp"

// menu_bg
#include "menu_bg/menu_bg.hpp"

// net
#include "net/net_system.hpp"

// online
#include "online_system/online_system.hpp"

// settings
#include "settings_ui/settings_ui.hpp"

// thumbs
#include "thumbs/thumbs.hpp"

// ui
#include "ui/actions.hpp"
#include "ui/hud.hpp"
#include "ui/ui.hpp"

// updater
#include "updater/dialog.hpp"

// world
#include "world/model_io.hpp"
#include "world/world.hpp"

namespace shell {

namespace {

[[noreturn]] void table_fault(const std::string& what) {
  std::fprintf(stderr, "system table: %s\n", what.c_str());
  std::abort();
}

bool is_chain(Place place) {
  return place == Place::ChainB || place == Place::ChainC;
}

// One registration: rows [first, last) of the table.
struct Span {
  std::size_t first = 0;
  std::size_t last = 0;
};

// The registrations in table order: group A by its index, a chain as a whole, a start-up row
// alone.
std::vector<Span> registrations(const std::vector<SystemRow>& table) {
  std::vector<Span> spans;
  std::size_t i = 0;
  while (i < table.size()) {
    std::size_t end = i + 1;
    if (table[i].place != Place::Startup) {
      while (end < table.size() && table[end].place == table[i].place &&
             (is_chain(table[i].place) || table[end].index == table[i].index)) {
        ++end;
      }
    }
    spans.push_back({i, end});
    i = end;
  }
  return spans;
}

// Which rows the engine gets: every landed row, and an empty anchor for each chain member that
// a registered group orders itself against but that has not landed. The anchor keeps the
// member's place in its chain, so every order that runs through it still holds between the
// landed systems on either side.
std::vector<bool> registered_rows(const std::vector<SystemRow>& table,
                                  const std::vector<Span>& spans) {
  std::vector<bool> in(table.size(), false);
  for (std::size_t i = 0; i < table.size(); ++i) in[i] = static_cast<bool>(table[i].run);
  auto row_of = [&](std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].name == name) return i;
    }
    table_fault("no system named \"" + std::string(name) + "\"");
  };
  // An anchor may carry constraints of its own chain (chain B's), so repeat until nothing new.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Span& span : spans) {
      bool any = false;
      for (std::size_t i = span.first; i < span.last; ++i) any = any || in[i];
      if (!any) continue;
      for (std::string_view target : {table[span.first].before, table[span.first].after}) {
        if (target.empty()) continue;
        const std::size_t row = row_of(target);
        if (!in[row] && is_chain(table[row].place)) {
          in[row] = true;
          grew = true;
        }
      }
    }
  }
  return in;
}

void register_span(engine::App& app, const std::vector<SystemRow>& table, Span span,
                   const std::vector<bool>& in) {
  std::vector<engine::NamedSystem> systems;
  for (std::size_t i = span.first; i < span.last; ++i) {
    if (!in[i]) continue;
    engine::SystemFn run = table[i].run;
    if (!run) run = [](engine::World&) {};  // an anchor
    systems.push_back({std::string(table[i].name), std::move(run)});
  }
  if (systems.empty()) return;
  const SystemRow& head = table[span.first];
  const engine::Schedule schedule =
      head.place == Place::Startup ? engine::Schedule::Startup : engine::Schedule::Update;
  engine::SystemConfig config = span.last - span.first > 1 || is_chain(head.place)
                                    ? app.add_chain(schedule, std::move(systems))
                                    : app.add_system(schedule, std::move(systems.front().name),
                                                     std::move(systems.front().run));
  // A target that is neither landed nor anchored belongs to no chain: the order is dropped.
  auto registered = [&](std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].name == name) return static_cast<bool>(in[i]);
    }
    return false;
  };
  if (!head.before.empty() && registered(head.before)) config.before(std::string(head.before));
  if (!head.after.empty() && registered(head.after)) config.after(std::string(head.after));
}

template <class Wanted>
void register_places(engine::App& app, const std::vector<SystemRow>& table, Wanted wanted) {
  const std::vector<Span> spans = registrations(table);
  const std::vector<bool> in = registered_rows(table, spans);
  for (const Span& span : spans) {
    if (wanted(table[span.first].place)) register_span(app, table, span, in);
  }
}

}  // namespace

std::vector<SystemRow> system_table() {
  return {
      // A1: keeps the menu battle running, moves the menu camera
      {"menu_bg::menu_bg_system",
       Place::GroupA,
       1,
       "input::camera_system",
       {},
       menu_bg::menu_bg_system},
      // A2: paints the selected map's preview
      {"ui::map_preview_system", Place::GroupA, 2, {}, "ui::ui_update", ui::map_preview_system},
      // A3: web-server workers and their status texts
      {"online::online_system", Place::GroupA, 3, "ui::ui_update", {}, online::online_system},
      // A4: renders the model thumbnails
      {"thumbs::thumbnail_system", Place::GroupA, 4, {}, {}, thumbs::thumbnail_system},
      // A5: developer mode started from the menu screens
      {"devshot::devshot_resume", Place::GroupA, 5, "ui::ui_buttons", {}, devshot::devshot_resume},
      // A6: lobby-chat typing
      {"lobbychat::lobby_chat_input",
       Place::GroupA,
       6,
       "ui::ip_typing",
       {},
       lobbychat::lobby_chat_input},
      // A6: lobby-chat polling and panel texts
      {"lobbychat::lobby_chat_system",
       Place::GroupA,
       6,
       "ui::ip_typing",
       {},
       lobbychat::lobby_chat_system},
      // A7: model export and import on request
      {"world::model_io_system", Place::GroupA, 7, "world::sync_world",
       "settings::settings_buttons", world::model_io_system},
      // A8: build progress
      {"world::build_site_system", Place::GroupA, 8, "world::partfx_system", "world::sync_world",
       world::build_site_system},
      // A8: part assembly
      {"world::assemble_system", Place::GroupA, 8, "world::partfx_system", "world::sync_world",
       world::assemble_system},
      // A8: scaffolds and dust
      {"world::build_deco_system", Place::GroupA, 8, "world::partfx_system", "world::sync_world",
       world::build_deco_system},
      // start-up: the 3D scene and the generated models, materials, textures, icons, fog
      {"world::setup_world", Place::Startup, 0, {}, {}, world::setup_world},
      // start-up: node tree of menus, lobby and HUD, fonts, minimap and map-preview images
      {"ui::setup_ui", Place::Startup, 0, {}, {}, ui::setup_ui},
      // start-up: the settings window
      {"settings::setup_settings_ui", Place::Startup, 0, {}, {}, settings::setup_settings_ui},
      // start-up: the chat overlay
      {"chat::setup_chat", Place::Startup, 0, {}, {}, chat::setup_chat},
      // start-up: the map-editor panel
      {"editor::setup_editor_ui", Place::Startup, 0, {}, {}, editor::setup_editor_ui},
      // start-up: the update dialog
      {"updater::setup_update_ui", Place::Startup, 0, {}, {}, updater::setup_update_ui},
      // start-up: the lobby-chat panel
      {"lobbychat::setup_lobby_chat", Place::Startup, 0, {}, {}, lobbychat::setup_lobby_chat},
      // start-up: the line-drawing configuration
      {"setup_gizmos", Place::Startup, 0, {}, {}, setup_gizmos},
      // B1: keyboard of the settings window
      {"settings::settings_keys", Place::ChainB, 1, "ui::ip_typing", {}, settings::settings_keys},
      // B2: buttons of the settings window
      {"settings::settings_buttons",
       Place::ChainB,
       2,
       "ui::ip_typing",
       {},
       settings::settings_buttons},
      // B3: texts of the settings window
      {"settings::settings_ui_update",
       Place::ChainB,
       3,
       "ui::ip_typing",
       {},
       settings::settings_ui_update},
      // B4: applies changed settings
      {"settings::apply_settings", Place::ChainB, 4, "ui::ip_typing", {}, settings::apply_settings},
      // B5: keyboard of the chat
      {"chat::chat_keys", Place::ChainB, 5, "ui::ip_typing", {}, chat::chat_keys},
      // B6: chat lines and input box
      {"chat::chat_ui", Place::ChainB, 6, "ui::ip_typing", {}, chat::chat_ui},
      // B7: typing of the map name
      {"editor::editor_keys", Place::ChainB, 7, "ui::ip_typing", {}, editor::editor_keys},
      // B8: editor buttons
      {"editor::editor_buttons", Place::ChainB, 8, "ui::ip_typing", {}, editor::editor_buttons},
      // B9: editor mouse tools
      {"editor::editor_mouse", Place::ChainB, 9, "ui::ip_typing", {}, editor::editor_mouse},
      // B10: editor panel texts
      {"editor::editor_ui", Place::ChainB, 10, "ui::ip_typing", {}, editor::editor_ui},
      // B11: update dialog
      {"updater::update_ui_system",
       Place::ChainB,
       11,
       "ui::ip_typing",
       {},
       updater::update_ui_system},
      // C1: sets the window's icon once
      {"set_window_icon", Place::ChainC, 1, {}, {}, set_window_icon},
      // C2: developer scenes, screenshots and frame-rate log
      {"devshot::devshot_system", Place::ChainC, 2, {}, {}, devshot::devshot_system},
      // C3: typing into the menu's address and name fields
      {"ui::ip_typing", Place::ChainC, 3, {}, {}, ui::ip_typing},
      // C4: actions of the menu and HUD buttons
      {"ui::ui_buttons", Place::ChainC, 4, {}, {}, ui::ui_buttons},
      // C5: camera movement
      {"input::camera_system", Place::ChainC, 5, {}, {}, input::camera_system},
      // C6: mouse and keyboard in a match; queues the local player's commands
      {"input::input_system", Place::ChainC, 6, {}, {}, input::input_system},
      // C7: steps the match
      {"sim_system", Place::ChainC, 7, {}, {}, sim_system},
      // C8: network events, command routing, snapshots
      {"net::net_system", Place::ChainC, 8, {}, {}, net::net_system},
      // C9: detects the end of a match
      {"ui::phase_system", Place::ChainC, 9, {}, {}, ui::phase_system},
      // C10: mirrors the match into scene entities
      {"world::sync_world", Place::ChainC, 10, {}, {}, world::sync_world},
      // C11: spinning parts
      {"world::spin_system", Place::ChainC, 11, {}, {}, world::spin_system},
      // C12: swaying parts
      {"world::sway_system", Place::ChainC, 12, {}, {}, world::sway_system},
      // C13: flickering light parts
      {"world::partfx_system", Place::ChainC, 13, {}, {}, world::partfx_system},
      // C14: short-lived effects
      {"world::fx_system", Place::ChainC, 14, {}, {}, world::fx_system},
      // C15: fog of war
      {"world::fog_system", Place::ChainC, 15, {}, {}, world::fog_system},
      // C16: map-sized entities, rocks, walls
      {"world::terrain_system", Place::ChainC, 16, {}, {}, world::terrain_system},
      // C17: selection rings, order lines, placement preview
      {"input::gizmo_system", Place::ChainC, 17, {}, {}, input::gizmo_system},
      // C18: health and progress bars
      {"ui::bars_system", Place::ChainC, 18, {}, {}, ui::bars_system},
      // C19: texts and visibility of menus and HUD
      {"ui::ui_update", Place::ChainC, 19, {}, {}, ui::ui_update},
      // C20: paints the minimap
      {"ui::minimap_system", Place::ChainC, 20, {}, {}, ui::minimap_system},
  };
}

void register_group_a(engine::App& app, const std::vector<SystemRow>& table) {
  register_places(app, table, [](Place p) { return p == Place::GroupA; });
}

void register_startup_and_chains(engine::App& app, const std::vector<SystemRow>& table) {
  register_places(app, table, [](Place p) { return p == Place::Startup; });
  register_places(app, table, [](Place p) { return p == Place::ChainB; });
  register_places(app, table, [](Place p) { return p == Place::ChainC; });
}

}  // namespace shell
