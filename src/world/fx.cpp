/*
 * Turns match events and small recipe calls into short-lived entities, then animates them until
 * they die. spawn_record picks a recipe from a record's type; the recipes choose colours, counts
 * and random speeds and queue entities through the context's commands. Each entity carries an
 * FxLife whose kind tells fx_system how to move, scale and fade it, so what a recipe sets on the
 * transform is largely a starting value. Sprites from one recipe step share a reference-counted
 * FxGroup, through which one fade reaches them all. Spawners stop once the context's live count
 * reaches its cap and raise that count themselves, as queued entities must count too.
 */
#include "world/fx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "world/animation.hpp"
#include "world/markers.hpp"

namespace world {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
// Records promise at most about size 4; a bigger one would spawn thousands of entities.
constexpr float kMaxRecordSize = 8.0f;

float r01(sim::Rng& rng) {
  return sim::rng_f32(rng);
}

glm::vec3 v3(util::Vec3 v) {
  return {v.x, v.y, v.z};
}

// One NaN or infinite component is enough to fail the vector.
bool finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The clamp lets callers pass a raw ramp without checking its range. For (tt - 0.6) / 0.4, a tt of
// 0.5 gives a negative x and so 0, while 0.8 gives x = 0.5 and so 0.5.
float smoothstep(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c * (3.0f - 2.0f * c);
}

// With this product the z turn acts on the mesh first, then y, then x.
glm::quat euler_xyz(float x, float y, float z) {
  return axis_angle({1, 0, 0}, x) * axis_angle({0, 1, 0}, y) * axis_angle({0, 0, 1}, z);
}

// The group and picture of a recipe's sprites.
struct Look {
  FxGroupRef group;
  textures::FxSprite sprite;
};

void quad(FxContext& cx, glm::vec3 position, float size, const Look& look, glm::vec4 color,
          float life, float delay, const FxKind& kind) {
  world_entity_helper(cx, position, size, look.group, look.sprite, color, life, delay, kind);
}

// The sprites of a recipe: a group of their own that fades them together.
void sprites(FxContext& cx, glm::vec4 color, textures::FxSprite sprite, FxMode mode, int count,
             auto&& each) {
  // Checked before the group is made, so a full world costs no allocation. The loop checks again
  // because each spawned sprite raises the live count and the cap may be met halfway.
  if (cx.full()) return;
  const Look look{fx_group(color, mode), sprite};
  for (int i = 0; i < count && !cx.full(); ++i) each(look, color);
}

// Every run of fx_system on this thread has its own number, so that a group knows whether this
// run wrote it already.
thread_local std::uint64_t fx_runs = 0;

}  // namespace

// Finds the segment that holds x and blends its two end colours linearly. For x = 0.55 the search
// stops at seg 3 (0.4 to 0.7), f is 0.5 and the result is (1.86, 0.702, 0.168).
glm::vec3 hot_ramp(float x) {
  static constexpr float pos[5] = {0.0f, 0.15f, 0.4f, 0.7f, 1.0f};
  static constexpr glm::vec3 col[5] = {{9.0f, 8.55f, 7.65f},
                                       {6.0f, 4.5f, 2.1f},
                                       {3.0f, 1.26f, 0.3f},
                                       {0.72f, 0.144f, 0.036f},
                                       {0.03f, 0.004f, 0.0f}};
  // Starting at 1 and stopping at 4 keeps both seg - 1 and seg inside the tables for an x below 0
  // or above 1; the clamp of f then yields the end colour.
  int seg = 1;
  while (seg < 4 && pos[seg] < x) ++seg;
  const float f = std::clamp((x - pos[seg - 1]) / (pos[seg] - pos[seg - 1]), 0.0f, 1.0f);
  return (1.0f - f) * col[seg - 1] + f * col[seg];
}

// A blended (0.03, 0.028, 0.026, 0.8) becomes (0.024, 0.0224, 0.0208, 0.8). An additive colour
// loses its alpha here, so any fade must already be in its RGB.
glm::vec4 premultiplied(glm::vec4 c, FxMode mode) {
  return mode == FxMode::Blend ? glm::vec4(glm::vec3(c) * c.a, c.a) : glm::vec4(glm::vec3(c), 0.0f);
}

// The run number starts at 0, while fx_system counts its runs from 1, so a new group is not
// mistaken for one already written in the current run.
FxGroupRef fx_group(glm::vec4 color, FxMode mode) {
  return std::make_shared<FxGroup>(FxGroup{color, mode, 0});
}

