/*
 * Plays a hand-made match into sync_world and checks the entities that mirror it: objects with
 * turrets, shields and tethers, resource fields, shots, the building preview and one-off effects.
 * A test changes the GameRes, calls frame() and reads the result through Visuals, which maps the
 * match's objects, fields and shots to entities. Entities spawned in a frame exist only after its
 * apply_commands, so checks of how a thing is updated often need a second frame. Effects are not
 * aged here, which lets the tests use their count as a total of what was emitted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "input/state.hpp"
#include "sim/game_res.hpp"
#include "world/world.hpp"

namespace world {
namespace {

using engine::Entity;
using engine::Transform;
using engine::Visibility;

// A world with the resources sync_world reads, plain meshes and materials, a fake clock and a
// hand-made match; models: faction 0 kind 0 (a ship with one turret) and kind 10 (a structure).
struct Mirror {
  engine::World w;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::Image> images;

  Mirror() {
    auto& materials = w.insert_resource(engine::Assets<engine::StandardMaterial>{});
    auto mat = [&] { return materials.add(engine::StandardMaterial{}); };
    auto mesh = [&] { return meshes.add(engine::Mesh{}); };
    models::Prims p{mesh(), mesh(), mesh(), mesh(), mesh(), {}, mesh(), mesh(), mesh()};
    // The braces above leave the rocks empty; they get their meshes here, one each.
    for (auto& r : p.rocks) r = mesh();
    w.insert_resource(std::move(p));
    models::Mats m;
    for (auto* h : {&m.rock, &m.rock_dark, &m.mineral_glow, &m.gas_rock, &m.gas_glow, &m.brass,
                    &m.flare, &m.glass, &m.green_glow, &m.rock_pale, &m.veil, &m.fallback}) {
      *h = mat();
    }
    // Fills every slot of the three factions, so a lookup by faction and slot finds a material
    // whatever the model asks for.
    for (std::uint8_t f = 0; f < 3; ++f) {
      for (std::uint8_t s = 0; s < models::kSlotCount; ++s) m.by_slot[{f, s}] = mat();
      m.glow_add[f] = mat();
    }
    w.insert_resource(std::move(m));
    auto img = [&] { return images.add(engine::Image{}); };
    w.insert_resource(textures::FxTex{img(), img(), img(), img(), img(), img(), {}});
    models::ModelSet set;
    models::Model ship;
    models::PivotNode turret;
    turret.turret = true;
    // The offset of 1 in x matters to the turret test, where the aim is taken from the mount and
    // not from the ship's centre.
    turret.transform.translation = {1.0f, 0.0f, 0.0f};
    turret.speed = 1.0f;
    turret.amplitude = 0.5f;
    ship.pivots.push_back(turret);
    // Copied, not moved: the same ship serves faction 1 below.
    set.models[{0, 0}] = ship;
    set.models[{0, 10}] = models::Model{};
    set.models[{1, 0}] = ship;
    w.insert_resource(std::move(set));
    w.insert_resource(engine::Time{0.05f, 1.0f, 1.0, 1});
    w.insert_resource(sim::Paused{});
    sim::GameRes game;
    game.match_counter = 1;
    // With the fog off, visibility depends on the objects' own flags; tests about the fog turn it
    // on themselves.
    game.fog_off = true;
    game.players.resize(2);
    game.players[1].faction = 1;
    w.insert_resource(std::move(game));
  }
  sim::GameRes& game() { return w.resource<sim::GameRes>(); }
  // The fixture does not insert Visuals; it is there after the first frame(), so call this only
  // then.
  Visuals& vis() { return w.resource<Visuals>(); }
  // An active asteroid field (or gas geyser) of radius 3, full at 100.
  sim::ResourceField& add_field(float x, float z, bool gas = false) {
    sim::ResourceField f;
    f.active = true;
    f.gas = gas;
    f.radius = 3.0f;
    f.start_amount = f.amount = 100.0f;
    f.pos = {x, z};
    game().fields.push_back(f);
    // The reference points into the vector and is good only until the next field is added.
    return game().fields.back();
  }
  sim::SimObject& add(std::uint8_t kind, float x, float z, std::uint64_t owner = 0) {
    sim::SimObject o;
    o.alive = true;
    o.visible = true;
    o.finished = true;
    o.build_progress = 1.0f;
    o.kind = kind;
    o.owner = owner;
    // The owner indexes the player list, so it must be 0 or 1. Its faction also picks the model,
    // and for owner 1 there is only one of kind 0.
    o.faction = game().players[owner].faction;
    o.pos = {x, z};
    o.radius = 2.0f;
    game().objects.push_back(o);
    // Valid only until the next add(), which may move the objects; the tests set a field on it at
    // once and later go by index.
    return game().objects.back();
  }
  void frame(float dt = 0.05f) {
    // The clock is moved by hand before the sync, so the systems see a delta and an elapsed time
    // that agree.
    auto& t = w.resource<engine::Time>();
    t.delta = dt;
    t.elapsed += dt;
    sync_world(w);
    w.apply_commands();
  }
  std::size_t count_match() {
    std::size_t n = 0;
    for ([[maybe_unused]] Entity e : w.query<Entity, engine::With<MatchObj>>()) ++n;
    return n;
  }
  std::size_t count_fx() {
    std::size_t n = 0;
    for ([[maybe_unused]] Entity e : w.query<Entity, engine::With<FxLife>>()) ++n;
    return n;
  }
  Visibility visibility(Entity e) { return *w.get<Visibility>(e); }
};

TEST(Mirror, ObjectsLiveHideShowAndGoWithTheMatch) {
  Mirror m;
  m.add(0, 0, 0);                      // own ship
  m.add(0, 10, 0, 1).visible = false;  // hidden enemy
  m.add(0, 20, 0).docked = true;       // own docked drone
  m.add(0, 30, 0).alive = false;       // dead at first sight
  m.add(10, 40, 0).finished = false;   // structure under construction
  input::InputState in;
  in.build_kind = 10;
  in.cursor_ground = util::Vec2{5.0f, 6.0f};
  m.w.insert_resource(in);
  m.frame();
  // The second frame updates what the first one spawned.
  m.frame();
  const auto& slots = m.vis().objects;
  ASSERT_EQ(slots.size(), 5u);
  // An object that is dead when first seen gets no slot content, but its index stays taken so that
  // the later slots still match their objects.
  EXPECT_FALSE(slots[3].has_value());
  EXPECT_EQ(m.visibility(slots[0]->root), Visibility::Visible);
  EXPECT_EQ(m.visibility(slots[1]->root), Visibility::Hidden);
  EXPECT_EQ(m.visibility(slots[2]->root), Visibility::Hidden);
  const BuildSite* site = m.w.get<BuildSite>(slots[4]->root);
  ASSERT_NE(site, nullptr);
  EXPECT_FALSE(site->finished);
  EXPECT_EQ(m.vis().ghost_kind, 10);
  // The 2D ground point (5, 6) becomes x = 5 and z = 6 in the world, with y at 0.
  EXPECT_EQ(m.w.get<Transform>(m.vis().ghost)->translation, glm::vec3(5.0f, 0.0f, 6.0f));

  const Entity enemy = slots[1]->root;
  m.game().objects[1].visible = true;
  m.frame();
  // The root is the same entity as before: coming into sight only changes its visibility and
  // spawns nothing anew.
  EXPECT_EQ(m.vis().objects[1]->root, enemy);
  EXPECT_EQ(m.visibility(enemy), Visibility::Visible);

  m.game().objects[0].alive = false;
  // Taken before the frame, because the slot is emptied when the object dies.
  const Entity own = m.vis().objects[0]->root;
  m.frame();
  EXPECT_FALSE(m.w.is_alive(own));
  EXPECT_FALSE(m.vis().objects[0].has_value());

  const std::size_t before = m.w.entity_count();
  ASSERT_GT(m.count_match(), 0u);
  // A new match counter makes the mirror drop everything it built for the old match. The input
  // goes too, as a build kind still chosen would bring the preview back; 255 stands for no
  // preview.
  m.game().match_counter = 2;
  m.game().objects.clear();
  m.w.remove_resource<input::InputState>();
  m.frame();
  EXPECT_EQ(m.count_match(), 0u);
  EXPECT_LT(m.w.entity_count(), before);
  EXPECT_EQ(m.vis().ghost_kind, 255);
  EXPECT_EQ(m.vis().match_counter, 2u);
}

TEST(Mirror, PreviewNeedsALocalPlayerOnTheList) {
  Mirror m;
  // The match has two players, so 7 is no valid index. The frame has to pass without reading that
  // player and without a preview.
  m.game().local_player = 7;
  input::InputState in;
  in.build_kind = 10;
  m.w.insert_resource(in);
  m.frame();
  EXPECT_EQ(m.vis().ghost_kind, 255);
}

TEST(Mirror, TurretTurnsByFiveDtAndSweepsWithoutTarget) {
  struct Case {
    float dt;
    float share;  // of the remaining angle
  };
  // The share is 5 * dt, capped at 1: 0.1 gives 0.5, 0.2 gives 1, and 0.5 would give 2.5 and swing
  // past the target without the cap.
  for (const Case c : {Case{0.1f, 0.5f}, Case{0.2f, 1.0f}, Case{0.5f, 1.0f}}) {
    Mirror m;
    m.add(0, 0, 0);
    m.add(0, -1.0f, 10.0f, 1);  // straight along +z from the turret at x = 1: yaw atan2(-2, 10)
    m.game().objects[0].target = 1;
    m.frame(c.dt);  // spawns; the mount is not reachable yet
    const Entity mount = m.vis().objects[0]->turrets[0].first;
    m.frame(c.dt);
    const glm::quat q = m.w.get<Transform>(mount)->rotation;
    // The mount turns about y only, so its quaternion holds cos(yaw / 2) in w and sin(yaw / 2) in
    // y, and this gives the signed angle back.
    const float yaw = 2.0f * std::atan2(q.y, q.w);
    EXPECT_NEAR(yaw, c.share * std::atan2(-2.0f, 10.0f), 1e-4f) << c.dt;
  }
  Mirror m;
  m.add(0, 0, 0);
  m.add(0, 0, 10, 1);
  m.game().objects[0].target = 1;
  m.frame(0.2f);
  // The target index stays set but its object is dead, which must count as having no target.
  m.game().objects[1].alive = false;
  m.frame(0.2f);
  const Entity mount = m.vis().objects[0]->turrets[0].first;
  const TurretMount tm = *m.w.get<TurretMount>(mount);
  // With dt = 0.2 the turn covers the whole remaining angle, so the mount stands exactly on the
  // sweep after one frame. Speed, phase and amplitude are read from the mount itself.
  const float want =
      std::sin(tm.speed * m.w.resource<engine::Time>().elapsed + tm.phase) * tm.amplitude;
  const glm::quat q = m.w.get<Transform>(mount)->rotation;
  EXPECT_NEAR(2.0f * std::atan2(q.y, q.w), want, 1e-4f);
}

TEST(Mirror, ShieldBubbleGrowsAsItsTimerRunsDownAndHides) {
  Mirror m;
  m.add(0, 0, 0).shield_flash = 0.3f;
  m.frame();
  m.frame();
  const Entity bubble = *m.vis().objects[0]->shield;
  // For the radius of 2 this is a factor of 1.35 at a timer of 0.3.
  EXPECT_NEAR(m.w.get<Transform>(bubble)->scale.x, 2.7f, 1e-5f);
  m.game().objects[0].shield_flash = 0.0f;
  m.frame();
  EXPECT_EQ(m.visibility(bubble), Visibility::Hidden);
  m.game().objects[0].shield_flash = 0.1f;
  m.frame();
  // A second flash shows the old bubble again instead of spawning another.
  EXPECT_EQ(*m.vis().objects[0]->shield, bubble);
  EXPECT_EQ(m.visibility(bubble), Visibility::Visible);
}

TEST(Mirror, ShardsFollowTheAmountAndGeysersPuffByFullness) {
  Mirror m;
  sim::ResourceField rock;
  rock.active = true;
  rock.radius = 3.0f;
  rock.start_amount = 100.0f;
  m.game().fields.push_back(rock);
  m.frame();
  auto shown = [&] {
    int n = 0;
    for (Entity e : m.vis().fields[0]->chunks) n += m.visibility(e) != Visibility::Hidden;
    return n;
  };
  // A full field shows 7 shards. At half the amount 3.5 becomes 4, and an empty field shows none.
  for (const auto& [amount, want] : {std::pair{100.0f, 7}, {50.0f, 4}, {0.0f, 0}}) {
    m.game().fields[0].amount = amount;
    m.frame();
    EXPECT_EQ(shown(), want) << amount;
  }
  m.game().fields[0].start_amount = 0.0f;  // no sound start amount: empty, no division
  m.game().fields[0].amount = 5.0f;
  m.frame();
  EXPECT_EQ(shown(), 0);

  // Puffs over 3 s of 0.01 s frames: about one per 0.05 to 0.08 s full, 0.30 to 0.33 s empty.
  for (const auto& [amount, lo, hi] : {std::tuple{100.0f, 37, 61}, {0.0f, 9, 11}}) {
    Mirror g;
    sim::ResourceField gas;
    gas.active = gas.gas = true;
    gas.radius = 3.0f;
    gas.start_amount = 100.0f;
    gas.amount = amount;
    g.game().fields.push_back(gas);
    // Brings the geyser into the world first, so that only the following 300 frames are counted.
    g.frame(0.01f);
    const std::size_t start = g.count_fx();
    for (int i = 0; i < 300; ++i) g.frame(0.01f);
    const int puffs = static_cast<int>(g.count_fx() - start);
    EXPECT_GE(puffs, lo) << amount;
    EXPECT_LE(puffs, hi) << amount;
    // None while unexplored with the fog shown, none while paused.
    g.game().fog_off = false;
    g.game().fog.cells.assign(g.game().fog.cells.size(), 0);
    const std::size_t n = g.count_fx();
    for (int i = 0; i < 50; ++i) g.frame(0.01f);
    // The fog goes off again, so that in the second run of frames the pause alone holds the puffs
    // back. The one check at the end covers both runs.
    g.game().fog_off = true;
    g.w.resource<sim::Paused>().paused = true;
    for (int i = 0; i < 50; ++i) g.frame(0.01f);
    EXPECT_EQ(g.count_fx(), n);
  }
}

TEST(Mirror, ShotsAreSizedTurnedAndRemoved) {
  Mirror m;
  sim::Shot s;
  s.id = 4;
  s.size = 0.1f;
  s.faction = 0;
  s.dir = {1.0f, 0.0f, 0.0f};
  s.speed = 10.0f;
  m.game().shots.push_back(s);
  m.frame();
  m.frame();
  const Entity root = m.vis().shots.at(4);
  const auto kids = m.w.children(root);
  ASSERT_EQ(kids.size(), 3u);
  // The size 0.1 is raised to a minimum of 0.3 before it scales the part: 0.55 * 0.3 = 0.165.
  EXPECT_NEAR(m.w.get<Transform>(kids[0])->scale.z, 0.55f * 0.3f, 1e-6f);
  const glm::quat turned = m.w.get<Transform>(root)->rotation;
  // A shot's model points along -z, and its rotation has to carry that axis onto the flight
  // direction +x.
  EXPECT_NEAR(glm::length(turned * glm::vec3(0, 0, -1) - glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  // A shot that stands still keeps the rotation it had.
  m.game().shots[0].speed = 0.0f;
  m.frame();
  EXPECT_EQ(m.w.get<Transform>(root)->rotation, turned);
  // Shots are matched by id, not by their place in the list: the same entry with a new id is
  // another shot, and the old root goes.
  m.game().shots[0].id = 5;
  m.frame();
  EXPECT_FALSE(m.w.is_alive(root));
  EXPECT_EQ(m.vis().shots.size(), 1u);
  EXPECT_TRUE(m.vis().shots.contains(5));
}

TEST(Mirror, TetherReachesRadiusPlusSevenAndIsReused) {
  Mirror m;
  m.add(10, 0, 0).finished = false;  // site of radius 2
  // The reach is the site's radius plus 7, so 2 + 7 = 9, and exclusive: 8.99 is tied to the site
  // and 9.0 below is not.
  m.add(0, 8.99f, 0).order = sim::order::Construct{0, 0, 0};
  m.frame();
  m.frame();
  ASSERT_TRUE(m.vis().objects[1]->tether.has_value());
  const Entity rod = *m.vis().objects[1]->tether;
  EXPECT_EQ(m.visibility(rod), Visibility::Visible);
  m.game().objects[1].pos = {9.0f, 0.0f};
  m.frame();
  EXPECT_EQ(m.visibility(rod), Visibility::Hidden);
  // The field is 11 away from the drone, more than its radius plus 7, and the tether still shows:
  // for mining the state of the order decides.
  m.add_field(20.0f, 0.0f);
  for (const auto& [state, on] : {std::pair{sim::order::kMineFlying, false},
                                  {sim::order::kMineMining, true},
                                  {sim::order::kMineReturning, false}}) {
    m.game().objects[1].order = sim::order::Mine{0, 0.0f, state};
    m.frame();
    EXPECT_EQ(m.visibility(rod) == Visibility::Visible, on) << int(state);
    // One rod serves building and mining; it is hidden between uses and not despawned.
    EXPECT_EQ(*m.vis().objects[1]->tether, rod);
  }
}

// Every emitter of the mirroring holds while the match is paused: the effects stand still
// then, so whatever came out during a pause would pile up frozen. Each scene emits while
// running, and nothing at all while paused.
TEST(Mirror, EmittersHoldWhilePaused) {
  struct Case {
    const char* name;
    std::function<void(Mirror&)> set_up;
  };
  const std::vector<Case> cases = {
      {"sparks of a mining tether",
       [](Mirror& m) {
         m.add_field(8.0f, 0.0f);
         m.add(0, 0, 0).order = sim::order::Mine{0, 0.0f, sim::order::kMineMining};
       }},
      {"sparks of a building tether",
       [](Mirror& m) {
         m.add(10, 0, 0).finished = false;
         m.add(0, 6, 0).order = sim::order::Construct{0, 0, 0};
       }},
      {"puffs of a gas geyser", [](Mirror& m) { m.add_field(0.0f, 0.0f, true); }},
      {"trails of shots",
       [](Mirror& m) {
         for (const std::uint8_t faction : {1, 2}) {
           sim::Shot s;
           // The ids must differ, since the mirror keeps shots by id.
           s.id = faction;
           s.faction = faction;
           s.size = 1.0f;
           s.dir = {1.0f, 0.0f, 0.0f};
           m.game().shots.push_back(s);
         }
       }},
  };
  for (const Case& c : cases) {
    // Each scene gets its own world, so an emitter that ignores the pause or never starts cannot
    // hide behind another.
    Mirror m;
    c.set_up(m);
    for (int i = 0; i < 40; ++i) m.frame();
    // 40 frames of 0.05 s are 2 s. A scene that emitted nothing would pass the paused check
    // trivially, hence the check for more than 0.
    const std::size_t running = m.count_fx();
    EXPECT_GT(running, 0u) << c.name;
    m.w.resource<sim::Paused>().paused = true;
    for (int i = 0; i < 40; ++i) m.frame();
    EXPECT_EQ(m.count_fx(), running) << c.name;
  }
}

TEST(Mirror, EffectRecordsSpawnTheirCountsAndBadOnesNothing) {
  struct Case {
    sim::SimEffect record;
    std::size_t entities;
  };
  // A position or size that is not finite must spawn nothing at all, while a huge but finite size
  // is cut down to the cap.
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {sim::effect::Explosion{{}, 0.2f, {1, 1, 1}}, 34},
      {sim::effect::Explosion{{}, 1.0f, {1, 1, 1}}, 55},
      {sim::effect::Hit{1, {}, 0.3f}, 8},                                   // 6 debris, goo, flash
      {sim::effect::Explosion{{}, 1e9f, {1, 1, 1}}, 2 * 62 + 36 + 88 + 3},  // capped at 8
      {sim::effect::Explosion{{inf, 0, 0}, 1.0f, {1, 1, 1}}, 0},
      {sim::effect::Beam{{}, {1, 0, 0}, std::nanf(""), {1, 1, 1}}, 0},
  };
  for (const Case& c : cases) {
    Mirror m;
    m.game().effects.push_back(c.record);
    m.frame();
    EXPECT_EQ(m.count_fx(), c.entities) << c.record.index();
    // Holds for the rejected records too: they are used up, not kept for another try.
    EXPECT_TRUE(m.game().effects.empty());
  }
  Mirror m;
  m.game().fog_off = false;  // nothing explored
  m.game().effects.push_back(sim::effect::Explosion{{}, 1.0f, {1, 1, 1}});
  m.game().effects.push_back(sim::effect::Marker{{}, {1, 1, 1}});
  m.frame();
  // The explosion lies in unexplored ground and is dropped; the one entity is the marker, which
  // shows regardless of the fog.
  EXPECT_EQ(m.count_fx(), 1u);
  m.frame();
  EXPECT_EQ(m.count_fx(), 1u);  // the hidden explosion was not kept
}

// Every effect quad shares one sprite material and picks its picture by its rectangle; beams
// and markers have one material each. What sets one call's sprites apart is their group: an
// explosion's six parts fade in six groups, and no two calls share one.
TEST(Mirror, EffectsShareThreeMaterialsAndFadeByCall) {
  Mirror m;
  m.game().effects.push_back(sim::effect::Explosion{{}, 1.0f, {1, 0.5f, 0.2f}});
  m.game().effects.push_back(sim::effect::Explosion{{5, 0, 0}, 1.0f, {1, 0.5f, 0.2f}});
  m.game().effects.push_back(sim::effect::Tag1{{}, 0.5f, {1, 1, 1}});
  m.game().effects.push_back(sim::effect::Beam{{}, {4, 0, 0}, 0.3f, {1, 0, 0}});
  m.game().effects.push_back(sim::effect::Marker{{}, {0, 1, 0}});
  m.frame();
  const FxMaterials& fxm = m.w.resource<FxMaterials>();
  const textures::FxTex& tex = m.w.resource<textures::FxTex>();
  std::set<const FxGroup*> groups;
  std::size_t sprites = 0;
  // Requiring a material skips the lights, and the optional rectangle keeps beams and markers in
  // the loop, where it is null.
  for (auto [life, mat, uv] : m.w.query<const FxLife, const engine::MeshMaterial3d,
                                        engine::Opt<const engine::InstanceUvRect>>()) {
    ASSERT_NE(life.group, nullptr);
    groups.insert(life.group.get());
    if (mat.material == fxm.sprite) {
      ++sprites;
      ASSERT_NE(uv, nullptr);
      EXPECT_NE(std::find(tex.rects.begin(), tex.rects.end(), uv->rect), tex.rects.end());
    } else {
      EXPECT_TRUE(mat.material == fxm.beam || mat.material == fxm.marker);
    }
  }
  // 54 sprites for each explosion and 4 for the tag make 112.
  EXPECT_EQ(sprites, 2u * 54u + 4u);  // lights have no mesh, beam and marker no sprite
  // Six groups for each explosion, two for the tag and one each for the beam and the marker make
  // 16.
  EXPECT_EQ(groups.size(), 2u * 6u + 2u + 1u + 1u);
}

// A beam is judged by its end point: shown when that is visible, whatever its start.
TEST(Mirror, BeamsAreShownByTheirEndPoint) {
  for (const bool end_visible : {true, false}) {
    Mirror m;
    sim::GameRes& g = m.game();
    g.fog_off = false;
    g.fog.cells.assign(g.fog.side * g.fog.side, sim::kFogUnexplored);
    const glm::vec3 end(100.0f, 0.0f, 100.0f);
    // Turns a ground point into an index of the row-major fog grid, where -extent maps to cell 0
    // and 0 to the middle. Points must lie below +extent, as x = extent would already give a
    // column past the row.
    const auto cell = [&](float x, float z) {
      const float n = static_cast<float>(g.fog.side);
      const auto col = static_cast<std::size_t>((x + g.fog.extent) / (2 * g.fog.extent) * n);
      const auto row = static_cast<std::size_t>((z + g.fog.extent) / (2 * g.fog.extent) * n);
      return row * g.fog.side + col;
    };
    // Only one cell of the map is visible, at the beam's end or else at its start, so a beam
    // judged by its start would fail both cases.
    g.fog.cells[cell(end_visible ? end.x : 0.0f, end_visible ? end.z : 0.0f)] = sim::kFogVisible;
    g.effects.push_back(sim::effect::Beam{{}, {end.x, end.y, end.z}, 0.3f, {1, 0, 0}});
    m.frame();
    EXPECT_EQ(m.count_fx(), end_visible ? 1u : 0u);
  }
}

TEST(Mirror, TooManyRecordsAreDroppedAndTheListEmptied) {
  Mirror m;
  // A marker spawns exactly one effect, so the count below equals the number of records handled.
  // The 500 beyond the limit are thrown away, not put off to the next frame.
  m.game().effects.assign(kMaxRecordsPerFrame + 500, sim::effect::Marker{{}, {1, 1, 1}});
  m.frame();
  EXPECT_EQ(m.count_fx(), kMaxRecordsPerFrame);
  EXPECT_TRUE(m.game().effects.empty());
}

}  // namespace
}  // namespace world
