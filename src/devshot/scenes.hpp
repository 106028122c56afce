#pragma once
// The developer scenes: one function per scene, chosen by the word in `VANTORQUEL_DEVSCENE`
// through the table in dispatch.cpp. A scene runs once per frame and never waits: it checks
// the condition of its current step and, when it holds, takes that step.
//
// The scenes live in several files, each declaring its functions here and owning its own
// lines of the table: scenes_match.cpp (prepared matches and line-ups), scenes_menus.cpp
// (menu pages, editor, model files, update dialog, menu battle) and scenes_net.cpp (the LAN
// pair).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "devshot/devshot.hpp"
#include "engine/ecs/world.hpp"
#include "maps/map_def.hpp"
#include "sim/game_res.hpp"

namespace devshot {

// What a scene gets in its frame.
struct SceneCall {
  engine::World& world;
  DevState& dev;
  std::string_view prefix;  // of every picture's file name
  std::string_view word;    // the scene word; empty for the default scene
};

using SceneFn = void (*)(const SceneCall&);

struct SceneEntry {
  std::string_view word;
  SceneFn run;
};

// Every word with a scene of its own; any other word runs the faction line-up.
std::span<const SceneEntry> scene_table();
// The scene for a word: none is the default scene, an unknown word the faction line-up.
SceneFn scene_for(const std::optional<std::string>& word);
// Runs this frame of the scene for the word.
void run_scene(engine::World& world, DevState& dev, std::string_view prefix,
               const std::optional<std::string>& word);

// --- Shared steps

// The set-up is due: the scene has not started and more than a second has passed.
bool set_up_due(const DevState& dev);
// A picture named prefix + suffix.
void shot(const SceneCall& call, std::string_view suffix);
void quit(const SceneCall& call);
// Built-in map n (there are always 22).
maps::MapDef builtin_map(std::size_t n);
// The scripted two-player start: the local player (human, a, team 0) against the computer
// (b, team 1), with the computer-opponent block of the settings.
sim::GameRes two_player_start(engine::World& world, sim::Faction a, sim::Faction b,
                              std::uint64_t seed, std::size_t map);

// --- Prepared matches (scenes_match.cpp)
void scene_default(const SceneCall& call);
void scene_team(const SceneCall& call);
void scene_crowd(const SceneCall& call);  // "vier" and "acht"
void scene_feuer(const SceneCall& call);
void scene_abbau(const SceneCall& call);
void scene_klick(const SceneCall& call);
void scene_schau(const SceneCall& call);
void scene_bau(const SceneCall& call);
void scene_nah(const SceneCall& call);
void scene_baukarte(const SceneCall& call);
void scene_mission(const SceneCall& call);
void scene_gelaende(const SceneCall& call);
void scene_lineup(const SceneCall& call);  // "menschen", "skarrniden" and every other word

// --- Menus, editor, model files, update dialog, menu battle (scenes_menus.cpp)
void scene_menue(const SceneCall& call);
void scene_gas(const SceneCall& call);
void scene_karten(const SceneCall& call);
void scene_stl(const SceneCall& call);
void scene_updates(const SceneCall& call);
void scene_hintergrund(const SceneCall& call);

// --- The LAN pair (scenes_net.cpp)
void scene_lan(const SceneCall& call);  // "lanhost" and "lanclient"

}  // namespace devshot
