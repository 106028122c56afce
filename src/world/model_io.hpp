#pragma once
// The three model buttons of the settings window and the setting "Eigene Modelle verwenden":
// export every model as an STL file, import the user's files, open the model folder, and keep
// the imported models in step with the setting, rebuilding the model meshes when they may have
// changed. Every outcome is a German status text in `settings::SettingsUi::status`.
#include <optional>

#include "engine/ecs/world.hpp"

namespace world {

// Runs after the settings buttons and before the match is mirrored, so a click is carried out
// and its models are used in the same frame. Reads `settings::SettingsUi`, `settings::Settings`,
// `models::ModelImports`, `models::ModelSet`, the mesh store and `sim::GameRes`.
void model_io_system(engine::World& world);

// The same with the last seen setting held by the caller (empty before the first run), for
// tools that run it outside a schedule.
void run_model_io(engine::World& world, std::optional<bool>& last_seen);

}  // namespace world