FxMaterials make_fx_materials(engine::Assets<engine::StandardMaterial>& materials,
                              const textures::FxTex& tex) {
  engine::StandardMaterial sprite;
  sprite.base_color_texture = tex.atlas;
  sprite.unlit = true;
  sprite.double_sided = true;
  // Both faces must draw: the explosion's ring lies flat instead of facing the camera and may be
  // seen from below.
  sprite.cull_mode = engine::CullMode::None;
  sprite.fog_enabled = false;
  sprite.alpha_mode = engine::AlphaMode::Premultiplied;
  // Beams and markers glow without a picture; their colours come with alpha 0, so the
  // premultiplied blend adds them like the additive sprites.
  engine::StandardMaterial glow;
  glow.unlit = true;
  glow.alpha_mode = engine::AlphaMode::Premultiplied;
  FxMaterials out;
  out.sprite = materials.add(sprite);
  // Added as a copy first and moved only the second time, which gives beams and markers separate
  // materials with equal settings.
  out.beam = materials.add(glow);
  out.marker = materials.add(std::move(glow));
  return out;
}

// Returns null without storing anything while the material store or the atlas is absent, so a
// later call can still succeed. Once the resource exists the first line returns it, and no second
// set of materials is added.
const FxMaterials* fx_materials(engine::World& world) {
  if (const FxMaterials* m = world.try_resource<FxMaterials>()) return m;
  auto* materials = world.try_resource<engine::Assets<engine::StandardMaterial>>();
  const textures::FxTex* tex = world.try_resource<textures::FxTex>();
  if (materials == nullptr || tex == nullptr) return nullptr;
  return &world.insert_resource(make_fx_materials(*materials, *tex));
}

// Draws points in a cube and keeps those inside the unit ball; normalising cube points directly
// would favour the corners. (0.9, 0.9, 0.9) has a squared length of 2.43 and is drawn again.
// Points within 0.1 of the centre are refused too, so the division never meets a length near zero.
// Roughly half the tries succeed, so the count of numbers taken from the generator varies from
// call to call.
glm::vec3 random_direction(sim::Rng& rng) {
  for (;;) {
    const glm::vec3 u(2.0f * r01(rng) - 1.0f, 2.0f * r01(rng) - 1.0f, 2.0f * r01(rng) - 1.0f);
    const float l2 = glm::dot(u, u);
    if (l2 > 0.01f && l2 <= 1.0f) return u / std::sqrt(l2);
  }
}

void world_entity_helper(FxContext& cx, glm::vec3 position, float size, const FxGroupRef& group,
                         textures::FxSprite sprite, glm::vec4 color, float life, float delay,
                         const FxKind& kind) {
  if (cx.full()) return;
  const float r1 = r01(cx.rng);
  const float r2 = r01(cx.rng);
  engine::Transform t;
  t.translation = position;
  // fx_system skips an entity while its delay runs and leaves its scale alone, so a delayed sprite
  // has to start at zero to stay unseen.
  t.scale = glm::vec3(delay > 0.0f ? 0.0f : size);
  // Without a group the sprite is tinted as additive, and fx_system later leaves that tint as it
  // is.
  const FxMode mode = group ? group->mode : FxMode::Additive;
  cx.commands.spawn(engine::Mesh3d{cx.prims.quad}, engine::MeshMaterial3d{cx.fxm.sprite}, t,
                    engine::InstanceColor{premultiplied(color, mode)},
                    engine::InstanceUvRect{cx.tex.rect(sprite)},
                    FxLife{group, kind, color, 0.0f, life, delay, kTau * r1, (r2 - 0.5f) * 1.2f},
                    MatchObj{});
  ++cx.live;
}

// The null group makes fx_system skip the colour step, so a piece vanishes by shrinking. Velocity
// and size live in the Debris kind, which the system reads on each run; the tumble is a random
// axis times 4 to 12 rad/s.
void spawn_fx_entity(FxContext& cx, const engine::Handle<engine::Mesh>& mesh,
                     const engine::Handle<engine::StandardMaterial>& material, glm::vec3 position,
                     float size, glm::vec3 vel, float life) {
  if (cx.full()) return;
  engine::Transform t;
  const float ax = 6.0f * r01(cx.rng);
  const float ay = 6.0f * r01(cx.rng);
  t.rotation = euler_xyz(ax, ay, 0.0f);
  t.translation = position;
  t.scale = glm::vec3(size);
  const glm::vec3 tumble = random_direction(cx.rng) * (4.0f + 8.0f * r01(cx.rng));
  const float spin = kTau * r01(cx.rng);
  const float spin_rate = 1.2f * (r01(cx.rng) - 0.5f);
  cx.commands.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{material}, t,
                    FxLife{nullptr, fx::Debris{vel, tumble, size}, glm::vec4(1.0f), 0.0f, life,
                           0.0f, spin, spin_rate},
                    MatchObj{});
  ++cx.live;
}

