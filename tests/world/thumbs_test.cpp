/*
 * Drives the thumbnail system frame by frame in a bare world, without a window or renderer, and
 * checks the entities, images and counters it leaves behind. ThumbWorld holds the world and the
 * ThumbState carried from call to call; a test adds the models, materials and icons, then steps to
 * the frame it wants to look at. The checks follow one life cycle: a wait, a root and a camera for
 * each picture, then their removal while the images stay. Sequence and views are plain functions
 * and are tested without a world.
 */
#include "thumbs/thumbs.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/components.hpp"
#include "icons/icons.hpp"
#include "models/materials.hpp"
#include "models/model_set.hpp"
#include "world/world.hpp"

namespace thumbs {
namespace {

struct ThumbWorld {
  engine::World w;
  ThumbState state;
  engine::Entity main_cam;
  int frame = 0;
  // The image store exists from the start, but models, materials and icons wait for add_resources,
  // so a test can choose the frame in which they appear.
  explicit ThumbWorld(bool environment = true) {
    w.insert_resource(engine::Assets<engine::Image>{});
    main_cam = w.spawn(engine::Camera{}, world::MainCam{});
    if (environment) w.insert(main_cam, engine::EnvironmentMapLight{{}, {}, 2600.0f});
  }
  // The three resources, with one small model for every faction and kind but `missing`.
  void add_resources(std::pair<int, int> missing = {-1, -1}) {
    models::ModelSet set;
    for (std::uint8_t f = 0; f < 3; ++f) {
      for (std::uint8_t k = 0; k < 20; ++k) {
        // The default pair of -1 matches no unsigned index, so nothing is left out. Kind 9 does
        // get a model here, so its absence from the icons comes from the sequence.
        if (f == missing.first && k == missing.second) continue;
        models::Model m;
        m.parts.resize(1);
        set.models[{f, k}] = m;
      }
    }
    w.insert_resource(std::move(set));
    w.insert_resource(models::Mats{});
    w.insert_resource(icons::Icons{});
  }
  void step() {
    // Counted before the update, so that after a step `frame` is the number of updates run. Queued
    // spawns and despawns are applied at the end, so checks between steps see their effect.
    ++frame;
    update_thumbnails(w, state);
    w.apply_commands();
  }
  std::size_t cameras() {
    // The main camera lives through the whole test and is taken off the count.
    return w.query<engine::Entity, engine::With<engine::Camera>>().count() - 1;
  }
};

TEST(Thumbnails, SequenceHasNineteenKindsPerFactionAndNoDrone) {
  const auto seq = thumbnail_sequence();
  // Three blocks of 19 kinds: index 18 ends faction 0 and index 19 starts faction 1.
  ASSERT_EQ(seq.size(), 57u);
  EXPECT_EQ(seq[0], std::make_pair(std::uint8_t{0}, std::uint8_t{10}));
  EXPECT_EQ(seq[18], std::make_pair(std::uint8_t{0}, std::uint8_t{8}));
  EXPECT_EQ(seq[19], std::make_pair(std::uint8_t{1}, std::uint8_t{10}));
  for (const auto& [f, k] : seq) EXPECT_NE(k, 9);
}

TEST(Thumbnails, ViewsOfStructuresAndShips) {
  const ThumbView base = thumbnail_view(0, 10);
  EXPECT_EQ(base.root, glm::vec3(20000.0f, -5000.0f, 20000.0f));
  EXPECT_NEAR(base.target.y - base.root.y, 3.3f, 1e-3f);
  EXPECT_NEAR(glm::length(base.eye - base.target), 27.3f, 4e-3f);  // coordinates near 20000
  const ThumbView ship = thumbnail_view(56, 8);
  // The places are 400 apart: 20000 + 56 * 400 = 42400.
  EXPECT_EQ(ship.root.x, 42400.0f);
  EXPECT_EQ(ship.target, ship.root);
  // Floats above 32768 lie about 0.004 apart, twice the step near 20000, hence twice the tolerance
  // of the structure view.
  EXPECT_NEAR(glm::length(ship.eye - ship.target), 21.36f, 8e-3f);
}

TEST(Thumbnails, WaitTwentyFramesShowThirtyAndCleanUp) {
  ThumbWorld t;
  t.add_resources();
  // Compared again after the clean-up, so an entity left behind is noticed even if `spawned` did
  // not list it.
  const std::size_t before = t.w.entity_count();
  while (t.frame < 19) t.step();
  EXPECT_FALSE(t.state.started);
  EXPECT_EQ(t.cameras(), 0u);
  t.step();  // frame 20
  ASSERT_TRUE(t.state.started);
  ASSERT_EQ(t.state.spawned.size(), 114u);
  EXPECT_EQ(t.cameras(), 57u);
  const icons::Icons& icons = t.w.resource<icons::Icons>();
  EXPECT_EQ(icons.images.size(), 57u);
  for (std::uint8_t f = 0; f < 3; ++f) {
    EXPECT_EQ(icons.images.count(icons::IconKey::Thumb(f, 9)), 0u);
  }
  const auto seq = thumbnail_sequence();
  const auto& images = t.w.resource<engine::Assets<engine::Image>>();
  for (std::size_t i = 0; i < 57; ++i) {
    // Roots and cameras alternate in `spawned`: picture 56 has its root at 112 and its camera at
    // 113.
    const engine::Entity root = t.state.spawned[2 * i];
    const engine::Entity cam = t.state.spawned[2 * i + 1];
    EXPECT_FALSE(t.w.has<world::MatchObj>(root));
    EXPECT_EQ(t.w.get<engine::Transform>(root)->translation.x, 20000.0f + 400.0f * i);
    const engine::Camera* c = t.w.get<engine::Camera>(cam);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->order, -20 - static_cast<int>(i));
    EXPECT_EQ(c->clear, engine::ClearMode::Color);
    EXPECT_EQ(c->clear_color, glm::vec4(0.0f));
    EXPECT_FALSE(c->hdr);
    EXPECT_EQ(c->target, icons.images.at(icons::IconKey::Thumb(seq[i].first, seq[i].second)));
    const engine::Image* img = images.get(c->target);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, kThumbSize);
    EXPECT_EQ(img->format, engine::ImageFormat::Bgra8Srgb);
    EXPECT_TRUE(img->render_target);
    ASSERT_NE(t.w.get<engine::EnvironmentMapLight>(cam), nullptr);
    EXPECT_EQ(t.w.get<engine::EnvironmentMapLight>(cam)->intensity, 2600.0f);
    EXPECT_EQ(t.w.get<engine::Projection>(cam)->perspective.fov_y, 0.6981317f);
  }
  while (t.frame < 49) t.step();
  // Frame 49 is the twenty-ninth after the set-up, so the cameras must still be there.
  EXPECT_EQ(t.cameras(), 57u);
  t.step();  // frame 50: the thirtieth after the set-up
  EXPECT_EQ(t.cameras(), 0u);
  EXPECT_TRUE(t.state.spawned.empty());
  EXPECT_EQ(t.w.entity_count(), before);
  for (int i = 0; i < 10; ++i) t.step();
  // Ten more frames must neither raise the counter past its limit nor start a second round.
  EXPECT_EQ(t.state.shown_frames, kShownFrames);
  EXPECT_EQ(t.cameras(), 0u);
  EXPECT_EQ(t.w.resource<icons::Icons>().images.size(), 57u);
}

