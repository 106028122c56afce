// The scenes of the menu pages, the map editor, the model files, the update dialog and the
// menu battle: they show the game's own screens rather than a prepared battle.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "devshot/ops.hpp"
#include "devshot/scenes.hpp"
#include "editor/editor.hpp"
#include "maps/builtin.hpp"
#include "net/lobby.hpp"
#include "settings/screen.hpp"
#include "sim/setup.hpp"
#include "stl/stl.hpp"
#include "ui/state.hpp"

namespace devshot {

namespace {

using engine::World;
using net::SlotKind;

std::string numbered(std::string_view stem, std::uint64_t n) {
  return "_" + std::string(stem) + std::to_string(n) + ".png";
}

// "_k01.png" for the first map: two digits with a leading zero.
std::string map_shot_name(std::uint64_t n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return "_k" + digits + ".png";
}

// Shows `map` as the editor's halted preview match.
void open_editor_map(World& world, maps::MapDef map) {
  editor::open_in_editor(world.init_resource<editor::EditorState>(), world.resource<sim::GameRes>(),
                         std::move(map));
  world.resource<sim::Phase>() = sim::Phase::Playing;
}

void computer_slot(net::LobbySlot& slot, std::uint8_t team) {
  slot.kind = SlotKind::Computer;
  slot.team = team;
}

// Five computer opponents of both factions and teams, so that every page shows filled slots.
void menue_set_up(World& world) {
  ui::UiState& state = world.resource<ui::UiState>();
  std::vector<net::LobbySlot>& slots = state.lobby_slots;
  if (slots.size() < ui::kLobbySlots) slots.resize(ui::kLobbySlots);
  slots[1].kind = SlotKind::Computer;
  computer_slot(slots[2], 1);
  slots[2].random = false;
  slots[2].faction = 2;
  computer_slot(slots[3], 0);
  slots[3].random = false;
  slots[3].faction = 0;
  computer_slot(slots[4], 2);
  computer_slot(slots[5], 3);
  computer_slot(slots[6], 4);
  if (const std::optional<std::string> map = dev_env_text("VANTORQUEL_DEVMAP")) {
    state.map_index = map_index_by_name(*map);
  }
}

}  // namespace

// --- "menue": campaign, single-player and LAN pages, one picture each.

void scene_menue(const SceneCall& call) {
  DevState& dev = call.dev;
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    menue_set_up(call.world);
  }
  if (dev.step <= 3) {
    call.world.resource<ui::UiState>().menu_tab = static_cast<std::uint8_t>(dev.step - 1);
    if (dev.timer > 1.2f * static_cast<float>(dev.step) + 1.5f) {
      shot(call, numbered("menue", dev.step));
      ++dev.step;
    }
    return;
  }
  if (dev.timer > 6.5f) quit(call);
}

// --- "gas": built-in map 3 in the editor, close to a gas geyser.

void scene_gas(const SceneCall& call) {
  DevState& dev = call.dev;
  set_dev_camera(
      call.world,
      {.x = -40.0f, .y = 4.0f, .z = -40.0f, .yaw = 0.6f, .pitch = 0.62f, .distance = 38.0f});
  if (dev.step == 0) {
    if (!set_up_due(dev)) return;
    dev.step = 1;
    open_editor_map(call.world, builtin_map(3));
  }
  if (dev.step <= 2) {
    if (dev.timer > 1.5f * static_cast<float>(dev.step) + 4.0f) {
      shot(call, numbered("gas", dev.step));
      ++dev.step;
    }
    return;
  }
  if (dev.timer > 9.0f) quit(call);
}

// --- "karten": every built-in map in the editor from above, opened and photographed in turn.

