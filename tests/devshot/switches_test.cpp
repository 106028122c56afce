// The switches, the frame-rate log and the small operations of the developer mode.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "devshot/devshot.hpp"
#include "devshot/devshot_fixture.hpp"
#include "devshot/ops.hpp"
#include "engine/platform/files.hpp"
#include "settings/test_env.hpp"
#include "sim/setup.hpp"
#include "support/temp_dir.hpp"

namespace {

using devshot::DevState;
using settings_test::ScopedEnv;

constexpr const char* kVar = "VANTORQUEL_DEVTEST_VALUE";

// Three outcomes have to be told apart: unset, set without being a number, and set to a number. A
// text that cannot be read as a number must not look like an unset switch.
TEST(DevEnv, ReadsTextAndNumbersStrictly) {
  struct Case {
    std::optional<std::string> value;
    bool set;
    std::optional<float> number;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {std::nullopt, false, std::nullopt},
      {"", true, std::nullopt},  // empty is set, but no number
      {"1.5", true, 1.5f},
      {"-0.25e1", true, -2.5f},
      {"+3", true, 3.0f},
      {"-Infinity", true, -inf},
      {"1,5", true, std::nullopt},  // a decimal comma
      {" 1.5", true, std::nullopt},
      {"1.5 ", true, std::nullopt},
      {"0x10", true, std::nullopt},
      {"\xff\xfe", false, std::nullopt},  // not UTF-8: unset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const ScopedEnv env(kVar, c.value);
    EXPECT_EQ(devshot::dev_env_set(kVar), c.set);
    // Being set and having a text must agree in each case, also for bytes that are not UTF-8,
    // which count as neither.
    EXPECT_EQ(devshot::dev_env_text(kVar).has_value(), c.set);
    EXPECT_EQ(devshot::dev_env_float(kVar), c.number);
  }
  // This value is kept out of the table because it is unequal even to itself, so the comparison in
  // the loop would fail on a correct result.
  const ScopedEnv env(kVar, "nan");
  ASSERT_TRUE(devshot::dev_env_float(kVar).has_value());
  EXPECT_TRUE(std::isnan(*devshot::dev_env_float(kVar)));
  // Poses take finite numbers only.
  EXPECT_FALSE(devshot::dev_env_finite(kVar));
  ::setenv(kVar, "-inf", 1);
  EXPECT_FALSE(devshot::dev_env_finite(kVar));
  ::setenv(kVar, "-2.5", 1);
  EXPECT_EQ(devshot::dev_env_finite(kVar), -2.5f);
}

// The variable changes twice while the process runs. An answer kept from the first call would
// still say eins.
TEST(DevEnv, IsReadAfreshEveryTime) {
  const ScopedEnv env(kVar, "eins");
  EXPECT_EQ(devshot::dev_env_text(kVar), "eins");
  ::setenv(kVar, "zwei", 1);
  EXPECT_EQ(devshot::dev_env_text(kVar), "zwei");
  ::unsetenv(kVar);
  EXPECT_FALSE(devshot::dev_env_text(kVar));
}

// Two ships, a drone, a structure and a dead ship.
sim::GameRes small_fleet() {
  sim::GameRes g = sim::new_game_state();
  // Ships of player 1 follow, so there must be a second player before they are placed.
  g.players.resize(2);
  sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, 0.0f, 0.0f);
  sim::spawn_ship(g, 1, 1, sim::kKindDrone, 5.0f, 0.0f);
  sim::spawn_structure(g, 0, 0, sim::kKindRefinery, 20.0f, 0.0f, true);
  const std::uint64_t dead = sim::spawn_ship(g, 1, 1, sim::kKindMiner, 9.0f, 0.0f);
  // The dead ship stays in the object list. Only the flag tells it from a living one, so a plain
  // count of the objects would be wrong.
  g.objects[dead].alive = false;
  sim::spawn_ship(g, 1, 1, sim::kKindBattlecruiser, 9.0f, 9.0f);
  return g;
}

