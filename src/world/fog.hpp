#pragma once
// The fog of war as the local player sees it: dark clouds over unexplored ground, a striped
// veil over what was explored but is not seen now, clear ground with a pale rim around what
// the player and the allies see. Painted into the fog image ten times a second.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ecs/world.hpp"
#include "sim/game_res.hpp"

namespace world {

// Texels per fog-grid cell along each axis.
inline constexpr std::uint64_t kFogTexelsPerCell = 6;
inline constexpr float kFogRefresh = 0.1f;

// One seeing object's disc in texels: the square of rows and columns it may touch, the circle
// of its full reach, and inside that the circle that no noise can keep from being clear.
struct FogDisc {
  float px, pz;  // centre
  float s4, s7;  // 4 and 7 world units in texels
  float inner;   // where the fade starts before the noise: r - 4 units
  float reach;   // r + 7 units
  float reach2;
  float full;   // r - 11.5 units: the radius of the sure circle when positive
  float full2;  // full², or -1 when there is no such circle
  float c0, c1, k0, k1;
};

// The fog display's memory between refreshes.
struct FogState {
  float timer = 0.0f;
  std::vector<float> noise;  // one value per texel, built once
  std::uint32_t stamp = 0;   // the match counter the two maps belong to
  std::vector<float> explored;
  std::vector<float> visible;
  // The stripes depend on the map's scale only: kept for the scale they were made for.
  float stripe_scale = 0.0f;
  std::vector<float> stripes;
  // The pixels of unseen texels never explored (dark) and fully explored (veil).
  std::vector<std::uint32_t> dark;
  std::vector<std::uint32_t> veil;
  bool noise_built = false;  // the kept pixels wait for new noise
  // Scratch of a refresh, kept for its memory: the discs of the seeing objects and a bit
  // per texel that some disc surely clears.
  std::vector<FogDisc> discs;
  std::vector<std::uint64_t> clear_bits;
};

// Whether the fog is shown: in a match (not the menu), outside the model show, with fog on.
bool fog_active(const sim::GameRes& game, sim::Phase phase);

// The side N of the fog image for a match: six texels per grid cell; 0 when the grid's side
// is beyond any image.
std::uint64_t fog_image_side(const sim::GameRes& game);

// The byte of a painted colour channel: what gamma_byte gives, looked up by threshold.
std::uint8_t fog_channel_byte(float linear);

// One refresh of the picture: rebuilds what the state lacks, takes a new match's explored
// cells from its fog grid, clears the discs of what the local team sees and paints every
// texel into `pixels` (RGBA8, N × N, rows following z from -H).
void paint_fog(FogState& state, const sim::GameRes& game, std::span<std::uint8_t> pixels,
               std::uint64_t n);

// Per frame: shows or hides the plane and repaints the image every 0.1 s of frame time.
void fog_system(engine::World& world);

}  // namespace world
