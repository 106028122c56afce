/*
 * Runs the effect, assembly and building-decoration systems on small hand-made worlds and checks
 * the entities and components they leave behind. The two fixtures' frame() runs one system and
 * then apply_commands, because the results are read only once queued spawns and removals have been
 * carried out. Neither fixture moves its clock, so a number of frames converts directly into
 * seconds. The assembly tests either call assembly_pose as a plain function or run the system on
 * one site and part. The last tests count what a site spawns per faction, when it finishes and
 * while the match is paused.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "sim/game_res.hpp"
#include "world/world.hpp"

namespace world {
namespace {

using engine::Entity;
using engine::Transform;

// Time keeps a delta of 0.1 s for the whole test, so an effect that has been active for n frames
// has an age of n * 0.1.
struct Fx {
  engine::World w;
  Fx() {
    w.insert_resource(engine::Time{0.1f, 1.0f, 1.0, 1});
    w.insert_resource(sim::Paused{});
    w.spawn(Transform{}, MainCam{});
  }
  Entity effect(FxLife life) {
    return w.spawn(Transform{}, engine::InstanceColor{}, std::move(life), MatchObj{});
  }
  void frame() {
    fx_system(w);
    w.apply_commands();
  }
};

TEST(FxSystem, DelayAgeLifeZeroAndPause) {
  Fx f;
  // The delay of 0.25 uses up three frames, with 0.25, 0.15 and 0.05 left before each, and the age
  // stays 0. The fourth frame adds a full 0.1: the 0.05 by which the delay was overshot is not
  // credited.
  const Entity delayed = f.effect(FxLife{nullptr, fx::Flash{1.0f}, glm::vec4(1), 0, 1, 0.25f});
  const Entity instant = f.effect(FxLife{nullptr, fx::Flash{1.0f}, glm::vec4(1), 0, 0, 0});
  f.frame();
  EXPECT_FALSE(f.w.is_alive(instant));  // removed in its first active frame, after its update
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f.w.get<FxLife>(delayed)->age, 0.0f) << i;
    f.frame();
  }
  EXPECT_NEAR(f.w.get<FxLife>(delayed)->age, 0.1f, 1e-6f);

  engine::PointLight light;
  const Entity flash =
      f.w.spawn(Transform{}, light, FxLife{nullptr, fx::Light{100.0f}, glm::vec4(1), 0, 0.5f, 0});
  f.frame();
  const float lit = f.w.get<engine::PointLight>(flash)->intensity;
  // One frame of 0.1 in a life of 0.5 is t = 0.2, so the light is at 100 * (1 - 0.2)^2 = 64.
  EXPECT_NEAR(lit, 100.0f * 0.8f * 0.8f, 1e-3f);
  f.w.resource<sim::Paused>().paused = true;
  // Ten frames are 1 s, twice the light's life, so it would be gone here if the pause did not stop
  // its age.
  for (int i = 0; i < 10; ++i) f.frame();
  EXPECT_EQ(f.w.get<engine::PointLight>(flash)->intensity, lit);
  f.w.resource<sim::Paused>().paused = false;
  // One frame before the pause and four after it make 0.5 s, exactly the life.
  for (int i = 0; i < 4; ++i) f.frame();
  EXPECT_FALSE(f.w.is_alive(flash));
}

// The first effect of a group in query order sets the group's colour in each frame; every
// effect of the group carries it premultiplied, so that sprites of one call fade together.
TEST(FxSystem, TheFirstEffectOfAGroupSetsItsColourAdditiveByColourBlendByAlpha) {
  Fx f;
  const FxGroupRef add = fx_group(glm::vec4(1.0f), FxMode::Additive);
  const FxGroupRef blend = fx_group(glm::vec4(1.0f), FxMode::Blend);
  // Flash fades as (1 - t)^2: the first at t = 0.5 gives 0.25, the second at 0.1 would give 0.81.
  const Entity a1 = f.effect(FxLife{add, fx::Flash{1}, glm::vec4(2, 2, 2, 1), 0.0f, 0.2f, 0});
  // The colour 9 is far from the first effect's, so a group set by the wrong effect would show 9 *
  // 0.81 = 7.29 instead of 0.5.
  const Entity a2 = f.effect(FxLife{add, fx::Flash{1}, glm::vec4(9, 9, 9, 1), 0.0f, 1.0f, 0});
  const Entity b1 =
      f.effect(FxLife{blend, fx::Flash{1}, glm::vec4(0.5f, 0.5f, 0.5f, 0.8f), 0.0f, 0.2f, 0});
  f.frame();
  // Additive groups fade in their colour, 2 * 0.25 = 0.5, and keep alpha at 1; the blend group
  // below keeps its colour and fades in alpha, 0.8 * 0.25 = 0.2.
  EXPECT_EQ(add->color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(glm::vec3(blend->color), glm::vec3(0.5f));
  EXPECT_NEAR(blend->color.a, 0.8f * 0.25f, 1e-6f);
  // Both effects carry the group's colour, also the one that did not set it. Alpha 0 in a
  // premultiplied colour means that the sprite only adds light and does not cover what is behind
  // it.
  for (const Entity e : {a1, a2}) {
    EXPECT_EQ(f.w.get<engine::InstanceColor>(e)->color, glm::vec4(0.5f, 0.5f, 0.5f, 0.0f));
  }
  const glm::vec4 b = f.w.get<engine::InstanceColor>(b1)->color;
  EXPECT_NEAR(b.r, 0.5f * 0.2f, 1e-6f);
  EXPECT_NEAR(b.a, 0.2f, 1e-6f);
  // The next frame writes the group again: the first effect is at t = 1 now, and gone after it.
  f.frame();
  EXPECT_EQ(add->color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_FALSE(f.w.is_alive(a1));
  f.frame();
  // With a1 gone, a2 is first in the group. It has aged in all three frames although it did not
  // set the colour before, so t = 0.3 and the result is 9 * 0.49 = 4.41.
  EXPECT_NEAR(add->color.r, 9.0f * 0.7f * 0.7f, 1e-4f);
}

TEST(FxSystem, KindsMoveAndScaleAtTheirEdges) {
  Fx f;
  const Entity spark = f.effect(FxLife{nullptr, fx::Spark{{}, 0.5f}, glm::vec4(1), 0, 1, 0});
  const Entity debris =
      f.effect(FxLife{nullptr, fx::Debris{{}, {}, 2.0f}, glm::vec4(1), 0, 0.1f, 0});
  Transform turned;
  // A quarter turn about x, so that the debris does not start from the identity rotation.
  turned.rotation = glm::normalize(glm::quat(1, 1, 0, 0));
  *f.w.get<Transform>(debris) = turned;
  f.frame();
  EXPECT_EQ(f.w.get<Transform>(spark)->scale, glm::vec3(1.0f, 1.0f, 1.0f));
  // The spark's first field is left empty, and the rotation must stay the identity; a NaN in it
  // would fail this comparison.
  EXPECT_EQ(f.w.get<Transform>(spark)->rotation, glm::quat(1, 0, 0, 0));
  EXPECT_NEAR(hot_ramp(0.0f).x, 9.0f, 0.0f);
  // 2.0 lies past the 0 to 1 that a life spans, and the ramp must still give a definite colour
  // there.
  EXPECT_EQ(hot_ramp(2.0f), glm::vec3(0.03f, 0.004f, 0.0f));
  EXPECT_FALSE(f.w.is_alive(debris));  // life reached; scale 0 at t = 1 before it went
}

// A part with order 0.5 and seed `seed` on a site of the faction, at progress p.
Transform pose(std::uint8_t faction, float p, float seed, std::vector<glm::vec3> builders = {}) {
  BuildPart part;
  part.rest.translation = {3.0f, 4.0f, 0.0f};
  // The scales expected below are shares of this 2: 0.5 is a quarter of it, 0.04 a fiftieth and
  // 0.1 a twentieth.
  part.rest.scale = glm::vec3(2.0f);
  part.order = 0.5f;
  part.seed = seed;
  BuildSite site{std::move(builders), p, 10.0f, false, false, faction};
  return assembly_pose(part, site);
}

TEST(Assembly, PosesAtTheStartOfEachFactionsPath) {
  // Progress 0.4 is 0.1 short of the part's order. Without builders the part starts straight above
  // its rest place, 14 higher: 4 + 14 = 18.
  const Transform f0 = pose(0, 0.4f, 0.0f);
  EXPECT_NEAR(glm::length(f0.translation - glm::vec3(3, 18, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(f0.scale.x, 0.5f, 1e-5f);
  const std::vector<glm::vec3> three{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  // The seed chooses the builder a part comes from. A seed just under 1 must give the last of the
  // three, not an index past the end, and 0 gives the first.
  EXPECT_NEAR(pose(0, 0.4f, 0.99f, three).translation.x, 3.0f, 1e-4f);
  EXPECT_NEAR(pose(0, 0.4f, 0.0f, three).translation.x, 1.0f, 1e-4f);
  const Transform f1 = pose(1, 0.4f, 0.3f);
  EXPECT_NEAR(f1.translation.y, 4.0f - 1.6f, 1e-4f);
  EXPECT_NEAR(f1.scale.x, 0.04f, 1e-5f);
  const Transform f2 = pose(2, 0.4f, 0.3f);
  // This path starts over the middle of the site: x is 0 although the part rests at x = 3.
  EXPECT_NEAR(glm::length(f2.translation - glm::vec3(0, 14.5f, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(f2.scale.x, 0.1f, 1e-5f);
}

TEST(Assembly, PartsHideMoveRestAndLetGoWhenFinished) {
  engine::World w;
  const Entity site = w.spawn(BuildSite{{}, 0.0f, 10.0f, false, false, 2});
  BuildPart part;
  part.rest.translation = {1, 2, 3};
  part.site = site;
  part.order = 0.5f;
  const Entity e = w.spawn(Transform{}, part);
  // Looks the site up anew in each call instead of keeping a pointer, since the system and the
  // commands may move component storage.
  auto run = [&](float p, bool finished) {
    w.get<BuildSite>(site)->progress = p;
    w.get<BuildSite>(site)->finished = finished;
    assemble_system(w);
    w.apply_commands();
  };
  run(0.3f, false);
  EXPECT_EQ(*w.get<engine::Visibility>(e), engine::Visibility::Hidden);
  run(0.45f, false);
  EXPECT_EQ(*w.get<engine::Visibility>(e), engine::Visibility::Inherited);
  EXPECT_NE(w.get<Transform>(e)->translation, part.rest.translation);
  run(0.5f, false);
  EXPECT_EQ(w.get<Transform>(e)->translation, part.rest.translation);
  // The progress goes back to 0.45, where the part was on its way a moment ago, so only the
  // finished flag can have put it at rest. Without BuildPart it is no longer a part to assemble.
  run(0.45f, true);
  EXPECT_EQ(w.get<Transform>(e)->translation, part.rest.translation);
  EXPECT_FALSE(w.has<BuildPart>(e));
}

TEST(Assembly, BuildersAreTheFirstFourConstructorsWithinRadiusPlusSeven) {
  engine::World w;
  sim::GameRes game;
  sim::SimObject s;
  s.alive = true;
  s.kind = 10;
  s.radius = 3.0f;
  s.build_progress = 0.4f;
  game.objects.push_back(s);
  // The reach is 3 + 7 = 10 and exclusive, so 10.0 drops out while 9.99 counts. Builders are taken
  // in object order, not by distance: 1, 2, 9.99 and 4 fill the four places and 5 is left over.
  for (float x : {1.0f, 2.0f, 9.99f, 10.0f, 4.0f, 5.0f}) {
    sim::SimObject b;
    b.alive = true;
    b.pos = {x, 0.0f};
    b.order = sim::order::Construct{0, 0, 0};
    game.objects.push_back(b);
  }
  w.insert_resource(std::move(game));
  const Entity root = w.spawn(BuildSite{});
  Visuals vis;
  // Slots run parallel to the match's objects, and only the site at index 0 has one. The system
  // has to cope with a slot list shorter than the object list.
  vis.objects.resize(1);
  vis.objects[0] = ObjectSlot{{}, root, {}, {}, {}, {}, 0.0f};
  w.insert_resource(std::move(vis));
  build_site_system(w);
  const BuildSite& site = *w.get<BuildSite>(root);
  EXPECT_FLOAT_EQ(site.progress, 0.4f);
  ASSERT_EQ(site.builders.size(), 4u);
  EXPECT_EQ(site.builders[2].x, 9.99f);
  EXPECT_EQ(site.builders[3].x, 4.0f);
}

}  // namespace
}  // namespace world

namespace world {
namespace {

// A site root of the faction at (x, 0, z) with the resources the decorations need.
struct Deco {
  engine::World w;
  engine::Assets<engine::Mesh> meshes;
  engine::Assets<engine::Image> images;
  Deco() {
    // This reference is used again after Prims has been inserted, so it relies on a resource
    // staying in place when others are added.
    auto& materials = w.insert_resource(engine::Assets<engine::StandardMaterial>{});
    auto mesh = [&] { return meshes.add(engine::Mesh{}); };
    models::Prims p{mesh(), mesh(), mesh(), mesh(), mesh(), {}, mesh(), mesh(), mesh()};
    w.insert_resource(std::move(p));
    models::Mats m;
    m.fallback = materials.add(engine::StandardMaterial{});
    w.insert_resource(std::move(m));
    auto img = [&] { return images.add(engine::Image{}); };
    w.insert_resource(textures::FxTex{img(), img(), img(), img(), img(), img(), {}});
    // No sim::Paused goes in here; the tests that leave it out expect the system to run as in an
    // unpaused match.
    w.insert_resource(engine::Time{0.01f, 1.0f, 1.0, 1});
  }
  Entity site(std::uint8_t faction, float progress, float x = 0.0f) {
    return w.spawn(engine::Transform::from_xyz(x, 0, 0),
                   BuildSite{{}, progress, 4.0f, false, false, faction});
  }
  void frame() {
    build_deco_system(w);
    w.apply_commands();
  }
  std::size_t count(auto filter) {
    std::size_t n = 0;
    for (auto [e, d] : w.query<Entity, const BuildDeco>()) n += filter(e, d) ? 1 : 0;
    return n;
  }
  // Nothing in this fixture ages effects, as fx_system is not run, so the number is a running
  // total of what was spawned.
  std::size_t effects() {
    std::size_t n = 0;
    for ([[maybe_unused]] Entity e : w.query<Entity, engine::With<FxLife>>()) ++n;
    return n;
  }
};

TEST(BuildDeco, SetUpOncePerFactionWithTheBurstOnlyBelowEightPercent) {
  struct Case {
    std::uint8_t faction;
    float progress;
    std::size_t decos;
    std::size_t effects;  // at most: faction 2 may add a mote
  };
  for (const Case c :
       {Case{0, 0.0f, 0, 0}, Case{1, 0.07f, 2, 19}, Case{1, 0.08f, 2, 0}, Case{2, 0.0f, 56, 1}}) {
    Deco d;
    const Entity s = d.site(c.faction, c.progress);
    d.frame();
    // The second frame would double the counts if the set-up ran again on a decorated site.
    d.frame();
    EXPECT_EQ(d.count([](Entity, const BuildDeco&) { return true; }), c.decos) << int(c.faction);
    // For factions 0 and 1 both bounds are equal and the count is exact; faction 2 may have 1 to 3
    // effects after the two frames.
    EXPECT_GE(d.effects(), c.effects);
    EXPECT_LE(d.effects(), c.effects + (c.faction == 2 ? 2u : 0u));
    EXPECT_EQ(d.w.get<BuildSite>(s)->decorated, c.faction != 0);
  }
}

TEST(BuildDeco, TheCloudDependsOnThePositionOnlyAndHandsOverWhenFinished) {
  EXPECT_EQ(site_hash(3, 935.1f, 12.0f, -40.0f), site_hash(3, 935.1f, 12.0f, -40.0f));
  EXPECT_NE(site_hash(3, 935.1f, 12.0f, -40.0f), site_hash(3, 935.1f, 60.0f, -40.0f));
  Deco d;
  const Entity s = d.site(2, 0.5f);
  d.frame();
  std::size_t bright_early = 0;
  // Counted before the site finishes, because the puffs are gone afterwards.
  for (auto [e, p] : d.w.query<Entity, const CloudPuff>()) {
    bright_early += p.bright && p.phase < 1.2f ? 1 : 0;
  }
  const std::size_t before = d.effects();
  d.w.get<BuildSite>(s)->finished = true;
  d.frame();
  EXPECT_EQ(d.count([](Entity, const BuildDeco&) { return true; }), 0u);
  // 46 smoke puffs hand over to drifting smoke, the early bright puffs end in a flash.
  EXPECT_EQ(d.effects(), before + 46 + bright_early);
}

// Motes rise from a site of the Guardians while the match runs and hold while it is paused:
// effects stand still then, so motes of a pause would pile up frozen.
TEST(BuildDeco, MotesHoldWhilePaused) {
  Deco d;
  d.w.insert_resource(sim::Paused{});
  d.site(2, 0.5f);
  d.frame();
  // The set-up spawns effects of its own, so the motes are measured from here. The 300 frames that
  // follow are 3 s.
  const std::size_t set_up = d.effects();
  for (int i = 0; i < 300; ++i) d.frame();
  const std::size_t running = d.effects();
  EXPECT_GT(running, set_up);
  d.w.resource<sim::Paused>().paused = true;
  for (int i = 0; i < 300; ++i) d.frame();
  EXPECT_EQ(d.effects(), running);
}

}  // namespace
}  // namespace world
