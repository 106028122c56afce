/*
 * Steps through a one-time sequence, one call per frame: wait, spawn all models with their cameras
 * in a single frame, let them stand, then remove them. ThumbState carries the phase from call to
 * call and lists the entities to remove. Each picture's image handle goes to both its camera and
 * the icon map, so the icon entry outlives the camera.
 */
#include "thumbs/thumbs.hpp"

#include <optional>

#include "engine/render/components.hpp"
#include "icons/icons.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "world/markers.hpp"
#include "world/spawn.hpp"

namespace thumbs {

namespace {

// The structure range also sets the base for indexing kStructureSize: kind 12 reads entry 2.
constexpr std::uint8_t kStructureFirst = 10;
constexpr std::uint8_t kStructureLast = 16;

bool is_structure(std::uint8_t kind) {
  return kind >= kStructureFirst && kind <= kStructureLast;
}

// Camera distance of each ship kind (0..19; structures and the drone unused).
constexpr float kUnitDistance[20] = {5.68f,  5.4f,   6.52f, 8.48f, 10.72f, 9.04f, 7.92f,
                                     15.76f, 21.36f, 0.0f,  0.0f,  0.0f,   0.0f,  0.0f,
                                     0.0f,   0.0f,   0.0f,  9.32f, 10.16f, 16.88f};
// Size of each structure kind 10..16.
constexpr float kStructureSize[7] = {11.0f, 5.0f, 9.0f, 10.5f, 3.6f, 6.5f, 4.8f};

// Both directions have length 1, so the factor put in front of them is the actual distance from
// target to eye.
constexpr glm::vec3 kUnitEyeDir{0.6770566f, 0.4415586f, 0.5887448f};
constexpr glm::vec3 kStructureEyeDir{0.5698029f, 0.4558423f, 0.6837635f};

}  // namespace

std::vector<std::pair<std::uint8_t, std::uint8_t>> thumbnail_sequence() {
  static constexpr std::uint8_t kKinds[] = {10, 11, 16, 12, 13, 14, 15, 0, 1, 2,
                                            3,  6,  17, 5,  18, 4,  19, 7, 8};
  std::vector<std::pair<std::uint8_t, std::uint8_t>> seq;
  // Faction is the outer loop: 3 × 19 kinds give 57 entries.
  for (std::uint8_t faction = 0; faction < 3; ++faction) {
    for (std::uint8_t kind : kKinds) seq.emplace_back(faction, kind);
  }
  return seq;
}

ThumbView thumbnail_view(std::uint32_t i, std::uint8_t kind) {
  ThumbView v;
  // Models stand 400 apart along x, while the eye is at most 27.3 from its target.
  v.root = {20000.0f + 400.0f * static_cast<float>(i), -5000.0f, 20000.0f};
  if (is_structure(kind)) {
    // A size of 11 puts the target 3.3 above the root and the eye 2.3 · 11 + 2 = 27.3 away.
    const float s = kStructureSize[kind - kStructureFirst];
    v.target = v.root + glm::vec3(0.0f, 0.3f * s, 0.0f);
    v.eye = v.target + (2.3f * s + 2.0f) * kStructureEyeDir;
  } else {
    v.target = v.root;
    // Kinds from 20 up lie outside the table and get distance 0.
    v.eye = v.target + (kind < 20 ? kUnitDistance[kind] : 0.0f) * kUnitEyeDir;
  }
  return v;
}

void update_thumbnails(engine::World& world, ThumbState& state) {
  const models::ModelSet* set = world.try_resource<models::ModelSet>();
  const models::Mats* mats = world.try_resource<models::Mats>();
  icons::Icons* icons = world.try_resource<icons::Icons>();
  // Returns before any counter moves, so the wait starts only once all three resources exist.
  if (set == nullptr || mats == nullptr || icons == nullptr) return;
  engine::Commands cmd = world.commands();
  if (state.started) {
    if (state.shown_frames >= kShownFrames) return;
    ++state.shown_frames;
    // Models spawned in call n are removed in call n + 30. `started` stays true, so later calls
    // return at the check above.
    if (state.shown_frames == kShownFrames) {
      for (engine::Entity e : state.spawned) cmd.despawn_recursive(e);
      state.spawned.clear();
    }
    return;
  }
  ++state.wait_frames;
  // The first 19 calls end here and the 20th spawns.
  if (state.wait_frames < kWaitFrames) return;
  state.started = true;

  std::optional<engine::EnvironmentMapLight> environment;
  for (const engine::EnvironmentMapLight& env :
       world.query<const engine::EnvironmentMapLight, engine::With<world::MainCam>>()) {
    environment = env;
    break;
  }
  auto& images = world.resource<engine::Assets<engine::Image>>();
  sim::Rng& rng = world.init_resource<world::VisualRng>().rng;
  std::uint32_t i = 0;
  for (const auto& [faction, kind] : thumbnail_sequence()) {
    const models::Model* model = set->find(faction, kind);
    // Skips without advancing i, so positions and camera orders stay consecutive.
    if (model == nullptr) continue;
    engine::Handle<engine::Image> image = images.add(
        engine::render_target_image(kThumbSize, kThumbSize, engine::ImageFormat::Bgra8Srgb));
    const world::SpawnedModel spawned =
        world::spawn_model_entities(cmd, *model, *mats, faction, nullptr, rng);
    const ThumbView view = thumbnail_view(i, kind);
    // Out of the match's sweep: a new match must not take the pictures' models away.
    cmd.remove<world::MatchObj>(spawned.root);
    cmd.insert(spawned.root, engine::Transform::from_xyz(view.root.x, view.root.y, view.root.z));

    engine::Camera camera;
    // Gives each camera its own order: -20, -21, -22 and so on.
    camera.order = -20 - static_cast<int>(i);
    camera.target = image;
    // The pictures sit on buttons: transparent around the model, whatever the global clear.
    camera.clear = engine::ClearMode::Color;
    camera.clear_color = glm::vec4(0.0f);
    const engine::Entity cam =
        cmd.spawn(camera, engine::Tonemapping::AgX,
                  engine::Projection{engine::Perspective{0.6981317f, 0.1f, 1000.0f}},
                  engine::Transform::from_xyz(view.eye.x, view.eye.y, view.eye.z)
                      .looking_at(view.target, glm::vec3(0.0f, 1.0f, 0.0f)));
    if (environment) cmd.insert(cam, *environment);
    // Both entities are listed, since removing the model would leave its camera behind.
    state.spawned.push_back(spawned.root);
    state.spawned.push_back(cam);
    // The camera already holds its copy of the handle, so this one can be moved.
    icons->images[icons::IconKey::Thumb(faction, kind)] = std::move(image);
    ++i;
  }
}

void thumbnail_system(engine::World& world) {
  update_thumbnails(world, world.local<ThumbState>());
}

}  // namespace thumbs