// Layers a light, a flash, two shells of fire, smoke, sparks and a flat ring, with counts that
// grow with the size. At s = 1 that is 1 + 1 + 2 × 13 + 8 + 18 + 1 = 55 entities; at the limit of
// 8 it is 251. The cap can cut the sequence short at any point, and the later layers are then
// missing.
void spawn_explosion(FxContext& cx, glm::vec3 pos, float size, glm::vec3 c) {
  const float s = std::min(std::max(size, 0.3f), kMaxRecordSize);
  if (cx.full()) return;
  // Explosions below half size get no light.
  if (s >= 0.5f) {
    engine::PointLight light;
    light.color = glm::vec3(engine::srgb(1.0f, 0.7f, 0.4f));
    // Starts dark because fx_system sets the brightness from the peak held in fx::Light. That peak
    // grows with the square of the size.
    light.intensity = 0.0f;
    light.range = 22.0f * s + 18.0f;
    const float spin = kTau * r01(cx.rng);
    const float spin_rate = (r01(cx.rng) - 0.5f) * 1.2f;
    cx.commands.spawn(light, engine::Transform::from_xyz(pos.x, pos.y, pos.z),
                      FxLife{nullptr, fx::Light{4000000.0f * s * s}, glm::vec4(1.0f), 0.0f,
                             0.5f + 0.15f * s, 0.0f, spin, spin_rate},
                      MatchObj{});
    ++cx.live;
  }
  // A fifth of the record's colour is mixed into a warm white, then multiplied by 12 to shine far
  // above white.
  sprites(cx, glm::vec4((0.2f * c + glm::vec3(0.8f, 0.72f, 0.6f)) * 12.0f, 1.0f),
          textures::FxSprite::Glow, FxMode::Additive, 1, [&](const auto& m, glm::vec4 col) {
            // The flash branch of fx_system rescales this quad from 3.6 s to 8.4 s over its life,
            // so 6 s holds only until the first run.
            quad(cx, pos, 6.0f * s, m, col, 0.22f + 0.04f * s, 0.0f, fx::Flash{s});
          });
  const int balls = static_cast<int>(7.0f * s + 6.0f);
  // Each shell calls sprites on its own and so has its own group. The second starts about 0.06 s
  // later and lives longer, and with a shared group its fade would be tied to the first shell's.
  for (int k = 0; k < 2; ++k) {
    sprites(cx, glm::vec4(0.25f * c + 0.75f, 1.0f), textures::FxSprite::Cloud, FxMode::Additive,
            balls, [&](const auto& m, glm::vec4 col) {
              const glm::vec3 u = random_direction(cx.rng);
              const glm::vec3 vel = u * s * (2.0f + 5.0f * r01(cx.rng));
              const float a = s * (1.6f + 1.4f * r01(cx.rng));
              const float to = a * (2.0f + r01(cx.rng));
              // For s = 1 the first shell lives 0.92 s times 0.8 to 1.1, so about 0.74 to 1.01 s.
              const float life =
                  (0.7f + 0.22f * s + 0.25f * static_cast<float>(k)) * (0.8f + 0.3f * r01(cx.rng));
              const float delay = 0.06f * static_cast<float>(k) + 0.08f * r01(cx.rng);
              // The ball starts off centre along the same direction it flies, so the fire opens
              // outwards instead of crossing itself.
              const glm::vec3 at = pos + u * s * (0.3f + 1.2f * r01(cx.rng));
              quad(cx, at, a, m, col, life, delay, fx::Blast{vel, a, to});
            });
  }
  sprites(cx, glm::vec4(0.03f, 0.028f, 0.026f, 0.8f), textures::FxSprite::Smoke, FxMode::Blend,
          static_cast<int>(4.0f * s + 4.0f), [&](const auto& m, glm::vec4 col) {
            const glm::vec3 u = random_direction(cx.rng);
            const glm::vec3 vel = u * s * (0.8f + 1.8f * r01(cx.rng));
            const float a = s * (2.0f + 1.5f * r01(cx.rng));
            const float to = a * (2.5f + r01(cx.rng));
            const float life = 2.2f + 0.6f * s + r01(cx.rng);
            const float delay = 0.12f + 0.15f * r01(cx.rng);
            const glm::vec3 at = pos + u * s * r01(cx.rng);
            quad(cx, at, 0.0f, m, col, life, delay, fx::Smoke{vel, a, to});
          });
  sprites(cx, glm::vec4(8.0f, 4.96f, 2.0f, 1.0f), textures::FxSprite::Streak, FxMode::Additive,
          static_cast<int>(10.0f * s + 8.0f), [&](const auto& m, glm::vec4 col) {
            const glm::vec3 vel = random_direction(cx.rng) * s * (10.0f + 22.0f * r01(cx.rng));
            const float life = 0.5f + 0.7f * r01(cx.rng);
            // Born with scale 0, because a spark's length and roll depend on its velocity and the
            // camera, which fx_system works out.
            quad(cx, pos, 0.0f, m, col, life, 0.0f, fx::Spark{vel, 0.2f * s + 0.25f});
          });
  // The ring is spawned directly and not through sprites, so it needs its own check of the cap.
  if (cx.full()) return;
  const glm::vec4 ring(3.0f * c, 1.0f);
  engine::Transform t = engine::Transform::from_xyz(pos.x, pos.y, pos.z);
  // A quarter turn about x carries local +Z to +Y and lays the ring horizontal. The shockwave
  // branch of fx_system never writes the rotation, so this one lasts for the ring's whole life.
  t.rotation = axis_angle({1, 0, 0}, -0.5f * std::numbers::pi_v<float>);
  t.scale = glm::vec3(0.0f);
  cx.commands.spawn(engine::Mesh3d{cx.prims.quad}, engine::MeshMaterial3d{cx.fxm.sprite}, t,
                    engine::InstanceColor{premultiplied(ring, FxMode::Additive)},
                    engine::InstanceUvRect{cx.tex.rect(textures::FxSprite::Ring)},
                    FxLife{fx_group(ring, FxMode::Additive), fx::Shockwave{s}, ring, 0.0f,
                           0.55f + 0.12f * s, 0.02f, kTau * r01(cx.rng), 0.0f},
                    MatchObj{});
  ++cx.live;
}

