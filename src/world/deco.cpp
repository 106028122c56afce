/*
 * Dresses unfinished sites in child entities once, then derives the pose of each child from the
 * clock and the site's progress every run. The decorated flag on BuildSite guards the set-up,
 * which picks a shell for faction 1 and a cloud for the other nonzero factions. Every decoration
 * points back to its site, so one later loop can move it, turn it into a parting effect on
 * completion, or remove it when the site is gone. A cloud's layout comes from a hash of position,
 * while bursts, motes and parting smoke draw from the shared visual random generator.
 */
#include "world/deco.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "models/materials.hpp"
#include "sim/game_res.hpp"
#include "world/animation.hpp"
#include "world/fx.hpp"
#include "world/markers.hpp"

namespace world {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// A puff before it becomes an entity. The colour is not yet premultiplied; that waits for the
// spawn loop, where the bright flag decides the blend mode.
struct PuffSpec {
  glm::vec4 color;
  float orbit;
  float lift;
  float size;
  float speed;
  bool bright;
};

// Works in two lengths taken from the site's radius: h, the height of the cloud, and r, its
// horizontal extent. A radius of 10 gives h = 14.5 and r = 8.
void set_up_cloud(FxContext& cx, engine::Entity site, const BuildSite& s, glm::vec3 p) {
  const float big_r = s.radius;
  const float h = 0.95f * big_r + 5.0f;
  const float r = 0.5f * big_r + 3.0f;
  auto hh = [&](int i, float k) { return site_hash(i, k, p.x, p.z); };
  std::vector<PuffSpec> puffs;
  puffs.reserve(56);
  for (int i = 0; i < 34; ++i) {
    const float f1 = hh(i, 935.1f);
    const float f2 = hh(i, 311.7f);
    const float f3 = hh(i, 1870.2f);
    // The square root spreads the puffs evenly over the disc's area instead of crowding them at
    // the centre. The floor of 0.2 keeps them off the axis. Inner puffs circle faster: q = 0.2
    // gives 0.6 rad/s, q = 1 gives 0.2.
    const float q = 0.2f + 0.8f * std::sqrt(f2);
    const float v = (1.0f - q / 2.0f) * std::clamp(f1, 0.0f, 1.0f);
    puffs.push_back({{0.015f + 0.13f * v, 0.008f + 0.07f * v, 0.03f + 0.24f * v, 0.96f},
                     q * r,
                     (f1 - 0.4f) * r * 0.28f,
                     r * (0.5f + 0.45f * f3),
                     0.7f - 0.5f * q,
                     false});
  }
  // A funnel hanging below the cloud: as v rises from about 0.04 to 0.96 the puffs sit lower,
  // closer to the axis, smaller and fainter, and circle faster.
  for (int i = 0; i < 12; ++i) {
    const float v = (static_cast<float>(i) + 0.5f) / 12.0f;
    puffs.push_back({{0.03f + 0.03f * v, 0.015f, 0.07f + 0.05f * v, 0.9f - 0.35f * v},
                     0.6f + (1.0f - v) * 0.32f * r,
                     -0.72f * h * v,
                     (0.42f - 0.24f * v) * r,
                     1.1f + 1.4f * v,
                     false});
  }
  // The indices start at 50 because these glows reuse hash constants of the first loop, whose
  // indices end at 33; shared indices would place the glows by the same numbers as the dark puffs.
  for (int k = 50; k < 60; ++k) {
    puffs.push_back({{0.3f + 0.3f * hh(k, 1246.8f), 0.6f, 2.2f + hh(k, 1558.5f), 1.0f},
                     (0.1f + 0.55f * hh(k, 311.7f)) * r,
                     (hh(k, 935.1f) - 0.5f) * r * 0.15f,
                     (0.3f + 0.3f * hh(k, 1870.2f)) * r,
                     0.5f,
                     true});
  }
  for (int j = 0; j < static_cast<int>(puffs.size()); ++j) {
    const PuffSpec& d = puffs[static_cast<std::size_t>(j)];
    // Each puff keeps its own colour: the shared sprite material takes it from the instance.
    const FxMode mode = d.bright ? FxMode::Additive : FxMode::Blend;
    const auto sprite = d.bright ? textures::FxSprite::Glow : textures::FxSprite::Smoke;
    engine::Transform t = engine::Transform::from_xyz(0.0f, h, 0.0f);
    // Zero scale keeps the puff from showing at full size at the origin of its orbit before the
    // animation loop first poses it.
    t.scale = glm::vec3(0.0f);
    const engine::Entity e =
        cx.commands.spawn(engine::Mesh3d{cx.prims.quad}, engine::MeshMaterial3d{cx.fxm.sprite}, t,
                          engine::InstanceColor{premultiplied(d.color, mode)},
                          engine::InstanceUvRect{cx.tex.rect(sprite)}, BuildDeco{site, kDecoPuff},
                          CloudPuff{kTau * hh(j, 623.4f), d.orbit, d.lift, d.size, d.speed,
                                    10.0f * hh(j, 2181.9f), d.bright});
    cx.commands.set_parent(e, site);
  }
  const glm::vec4 flash(1.8f, 2.91f, 3.0f, 1.0f);
  world_entity_helper(cx, p + glm::vec3(0, h, 0), 0.5f, fx_group(flash, FxMode::Additive),
                      textures::FxSprite::Glow, flash, 0.7f, 0.0f, fx::Flash{0.7f * big_r});
}

void set_up_shell(FxContext& cx, engine::Entity site, const BuildSite& s, glm::vec3 p) {
  const float big_r = s.radius;
  // Only a site met near its start gets the opening burst; one first seen further along gets the
  // shell alone.
  if (s.progress < 0.08f) {
    const glm::vec4 col(0.48f, 3.0f, 1.35f, 1.0f);
    const FxGroupRef group = fx_group(col, FxMode::Additive);
    constexpr auto glow = textures::FxSprite::Glow;
    const glm::vec3 c = p + glm::vec3(0, 1, 0);
    for (int i = 0; i < 18; ++i) {
      const float a = kTau * static_cast<float>(i) / 18.0f;
      // Drawing into named variables fixes the order of the draws, which C++ leaves open between
      // the arguments of a call.
      const float r1 = sim::rng_f32(cx.rng);
      const float r2 = sim::rng_f32(cx.rng);
      const float r3 = sim::rng_f32(cx.rng);
      const glm::vec3 start(p.x + (big_r + 4.0f) * std::cos(a), p.y + 1.5f + 2.0f * r1,
                            p.z + (big_r + 4.0f) * std::sin(a));
      world_entity_helper(cx, start, 0.9f, group, glow, col, 0.6f + 0.3f * r2, 0.25f * r3,
                          fx::Trail{1.6f * (c - start), 0.9f, 0.2f});
    }
    world_entity_helper(cx, c, 0.5f, group, glow, col, 0.5f, 0.45f, fx::Flash{0.8f * big_r});
  }
  engine::Transform t = engine::Transform::from_xyz(0.0f, 0.5f, 0.0f);
  t.scale = glm::vec3(0.0f);
  for (const auto& [slot, kind] : {std::pair{std::uint8_t{1}, kDecoShell}, {8, kDecoCore}}) {
    const engine::Entity e = cx.commands.spawn(
        engine::Mesh3d{cx.prims.sphere},
        engine::MeshMaterial3d{models::slot_material(cx.mats, 1, slot)}, t, BuildDeco{site, kind});
    cx.commands.set_parent(e, site);
  }
}

}  // namespace