TEST(FpsLog, CountsLivingShipsOfEveryPlayer) {
  // Interceptor, drone and battlecruiser make 3, whoever owns them. The refinery is a structure
  // and the miner is dead, so neither counts.
  EXPECT_EQ(devshot::count_ships(small_fleet()), 3u);
}

TEST(FpsLog, LineForm) {
  // The frame time comes in seconds and is printed in milliseconds. The rate is rounded to the
  // nearest whole number, and a half goes to the even one: 59.5 and 60.5 both give 60.
  EXPECT_EQ(devshot::fps_line(59.5f, 0.0171f, 12),
            "FPS 60  schlechtestes Bild 17.1 ms  Schiffe 12");
  EXPECT_EQ(devshot::fps_line(60.5f, 0.25f, 0), "FPS 60  schlechtestes Bild 250.0 ms  Schiffe 0");
}

TEST(FpsLog, FirstFrameThenEveryFiveSecondsOfFrameTime) {
  const sim::GameRes fleet = small_fleet();
  DevState dev;
  std::vector<int> printed;
  std::vector<std::string> lines;
  // 48 frames of a quarter second are 12 s, enough for the line of the first frame and two full
  // periods of 5 s. The seven frames after the last line must print nothing.
  for (int frame = 0; frame < 48; ++frame) {
    if (auto line = devshot::fps_log_frame(dev, 0.25f, fleet)) {
      printed.push_back(frame);
      lines.push_back(*line);
    }
  }
  // The first line covers the first frame alone; then one per 20 frames of a quarter second.
  EXPECT_EQ(printed, (std::vector<int>{0, 20, 40}));
  // One frame in 0.25 s is a rate of 4. The later lines cover 20 frames in 5 s, which is the same
  // rate, so the whole text is equal.
  EXPECT_EQ(lines[0], "FPS 4  schlechtestes Bild 250.0 ms  Schiffe 3");
  EXPECT_EQ(lines[1], lines[0]);
}

TEST(FpsLog, LongFrameGivesOneLineAndNanLeavesTheWorst) {
  const sim::GameRes fleet = small_fleet();
  DevState dev;
  // The first frame gives its line at once and starts a period, so the long frame below falls into
  // a fresh one.
  ASSERT_TRUE(devshot::fps_log_frame(dev, 0.5f, fleet));
  int lines = 0;
  if (devshot::fps_log_frame(dev, 7.0f, fleet)) ++lines;
  EXPECT_EQ(lines, 1);
  // The 2 s by which the frame overran the period are dropped. The countdown starts again at the
  // full 5 s, so no second line follows for the same frame.
  EXPECT_EQ(dev.fps_countdown, 5.0f);
  EXPECT_FALSE(devshot::fps_log_frame(dev, 0.5f, fleet));
  // A frame whose length is no number ends the period (the countdown is no longer above 0) but is
  // not the worst frame.
  const auto line = devshot::fps_log_frame(dev, std::numeric_limits<float>::quiet_NaN(), fleet);
  ASSERT_TRUE(line);
  // The 500 ms come from the frame of half a second just before. The frame of 7 s belonged to the
  // period already printed and must not show up again.
  EXPECT_NE(line->find("schlechtestes Bild 500.0 ms"), std::string::npos) << *line;
}

TEST(DevSystem, DoesNothingWithoutTheMasterSwitch) {
  const ScopedEnv shot("VANTORQUEL_DEVSHOT", std::nullopt);
  // The frame-rate log is switched on here, to show that it too depends on the master switch.
  const ScopedEnv fps("VANTORQUEL_FPSLOG", "1");
  const ScopedEnv scene("VANTORQUEL_DEVSCENE", std::nullopt);
  devshot_test::SceneWorld w;
  w.world.insert_resource(engine::Time{.delta = 2.0f, .elapsed = 2.0f});
  for (int i = 0; i < 5; ++i) devshot::devshot_system(w.world);
  // After 10 s of frame time the state must still equal a new one, so neither the timer nor the
  // frame-rate log may have counted anything.
  EXPECT_EQ(w.world.local<DevState>(), DevState{});
  EXPECT_TRUE(w.shots().empty());
  EXPECT_EQ(w.world.resource<sim::Phase>(), sim::Phase::Menu);
}