// The size is limited only from above and scales the flash alone; the three sparks look the same
// for every impact.
void spawn_impact(FxContext& cx, glm::vec3 pos, float z, glm::vec3 c) {
  z = std::min(z, kMaxRecordSize);
  sprites(cx, glm::vec4(6.0f * c, 1.0f), textures::FxSprite::Glow, FxMode::Additive, 1,
          [&](const auto& m, glm::vec4 col) {
            quad(cx, pos, 0.9f * z, m, col, 0.16f, 0.0f, fx::Flash{0.15f * z});
          });
  sprites(cx, glm::vec4(6.0f, 4.8f, 3.0f, 1.0f), textures::FxSprite::Streak, FxMode::Additive, 3,
          [&](const auto& m, glm::vec4 col) {
            const glm::vec3 vel = random_direction(cx.rng) * (8.0f + 10.0f * r01(cx.rng));
            quad(cx, pos, 0.0f, m, col, 0.18f + 0.15f * r01(cx.rng), 0.0f, fx::Spark{vel, 0.18f});
          });
}

// Stretches one cube between the two points: its centre is their midpoint and its z scale their
// distance. A beam from (0, 0, 0) to (0, 0, 10) sits at (0, 0, 5) with a z scale of 10.
void spawn_beam(FxContext& cx, glm::vec3 a, glm::vec3 b, float w, glm::vec3 c) {
  if (cx.full()) return;
  const glm::vec4 col(5.0f * c, 1.0f);
  const glm::vec3 d = b - a;
  engine::Transform t;
  t.translation = (a + b) * 0.5f;
  t = t.looking_at(t.translation + d, {0, 1, 0});
  // fx_system later narrows x and y only, so the length set here is kept until the beam is
  // removed.
  t.scale = glm::vec3(w, w, glm::length(d));
  const float spin = kTau * r01(cx.rng);
  const float spin_rate = (r01(cx.rng) - 0.5f) * 1.2f;
  cx.commands.spawn(
      engine::Mesh3d{cx.prims.cube}, engine::MeshMaterial3d{cx.fxm.beam}, t,
      engine::InstanceColor{premultiplied(col, FxMode::Additive)},
      FxLife{fx_group(col, FxMode::Additive), fx::Beam{w}, col, 0.0f, 0.14f, 0.0f, spin, spin_rate},
      MatchObj{});
  ++cx.live;
}

void spawn_marker(FxContext& cx, glm::vec3 pos, glm::vec3 c) {
  if (cx.full()) return;
  const glm::vec4 col(2.5f * c, 1.0f);
  const float spin = kTau * r01(cx.rng);
  const float spin_rate = (r01(cx.rng) - 0.5f) * 1.2f;
  cx.commands.spawn(
      engine::Mesh3d{cx.prims.torus}, engine::MeshMaterial3d{cx.fxm.marker},
      engine::Transform::from_xyz(pos.x, pos.y + 0.2f, pos.z),
      engine::InstanceColor{premultiplied(col, FxMode::Additive)},
      FxLife{fx_group(col, FxMode::Additive), fx::Ring{}, col, 0.0f, 0.45f, 0.0f, spin, spin_rate},
      MatchObj{});
  ++cx.live;
}

