// What vq-scene's camera counts as seen of a match: the picks of its pictures rest on it.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/kinds.hpp"
#include "sim/orders.hpp"
#include "sim/step.hpp"
#include "vq-scene/view.hpp"

namespace {

using vq_scene::Blast;
using vq_scene::CameraPose;
using vq_scene::Sights;

// Gives an object that is alive and finished. Tests that want a building site clear the finished
// flag themselves.
sim::SimObject object(sim::ObjectKind kind, float x, float z, float radius, std::uint8_t faction) {
  sim::SimObject o;
  o.alive = true;
  o.kind = kind;
  o.pos = {x, z};
  o.radius = radius;
  o.faction = faction;
  o.finished = true;
  return o;
}

// A camera 60 units above and 60 south of the origin, looking at it.
const CameraPose kCam{{0.0f, 60.0f, 60.0f}, {0.0f, 0.0f, 0.0f}};
// Half as far: near enough for a tether's thin rod.
const CameraPose kNear{{0.0f, 30.0f, 30.0f}, {0.0f, 0.0f, 0.0f}};

// The camera looks down and north, towards -z, from about 85 units away. The object at z = 200 is
// therefore behind it, and the one at x = 400 stands about 78 degrees off the line of sight. The
// last two cases lie in front of it but are too small in the picture, one by its distance and one
// by its radius.
TEST(SceneView, ObjectsCountOnlyInsideThePictureAndLargeEnough) {
  struct Case {
    const char* name;
    float x, z, radius;
    std::size_t ships;
  };
  for (const Case& c :
       {Case{"at the centre", 0, 0, 2, 1}, Case{"behind the camera", 0, 200, 2, 0},
        Case{"far off to the side", 400, 0, 2, 0}, Case{"too far to be seen", 0, -2000, 2, 0},
        Case{"tiny at the centre", 0, 0, 0.05f, 0}}) {
    sim::GameRes game;
    game.objects.push_back(object(sim::kKindGunship, c.x, c.z, c.radius, 0));
    // No blasts are passed, so the two step numbers, the picture's first step and the current one,
    // have nothing to select here.
    EXPECT_EQ(vq_scene::sights(game, {}, 0, 0, kCam).ships, c.ships) << c.name;
  }
}

TEST(SceneView, BuildSitesCountByFactionAndFinishedOnesAsStructures) {
  sim::GameRes game;
  for (std::uint8_t f = 0; f < 3; ++f) {
    // The sites stand side by side at x = -12, 0 and 12 for factions 0, 1 and 2, all well inside
    // the picture.
    sim::SimObject site = object(sim::kKindShipyard, -12.0f + 12.0f * f, 0.0f, 5.0f, f);
    site.finished = false;
    site.build_progress = 0.4f;
    game.objects.push_back(site);
  }
  // This lab is finished, so it must count as a structure and must not raise the site count of
  // faction 2.
  game.objects.push_back(object(sim::kKindLab, 0.0f, 12.0f, 5.0f, 2));
  const Sights seen = vq_scene::sights(game, {}, 0, 0, kCam);
  EXPECT_EQ(seen.sites, (std::array<std::size_t, 3>{1, 1, 1}));
  EXPECT_EQ(seen.structures, 1u);
  // A site just begun shows hardly anything of its style; a site far off not enough.
  game.objects[1].build_progress = 0.1f;
  game.objects[0].pos = {0.0f, -700.0f};
  const Sights later = vq_scene::sights(game, {}, 0, 0, kCam);
  // Faction 0 drops out by distance and faction 1 by its progress of 0.1, which leaves the
  // untouched site of faction 2.
  EXPECT_EQ(later.sites, (std::array<std::size_t, 3>{0, 0, 1}));
}

TEST(SceneView, TethersOnlyWhileMiningOrBuildingWithinReach) {
  sim::GameRes game;
  sim::ResourceField field;
  field.pos = {6.0f, 0.0f};
  field.radius = 3.0f;
  field.active = true;
  field.amount = field.start_amount = 100.0f;
  game.fields.push_back(field);
  sim::SimObject miner = object(sim::kKindMiner, -6.0f, 0.0f, 1.0f, 1);
  // The first value of the order is the index of the field in the game's list, here the only
  // field.
  miner.order = sim::order::Mine{0, 1.0f, sim::order::kMineMining};
  game.objects.push_back(miner);
  sim::SimObject site = object(sim::kKindSupply, 0.0f, -10.0f, 4.0f, 0);
  site.finished = false;
  game.objects.push_back(site);
  sim::SimObject builder = object(sim::kKindMiner, 0.0f, -20.0f, 1.0f, 0);
  // Orders name their target by its index in the object list. The site was pushed second, after
  // the miner, so it is number 1; pushing the objects in another order would need another number
  // here.
  builder.order = sim::order::Construct{1};
  game.objects.push_back(builder);

  Sights seen = vq_scene::sights(game, {}, 0, 0, kNear);
  EXPECT_EQ(seen.tethers, 1u) << "the builder is 10 from a site of radius 4 (reach 11)";
  EXPECT_EQ(seen.rock_fields, 1u);
  game.objects[2].pos = {0.0f, -22.0f};  // 12 away: out of reach
  // The miner stays where it was and keeps its field; only the phase of its order changes.
  // Together with the builder's move this takes away both causes of a tether, so the count must be
  // zero.
  game.objects[0].order = sim::order::Mine{0, 1.0f, sim::order::kMineReturning};
  EXPECT_EQ(vq_scene::sights(game, {}, 0, 0, kNear).tethers, 0u);
  // A field mined empty shows no shards.
  game.fields[0].amount = 0.0f;
  // The field is still marked active and keeps its starting amount, so the remaining amount alone
  // has to decide.
  EXPECT_EQ(vq_scene::sights(game, {}, 0, 0, kNear).rock_fields, 0u);
}

TEST(SceneView, ExplosionsByTheAgeOfTheirRecordWithinThePicturesFrames) {
  const sim::GameRes game;
  // The records differ only in their step; place and size stay the same, so a change in the counts
  // can come only from the age or the first frame.
  const auto at = [](std::uint64_t step) { return Blast{step, {0.0f, 2.0f, 0.0f}, 2.0f, false}; };
  const std::uint64_t now = 100;
  struct Case {
    const char* name;
    std::uint64_t step;
    std::size_t explosions, smoke;
  };
  // Steps are 0.05 s: 0.2 s burns, 1 s smokes, 3 s is gone; a record of the frames before the
  // picture's first (step 40 and earlier here) was never mirrored.
  for (const Case& c : {Case{"0.2 s old", now - 4, 1, 0}, Case{"1 s old", now - 20, 0, 1},
                        Case{"just gone", now - 58, 0, 0}, Case{"before the frames", 40, 0, 0}}) {
    // The ages follow from the steps: 100 - 96 is 4 steps or 0.2 s, and 100 - 80 is 20 steps or 1
    // s. The record 58 steps old is 2.9 s old; its step, 42, lies after the picture's first, so it
    // is the age that drops it.
    const Blast b = at(c.step);
    const Sights seen = vq_scene::sights(game, {&b, 1}, 40, now, kCam);
    EXPECT_EQ(seen.explosions, c.explosions) << c.name;
    EXPECT_EQ(seen.smoke, c.smoke) << c.name;
  }
}

TEST(SceneView, BlastsAreTheExplosionAndHitRecords) {
  sim::GameRes game;
  game.effects.push_back(sim::effect::Explosion{{1, 2, 3}, 0.8f, {1, 1, 1}});
  game.effects.push_back(sim::effect::Beam{{0, 0, 0}, {1, 1, 1}, 0.2f, {1, 1, 1}});
  game.effects.push_back(sim::effect::Hit{2, {4, 5, 6}, 0.3f});
  std::vector<Blast> out;
  vq_scene::collect_blasts(game, 7, out);
  // The beam between the two is skipped, and the blasts keep the order of the effects. Each kept
  // record carries the step passed in, 7, since ages are later counted from it.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FALSE(out[0].impact);
  EXPECT_EQ(out[0].pos, glm::vec3(1, 2, 3));
  EXPECT_TRUE(out[1].impact);
  EXPECT_EQ(out[1].step, 7u);
}

TEST(SceneView, SiteCamerasLookOnlyAtThatFactionsSites) {
  sim::GameRes game;
  sim::SimObject a = object(sim::kKindLab, 50.0f, 0.0f, 4.0f, 1);
  a.finished = false;
  a.build_progress = 0.5f;
  // The second site is a copy that differs only in place and faction, so nothing but the faction
  // can tell the cameras which one to pick.
  sim::SimObject b = a;
  b.pos = {-50.0f, 0.0f};
  b.faction = 2;
  game.objects = {a, b};
  const std::vector<CameraPose> cams = vq_scene::camera_candidates(game, {}, 0, 2);
  ASSERT_FALSE(cams.empty());
  EXPECT_TRUE(std::all_of(cams.begin(), cams.end(), [](const CameraPose& c) {
    return c.at == glm::vec3(-50.0f, 0.0f, 0.0f) && c.eye.y > 0.0f;
  }));
  // Choosing a camera and counting what it sees must agree: a candidate whose picture would not
  // count the site is of no use.
  for (const CameraPose& c : cams) {
    EXPECT_EQ(vq_scene::sights(game, {}, 0, 0, c).sites[2], 1u);
  }
}

}  // namespace