TEST(DevSystem, EmptyPrefixStillSwitchesTheModeOn) {
  // The switch is set but empty. Only whether it is set decides about the mode, and the empty text
  // then simply leads the picture name.
  const ScopedEnv shot("VANTORQUEL_DEVSHOT", "");
  const ScopedEnv fps("VANTORQUEL_FPSLOG", std::nullopt);
  const ScopedEnv scene("VANTORQUEL_DEVSCENE", "klick");
  devshot_test::SceneWorld w;
  w.world.insert_resource(engine::Time{.delta = 0.75f, .elapsed = 0.75f});
  // The second frame, at 1.5 s, does the set-up and puts the timer back. Three more frames reach
  // 2.25, past the picture moment at 2.0. The frames after that must not ask for a second picture.
  for (int i = 0; i < 8; ++i) devshot::devshot_system(w.world);
  EXPECT_EQ(w.shots(), (std::vector<std::string>{"_klick.png"}));
}

TEST(ShipKinds, MatchGenericNameOrNumberIgnoringAsciiCase) {
  struct Case {
    std::optional<std::string> wanted;
    std::vector<sim::ObjectKind> kinds;
  };
  // Numbers are compared as text, so 017 is not 17, and 10 is no ship. Blanks are not trimmed, and
  // an empty text matches nothing.
  const std::vector<Case> cases = {
      {"TRäGER", {7}}, {"träger", {7}}, {"TRÄGER", {}},  // only ASCII letters lose their case
      {"17", {17}},    {"017", {}},     {"drohne", {9}}, {"Hauptbasis", {}},  // a structure
      {"10", {}},      {"", {}},        {" Bomber", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.wanted);
    EXPECT_EQ(devshot::dev_ship_kinds(c.wanted), c.kinds);
  }
  // Unset means no choice was made and gives all ships, in the order of their pictures, while an
  // empty text gives none.
  const std::vector<sim::ObjectKind> all = devshot::dev_ship_kinds(std::nullopt);
  EXPECT_EQ(all,
            std::vector<sim::ObjectKind>(devshot::kShipOrder.begin(), devshot::kShipOrder.end()));
}

// The place is the position in the ship order and has nothing to do with the size of the kind
// number: kind 9 comes first and kind 8 last. A kind outside that order has no place.
TEST(ShipKinds, PlacesAndIdentifiers) {
  EXPECT_EQ(devshot::ship_place(9), 0u);
  EXPECT_EQ(devshot::ship_place(8), 12u);
  EXPECT_EQ(devshot::ship_place(7), 11u);
  EXPECT_EQ(devshot::ship_place(12), std::nullopt);
  EXPECT_EQ(devshot::ship_identifier(7), "Carrier");
  EXPECT_EQ(devshot::ship_identifier(17), "Torpedo");
  // The identifier becomes part of a picture's name, so each kind in the ship order needs one.
  for (const sim::ObjectKind k : devshot::kShipOrder) {
    EXPECT_FALSE(devshot::ship_identifier(k).empty()) << int(k);
  }
}