// Faction 0 bursts into sparks, 1 into glass drops with a green puff, and any other value into
// pale rocks with dust. The size is held between 0.4 and 8 before it drives counts, speeds and
// sizes.
void spawn_wreck(FxContext& cx, std::uint8_t faction, glm::vec3 pos, float size) {
  const float z = std::min(std::max(size, 0.4f), kMaxRecordSize);
  // fsize goes into fx::Flash and drives the animated size; scale is only the quad's size until
  // fx_system first runs.
  auto flash = [&](glm::vec4 col, float fsize, float life, float scale) {
    sprites(cx, col, textures::FxSprite::Glow, FxMode::Additive, 1,
            [&](const auto& m, glm::vec4 c) {
              quad(cx, pos, scale, m, c, life, 0.0f, fx::Flash{fsize});
            });
  };
  if (faction == 0) {
    flash({7.0f, 5.6f, 3.5f, 1.0f}, 0.25f * z, 0.12f, 1.6f * z);
    sprites(
        cx, glm::vec4(7.0f, 5.25f, 2.8f, 1.0f), textures::FxSprite::Streak, FxMode::Additive,
        static_cast<int>(3.0f * z + 4.0f), [&](const auto& m, glm::vec4 col) {
          const glm::vec3 vel = random_direction(cx.rng) * z * (10.0f + 14.0f * r01(cx.rng));
          quad(cx, pos, 0.0f, m, col, 0.2f + 0.2f * r01(cx.rng), 0.0f, fx::Spark{vel, 0.14f * z});
        });
  } else if (faction == 1) {
    const int n = static_cast<int>(3.0f * z + 5.0f);
    // No cap check is needed in this loop, since spawn_fx_entity returns at once when the world is
    // full. At z = 1 there are 8 drops.
    for (int j = 0; j < n; ++j) {
      const float sz = (0.16f + 0.12f * r01(cx.rng)) * z;
      // The added 3 units upwards lift the burst a little before the gravity in fx_system pulls
      // the drops down.
      const glm::vec3 vel =
          random_direction(cx.rng) * z * (4.0f + 8.0f * r01(cx.rng)) + glm::vec3(0, 3, 0);
      spawn_fx_entity(cx, cx.prims.sphere, cx.mats.glass, pos, sz, vel, 0.6f + 0.4f * r01(cx.rng));
    }
    sprites(
        cx, glm::vec4(0.25f, 0.55f, 0.18f, 0.45f), textures::FxSprite::Smoke, FxMode::Blend, 1,
        [&](const auto& m, glm::vec4 col) {
          quad(cx, pos, 0.9f * z, m, col, 1.1f, 0.0f, fx::Smoke{{0, 0.6f, 0}, 0.9f * z, 2.52f * z});
        });
    flash({1.2f, 3.0f, 0.9f, 1.0f}, 0.2f * z, 0.15f, 1.2f * z);
  } else {
    // Two puffs with a group each, since their lives are drawn separately. Both grow to 3.2 times
    // their first size: 0.9 z to 2.88 z and 1.4 z to 4.48 z.
    for (int k = 0; k < 2; ++k) {
      sprites(cx, glm::vec4(0.8f, 0.77f, 0.7f, 0.6f), textures::FxSprite::Smoke, FxMode::Blend, 1,
              [&](const auto& m, glm::vec4 col) {
                const glm::vec3 vel = 0.8f * random_direction(cx.rng) + glm::vec3(0, 0.5f, 0);
                const float life = 1.3f + 0.5f * r01(cx.rng);
                const float from = k == 0 ? 0.9f * z : 1.4f * z;
                const float to = k == 0 ? 2.88f * z : 4.48f * z;
                quad(cx, pos, from, m, col, life, k == 0 ? 0.0f : 0.05f, fx::Smoke{vel, from, to});
              });
    }
    const int n = static_cast<int>(3.0f * z + 4.0f);
    for (int j = 0; j < n; ++j) {
      const float sz = (0.18f + 0.22f * r01(cx.rng)) * z;
      const glm::vec3 vel =
          random_direction(cx.rng) * z * (6.0f + 9.0f * r01(cx.rng)) + glm::vec3(0, 2, 0);
      // Takes the rock shapes in turn, so they are spread evenly over the pieces. The list must
      // not be empty, as its size is the divisor.
      spawn_fx_entity(cx, cx.prims.rocks[static_cast<std::size_t>(j) % cx.prims.rocks.size()],
                      cx.mats.rock_pale, pos, sz, vel, 0.7f + 0.5f * r01(cx.rng));
    }
    flash({2.25f, 2.375f, 2.5f, 1.0f}, 0.18f * z, 0.1f, z);
  }
}

// The wisp flies against d at 5 units per second, about 2.5 units in its half second, and shrinks
// from 0.5 to 0.2 on the way.
void gas_wisp(FxContext& cx, glm::vec3 q, glm::vec3 d) {
  sprites(cx, glm::vec4(0.3f, 0.62f, 0.58f, 0.18f), textures::FxSprite::Smoke, FxMode::Blend, 1,
          [&](const auto& m, glm::vec4 col) {
            quad(cx, q, 0.5f, m, col, 0.5f, 0.0f, fx::Trail{-5.0f * d, 0.5f, 0.2f});
          });
}

