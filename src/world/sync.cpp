/*
 * Brings the rendered entities in line with the simulation state: objects, fields and shots get
 * entities when first met, are updated while they last and lose them once gone. `Visuals` carries
 * the link between the two from call to call, by index for objects and fields and by id for shots.
 * New entities are queued on the commands, while changes to existing ones are written straight
 * into the world, so an entity queued in this call is picked up by a later one and component
 * lookups are checked for null. Effect records are played once and then cleared. A new match
 * counter discards all of this before the slots are filled again.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "input/state.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "sim/fog.hpp"
#include "sim/game_res.hpp"
#include "textures/fx.hpp"
#include "world/animation.hpp"
#include "world/fx.hpp"
#include "world/markers.hpp"
#include "world/mirror.hpp"
#include "world/spawn.hpp"

namespace world {

namespace {

using engine::Entity;
using engine::Transform;
using engine::Visibility;

constexpr float kPi = 3.14159265f;

// Kinds 10 to 16 inclusive stand at ground level and carry a `BuildSite`; the rest are placed at
// their aim height and follow heading and bank.
bool is_structure(std::uint8_t kind) {
  return kind >= 10 && kind <= 16;
}

// Fraction of a strongly scaled sine, between 0 and 1: v = -2.25 gives 0.75. The same t gives the
// same value, so looks derived from it are repeatable and draw nothing from the shared generator.
float hash(float t) {
  const float v = std::sin(t) * 43758.547f;
  return v - std::floor(v);
}

glm::quat rot_y(float a) {
  return axis_angle({0, 1, 0}, a);
}

// The product applies the z rotation to a vector first and the x rotation last.
glm::quat euler_xyz(float x, float y, float z) {
  return axis_angle({1, 0, 0}, x) * axis_angle({0, 1, 0}, y) * axis_angle({0, 0, 1}, z);
}

// The shortest-arc rotation that takes +Y to the unit vector v.
glm::quat from_up(glm::vec3 v) {
  const glm::vec3 y(0, 1, 0);
  const float d = glm::dot(y, v);
  if (d > 0.99999976f) return {1, 0, 0, 0};
  // Opposite to +Y the cross product vanishes and 1 + d reaches zero, leaving nothing to
  // normalise, so a half turn about X is used.
  if (d < -0.99999976f) return axis_angle({1, 0, 0}, kPi);
  const glm::vec3 c = glm::cross(y, v);
  // Normalising (1 + d, cross) yields the half-angle quaternion without trigonometry. For v = +X,
  // d is 0 and the cross product is -Z, which gives a quarter turn about -Z.
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// A zero vector makes the inverse length infinite and comes back as zero instead of NaN, so
// callers may pass two coinciding points.
glm::vec3 normalize_or_zero(glm::vec3 v) {
  const float inv = 1.0f / glm::length(v);
  return std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec3(0.0f);
}

// Slerp along the shorter arc; nlerp when the two are nearly equal.
glm::quat turn_towards(glm::quat from, glm::quat to, float s) {
  float d = glm::dot(from, to);
  // q and -q are the same rotation; flipping the sign when the dot product is negative selects the
  // shorter way round.
  if (d < 0.0f) {
    to = -to;
    d = -d;
  }
  // Close to 1 the sine of the angle goes to zero, and the divisions below would blow up.
  if (d > 1.0f - 1.0f / 8388608.0f) return glm::normalize(from * (1.0f - s) + to * s);
  const float theta = std::acos(std::min(d, 1.0f));
  const float sn = std::sin(theta);
  return from * (std::sin((1.0f - s) * theta) / sn) + to * (std::sin(s * theta) / sn);
}

// Writes a visibility only when it changes.
void set_visibility(engine::World& world, Entity e, Visibility v) {
  if (Visibility* cur = world.get<Visibility>(e); cur != nullptr && *cur != v) *cur = v;
}

// Only fog level 2 counts as visible here; geyser puffs in `field_step` settle for any level but
// 0.
bool fog_visible(const sim::GameRes& game, float x, float z) {
  return game.fog_off || game.model_show || sim::fog_at(game.fog, x, z) == 2;
}

// Everything the steps share during one `sync_world` call. It holds references and must not
// outlive that call. `set` is null when there are no models to spawn.
struct Frame {
  engine::World& world;
  engine::Commands commands;
  sim::GameRes& game;
  Visuals& vis;
  const models::ModelSet* set;
  const models::Mats& mats;
  FxContext& fx;
  float dt = 0.0f;
  float elapsed = 0.0f;
  float time = 0.0f;
  // Share of the remaining turret angle closed in this frame: 5 times the frame time, capped at 1.
  // A frame of 0.02 s closes a tenth, and from 0.2 s on the turret snaps to its goal.
  float turn = 0.0f;
  bool paused = false;
};

// Tether, tip and shield are not children of the root, so despawning the root alone would leave
// them behind.
void despawn_slot(Frame& f, const ObjectSlot& slot) {
  f.commands.despawn_recursive(slot.root);
  for (const auto& e : {slot.tether, slot.tether_tip, slot.shield}) {
    if (e) f.commands.despawn_recursive(*e);
  }
}

// Draws the working beam of an object. The order decides the far end and `kind`: 0 for a solid
// field, 1 for a gas field, 2 for a construction site. Indices in the order are checked against
// the lists, and inactive fields or dead sites give no end. Without an end, or with `flag` false,
// existing beam entities are hidden and kept for reuse.
void tether_step(Frame& f, const sim::SimObject& o, ObjectSlot& slot, bool flag) {
  std::optional<glm::vec3> end;
  float pull = 0.0f;
  int kind = 0;
  if (const auto* mine = std::get_if<sim::order::Mine>(&o.order);
      mine && mine->state == sim::order::kMineMining && mine->field < f.game.fields.size() &&
      f.game.fields[mine->field].active) {
    const sim::ResourceField& fl = f.game.fields[mine->field];
    end = glm::vec3(fl.pos.x, fl.height, fl.pos.z);
    pull = 0.85f * fl.radius;
    kind = fl.gas ? 1 : 0;
  } else if (const auto* c = std::get_if<sim::order::Construct>(&o.order);
             c && c->site < f.game.objects.size() && f.game.objects[c->site].alive) {
    const sim::SimObject& s = f.game.objects[c->site];
    // A builder must be within 7 units of the site's edge: for a site of radius 5 the beam appears
    // below a distance of 12.
    if (sim::length(s.pos - o.pos) < s.radius + 7.0f) {
      end = glm::vec3(s.pos.x, 1.0f + 0.2f * s.radius, s.pos.z);
      pull = 0.75f * s.radius;
      kind = 2;
    }
  }
  if (!end || !flag) {
    if (slot.tether) set_visibility(f.world, *slot.tether, Visibility::Hidden);
    if (slot.tether_tip) set_visibility(f.world, *slot.tether_tip, Visibility::Hidden);
    return;
  }
  const glm::vec3 origin(o.pos.x, sim::aim_height(o, f.time), o.pos.z);
  const glm::vec3 d = normalize_or_zero(*end - origin);
  const glm::vec3 q = *end - pull * d;
  // The rod runs from n, half a radius out of the object, to q, which stops `pull` short of the
  // target's centre. With object radius 2, field radius 10 and 20 units between them, it spans 1
  // to 11.5 and is 10.5 long.
  const glm::vec3 n = origin + 0.5f * o.radius * d;
  // An object closer than `pull` can bring n and q together; the floor keeps the rod from
  // shrinking to nothing.
  const float len = std::max(glm::length(q - n), 0.2f);
  if (!slot.tether) {
    const auto& rod = models::slot_material(f.mats, o.faction, 3);
    const auto& tip = models::slot_material(f.mats, o.faction, 2);
    slot.tether = f.commands.spawn(engine::Mesh3d{f.fx.prims.cyl8}, engine::MeshMaterial3d{rod},
                                   Transform{}, Visibility::Visible, MatchObj{});
    slot.tether_tip = f.commands.spawn(engine::Mesh3d{f.fx.prims.cone}, engine::MeshMaterial3d{tip},
                                       Transform{}, Visibility::Visible, MatchObj{});
  }
  const glm::quat up_to_d = from_up(d);
  if (Transform* t = f.world.get<Transform>(*slot.tether)) {
    t->rotation = up_to_d;
    // The rod is centred on its position, hence the midpoint; its length goes into the Y scale,
    // the axis `from_up` has turned onto d.
    t->translation = n + 0.5f * len * d;
    t->scale = {0.09f, len, 0.09f};
  }
  if (Transform* t = f.world.get<Transform>(*slot.tether_tip)) {
    // On construction sites the tip's setback from q pulses between 0.29 and 0.41; otherwise it
    // stays at 0.35.
    const float w = kind == 2 ? 0.35f + 0.06f * std::sin(31.0f * f.time) : 0.35f;
    const glm::quat spin = rot_y(kind == 2 ? 3.0f * f.time : 22.0f * f.time);
    t->rotation = spin * up_to_d;
    t->translation = q - w * d;
    t->scale = {0.28f, 0.7f, 0.28f};
  }
  set_visibility(f.world, *slot.tether, Visibility::Visible);
  set_visibility(f.world, *slot.tether_tip, Visibility::Visible);
  // Paused, effects neither move nor age (fx_system stands still), so sparks emitted now would
  // pile up frozen at the tether's end until the pause ends; the tether itself stays shown.
  if (f.paused) return;
  // The timer is set anew after an emission, not topped up, so one long frame yields one burst
  // instead of several to catch up.
  slot.spark_timer -= f.dt;
  if (slot.spark_timer > 0.0f) return;
  sim::Rng& rng = f.fx.rng;
  if (kind == 1) {
    slot.spark_timer = 0.08f;
    gas_wisp(f.fx, q, d);
  } else if (kind == 0) {
    slot.spark_timer = 0.1f + 0.08f * sim::rng_f32(rng);
    rock_chip(f.fx, q, d);
    if (sim::rng_f32(rng) < 0.4f) chip_dust(f.fx, q, d);
  } else {
    slot.spark_timer = 0.06f + 0.08f * sim::rng_f32(rng);
    weld_sparks(f.fx, q, d);
  }
}

// Slots follow the object's index. Death empties the slot, so an index that comes alive again gets
// newly built entities instead of the old ones.
void object_step(Frame& f, std::size_t i) {
  const sim::SimObject& o = f.game.objects[i];
  std::optional<ObjectSlot>& slot = f.vis.objects[i];
  if (!o.alive) {
    if (slot) {
      despawn_slot(f, *slot);
      slot.reset();
    }
    return;
  }
  const bool structure = is_structure(o.kind);
  const float height = sim::aim_height(o, f.time);
  if (!slot) {
    const models::Model* model = f.set ? f.set->find(o.faction, o.kind) : nullptr;
    // The slot stays empty without a model, so the lookup is repeated on later calls.
    if (model == nullptr) return;
    SpawnedModel m = spawn_model_entities(f.commands, *model, f.mats, o.faction, nullptr, f.fx.rng);
    if (structure) {
      // The helper leaves the root at the default transform. The real placement is queued along
      // with it, because the direct write further down cannot reach an entity that has not been
      // applied yet.
      f.commands.insert(m.root,
                        BuildSite{{}, o.build_progress, o.radius, o.finished, false, o.faction},
                        Transform::from_xyz(o.pos.x, 0.0f, o.pos.z));
    } else {
      Transform t = Transform::from_xyz(o.pos.x, height, o.pos.z);
      t.rotation = rot_y(o.heading);
      f.commands.insert(m.root, t);
    }
    slot = ObjectSlot{std::move(m.turrets), m.root, m.aim, {}, {}, {}, 0.0f};
  }
  const bool own = o.owner == f.game.local_player;
  // The player's own objects ignore the `visible` flag; being docked hides an object whoever owns
  // it.
  const bool shown = own ? !o.docked : (o.visible && !o.docked);
  if (Transform* t = f.world.get<Transform>(slot->root)) {
    if (structure) {
      *t = Transform::from_xyz(o.pos.x, 0.0f, o.pos.z);
    } else {
      t->translation = {o.pos.x, height, o.pos.z};
      // Bank is applied first, about the object's own Z axis, and the heading then turns the
      // banked body.
      t->rotation = rot_y(o.heading) * axis_angle({0, 0, 1}, o.bank);
      t->scale = glm::vec3(1.0f);
    }
  }
  set_visibility(f.world, slot->root, shown ? Visibility::Visible : Visibility::Hidden);
  if (slot->aim) {
    if (Transform* t = f.world.get<Transform>(*slot->aim)) t->rotation = rot_y(o.turret_angle);
  }
  if (!slot->turrets.empty()) {
    std::optional<glm::vec3> aim_at;
    // The target is an index that may be stale, so both range and life are checked; otherwise the
    // turrets go back to their idle sweep.
    if (o.target && *o.target < f.game.objects.size() && f.game.objects[*o.target].alive) {
      const sim::SimObject& tg = f.game.objects[*o.target];
      aim_at = glm::vec3(tg.pos.x, sim::aim_height(tg, f.time), tg.pos.z);
    }
    const glm::quat r = rot_y(o.heading);
    const glm::vec3 p(o.pos.x, height, o.pos.z);
    for (const auto& [e, pivot] : slot->turrets) {
      Transform* t = f.world.get<Transform>(e);
      const TurretMount* mount = f.world.get<TurretMount>(e);
      if (t == nullptr || mount == nullptr) continue;
      float yaw = 0.0f;
      if (aim_at) {
        // w is the mount in world space and l the way to the target in the body's frame, so the
        // yaw is relative to the heading. Zero yaw points along +Z; a target directly towards
        // local +X gives a quarter turn. Height has no influence.
        const glm::vec3 w = r * pivot + p;
        const glm::vec3 l = glm::inverse(r) * (*aim_at - w);
        yaw = std::atan2(l.x, l.z);
      } else {
        yaw = std::sin(mount->speed * f.elapsed + mount->phase) * mount->amplitude;
      }
      t->rotation = turn_towards(t->rotation, rot_y(yaw), f.turn);
    }
  }
  bool flag = shown;
  // Foreign objects need clear fog at their own position for the tether, on top of being shown.
  if (!own && !f.game.fog_off && !f.game.model_show) {
    flag = flag && sim::fog_at(f.game.fog, o.pos.x, o.pos.z) == 2;
  }
  tether_step(f, o, *slot, flag);
  if (shown && o.shield_flash > 0.0f) {
    if (!slot->shield) {
      const auto it = f.mats.glow_add.find(o.faction);
      // Any faction whose objects can flash a shield needs an entry in `glow_add`; a missing one
      // ends the program.
      if (it == f.mats.glow_add.end()) {
        std::fprintf(stderr, "sync_world: kein Schildmaterial für Fraktion %u\n", o.faction);
        std::abort();
      }
      slot->shield =
          f.commands.spawn(engine::Mesh3d{f.fx.prims.sphere}, engine::MeshMaterial3d{it->second},
                           Transform{}, Visibility::Visible, MatchObj{});
    }
    if (Transform* t = f.world.get<Transform>(*slot->shield)) {
      const float k = structure ? 1.05f : 1.35f;
      *t = Transform::from_xyz(o.pos.x, structure ? 0.3f * o.radius : height, o.pos.z);
      // The sphere grows as the flash value falls: the last factor is 1 at 0.3 and approaches 1.09
      // near 0.
      t->scale = glm::vec3(o.radius * k * (1.0f + 0.3f * (0.3f - o.shield_flash)));
    }
    set_visibility(f.world, *slot->shield, Visibility::Visible);
  } else if (slot->shield) {
    set_visibility(f.world, *slot->shield, Visibility::Hidden);
  }
}

// `Inherited` leaves visibility to the root, so callers hide or show a whole group by changing the
// root alone.
Entity child_mesh(Frame& f, Entity root, const engine::Handle<engine::Mesh>& mesh,
                  const engine::Handle<engine::StandardMaterial>& material, Transform t) {
  const Entity e = f.commands.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d{material}, t,
                                    Visibility::Inherited);
  f.commands.set_parent(e, root);
  return e;
}

// A field's entities are built once from hashes of its position and index, then only spun, puffed
// or thinned out. Going inactive removes the group and empties the slot.
void field_step(Frame& f, std::size_t i) {
  const sim::ResourceField& fl = f.game.fields[i];
  std::optional<FieldSlot>& slot = f.vis.fields[i];
  if (!fl.active) {
    if (slot) {
      f.commands.despawn_recursive(slot->root);
      slot.reset();
    }
    return;
  }
  const auto& prims = f.fx.prims;
  const float x = fl.pos.x;
  const float z = fl.pos.z;
  const float rr = fl.radius;
  if (!slot) {
    FieldSlot s;
    s.root =
        f.commands.spawn(Transform::from_xyz(x, fl.height, z), Visibility::Visible, MatchObj{});
    const float h1 = hash(127.1f * x + 311.7f * z + 373.5f);
    const float h2 = hash(127.1f * z + 311.7f * x + 448.2f);
    Transform body;
    const auto& rock = prims.rocks[fl.variant % prims.rocks.size()];
    if (fl.gas) {
      // Gas bodies turn about Y only, so the flattened mound stays level; solid rocks are tilted
      // about X and Y.
      s.tilt = rot_y(3.0f * h1);
      body.rotation = s.tilt;
      body.scale = {1.3f * rr, 0.42f * rr, 1.25f * rr};
      s.body = child_mesh(f, s.root, rock, f.mats.gas_rock, body);
      Transform plume = Transform::from_xyz(0.0f, 0.36f * rr, 0.0f);
      plume.scale = {0.45f * rr, 0.08f * rr, 0.45f * rr};
      child_mesh(f, s.root, prims.sphere_lo, f.mats.gas_glow, plume);
    } else {
      s.tilt = euler_xyz(3.0f * h1, 3.0f * h2, 0.0f);
      body.rotation = s.tilt;
      body.scale = {rr, 0.8f * rr, 0.95f * rr};
      s.body = child_mesh(f, s.root, rock, f.mats.rock, body);
      for (int k = 0; k < 7; ++k) {
        const float l = (13.0f * static_cast<float>(i) + 3.7f * static_cast<float>(k)) * 127.1f;
        // Before normalising, y lies between 0.1 and 0.7, so crystals sprout from the upper side
        // of the rock. `from_up` then points each one outwards.
        const glm::vec3 v = normalize_or_zero(glm::vec3(
            hash(l + 311.7f) - 0.5f, 0.6f * hash(l + 623.4f) + 0.1f, hash(l + 935.1f) - 0.5f));
        Transform t;
        t.rotation = from_up(v);
        t.translation = 0.8f * rr * v;
        t.scale = {0.35f, 0.9f + 0.6f * hash(l + 1246.8f), 0.35f};
        s.chunks.push_back(child_mesh(f, s.root, prims.octa, f.mats.mineral_glow, t));
      }
    }
    // A start value between 0 and 1 second, differing by index, keeps geysers from puffing in
    // step.
    s.puff_timer = hash((127.1f * static_cast<float>(i) + 2805.3f) + 74.7f);
    slot = std::move(s);
  }
  // A field without a sound start amount counts as empty instead of dividing by zero.
  const float fullness =
      fl.start_amount > 0.0f && std::isfinite(fl.start_amount) ? fl.amount / fl.start_amount : 0.0f;
  if (fl.gas) {
    // No puffs while paused: frozen effects would pile up over the geyser.
    if (!f.paused) {
      slot->puff_timer -= f.dt;
      const bool seen = f.game.fog_off || f.game.model_show || sim::fog_at(f.game.fog, x, z) != 0;
      // While the field is unseen the timer keeps running below zero, so a puff follows as soon as
      // the place has been uncovered.
      if (slot->puff_timer <= 0.0f && seen) {
        const float ff = std::clamp(fullness, 0.0f, 1.0f);
        sim::Rng& rng = f.fx.rng;
        // A full geyser puffs every 0.05 to 0.08 s, an exhausted one every 0.30 to 0.33 s.
        slot->puff_timer = 0.05f + 0.25f * (1.0f - ff) + 0.03f * sim::rng_f32(rng);
        const float ox = 0.25f * rr * (sim::rng_f32(rng) - 0.5f);
        const float oz = 0.25f * rr * (sim::rng_f32(rng) - 0.5f);
        geyser_puff(f.fx, {x + ox, fl.height + 0.4f * rr, z + oz}, rr, ff);
      }
    }
    if (Transform* t = f.world.get<Transform>(slot->body)) t->rotation = slot->tilt;
  } else {
    slot->spin_angle += fl.spin * f.dt;
    if (Transform* t = f.world.get<Transform>(slot->body)) {
      // The spin comes after the tilt, so the tilted rock turns about the vertical and not about
      // its own slanted axis.
      t->rotation = rot_y(slot->spin_angle) * slot->tilt;
    }
  }
  const float n = static_cast<float>(slot->chunks.size());
  for (std::size_t k = 0; k < slot->chunks.size(); ++k) {
    // Crystals vanish from the last to the first as the field is mined. With seven of them and
    // fullness 0.5, indices 0 to 3 stay, since 3/7 is below 0.5 and 4/7 above it; at 0 none is
    // left. Gas fields have no crystals and never reach the division.
    const bool on = fullness > static_cast<float>(k) / n;
    set_visibility(f.world, slot->chunks[k], on ? Visibility::Inherited : Visibility::Hidden);
  }
}

// Builds the look of a shot by faction, in the root's local space with its length along Z. Sizes
// below 0.3 are raised to 0.3. The rock is picked from the shot's id, so it does not depend on its
// place in the list.
void shot_parts(Frame& f, Entity root, const sim::Shot& s) {
  const auto& p = f.fx.prims;
  const auto& m = f.mats;
  const float k = std::max(s.size, 0.3f);
  auto part = [&](const engine::Handle<engine::Mesh>& mesh,
                  const engine::Handle<engine::StandardMaterial>& mat, glm::vec3 at,
                  glm::vec3 scale) {
    Transform t = Transform::from_xyz(at.x, at.y, at.z);
    t.scale = scale;
    child_mesh(f, root, mesh, mat, t);
  };
  if (s.faction == 0) {
    part(p.sphere, m.brass, {0, 0, 0}, {0.16f * k, 0.16f * k, 0.55f * k});
    part(p.cube, m.flare, {0, 0, 1.5f * k}, {0.07f * k, 0.07f * k, 2.8f * k});
    part(p.sphere_lo, m.flare, {0, 0, 0.35f * k}, glm::vec3(0.14f * k));
  } else if (s.faction == 1) {
    part(p.sphere, m.glass, {0, 0, 0}, {0.55f * k, 0.48f * k, 0.8f * k});
    part(p.sphere_lo, m.green_glow, {0, 0, 0}, glm::vec3(0.22f * k));
    part(p.sphere, m.glass, {0.05f, -0.05f, 0.75f * k}, glm::vec3(0.22f * k));
    part(p.sphere, m.glass, {-0.04f, -0.08f, 1.15f * k}, glm::vec3(0.12f * k));
  } else {
    part(p.rocks[s.id % p.rocks.size()], m.rock_pale, {0, 0, 0}, {0.3f * k, 0.26f * k, 0.62f * k});
  }
}

// Shots are matched by id. The ids met in this pass are noted, and entries of the map that were
// not met are removed at the end.
void shots_step(Frame& f) {
  f.vis.seen_shots.clear();
  for (const sim::Shot& s : f.game.shots) {
    f.vis.seen_shots.push_back(s.id);
    auto it = f.vis.shots.find(s.id);
    if (it == f.vis.shots.end()) {
      const Entity root = f.commands.spawn(Transform::from_xyz(s.pos.x, s.pos.y, s.pos.z),
                                           Visibility::Visible, MatchObj{});
      shot_parts(f, root, s);
      it = f.vis.shots.emplace(s.id, root).first;
    }
    const bool shown = fog_visible(f.game, s.pos.x, s.pos.z);
    set_visibility(f.world, it->second, shown ? Visibility::Visible : Visibility::Hidden);
    if (Transform* t = f.world.get<Transform>(it->second)) {
      t->translation = {s.pos.x, s.pos.y, s.pos.z};
      const glm::vec3 vel = glm::vec3(s.dir.x, s.dir.y, s.dir.z) * s.speed;
      // Without velocity there is no direction to look along, so the facing is not recomputed.
      if (glm::dot(vel, vel) > 0.0f)
        t->rotation = t->looking_at(t->translation + vel, {0, 1, 0}).rotation;
      // The id shifts the phase so that neighbouring shots wobble differently: id 100 leaves 3 and
      // runs 1.11 s ahead of the clock.
      const float v = static_cast<float>(s.id % 97) * 0.37f + f.elapsed;
      if (s.faction == 1) {
        t->scale = {1.0f + 0.13f * std::sin(17.0f * v), 1.0f - 0.1f * std::sin(17.0f * v),
                    1.0f + 0.15f * std::cos(13.0f * v)};
      } else if (s.faction != 0) {
        // A moving shot has just had its facing rebuilt, so the tumble depends on v alone and does
        // not add up over frames.
        t->rotation = t->rotation * euler_xyz(6.0f * v, 4.3f * v, 2.1f * v);
      }
    }
    // Trails hold while paused, as the shots themselves do: frozen effects emitted every frame
    // would pile up along a shot that does not move.
    if (!shown || f.paused || s.faction == 0) continue;
    const glm::vec3 at(s.pos.x, s.pos.y, s.pos.z);
    const float k = std::max(s.size, 0.3f);
    if (s.faction == 2) {
      if (sim::rng_f32(f.fx.rng) < 0.4f) shot_dust(f.fx, at, k);
    } else if (sim::rng_f32(f.fx.rng) < 0.3f) {
      shot_drip(f.fx, at, k);
    }
  }
  // The binary search below needs sorted ids.
  std::sort(f.vis.seen_shots.begin(), f.vis.seen_shots.end());
  f.vis.gone_shots.clear();
  for (const auto& [id, root] : f.vis.shots) {
    if (!std::binary_search(f.vis.seen_shots.begin(), f.vis.seen_shots.end(), id)) {
      f.vis.gone_shots.push_back(id);
    }
  }
  // Erasing happens in a second loop because removing an entry inside the walk over the map would
  // invalidate its iterator.
  for (const std::uint64_t id : f.vis.gone_shots) {
    f.commands.despawn_recursive(f.vis.shots[id]);
    f.vis.shots.erase(id);
  }
}

// Turns the simulation's effect records into visible effects. Beams are judged by the fog at their
// far end, markers are shown regardless of fog, and other records are judged at their `pos`.
void effects_step(Frame& f) {
  const bool all = f.game.fog_off || f.game.model_show;
  std::size_t n = 0;
  for (const sim::SimEffect& e : f.game.effects) {
    // Fogged records count towards the limit too, and those beyond it are dropped by the clear
    // below, not postponed.
    if (++n > kMaxRecordsPerFrame) break;
    if (!all) {
      if (const auto* b = std::get_if<sim::effect::Beam>(&e)) {
        if (sim::fog_at(f.game.fog, b->to.x, b->to.z) != 2) continue;
      } else if (!std::holds_alternative<sim::effect::Marker>(e)) {
        const util::Vec3 p = std::visit(
            [](const auto& r) -> util::Vec3 {
              if constexpr (requires { r.pos; }) return r.pos;
              return {};
            },
            e);
        if (sim::fog_at(f.game.fog, p.x, p.z) != 2) continue;
      }
    }
    spawn_record(f.fx, e);
  }
  // Without this the same records would be played again on the next call.
  f.game.effects.clear();
}

// Keeps one ghost of the building chosen for placement. 255 means none, both for the input and for
// `ghost_kind`. A changed kind removes the old ghost and goes on to build the new one in the same
// call.
void preview_step(Frame& f) {
  const input::InputState* want = f.world.try_resource<input::InputState>();
  const std::uint8_t kind = want ? want->build_kind : 255;
  if (kind != f.vis.ghost_kind && f.vis.ghost_kind != 255) {
    f.commands.despawn_recursive(f.vis.ghost);
    f.vis.ghost_kind = 255;
  }
  if (kind == 255) return;
  if (f.vis.ghost_kind == 255) {
    // Another match (editor preview, model show, a received match) may have no such player.
    if (f.game.local_player >= f.game.players.size() || f.set == nullptr) return;
    const std::uint8_t faction = f.game.players[f.game.local_player].faction;
    const models::Model* model = f.set->find(faction, kind);
    if (model == nullptr) return;
    const SpawnedModel m =
        spawn_model_entities(f.commands, *model, f.mats, faction, &f.mats.veil, f.fx.rng);
    f.vis.ghost = m.root;
    f.vis.ghost_kind = kind;
  }
  // `want` cannot be null here, since that case gave kind 255 and returned above. Without a ground
  // point the ghost stays where it was.
  if (want->cursor_ground) {
    if (Transform* t = f.world.get<Transform>(f.vis.ghost)) {
      t->translation = {want->cursor_ground->x, 0.0f, want->cursor_ground->z};
    }
  }
}

}  // namespace

// Does nothing until all required resources exist; effect records then stay queued in the game
// state.
void sync_world(engine::World& world) {
  const FxMaterials* fxm = fx_materials(world);
  sim::GameRes* game = world.try_resource<sim::GameRes>();
  const models::Mats* mats = world.try_resource<models::Mats>();
  const models::Prims* prims = world.try_resource<models::Prims>();
  const textures::FxTex* tex = world.try_resource<textures::FxTex>();
  if (!game || !mats || !prims || !tex || !fxm) return;
  Visuals& vis = world.init_resource<Visuals>();
  engine::Commands commands = world.commands();
  // Roots from `spawn_model_entities` carry `MatchObj`, so this also removes the placement ghost.
  // `Visuals` must be reset with it, or its slots would name despawned entities, and the counter
  // is stored after the reset because the reset clears it.
  if (game->match_counter != vis.match_counter) {
    for (const Entity e : world.query<Entity, engine::With<MatchObj>>()) {
      commands.despawn_recursive(e);
    }
    vis = Visuals{};
    vis.match_counter = game->match_counter;
  }
  // The steps index these lists without a check, so they must be at least as long as the game's
  // lists. They only grow within a match.
  if (vis.objects.size() < game->objects.size()) vis.objects.resize(game->objects.size());
  if (vis.fields.size() < game->fields.size()) vis.fields.resize(game->fields.size());
  std::size_t live = 0;
  for ([[maybe_unused]] const Entity e : world.query<Entity, engine::With<FxLife>>()) ++live;
  FxContext fx{commands, *fxm, *prims, *mats, *tex, world.init_resource<VisualRng>().rng, live};
  const engine::Time& clock = world.resource<engine::Time>();
  const sim::Paused* paused = world.try_resource<sim::Paused>();
  // Values are given by position and must follow the field order of `Frame`.
  Frame f{world,
          commands,
          *game,
          vis,
          world.try_resource<models::ModelSet>(),
          *mats,
          fx,
          clock.delta,
          clock.elapsed,
          game->time,
          std::min(5.0f * clock.delta, 1.0f),
          paused != nullptr && paused->paused};
  // An empty model set is treated like a missing one, so the steps need a single null test.
  if (f.set != nullptr && f.set->models.empty()) f.set = nullptr;
  // All steps draw from the same generator, so changing their order changes the random details of
  // each.
  for (std::size_t i = 0; i < game->objects.size(); ++i) object_step(f, i);
  for (std::size_t i = 0; i < game->fields.size(); ++i) field_step(f, i);
  shots_step(f);
  effects_step(f);
  preview_step(f);
}

}  // namespace world
