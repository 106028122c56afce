#include "main/schedule.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "main/systems.hpp"

// The systems' modules, one line each; a module that lands puts its include in its own line,
// and the blank lines between keep parallel additions apart.
// chat

// devshot

// editor

// input

// lobbychat

// menu_bg

// net

// online

// settings

// thumbs

// ui

// updater

// world

namespace shell {

namespace {

[[noreturn]] void table_fault(const std::string& what) {
  std::fprintf(stderr, "system table: %s\n", what.c_str());
  std::abort();
}

const SystemRow& row_named(const std::vector<SystemRow>& table, std::string_view name) {
  for (const SystemRow& row : table) {
    if (row.name == name) return row;
  }
  table_fault("no system named \"" + std::string(name) + "\"");
}

bool is_chain(Place place) {
  return place == Place::ChainB || place == Place::ChainC;
}

// The landed system that stands in for `name` in a constraint: `name` itself, else the nearest
// landed member of its chain on the constraint's side (before X: the first at or after X;
// after X: the last at or before X). None when there is no such member or `name` belongs to
// no chain.
std::optional<std::string_view> stand_in(const std::vector<SystemRow>& table, std::string_view name,
                                         bool before) {
  const SystemRow& target = row_named(table, name);
  if (target.run) return target.name;
  if (!is_chain(target.place)) return std::nullopt;
  std::optional<std::string_view> found;
  for (const SystemRow& row : table) {
    if (row.place != target.place || !row.run) continue;
    if (before && row.index >= target.index && !found) found = row.name;
    if (!before && row.index <= target.index) found = row.name;
  }
  return found;
}

// Registers rows [first, last) as one registration: a chain when the place is a chain or the
// registration has more than one row, with the first row's constraints.
void register_rows(engine::App& app, const std::vector<SystemRow>& table, std::size_t first,
                   std::size_t last) {
  std::vector<engine::NamedSystem> landed;
  for (std::size_t i = first; i < last; ++i) {
    if (table[i].run) landed.push_back({std::string(table[i].name), table[i].run});
  }
  if (landed.empty()) return;
  const SystemRow& head = table[first];
  const bool chain = is_chain(head.place) || last - first > 1;
  const engine::Schedule schedule =
      head.place == Place::Startup ? engine::Schedule::Startup : engine::Schedule::Update;
  engine::SystemConfig config =
      chain ? app.add_chain(schedule, std::move(landed))
            : app.add_system(schedule, std::move(landed.front().name), landed.front().run);
  if (!head.before.empty()) {
    if (auto name = stand_in(table, head.before, true)) config.before(std::string(*name));
  }
  if (!head.after.empty()) {
    if (auto name = stand_in(table, head.after, false)) config.after(std::string(*name));
  }
}

// Registers every registration of the places `wanted` in table order: group A by its index,
// a chain as a whole, a start-up row alone.
template <class Wanted>
void register_places(engine::App& app, const std::vector<SystemRow>& table, Wanted wanted) {
  std::size_t i = 0;
  while (i < table.size()) {
    std::size_t end = i + 1;
    if (table[i].place != Place::Startup) {
      while (end < table.size() && table[end].place == table[i].place &&
             (is_chain(table[i].place) || table[end].index == table[i].index)) {
        ++end;
      }
    }
    if (wanted(table[i].place)) register_rows(app, table, i, end);
    i = end;
  }
}

}  // namespace

std::vector<SystemRow> system_table() {
  return {
      // A1: keeps the menu battle running, moves the menu camera
      {"menu_bg::menu_bg_system", Place::GroupA, 1, "input::camera_system", {}, nullptr},
      // A2: paints the selected map's preview
      {"ui::map_preview_system", Place::GroupA, 2, {}, "ui::ui_update", nullptr},
      // A3: web-server workers and their status texts
      {"online::online_system", Place::GroupA, 3, "ui::ui_update", {}, nullptr},
      // A4: renders the model thumbnails
      {"thumbs::thumbnail_system", Place::GroupA, 4, {}, {}, nullptr},
      // A5: developer mode started from the menu screens
      {"devshot::devshot_resume", Place::GroupA, 5, "ui::ui_buttons", {}, nullptr},
      // A6: lobby-chat typing
      {"lobbychat::lobby_chat_input", Place::GroupA, 6, "ui::ip_typing", {}, nullptr},
      // A6: lobby-chat polling and panel texts
      {"lobbychat::lobby_chat_system", Place::GroupA, 6, "ui::ip_typing", {}, nullptr},
      // A7: model export and import on request
      {"world::model_io_system", Place::GroupA, 7, "world::sync_world",
       "settings::settings_buttons", nullptr},
      // A8: build progress
      {"world::build_site_system", Place::GroupA, 8, "world::partfx_system", "world::sync_world",
       nullptr},
      // A8: part assembly
      {"world::assemble_system", Place::GroupA, 8, "world::partfx_system", "world::sync_world",
       nullptr},
      // A8: scaffolds and dust
      {"world::build_deco_system", Place::GroupA, 8, "world::partfx_system", "world::sync_world",
       nullptr},
      // start-up: the 3D scene and the generated models, materials, textures, icons, fog
      {"world::setup_world", Place::Startup, 0, {}, {}, nullptr},
      // start-up: node tree of menus, lobby and HUD, fonts, minimap and map-preview images
      {"ui::setup_ui", Place::Startup, 0, {}, {}, nullptr},
      // start-up: the settings window
      {"settings::setup_settings_ui", Place::Startup, 0, {}, {}, nullptr},
      // start-up: the chat overlay
      {"chat::setup_chat", Place::Startup, 0, {}, {}, nullptr},
      // start-up: the map-editor panel
      {"editor::setup_editor_ui", Place::Startup, 0, {}, {}, nullptr},
      // start-up: the update dialog
      {"updater::setup_update_ui", Place::Startup, 0, {}, {}, nullptr},
      // start-up: the lobby-chat panel
      {"lobbychat::setup_lobby_chat", Place::Startup, 0, {}, {}, nullptr},
      // start-up: the line-drawing configuration
      {"setup_gizmos", Place::Startup, 0, {}, {}, setup_gizmos},
      // B1: keyboard of the settings window
      {"settings::settings_keys", Place::ChainB, 1, "ui::ip_typing", {}, nullptr},
      // B2: buttons of the settings window
      {"settings::settings_buttons", Place::ChainB, 2, "ui::ip_typing", {}, nullptr},
      // B3: texts of the settings window
      {"settings::settings_ui_update", Place::ChainB, 3, "ui::ip_typing", {}, nullptr},
      // B4: applies changed settings
      {"settings::apply_settings", Place::ChainB, 4, "ui::ip_typing", {}, nullptr},
      // B5: keyboard of the chat
      {"chat::chat_keys", Place::ChainB, 5, "ui::ip_typing", {}, nullptr},
      // B6: chat lines and input box
      {"chat::chat_ui", Place::ChainB, 6, "ui::ip_typing", {}, nullptr},
      // B7: typing of the map name
      {"editor::editor_keys", Place::ChainB, 7, "ui::ip_typing", {}, nullptr},
      // B8: editor buttons
      {"editor::editor_buttons", Place::ChainB, 8, "ui::ip_typing", {}, nullptr},
      // B9: editor mouse tools
      {"editor::editor_mouse", Place::ChainB, 9, "ui::ip_typing", {}, nullptr},
      // B10: editor panel texts
      {"editor::editor_ui", Place::ChainB, 10, "ui::ip_typing", {}, nullptr},
      // B11: update dialog
      {"updater::update_ui_system", Place::ChainB, 11, "ui::ip_typing", {}, nullptr},
      // C1: sets the window's icon once
      {"set_window_icon", Place::ChainC, 1, {}, {}, set_window_icon},
      // C2: developer scenes, screenshots and frame-rate log
      {"devshot::devshot_system", Place::ChainC, 2, {}, {}, nullptr},
      // C3: typing into the menu's address and name fields
      {"ui::ip_typing", Place::ChainC, 3, {}, {}, nullptr},
      // C4: actions of the menu and HUD buttons
      {"ui::ui_buttons", Place::ChainC, 4, {}, {}, nullptr},
      // C5: camera movement
      {"input::camera_system", Place::ChainC, 5, {}, {}, nullptr},
      // C6: mouse and keyboard in a match; queues the local player's commands
      {"input::input_system", Place::ChainC, 6, {}, {}, nullptr},
      // C7: steps the match
      {"sim_system", Place::ChainC, 7, {}, {}, sim_system},
      // C8: network events, command routing, snapshots
      {"net::net_system", Place::ChainC, 8, {}, {}, nullptr},
      // C9: detects the end of a match
      {"ui::phase_system", Place::ChainC, 9, {}, {}, nullptr},
      // C10: mirrors the match into scene entities
      {"world::sync_world", Place::ChainC, 10, {}, {}, nullptr},
      // C11: spinning parts
      {"world::spin_system", Place::ChainC, 11, {}, {}, nullptr},
      // C12: swaying parts
      {"world::sway_system", Place::ChainC, 12, {}, {}, nullptr},
      // C13: flickering light parts
      {"world::partfx_system", Place::ChainC, 13, {}, {}, nullptr},
      // C14: short-lived effects
      {"world::fx_system", Place::ChainC, 14, {}, {}, nullptr},
      // C15: fog of war
      {"world::fog_system", Place::ChainC, 15, {}, {}, nullptr},
      // C16: map-sized entities, rocks, walls
      {"world::terrain_system", Place::ChainC, 16, {}, {}, nullptr},
      // C17: selection rings, order lines, placement preview
      {"input::gizmo_system", Place::ChainC, 17, {}, {}, nullptr},
      // C18: health and progress bars
      {"ui::bars_system", Place::ChainC, 18, {}, {}, nullptr},
      // C19: texts and visibility of menus and HUD
      {"ui::ui_update", Place::ChainC, 19, {}, {}, nullptr},
      // C20: paints the minimap
      {"ui::minimap_system", Place::ChainC, 20, {}, {}, nullptr},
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