void rock_chip(FxContext& cx, glm::vec3 q, glm::vec3 d) {
  // The remainder keeps the index valid should there be fewer than six rock shapes.
  const std::size_t rock = static_cast<std::size_t>(6.0f * r01(cx.rng)) % cx.prims.rocks.size();
  const float size = 0.1f + 0.12f * r01(cx.rng);
  const glm::vec3 u = random_direction(cx.rng);
  // The chip flies mainly against d at 3 to 7 units per second, with up to 2.5 of random scatter
  // and a small lift.
  const glm::vec3 vel = 2.5f * u - (3.0f + 4.0f * r01(cx.rng)) * d + glm::vec3(0, 1.5f, 0);
  spawn_fx_entity(cx, cx.prims.rocks[rock], cx.mats.rock, q, size, vel, 0.8f + 0.5f * r01(cx.rng));
}

void chip_dust(FxContext& cx, glm::vec3 q, glm::vec3 d) {
  sprites(cx, glm::vec4(0.55f, 0.5f, 0.45f, 0.35f), textures::FxSprite::Smoke, FxMode::Blend, 1,
          [&](const auto& m, glm::vec4 col) {
            quad(cx, q, 0.6f, m, col, 1.0f, 0.0f,
                 fx::Smoke{-0.8f * d + glm::vec3(0, 0.4f, 0), 0.6f, 2.0f});
          });
}

void weld_sparks(FxContext& cx, glm::vec3 q, glm::vec3 d) {
  sprites(cx, glm::vec4(7.0f, 5.25f, 2.8f, 1.0f), textures::FxSprite::Streak, FxMode::Additive, 2,
          [&](const auto& m, glm::vec4 col) {
            const glm::vec3 u = random_direction(cx.rng);
            // Subtracting half of d leans the otherwise even spray backwards along d. The bracket
            // is between 0.5 and 1.5 long, so speeds vary widely even before the random factor.
            const glm::vec3 vel = (u - 0.5f * d) * (5.0f + 6.0f * r01(cx.rng)) + glm::vec3(0, 2, 0);
            quad(cx, q, 0.0f, m, col, 0.25f + 0.2f * r01(cx.rng), 0.0f, fx::Spark{vel, 0.1f});
          });
  sprites(cx, glm::vec4(4.2f, 5.1f, 6.0f, 1.0f), textures::FxSprite::Glow, FxMode::Additive, 1,
          [&](const auto& m, glm::vec4 col) {
            quad(cx, q, 0.9f, m, col, 0.08f, 0.0f, fx::Flash{0.15f});
          });
}

// f raises both the opacity, from 0.09 to 0.16 as it goes from 0 to 1, and the starting size, from
// 60 % to 100 %. The tint is drawn before sprites is called because the group takes its colour on
// creation.
void geyser_puff(FxContext& cx, glm::vec3 at, float radius, float f) {
  if (cx.full()) return;
  const float cr = 0.3f + 0.05f * r01(cx.rng);
  const float cg = 0.62f + 0.06f * r01(cx.rng);
  sprites(cx, glm::vec4(cr, cg, 0.6f, 0.09f + 0.07f * f), textures::FxSprite::Smoke, FxMode::Blend,
          1, [&](const auto& m, glm::vec4 col) {
            const float s = (0.6f + 0.4f * f) * radius * (0.18f + 0.1f * r01(cx.rng));
            const float w = 1.0f + 0.8f * r01(cx.rng);
            // The same w enters x and z, so puffs drift along one diagonal at 1 to 1.8 units per
            // second plus jitter. The Trail kind damps only the vertical speed: the rise slows
            // while this drift goes on.
            const float vx = 0.5f * (r01(cx.rng) - 0.5f) + 0.7071f * w;
            const float vy = 1.1f + 0.7f * r01(cx.rng);
            const float vz = 0.5f * (r01(cx.rng) - 0.5f) + 0.7071f * w;
            const float to = s * (6.0f + 2.0f * r01(cx.rng));
            const float life = 5.0f + 2.5f * r01(cx.rng);
            quad(cx, at, s, m, col, life, 0.0f, fx::Trail{{vx, vy, vz}, s, to});
          });
}

void shot_dust(FxContext& cx, glm::vec3 at, float m) {
  sprites(cx, glm::vec4(0.62f, 0.6f, 0.55f, 0.3f), textures::FxSprite::Smoke, FxMode::Blend, 1,
          [&](const auto& mat, glm::vec4 col) {
            const float vx = 0.6f * (r01(cx.rng) - 0.5f);
            const float vz = 0.6f * (r01(cx.rng) - 0.5f);
            quad(cx, at, 0.35f * m, mat, col, 0.8f, 0.0f,
                 fx::Smoke{{vx, 0.3f, vz}, 0.35f * m, 1.05f * m});
          });
}

