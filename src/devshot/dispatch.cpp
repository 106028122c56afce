/*
 * Picks the scene function for the word from the environment and runs it with the world, the
 * mode's state and the picture prefix bundled into one call. It also holds the short helpers
 * scenes share for timing their set-up, taking pictures, quitting and starting a two-player match
 * on a built-in map.
 */
#include <array>

#include "devshot/ops.hpp"
#include "devshot/scenes.hpp"
#include "maps/builtin.hpp"
#include "settings/settings.hpp"
#include "sim/setup.hpp"

namespace devshot {

namespace {

// "zurueck" is the menu-button test's: this system leaves it alone.
void scene_none(const SceneCall&) {}

// One line per word; the words are compared whole and with their case.
constexpr std::array<SceneEntry, 21> kScenes = {{
    {"team", scene_team},         {"vier", scene_crowd},      {"acht", scene_crowd},
    {"feuer", scene_feuer},       {"abbau", scene_abbau},     {"klick", scene_klick},
    {"schau", scene_schau},       {"bau", scene_bau},         {"nah", scene_nah},
    {"baukarte", scene_baukarte}, {"mission", scene_mission}, {"gelaende", scene_gelaende},
    {"menue", scene_menue},       {"gas", scene_gas},         {"karten", scene_karten},
    {"stl", scene_stl},           {"updates", scene_updates}, {"hintergrund", scene_hintergrund},
    {"lanhost", scene_lan},       {"lanclient", scene_lan},   {"zurueck", scene_none},
}};

}  // namespace

std::span<const SceneEntry> scene_table() {
  return kScenes;
}

// No word runs the default scene, a listed word its own, and anything else the line-up. A word in
// the wrong case, such as "Team", therefore ends in the line-up and not in an error.
SceneFn scene_for(const std::optional<std::string>& word) {
  if (!word) return scene_default;
  for (const SceneEntry& e : kScenes) {
    if (e.word == *word) return e.run;
  }
  return scene_lineup;
}

void run_scene(engine::World& world, DevState& dev, std::string_view prefix,
               const std::optional<std::string>& word) {
  // Prefix and word are views of the caller's strings, so a scene must not keep them beyond this
  // call. The word travels along because entries such as "vier" and "acht" share one function.
  const SceneCall call{world, dev, prefix, word ? std::string_view(*word) : std::string_view()};
  scene_for(word)(call);
}

// Stays true in every frame after the first second until the scene raises the step, so a set-up
// must do that to run only once.
bool set_up_due(const DevState& dev) {
  return dev.step == 0 && dev.timer > 1.0f;
}

void shot(const SceneCall& call, std::string_view suffix) {
  take_dev_screenshot(call.world, call.prefix, suffix);
}

void quit(const SceneCall& call) {
  dev_quit(call.world);
}

maps::MapDef builtin_map(std::size_t n) {
  std::vector<maps::MapDef> list = maps::builtin_maps();
  // An index past the end falls back to the first map.
  if (n >= list.size()) n = 0;
  return std::move(list[n]);
}

// Only builds and returns the match; putting it into the world is left to the caller. Of the
// user's settings only the AI part goes in.
sim::GameRes two_player_start(engine::World& world, sim::Faction a, sim::Faction b,
                              std::uint64_t seed, std::size_t map) {
  const settings::Settings& settings = world.resource<settings::Settings>();
  return sim::start_scripted_game(a, b, settings.ai, seed, builtin_map(map));
}

}  // namespace devshot