TEST(Thumbnails, CountFramesOnlyOnceTheResourcesExist) {
  ThumbWorld t;
  int setup = 0, cleanup = 0;
  while (t.frame < 70) {
    if (t.frame == 4) t.add_resources();  // there from frame 5 on
    // The state before the step is kept to find the exact frame of each change. Counting starts in
    // frame 5, so 20 frames end with frame 24, and 30 more with frame 54.
    const bool was_started = t.state.started;
    const std::size_t spawned = t.state.spawned.size();
    t.step();
    if (!was_started && t.state.started) setup = t.frame;
    if (spawned > 0 && t.state.spawned.empty()) cleanup = t.frame;
  }
  EXPECT_EQ(setup, 24);
  EXPECT_EQ(cleanup, 54);
}

TEST(Thumbnails, AMissingModelIsSkippedAndTheNextTakesItsNumber) {
  ThumbWorld t(false);
  t.add_resources({1, 12});
  while (t.frame < 20) t.step();
  // One picture fewer than 57 leaves 56 pairs, 112 entities.
  ASSERT_EQ(t.state.spawned.size(), 112u);
  // Faction 1: kinds 10, 11, 16 are 19 to 21; 13 follows as 22.
  const engine::Entity cam = t.state.spawned[2 * 22 + 1];
  // Number 22 gives order -20 - 22 = -42 and x = 20000 + 22 * 400 = 28800: a missing model leaves
  // no gap in orders or places.
  EXPECT_EQ(t.w.get<engine::Camera>(cam)->order, -42);
  EXPECT_EQ(t.w.get<engine::Transform>(t.state.spawned[2 * 22])->translation.x, 28800.0f);
  EXPECT_EQ(t.w.get<engine::Camera>(cam)->target,
            t.w.resource<icons::Icons>().images.at(icons::IconKey::Thumb(1, 13)));
  EXPECT_EQ(t.w.resource<icons::Icons>().images.count(icons::IconKey::Thumb(1, 12)), 0u);
  // No environment light on the main camera: none on the thumbnail cameras.
  EXPECT_EQ((t.w.query<engine::Entity, engine::With<engine::EnvironmentMapLight>>().count()), 0u);
}

}  // namespace
}  // namespace thumbs