// The drop leaves at 1 unit per second downwards with a slight sideways spread; fx_system's
// gravity does the rest.
void shot_drip(FxContext& cx, glm::vec3 at, float m) {
  const float vx = 2.0f * (r01(cx.rng) - 0.5f);
  const float vz = 2.0f * (r01(cx.rng) - 0.5f);
  spawn_fx_entity(cx, cx.prims.sphere_lo, cx.mats.glass, at, 0.14f * m, {vx, -1.0f, vz}, 0.6f);
}

// The recipe is chosen at compile time from the record's type. The finite checks come first
// because a NaN size passes through min and max unchanged and would then be cast to an integer
// count, which is undefined.
void spawn_record(FxContext& cx, const sim::SimEffect& record) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, sim::effect::Explosion>) {
          if (finite(v3(e.pos)) && finite(v3(e.colour)) && std::isfinite(e.size)) {
            spawn_explosion(cx, v3(e.pos), e.size, v3(e.colour));
          }
        } else if constexpr (std::is_same_v<T, sim::effect::Tag1>) {
          if (finite(v3(e.pos)) && finite(v3(e.colour)) && std::isfinite(e.size)) {
            spawn_impact(cx, v3(e.pos), e.size, v3(e.colour));
          }
        } else if constexpr (std::is_same_v<T, sim::effect::Beam>) {
          if (finite(v3(e.from)) && finite(v3(e.to)) && finite(v3(e.colour)) &&
              std::isfinite(e.width)) {
            spawn_beam(cx, v3(e.from), v3(e.to), e.width, v3(e.colour));
          }
        } else if constexpr (std::is_same_v<T, sim::effect::Marker>) {
          if (finite(v3(e.pos)) && finite(v3(e.colour))) spawn_marker(cx, v3(e.pos), v3(e.colour));
        } else {
          // Takes whatever type has no branch above, so a newly added record type would be
          // compiled against the wreck's fields.
          if (finite(v3(e.pos)) && std::isfinite(e.size)) {
            spawn_wreck(cx, e.faction, v3(e.pos), e.size);
          }
        }
      },
      record);
}

