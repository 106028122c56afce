#pragma once
// What the main camera of vq-scene would show of a match at one moment: the tool replays the
// match headless, scores (moment, camera) pairs by what lies in the camera's view and small
// enough distance to be seen, and then renders only the chosen ones. The counts follow the
// world's mirroring: ships and structures where the match puts them, rock fields that still
// carry shards, gas geysers that puff, shots, explosions by the age of their record, tethers
// where a ship mines or builds within reach, and unfinished structures by faction (the three
// build-site styles).
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <vector>

#include "sim/game_res.hpp"

namespace vq_scene {

// The picture's camera: as the scene's main camera (vertical field of view, 1280 × 720).
inline constexpr float kFieldOfView = 0.87266463f;
inline constexpr float kAspect = 1280.0f / 720.0f;
inline constexpr float kHalfHeightPx = 360.0f;

// An explosion or impact record as the match emitted it, with the step after which it was
// emitted (the world mirrors it in that step's frame).
struct Blast {
  std::uint64_t step = 0;
  glm::vec3 pos{0.0f};
  float size = 0.0f;
  bool impact = false;  // a shot's hit (small wreck recipe), not an explosion
};

// The records of one step's effect list that make blasts.
void collect_blasts(const sim::GameRes& game, std::uint64_t step, std::vector<Blast>& out);

struct CameraPose {
  glm::vec3 eye{0.0f};
  glm::vec3 at{0.0f};
};

// A camera looking at `at` from `distance`, turned `yaw` about the vertical (0: from the
// south, +z) and raised by `pitch` above the plane.
CameraPose orbit(glm::vec3 at, float distance, float yaw, float pitch);

struct Sights {
  std::size_t ships = 0;
  std::size_t structures = 0;   // finished ones
  std::size_t rock_fields = 0;  // with shards left
  std::size_t geysers = 0;
  std::size_t shots = 0;
  std::size_t explosions = 0;  // fireballs still burning
  std::size_t smoke = 0;       // explosions whose smoke still hangs
  std::size_t impacts = 0;
  std::size_t tethers = 0;
  std::array<std::size_t, 3> sites{};     // unfinished structures near enough by faction
  std::array<std::size_t, 3> builders{};  // tethers of building ships by the site's faction

  // How many of the wanted kinds of sight are there at all (a build-site style per faction
  // counts as a kind of its own).
  std::size_t kinds() const;
  // Every kind counts most (a build-site style by `site_style`), then a little of how much of
  // each.
  float score(float site_style = 100.0f) const;
  std::string text() const;
};

// A counted sight's place in the picture, in pixels from the top left.
struct Mark {
  const char* what = "";
  int x = 0;
  int y = 0;
};

// What `cam` shows of `game` at `step`, given the blasts of the steps since the picture's
// frames began (`since` < blast step ≤ `step`).
Sights sights(const sim::GameRes& game, std::span<const Blast> blasts, std::uint64_t since,
              std::uint64_t step, const CameraPose& cam, std::vector<Mark>* marks = nullptr);

// Cameras worth trying at this moment: around the fresh explosions, the unfinished
// structures, the fighting ships, the tethers and the shots, each from a few sides and
// heights. With `sites_of_faction` (0 … 2) only the ones around that faction's unfinished
// structures.
std::vector<CameraPose> camera_candidates(const sim::GameRes& game, std::span<const Blast> blasts,
                                          std::uint64_t step, int sites_of_faction = -1);

}  // namespace vq_scene