// Here i tells puffs apart and k tells the properties of one puff apart, so each pair yields its
// own repeatable number without touching the random generator.
float site_hash(int i, float k, float x, float z) {
  const float v =
      std::sin(((static_cast<float>(i) * 1.7f + x * 0.01f) * 127.1f + k) + (z * 0.01f) * 74.7f) *
      43758.547f;
  // Subtracting the floor keeps negative values in range too: -2.25 gives 0.75.
  return v - std::floor(v);
}

void build_deco_system(engine::World& world) {
  const FxMaterials* fxm = fx_materials(world);
  const models::Prims* prims = world.try_resource<models::Prims>();
  const models::Mats* mats = world.try_resource<models::Mats>();
  const textures::FxTex* tex = world.try_resource<textures::FxTex>();
  // Leaving before any site is marked decorated means the set-up still happens on a later run,
  // once the resources exist.
  if (!prims || !mats || !tex || !fxm) return;
  const engine::Time& clock = world.resource<engine::Time>();
  const float t = clock.elapsed;
  const float dt = clock.delta;
  const sim::Paused* paused = world.try_resource<sim::Paused>();
  const bool hold = paused != nullptr && paused->paused;
  engine::Commands commands = world.commands();
  FxContext cx{commands, *fxm, *prims, *mats, *tex, world.init_resource<VisualRng>().rng};
  // Effects alive from earlier frames are counted afresh each run, before the loops below consult
  // cx.full().
  for ([[maybe_unused]] engine::Entity e : world.query<engine::Entity, engine::With<FxLife>>()) {
    ++cx.live;
  }

  for (auto [e, site, tr] : world.query<engine::Entity, BuildSite, const engine::Transform>()) {
    const glm::vec3 p = tr.translation;
    // The flag is set before spawning so that the set-up runs once per site. Sites already
    // finished and those of faction 0 get nothing.
    if (!site.decorated && !site.finished && site.faction != 0) {
      site.decorated = true;
      if (site.faction == 1) {
        set_up_shell(cx, e, site, p);
      } else {
        set_up_cloud(cx, e, site, p);
      }
    }
    // Motes hold while paused: effects neither move nor age then, so motes emitted during a
    // pause would pile up frozen over the site until it ends.
    if (site.faction != 0 && site.faction != 1 && site.decorated && !site.finished && !hold) {
      // A chance proportional to the frame time gives about six motes a second at any usual frame
      // rate: at 1/60 s it is 0.1 per frame. From 1/6 s upward it is capped at one mote per frame.
      if (sim::rng_f32(cx.rng) <= 6.0f * dt) {
        const float a = kTau * sim::rng_f32(cx.rng);
        const float r3 = sim::rng_f32(cx.rng);
        const float r4 = sim::rng_f32(cx.rng);
        const float h = 0.95f * site.radius + 5.0f;
        const glm::vec3 at(p.x + std::cos(a) * site.radius * 0.4f * r3, p.y + h - 1.0f,
                           p.z + std::sin(a) * site.radius * 0.4f * r4);
        const glm::vec4 col(0.06f, 0.03f, 0.14f, 0.55f);
        if (!cx.full()) {
          world_entity_helper(cx, at, 1.4f, fx_group(col, FxMode::Blend), textures::FxSprite::Smoke,
                              col, 1.6f, 0.0f, fx::Smoke{{0, -0.45f * h, 0}, 1.4f, 3.0f});
        }
      }
    }
  }

  glm::quat cam(1, 0, 0, 0);
  int cams = 0;
  for (const engine::Transform& c : world.query<const engine::Transform, engine::With<MainCam>>()) {
    cam = c.rotation;
    ++cams;
  }
  // Puffs turn to face the camera only if there is exactly one; with none or several, the identity
  // rotation is used.
  if (cams != 1) cam = glm::quat(1, 0, 0, 0);
  const float s3 = std::sin(3.2f * t);
  const float pulse = 1.0f + 0.06f * s3;
  const float core = 0.55f + 0.12f * s3;
  for (auto [e, deco, tr, puff] : world.query<engine::Entity, const BuildDeco, engine::Transform,
                                              engine::Opt<const CloudPuff>>()) {
    const BuildSite* site = world.get<BuildSite>(deco.site);
    const engine::Transform* root = world.get<engine::Transform>(deco.site);
    // The site or its transform can vanish before the decoration does, and without them there is
    // nothing to follow.
    if (site == nullptr || root == nullptr) {
      commands.despawn_recursive(e);
      continue;
    }
    const glm::vec3 p = root->translation;
    const float big_r = site->radius;
    const float h = 0.95f * big_r + 5.0f;
    if (site->finished) {
      // Phases spread over [0, 10), so about 12% of the glows pass this test: around one of the
      // ten flashes, though a given site may have none or several.
      if (puff != nullptr && puff->bright && puff->phase < 1.2f) {
        const glm::vec4 col(2.4f, 3.88f, 4.0f, 1.0f);
        if (!cx.full()) {
          world_entity_helper(cx, p + glm::vec3(0, h, 0), 0.5f, fx_group(col, FxMode::Additive),
                              textures::FxSprite::Glow, col, 0.45f, 0.0f, fx::Flash{big_r});
        }
      } else if (puff != nullptr && !puff->bright && !cx.full()) {
        const glm::vec2 flat(tr.translation.x, tr.translation.z);
        const float l = glm::length(flat);
        // A puff on the axis has no outward direction; the test avoids dividing by zero or by a
        // length so tiny that its reciprocal overflows.
        const glm::vec2 d = l > 0.0f && std::isfinite(1.0f / l) ? flat / l : glm::vec2(0.0f);
        const float k = 4.0f + 4.0f * sim::rng_f32(cx.rng);
        const float life = 1.4f + sim::rng_f32(cx.rng);
        const glm::vec4 col(0.08f, 0.04f, 0.16f, 0.7f);
        world_entity_helper(cx, p + tr.translation, puff->size, fx_group(col, FxMode::Blend),
                            textures::FxSprite::Smoke, col, life, 0.0f,
                            fx::Smoke{{d.x * k, 1.5f, d.y * k}, puff->size, 1.8f * puff->size});
      }
      // The decoration goes even when cx.full() suppressed its parting effect, so a finished site
      // keeps none.
      commands.despawn_recursive(e);
      continue;
    }
    const float prog = site->progress;
    // The square root makes the shell shrink slowly at first and collapse at the end. With radius
    // 10 and pulse 1, m is 4.2 at progress 0 and still 2.1 at 0.75. The max keeps progress above 1
    // from producing NaN.
    const float m = std::sqrt(std::max(1.0f - prog, 0.0f)) * 0.42f * big_r * pulse;
    if (puff == nullptr) {
      if (deco.kind == kDecoShell) {
        tr.scale = {m, 0.85f * m, m};
      } else if (deco.kind == kDecoCore) {
        tr.scale = glm::vec3(std::max(core * m, 0.0f));
        tr.translation = {0.0f, 0.5f + 0.15f * m, 0.0f};
      }
      continue;
    }
    // Over the first 5% of progress the cloud swells out from its axis, as this factor scales both
    // orbit and size; progress 0.025 gives half.
    const float grow = std::clamp(prog / 0.05f, 0.0f, 1.0f);
    // Computed from absolute time rather than accumulated, so the angle does not depend on the
    // frame rate.
    const float a = puff->angle + puff->speed * t;
    const float bob = std::sin(0.7f * t + puff->phase) * puff->size * 0.05f;
    tr.translation = {std::cos(a) * puff->orbit * grow, h + puff->lift + bob,
                      std::sin(a) * puff->orbit * grow};
    const float breathe = 1.0f + 0.08f * std::sin(0.9f * t + puff->phase);
    if (puff->bright) {
      // Glows mostly flicker dimly between 0.3 and 0.5 of their size. While the slow sine exceeds
      // 0.9, roughly half a second in every 3.7, they flare to between 1.4 and 2.2. The phase
      // keeps them from flaring together.
      const float g = std::sin(1.7f * t + 3.1f * puff->phase) > 0.9f
                          ? 1.8f + 0.4f * std::sin(40.0f * t + puff->phase)
                          : 0.3f + 0.2f * std::abs(std::sin(7.0f * t + puff->phase));
      tr.scale = glm::vec3(grow * puff->size * breathe * g);
      // Multiplying the roll on the right applies it about the sprite's own facing axis, so it
      // spins without turning away from the camera.
      tr.rotation = cam * axis_angle({0, 0, 1}, puff->phase + 0.3f * t);
    } else {
      tr.scale = glm::vec3(grow * puff->size * breathe);
      tr.rotation = cam * axis_angle({0, 0, 1}, puff->phase + 0.1f * t);
    }
  }
}

}  // namespace world
