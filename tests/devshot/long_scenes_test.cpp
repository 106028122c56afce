// The scenes whose set-up plays minutes of a computer match in one frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ai/ai.hpp"
#include "devshot/devshot_fixture.hpp"
#include "maps/builtin.hpp"
#include "settings/test_env.hpp"

namespace {

using devshot_test::SceneWorld;
using settings_test::ScopedEnv;
using Shots = std::vector<std::string>;

class LongScene : public ::testing::Test {
 protected:
  // Runs before each test body, so the computer players are installed before a scene's set-up
  // plays its match.
  void SetUp() override { ai::install_ai(); }
  ScopedEnv fps_{"VANTORQUEL_FPSLOG", std::nullopt};
};

TEST_F(LongScene, VierAndAchtAreComputerMatchesWithOnePictureName) {
  struct Case {
    std::string word;
    std::size_t players;
    float minutes;
  };
  for (const Case& c : std::vector<Case>{{"vier", 4, 6.0f}, {"acht", 8, 4.0f}}) {
    SCOPED_TRACE(c.word);
    const ScopedEnv scene("VANTORQUEL_DEVSCENE", c.word);
    SceneWorld w;
    // A single frame first, because the camera must already stand at its overview before the match
    // has been set up; the match itself is checked only after two more frames.
    w.frames(1, 0.5f);
    EXPECT_EQ(w.cam().distance, 640.0f);  // from the first frame on
    EXPECT_EQ(w.cam().pitch, 1.2f);
    w.frames(2, 0.5f);
    const sim::GameRes& g = w.game();
    ASSERT_EQ(g.players.size(), c.players);
    for (std::size_t i = 0; i < g.players.size(); ++i) {
      EXPECT_TRUE(g.players[i].computer);
      // Each player is a team of its own, and the factions go round in threes: four players get 0,
      // 1, 2, 0.
      EXPECT_EQ(g.players[i].team, i);
      EXPECT_EQ(g.players[i].faction, i % 3);
    }
    EXPECT_EQ(g.map_name, maps::builtin_maps()[1].name);
    // The match clock shows the minutes played in advance: 360 s for four players, 240 s for
    // eight. The half second of tolerance leaves room for step rounding.
    EXPECT_NEAR(g.time, c.minutes * 60.0f, 0.5f);
    EXPECT_TRUE(g.computers_active);
    // The set-up frame's length reaches the timer in the next frame: two moments at once, each
    // taken in its own frame.
    w.frames(1, 10.0f);
    EXPECT_EQ(w.shots(), Shots{"shots/x_vier.png"});
    EXPECT_FALSE(w.quitting());
    w.frames(1, 0.01f);
    EXPECT_TRUE(w.quitting());
  }
}

TEST_F(LongScene, TeamLooksAtTheAlliesStarts) {
  const ScopedEnv scene("VANTORQUEL_DEVSCENE", "team");
  SceneWorld w;
  w.frames(3, 0.5f);
  const sim::GameRes& g = w.game();
  ASSERT_EQ(g.players.size(), 5u);
  EXPECT_FALSE(g.players[0].computer);
  // The last player is the ally of player 0, the only one checked to be human; the camera must
  // focus on the midpoint between their two starts.
  EXPECT_EQ(g.players[4].team, g.players[0].team);
  EXPECT_NEAR(g.time, 240.0f, 0.5f);
  EXPECT_EQ(w.cam().focus_x, (g.starts[0].x + g.starts[4].x) * 0.5f);
  EXPECT_EQ(w.cam().focus_z, (g.starts[0].z + g.starts[4].z) * 0.5f);
  EXPECT_EQ(w.cam().pitch, 1.1f);
  EXPECT_EQ(w.cam().distance, 330.0f);
  w.until_quit(0.5f, 100);
  EXPECT_EQ(w.shots(), Shots{"shots/x_team.png"});
}

TEST_F(LongScene, GelaendeOverviewThenTheFirstWallOrTheOverviewAgain) {
  struct Case {
    std::optional<std::string> map;
    std::size_t index;
  };
  const std::vector<maps::MapDef> builtin = maps::builtin_maps();
  // An unset map and an unknown name both end at index 14, while a known name selects its own map,
  // here index 0.
  for (const Case& c :
       std::vector<Case>{{std::nullopt, 14}, {"Zwillingsringe", 0}, {"nirgends", 14}}) {
    SCOPED_TRACE(c.map.value_or("(unset)"));
    const ScopedEnv scene("VANTORQUEL_DEVSCENE", "gelaende");
    const ScopedEnv map("VANTORQUEL_DEVMAP", c.map);
    SceneWorld w;
    w.frames(3, 0.5f);
    const sim::GameRes& g = w.game();
    EXPECT_EQ(g.map_name, builtin[c.index].name);
    EXPECT_EQ(g.players.size(), 4u);
    w.frames(1, 0.5f);
    // A half size of 300 gives 615, the same as the fallback distance for a field with no usable
    // size.
    const float overview = g.half_size > 1.0f ? 2.05f * g.half_size : 615.0f;
    EXPECT_EQ(w.cam().distance, overview);
    w.frames(4, 0.5f);  // timer 4.0: not yet past
    EXPECT_TRUE(w.shots().empty());
    w.frames(1, 0.5f);
    EXPECT_EQ(w.shots(), Shots{"shots/x_gelaende1.png"});
    // Fourteen frames of 0.5 s have run by now, enough for the second picture and its camera pose.
    w.frames(5, 0.5f);
    EXPECT_EQ(w.shots().size(), 2u);
    // The second pose depends on the map: without walls the overview stays, otherwise the camera
    // closes in on the middle of the first wall. Ends at x = -20 and 60 would put the focus at 20.
    if (g.walls.empty()) {
      EXPECT_EQ(w.cam().distance, overview);
    } else {
      const sim::WallSegment& wall = g.walls.front();
      EXPECT_EQ(w.cam().focus_x, (wall.a.x + wall.b.x) * 0.5f);
      EXPECT_EQ(w.cam().distance, 110.0f);
      EXPECT_EQ(w.cam().yaw, 0.7f);
    }
    // Running on towards the quit, at most 100 frames, shows that no third picture follows.
    w.until_quit(0.5f, 100);
    EXPECT_EQ(w.shots(), (Shots{"shots/x_gelaende1.png", "shots/x_gelaende2.png"}));
  }
}

}  // namespace