void scene_karten(const SceneCall& call) {
  DevState& dev = call.dev;
  const std::vector<maps::MapDef> list = maps::builtin_maps();
  const std::uint64_t n = list.size();
  const std::uint64_t i = dev.step / 2;
  const float a = 1.3f * static_cast<float>(i);
  if (dev.step % 2 == 1) {
    if (dev.timer > 1.9f + a) {
      shot(call, map_shot_name(i + 1));
      ++dev.step;
    }
    return;
  }
  if (i < n) {
    if (dev.timer > 1.0f + a) {
      open_editor_map(call.world, list[i]);
      set_dev_camera(call.world,
                     {.x = 0.0f,
                      .y = 0.0f,
                      .z = 0.0f,
                      .yaw = 0.0f,
                      .pitch = 1.3f,
                      .distance = dev_env_float("VANTORQUEL_DEVDIST").value_or(560.0f)});
      ++dev.step;
    }
    return;
  }
  if (dev.timer > a + 2.0f) quit(call);
}

// --- "stl": export every model, import a swapped model and a broken file, then show the
// imported model in the model show.

namespace {

// The miner's file is replaced by the fighter's, so the import visibly changes a model; a file
// that is no STL at all shows the import's refusal.
void prepare_import_folder() {
  std::error_code ignored;
  const std::filesystem::path from = stl::export_folder() / stl::model_file_stem(0, 4);
  const std::filesystem::path to = stl::import_folder() / stl::model_file_stem(0, 2);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ignored);
  write_broken_stl(stl::import_folder() / "falsch.stl");
}

}  // namespace

void scene_stl(const SceneCall& call) {
  DevState& dev = call.dev;
  World& world = call.world;
  switch (dev.step) {
    case 0:
      if (dev.timer > 1.0f) {
        world.init_resource<settings::SettingsOpen>().open = true;
        settings::SettingsUi& ui = world.init_resource<settings::SettingsUi>();
        ui.tab = 4;
        ui.model_request = settings::kModelExport;
        dev.step = 1;
        dev.timer = 0.0f;
      }
      break;
    case 1:
      if (dev.timer > 2.0f) {
        shot(call, "_stl1.png");
        prepare_import_folder();
        dev.step = 2;
        dev.timer = 0.0f;
      }
      break;
    case 2:
      if (dev.timer > 0.5f) {
        world.init_resource<settings::SettingsUi>().model_request = settings::kModelImport;
        dev.step = 3;
        dev.timer = 0.0f;
      }
      break;
    case 3:
      if (dev.timer > 1.5f) {
        shot(call, "_stl2.png");
        dev.step = 4;
        dev.timer = 0.0f;
      }
      break;
    case 4:
      if (dev.timer > 0.5f) {
        world.init_resource<settings::SettingsOpen>().open = false;
        sim::GameRes show = sim::model_show_scenario();
        install_dev_match(world, std::move(static_cast<sim::MatchState&>(show)));
        reset_dev_input(world);
        set_dev_camera(
            world,
            {.x = -205.0f, .y = 0.0f, .z = -165.0f, .yaw = 0.3f, .pitch = 0.6f, .distance = 60.0f});
        dev.step = 5;
        dev.timer = 0.0f;
      }
      break;
    case 5:
      if (dev.timer > 2.5f) {
        shot(call, "_stl3.png");
        dev.step = 6;
        dev.timer = 0.0f;
      }
      break;
    default:
      if (dev.timer > 1.0f) quit(call);
      break;
  }
}

// --- "updates": the online system opens the dialog for this word; the scene only photographs.

void scene_updates(const SceneCall& call) {
  DevState& dev = call.dev;
  if (dev.step == 0) {
    if (dev.timer > 6.0f) {
      shot(call, "_updates.png");
      dev.step = 1;
      dev.timer = 0.0f;
    }
    return;
  }
  if (dev.timer > 1.0f) quit(call);
}

// --- "hintergrund": the battle behind the main menu, left alone, at three moments.

void scene_hintergrund(const SceneCall& call) {
  DevState& dev = call.dev;
  if (dev.step <= 2) {
    if (dev.timer > 22.0f + 8.0f * static_cast<float>(dev.step)) {
      shot(call, numbered("hintergrund", dev.step + 1));
      ++dev.step;
    }
    return;
  }
  if (dev.timer > 40.0f) quit(call);
}

}  // namespace devshot
