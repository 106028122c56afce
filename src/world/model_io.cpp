/*
 * Turns a button request or a change of the model setting into file work, a status text and, where
 * needed, a fresh model set. Each run takes the request out of the settings UI, carries it out,
 * then handles a flipped setting, and rebuilds the meshes at most once at the end. Both steps
 * write the same status and the same import map, so when they fall into one frame the setting
 * change has the last word.
 */
#include "world/model_io.hpp"

#include "designs/catalogue.hpp"
#include "engine/platform/files.hpp"
#include "engine/platform/process.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/mesh.hpp"
#include "geom/prim_library.hpp"
#include "models/model_set.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "stl/stl.hpp"

namespace world {

namespace {

constexpr std::string_view kSwitchedOffNote =
    "\n(„Eigene Modelle verwenden“ ist aus – die Modelle werden erst beim Einschalten "
    "verwendet.)";

// Writes every model as it is in use, imported shapes included. Stops at the first file that
// cannot be written; the files written before it stay.
std::string export_models(const models::ModelImports& imports) {
  // A failure here ends the export before the first model is built or written.
  if (const std::optional<std::string> error = stl::write_model_readme()) {
    return "Export fehlgeschlagen: " + *error;
  }
  // The library is local to the export: the meshes are flattened from it, and the running world's
  // mesh store is not touched.
  geom::PrimLibrary library;
  const designs::DesignCatalogue catalogue = designs::build_designs(library, imports.models);
  const std::filesystem::path folder = stl::export_folder();
  int count = 0;
  for (const auto& [key, design] : catalogue.designs) {
    const auto [faction, kind] = key;
    const std::string bytes =
        stl::encode_binary_stl(stl::export_header(faction, kind), faction,
                               designs::flatten_design(library.meshes, design));
    const std::string name = stl::model_file_stem(faction, kind);
    if (const std::optional<std::string> error =
            engine::platform::write_file_atomic(folder / name, bytes)) {
      return "Export fehlgeschlagen: " + name + ": " + *error;
    }
    ++count;
  }
  return std::to_string(count) + " Modelle exportiert nach\n" + folder.string();
}

}  // namespace

void run_model_io(engine::World& world, std::optional<bool>& last_seen) {
  // Nothing to follow before the scene has made the models.
  if (!world.try_resource<models::ModelSet>() || !world.try_resource<models::ModelImports>() ||
      !world.try_resource<settings::SettingsUi>()) {
    return;
  }
  auto& ui = world.resource<settings::SettingsUi>();
  const bool on = world.resource<settings::Settings>().imported_models;
  // An empty last_seen means the first run, which just records the setting: setup_world has
  // already read the imports for it.
  const bool switched = last_seen.has_value() && *last_seen != on;
  last_seen = on;

  const std::optional<std::uint8_t> request = ui.model_request;
  // Cleared before the work starts, so one click is carried out once even if the work fails.
  ui.model_request.reset();
  auto& imports = world.resource<models::ModelImports>();
  bool rebuild = false;

  if (request == settings::kModelExport) {
    ui.status = export_models(imports);
  } else if (request == settings::kModelImport) {
    (void)stl::write_model_readme();  // the import reports a missing folder itself
    stl::ImportResult result = stl::import_stl();
    if (on) {
      ui.status = std::move(result.status);
      imports.models = std::move(result.imports);
    } else {
      ui.status = std::move(result.status) + std::string(kSwitchedOffNote);
      // With the setting off the files are still read, so the user gets the report, but the map
      // stays empty and the rebuild below yields the built-in shapes.
      imports.models.clear();
    }
    rebuild = true;
  } else if (request == settings::kModelOpenFolder) {
    if (const std::optional<std::string> error = stl::write_model_readme()) {
      ui.status = "Ordner konnte nicht geöffnet werden: " + *error;
    } else if (const engine::platform::Status opened =
                   engine::platform::open_folder(stl::model_folder());
               !opened) {
      ui.status = "Ordner konnte nicht geöffnet werden: " + opened.error().text;
    }
  }

  if (switched) {
    if (on) {
      stl::ImportResult result = stl::import_stl();
      imports.models = std::move(result.imports);
      ui.status = std::move(result.status);
    } else {
      imports.models.clear();
      ui.status = "Originalmodelle werden verwendet.";
    }
    rebuild = true;
  }

  if (rebuild) {
    // The primitives made at start stay; only the model set is replaced.
    models::ModelAssets assets =
        models::build_model_assets(world.resource<engine::Assets<engine::Mesh>>(), imports);
    // Done before the counter moves, so whatever reacts to the new count finds the new meshes.
    world.resource<models::ModelSet>() = std::move(assets.set);
    auto& game = world.resource<sim::GameRes>();
    game.match_counter = game.match_counter + 1;  // unsigned: wraps
  }
}

void model_io_system(engine::World& world) {
  run_model_io(world, world.local<std::optional<bool>>());
}

}  // namespace world
