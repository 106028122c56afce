/*
 * Checks how a model description becomes entities: a root, its pivots as children, and the parts
 * hanging on the root or on a pivot. Each test builds a small model by hand, spawns it through the
 * fixture and inspects the components. A second generator with the same seed is advanced in step,
 * which fixes both the values drawn and the number and order of the draws. Code that draws once
 * more, or in another order, changes the look of every model spawned after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/components.hpp"
#include "world/world.hpp"

namespace world {
namespace {

models::PivotNode pivot(bool aim, bool turret, float amplitude, float speed, float phase) {
  models::PivotNode p;
  p.transform = engine::Transform::from_xyz(1.0f, 2.0f, 3.0f);
  // GLM takes w first, so this is a half turn about y. A rotation other than the identity lets the
  // sway test see that the rest pose is really copied.
  p.transform.rotation = glm::quat(0.0f, 0.0f, 1.0f, 0.0f);
  p.axis = {0.0f, 1.0f, 0.0f};
  p.aim = aim;
  p.turret = turret;
  p.amplitude = amplitude;
  p.speed = speed;
  p.phase = phase;
  return p;
}

// A part without a pivot hangs on the root. The uneven scale shows up again in the base scale of
// the light effect, where a default would go unnoticed.
models::ModelPart part(std::optional<std::uint32_t> pivot, std::uint8_t slot,
                       std::optional<float> order, std::uint8_t effect) {
  models::ModelPart p;
  p.pivot = pivot;
  p.material = slot;
  p.order = order;
  p.effect = effect;
  p.transform.scale = {2.0f, 3.0f, 4.0f};
  return p;
}

struct Fixture {
  engine::World w;
  engine::Assets<engine::StandardMaterial> store;
  models::Mats mats;
  Fixture() {
    mats.fallback = store.add({});
    // Materials are keyed by palette and slot. Only slots 0 and 5 of palette 1 exist, so any other
    // slot has to end at the fallback. Each add gives a handle of its own, so the tests can tell
    // which one was chosen.
    mats.by_slot[{1, 0}] = store.add({});
    mats.by_slot[{1, 5}] = store.add({});
  }
  SpawnedModel spawn(const models::Model& m, sim::Rng& rng,
                     const engine::Handle<engine::StandardMaterial>* over = nullptr) {
    SpawnedModel s = spawn_model_entities(w.commands(), m, mats, 1, over, rng);
    // Spawning only queues commands. Until they are applied, the returned entities have no
    // components or children to inspect.
    w.apply_commands();
    return s;
  }
};

TEST(Spawn, PivotsGetOneMotionByPrecedenceAimTurretSwaySpin) {
  models::Model m;
  // Pivot 0 qualifies for aim, turret and sway at once, pivot 1 for turret and sway, and pivot 2
  // for sway alone. Pivots 3 to 5 have amplitudes of zero, below zero and NaN; none of these is
  // greater than zero, so they fall through to spin.
  m.pivots = {pivot(true, true, 0.5f, 1.0f, 0.1f),    pivot(false, true, 0.3f, 2.0f, 0.2f),
              pivot(false, false, 0.4f, 3.0f, 0.3f),  pivot(false, false, 0.0f, 4.0f, 0.0f),
              pivot(false, false, -1.0f, 0.0f, 0.0f), pivot(false, false, NAN, 5.0f, 0.0f),
              pivot(false, true, 0.6f, 7.0f, 1.0f),   pivot(true, false, 0.0f, 0.0f, 0.0f)};
  Fixture f;
  sim::Rng rng{kVisualSeed};
  sim::Rng copy = rng;
  // The copy makes the draw that the spawn will make, so the model's phase offset is known
  // beforehand while the real generator is still untouched.
  const float offset = sim::rng_f32(copy) * 6.0f;
  const SpawnedModel s = f.spawn(m, rng);
  EXPECT_EQ(rng, copy);  // no part: one draw only
  const auto& kids = f.w.children(s.root);
  ASSERT_EQ(kids.size(), 8u);
  EXPECT_TRUE(f.w.has<MatchObj>(s.root));
  EXPECT_EQ(*f.w.get<engine::Visibility>(s.root), engine::Visibility::Visible);
  EXPECT_EQ(*f.w.get<engine::Visibility>(kids[0]), engine::Visibility::Inherited);
  EXPECT_TRUE(f.w.has<Aim>(kids[0]));
  EXPECT_FALSE(f.w.has<TurretMount>(kids[0]));
  const TurretMount* t1 = f.w.get<TurretMount>(kids[1]);
  ASSERT_NE(t1, nullptr);
  EXPECT_EQ(t1->phase, 0.2f + offset);
  const Sway* sway = f.w.get<Sway>(kids[2]);
  ASSERT_NE(sway, nullptr);
  EXPECT_EQ(sway->frequency, 3.0f);
  EXPECT_EQ(sway->phase, 0.3f + offset);
  EXPECT_EQ(sway->rest, m.pivots[2].transform.rotation);
  for (int k : {3, 4, 5}) {
    ASSERT_NE(f.w.get<Spin>(kids[k]), nullptr) << k;
    EXPECT_FALSE(f.w.has<Sway>(kids[k]));
  }
  // A speed of zero still gets its spin component; the motion is chosen by what the others leave
  // over and not by the speed.
  EXPECT_EQ(f.w.get<Spin>(kids[4])->speed, 0.0f);
  // Both turrets share the model's offset; the last aiming pivot is the one returned.
  EXPECT_EQ(f.w.get<TurretMount>(kids[6])->phase, 1.0f + offset);
  // Pivots 0 and 7 both aim. The later one overwrites the returned entity, yet the earlier one
  // keeps its component.
  ASSERT_TRUE(s.aim.has_value());
  EXPECT_EQ(*s.aim, kids[7]);
  EXPECT_TRUE(f.w.has<Aim>(kids[0]));
  ASSERT_EQ(s.turrets.size(), 2u);
  EXPECT_EQ(s.turrets[0].first, kids[1]);
  // A turret is returned together with the translation of its pivot, which is relative to the
  // model's root.
  EXPECT_EQ(s.turrets[0].second, glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(s.turrets[1].first, kids[6]);
}

TEST(Spawn, PartsTakeTheirPaletteSeedsBeforePhasesAndHangOnTheirPivots) {
  models::Model m;
  m.pivots = {pivot(false, false, 0.0f, 1.0f, 0.0f)};
  // An order value asks for an assembly seed, and an effect other than 0 asks for a light phase.
  // Part 0 has only the first, part 1 only the second, part 2 both and part 3 neither, so with the
  // offset there are 1 + 1 + 1 + 2 + 0 = 5 draws.
  m.parts = {part(std::nullopt, 0, 0.5f, 0), part(0, 5, std::nullopt, 2), part(0, 9, 0.7f, 1),
             part(std::nullopt, 5, std::nullopt, 0)};
  Fixture f;
  sim::Rng rng{kVisualSeed};
  sim::Rng expect = rng;
  sim::rng_f32(expect);                            // the model's offset
  const float seed0 = sim::rng_f32(expect);        // part 0: assembly seed
  const float phase1 = sim::rng_f32(expect) * 10;  // part 1: light phase
  const float seed2 = sim::rng_f32(expect);        // part 2: seed first ...
  const float phase2 = sim::rng_f32(expect) * 10;  // ... then phase
  const SpawnedModel s = f.spawn(m, rng);
  EXPECT_EQ(rng, expect);
  const auto& root_kids = f.w.children(s.root);
  // Pivots are spawned before parts, so the pivot is child 0 and the root's own parts follow in
  // model order.
  ASSERT_EQ(root_kids.size(), 3u);  // the pivot, part 0, part 3
  const engine::Entity p0 = root_kids[1];
  const auto& pivot_kids = f.w.children(root_kids[0]);
  ASSERT_EQ(pivot_kids.size(), 2u);
  const engine::Entity p1 = pivot_kids[0], p2 = pivot_kids[1];
  // The inner parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the comma inside the braces.
  EXPECT_EQ(f.w.get<engine::MeshMaterial3d>(p0)->material, (f.mats.by_slot[{1, 0}]));
  EXPECT_EQ(f.w.get<engine::MeshMaterial3d>(p1)->material, (f.mats.by_slot[{1, 5}]));
  EXPECT_EQ(f.w.get<engine::MeshMaterial3d>(p2)->material, f.mats.fallback);  // no slot 9
  const BuildPart* b0 = f.w.get<BuildPart>(p0);
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(b0->seed, seed0);
  EXPECT_EQ(b0->site, s.root);
  EXPECT_EQ(b0->order, 0.5f);
  EXPECT_FALSE(b0->has_fx);
  EXPECT_FALSE(f.w.has<BuildPart>(p1));
  EXPECT_EQ(f.w.get<PartFx>(p1)->phase, phase1);
  EXPECT_EQ(f.w.get<PartFx>(p1)->mode, 2);
  EXPECT_EQ(f.w.get<PartFx>(p1)->base_scale, glm::vec3(2.0f, 3.0f, 4.0f));
  EXPECT_EQ(f.w.get<BuildPart>(p2)->seed, seed2);
  EXPECT_TRUE(f.w.get<BuildPart>(p2)->has_fx);
  EXPECT_EQ(f.w.get<PartFx>(p2)->phase, phase2);
}

TEST(Spawn, AnOverrideDropsLightPartsAndAssemblyButKeepsMotionAndTurrets) {
  models::Model m;
  m.pivots = {pivot(false, true, 0.2f, 1.0f, 0.0f), pivot(false, false, 0.3f, 1.0f, 0.0f)};
  m.parts = {part(0, 0, 0.5f, 0), part(1, 5, 0.6f, 3), part(std::nullopt, 0, 0.2f, 0)};
  Fixture f;
  const engine::Handle<engine::StandardMaterial> ghost = f.store.add({});
  sim::Rng rng{kVisualSeed};
  sim::Rng expect = rng;
  sim::rng_f32(expect);
  const SpawnedModel s = f.spawn(m, rng, &ghost);
  // The parts have order values and one has an effect, but with an override none of them draws a
  // seed or a phase.
  EXPECT_EQ(rng, expect);  // only the offset
  EXPECT_EQ(s.turrets.size(), 1u);
  // Of the three parts, the one with effect 3 is left out entirely, mesh and all.
  EXPECT_EQ((f.w.query<engine::Entity, engine::With<engine::Mesh3d>>().count()), 2u);
  EXPECT_EQ((f.w.query<engine::Entity, engine::With<BuildPart>>().count()), 0u);
  EXPECT_EQ((f.w.query<engine::Entity, engine::With<PartFx>>().count()), 0u);
  EXPECT_EQ((f.w.query<engine::Entity, engine::With<Sway>>().count()), 1u);
  for (const engine::MeshMaterial3d& mm : f.w.query<const engine::MeshMaterial3d>()) {
    EXPECT_EQ(mm.material, ghost);
  }
}

}  // namespace
}  // namespace world
