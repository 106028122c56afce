// vq-models exportieren|importieren|ordner [--aus]
//
// Starts the model state as the game does (the setting "modelle.import" on, or off with
// --aus; the import folder read once when it is on), carries out one model button and prints
// the status text. Uses the data folder like the game (APPDATA). Exit code 1 when the status
// reports a failure.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/ecs/world.hpp"
#include "engine/render/assets.hpp"
#include "engine/render/mesh.hpp"
#include "models/model_set.hpp"
#include "settings/screen.hpp"
#include "settings/settings.hpp"
#include "sim/game_res.hpp"
#include "stl/stl.hpp"
#include "world/model_io.hpp"

int main(int argc, char** argv) {
  std::optional<std::uint8_t> request;
  bool on = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "exportieren") {
      request = settings::kModelExport;
    } else if (arg == "importieren") {
      request = settings::kModelImport;
    } else if (arg == "ordner") {
      request = settings::kModelOpenFolder;
    } else if (arg == "--aus") {
      on = false;
    } else {
      request.reset();
      break;
    }
  }
  if (!request) {
    std::fprintf(stderr, "Aufruf: vq-models exportieren|importieren|ordner [--aus]\n");
    return 2;
  }

  engine::World world;
  auto& meshes = world.init_resource<engine::Assets<engine::Mesh>>();
  models::ModelImports imports;
  if (on) imports.models = stl::import_stl().imports;
  world.insert_resource(models::build_model_assets(meshes, imports).set);
  world.insert_resource(std::move(imports));
  settings::Settings s;
  s.imported_models = on;
  world.insert_resource(std::move(s));
  settings::SettingsUi ui;
  ui.model_request = request;
  world.insert_resource(std::move(ui));
  world.insert_resource(sim::GameRes{});

  std::optional<bool> last_seen;
  world::run_model_io(world, last_seen);
  const std::string& status = world.resource<settings::SettingsUi>().status;
  std::printf("%s\n", status.c_str());
  const bool failed = status.starts_with("Export fehlgeschlagen: ") ||
                      status.starts_with("Ordner konnte nicht geöffnet werden: ");
  return failed ? 1 : 0;
}