// Each run first derives values common to all effects from the frame time and the camera, then
// updates entity by entity: delay, age, the kind's own motion, the group's colour and finally
// removal.
void fx_system(engine::World& world) {
  if (const sim::Paused* p = world.try_resource<sim::Paused>(); p && p->paused) return;
  const float dt = world.resource<engine::Time>().delta;
  // Stays the identity when there is no main camera, so sprites then face along the world axes.
  glm::quat cam(1.0f, 0.0f, 0.0f, 0.0f);
  for (const engine::Transform& t : world.query<const engine::Transform, engine::With<MainCam>>()) {
    cam = t.rotation;
  }
  const glm::vec3 right = cam * glm::vec3(1, 0, 0);
  const glm::vec3 up = cam * glm::vec3(0, 1, 0);
  // The factors approximate exponential drag by one linear step. The min keeps them from going
  // negative: with k25 a frame of 0.02 s gives 0.95, while one of 0.5 s gives 0 and stops the
  // sprite instead of reversing it.
  const float k025 = 1.0f - std::min(0.25f * dt, 1.0f);
  const float k08 = 1.0f - std::min(0.8f * dt, 1.0f);
  const float k12 = 1.0f - std::min(1.2f * dt, 1.0f);
  const float k25 = 1.0f - std::min(2.5f * dt, 1.0f);
  const float g = 20.0f * dt;
  const std::uint64_t run = ++fx_runs;
  engine::Commands commands = world.commands();
  for (auto [e, life, t, light, tint] :
       world.query<engine::Entity, FxLife, engine::Transform, engine::Opt<engine::PointLight>,
                   engine::Opt<engine::InstanceColor>, engine::Without<MainCam>>()) {
    // The run in which the delay ends still skips the entity, and the excess is not added to its
    // age. A delay of 0.02 s at 0.016 s per frame takes two runs, and the effect starts in the
    // third.
    if (life.delay > 0.0f) {
      life.delay -= dt;
      continue;
    }
    life.age += dt;
    // A life of zero counts as finished, which avoids the division and lets the entity be removed
    // in this same run.
    const float tt = life.life > 0.0f ? std::min(life.age / life.life, 1.0f) : 1.0f;
    life.spin += life.spin_rate * dt;
    const glm::quat facing = cam * axis_angle({0, 0, 1}, life.spin);
    // Starts from the birth colour on each run and not from the faded group colour, so fades do
    // not pile up.
    glm::vec3 c(life.color);
    float fade = 1.0f;
    std::visit(
        [&](auto& k) {
          using T = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<T, fx::Blast>) {
            t.translation += k.vel * dt;
            k.vel *= k25;
            const float u = 1.0f - tt;
            // Growth is fast at first and then eases out: at half its life the ball has covered 1
            // - 0.125 = 87.5 % of the way to its final size.
            t.scale = glm::vec3(k.from + (k.to - k.from) * (1.0f - u * u * u));
            t.rotation = facing;
            c *= hot_ramp(tt);
            fade = 1.0f - smoothstep((tt - 0.6f) / 0.4f);
          } else if constexpr (std::is_same_v<T, fx::Smoke>) {
            t.translation += k.vel * dt;
            k.vel *= k08;
            t.scale = glm::vec3(k.from + (k.to - k.from) * std::sqrt(tt));
            t.rotation = facing;
            // Fades in over the first 15 % of its life, holds until 40 % and then fades out to the
            // end.
            fade = smoothstep(tt / 0.15f) * (1.0f - smoothstep((tt - 0.4f) / 0.6f));
          } else if constexpr (std::is_same_v<T, fx::Trail>) {
            t.translation += k.vel * dt;
            k.vel.y *= k025;
            t.scale = glm::vec3(k.from + (k.to - k.from) * std::pow(tt, 0.7f));
            t.rotation = facing;
            fade = smoothstep(tt / 0.2f) * (1.0f - smoothstep((tt - 0.45f) / 0.55f));
          } else if constexpr (std::is_same_v<T, fx::Flash>) {
            t.scale = glm::vec3((0.6f + 0.8f * tt) * 6.0f * k.size);
            t.rotation = facing;
            fade = (1.0f - tt) * (1.0f - tt);
          } else if constexpr (std::is_same_v<T, fx::Shockwave>) {
            const float u = 1.0f - tt;
            t.scale = glm::vec3(1.0f + 16.0f * k.size * (1.0f - u * u));
            fade = std::pow(u, 1.5f);
          } else if constexpr (std::is_same_v<T, fx::Spark>) {
            t.translation += k.vel * dt;
            k.vel *= k12;
            // The roll turns the quad's up axis onto the velocity as seen on screen. A spark
            // flying straight to the right gives atan2 = 90° and a roll of -90°, which swings up
            // to right.
            const float roll = -std::atan2(glm::dot(k.vel, right), glm::dot(k.vel, up));
            t.rotation = cam * axis_angle({0, 0, 1}, roll);
            const float w2 = 2.0f * k.width;
            // Speed stretches the streak along its flight: with width 0.45 and speed 20 it is 0.9
            // wide and 0.9 × 3.4 = 3.06 long, and it shortens as drag slows it.
            t.scale = glm::vec3(w2, w2 * (1.0f + 0.12f * glm::length(k.vel)), 1.0f);
            // The ramp replaces the recipe's colour here, whereas Blast multiplies by it. Ending
            // at 0.8 keeps the spark off the ramp's nearly black end.
            c = hot_ramp(0.8f * tt);
            fade = 1.0f - tt;
          } else if constexpr (std::is_same_v<T, fx::Debris>) {
            t.translation += k.vel * dt;
            k.vel.x *= k08;
            k.vel.y = (k.vel.y - g) * k08;
            k.vel.z *= k08;
            const glm::vec3 w = k.tumble * dt;
            const float wl = glm::length(w);
            // Multiplying from the left turns the piece about world axes. A zero step is skipped
            // because the axis comes from dividing by its length.
            if (wl > 0.0f) t.rotation = axis_angle(w / wl, wl) * t.rotation;
            t.scale = glm::vec3(k.size * std::sqrt(std::max(1.0f - tt, 0.0f)));
          } else if constexpr (std::is_same_v<T, fx::Light>) {
            if (light != nullptr) light->intensity = k.intensity * (1.0f - tt) * (1.0f - tt);
          } else if constexpr (std::is_same_v<T, fx::Beam>) {
            t.scale.x = t.scale.y = k.width * (1.0f - 0.6f * tt);
            fade = 1.0f - tt;
          } else {
            // Handles Ring, and would also catch any kind added without its own branch. The ring
            // closes in from 4.5 to 0.5 in x and z while its thickness stays.
            const float s = 4.0f * (1.0f - tt) + 0.5f;
            t.scale = glm::vec3(s, 1.0f, s);
            fade = 1.0f - tt;
          }
        },
        life.kind);
    if (life.group) {
      FxGroup& g = *life.group;
      // The first member past its delay that a run reaches sets the colour for the whole group,
      // from its own age; the others only copy it. When that member is gone, the next one visited
      // takes over.
      if (g.written != run) {
        g.written = run;
        // Blended sprites fade through their alpha, which premultiplied then applies to the RGB as
        // well. Additive ones must fade in the RGB, because their alpha is dropped there.
        g.color =
            g.mode == FxMode::Blend ? glm::vec4(c, life.color.a * fade) : glm::vec4(c * fade, 1.0f);
      }
      if (tint != nullptr) tint->color = premultiplied(g.color, g.mode);
    }
    // Removal is queued on the command buffer and not done while the query is still walking the
    // entities. The group is freed with its last owner.
    if (life.age >= life.life) commands.despawn(e);
  }
}

}  // namespace world