TEST(MissionPick, ReadsCampaignAndMission) {
  struct Case {
    std::string text;
    devshot::MissionPick pick;
  };
  // Each part is read on its own, and a part that cannot be read counts as 0 without spoiling the
  // other. Blanks around a number and a single plus are accepted; a minus, a fraction or a number
  // too large to hold is not. Nothing is limited to existing missions here, so 9,9 comes back
  // unchanged.
  const std::vector<Case> cases = {
      {"0,2", {0, 2}},       {"1,3", {1, 3}},
      {" +2 ,\t4 ", {2, 4}}, {"7", {7, 0}},
      {"1,2,3", {1, 2}},     {"a,b", {0, 0}},
      {"-1,2", {0, 2}},      {"++1,2", {0, 2}},
      {"1,", {1, 0}},        {",3", {0, 3}},
      {"9,9", {9, 9}},       {"", {0, 0}},
      {"1.0,2", {0, 2}},     {"99999999999999999999,1", {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(devshot::read_mission_pick(c.text), c.pick);
  }
}

TEST(DevOps, NumberFormsOfVectorsAndPhases) {
  // Whole numbers keep their .0, small ones are written out without an exponent, and a negative
  // zero keeps its sign.
  EXPECT_EQ(devshot::vec2_text({-3.0f, 0.0f}), "Vec2(-3.0, 0.0)");
  EXPECT_EQ(devshot::vec2_text({0.1f, 123.25f}), "Vec2(0.1, 123.25)");
  EXPECT_EQ(devshot::vec2_text({1.5e-5f, -0.0f}), "Vec2(0.000015, -0.0)");
  EXPECT_EQ(devshot::phase_name(sim::Phase::Menu), "Menu");
  EXPECT_EQ(devshot::phase_name(sim::Phase::Playing), "Playing");
  EXPECT_EQ(devshot::phase_name(sim::Phase::Over), "Over");
}

TEST(DevOps, MeanPositionAndMiners) {
  sim::GameRes g = sim::new_game_state();
  g.players.resize(2);
  // An empty list gives the origin, so callers need not check for it and there is no division by
  // zero.
  EXPECT_EQ(devshot::mean_position(g, {}), (util::Vec2{0.0f, 0.0f}));
  EXPECT_EQ(devshot::first_miner(g), std::nullopt);
  // This miner is placed first but belongs to player 1, so the search must pass over it and find
  // the first one of player 0.
  sim::spawn_ship(g, 1, 0, sim::kKindMiner, 1.0f, 1.0f);
  const std::uint64_t a = sim::spawn_ship(g, 0, 0, sim::kKindMiner, 2.0f, 4.0f);
  const std::uint64_t b = sim::spawn_ship(g, 0, 0, sim::kKindMiner, 4.0f, -8.0f);
  EXPECT_EQ(devshot::first_miner(g), a);
  EXPECT_EQ(devshot::mean_position(g, {a, b}), (util::Vec2{3.0f, -2.0f}));
}

TEST(DevOps, NearestOreFieldSkipsGasButNotSpentFields) {
  sim::GameRes g = sim::new_game_state();
  EXPECT_EQ(devshot::nearest_ore_field(g, {}), std::nullopt);
  // Field 1 is nearest to the origin but holds gas. Fields 2 and 3 are both 10 away, and the lower
  // index wins although that field is spent.
  g.fields.resize(4);
  g.fields[0].pos = {100.0f, 0.0f};
  g.fields[1].pos = {1.0f, 0.0f};
  g.fields[1].gas = true;
  g.fields[2].pos = {0.0f, 10.0f};
  g.fields[2].active = false;  // spent
  g.fields[3].pos = {-10.0f, 0.0f};
  EXPECT_EQ(devshot::nearest_ore_field(g, {}), 2u);  // the first of equal distances
  // From here field 0 is only 10 away, so the answer depends on the given point and not on the
  // origin.
  EXPECT_EQ(devshot::nearest_ore_field(g, {90.0f, 0.0f}), 0u);
}

TEST(DevOps, BrokenStlReplacesAFile) {
  const vq_test::TempDir dir;
  const std::filesystem::path file = dir.path() / "falsch.stl";
  // The old content is longer than the new one, so anything left over from it would show in the
  // text read back.
  ASSERT_FALSE(engine::platform::write_file_atomic(file, "solid lang und gut"));
  devshot::write_broken_stl(file);
  EXPECT_EQ(vq_test::read_text(file), "kaputt");
  // The folder is missing, so the write fails. That must neither throw nor create the folder.
  devshot::write_broken_stl(dir.path() / "fehlt" / "falsch.stl");  // ignored
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "fehlt"));
}

TEST(DevOps, MapIndexByName) {
  EXPECT_EQ(devshot::map_index_by_name("kein Name"), 0u);
  EXPECT_EQ(devshot::map_index_by_name("Mauerring"), devshot::map_index_by_name("Mauerring"));
  // An unknown name also gives 0, so only a map at another index shows that a name was really
  // found.
  EXPECT_NE(devshot::map_index_by_name("Mauerring"), 0u);
  EXPECT_EQ(devshot::map_index_by_name("mauerring"), 0u);
}

}  // namespace
