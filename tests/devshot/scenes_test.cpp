// The developer scenes without a window: what each set-up builds, where the camera stands,
// which pictures are asked for at which moment, and when the run ends.
#include "devshot/scenes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "devshot/devshot.hpp"
#include "devshot/devshot_fixture.hpp"
#include "devshot/ops.hpp"
#include "input/camera.hpp"
#include "settings/test_env.hpp"

namespace {

using devshot_test::SceneEnv;
using devshot_test::SceneWorld;
using settings_test::ScopedEnv;
using Shots = std::vector<std::string>;

// The order is a variant, so this asks only which alternative it holds at the moment. The tests
// below use it to tell the ships a scene has placed from those that got other orders.
bool holds_hold(const sim::SimObject& o) {
  return std::holds_alternative<sim::order::Hold>(o.order);
}

// The lookup is checked by the address of the scene function it yields, so no scene has to run.
// Two words may share one function, as acht and vier do.
TEST(SceneDispatch, WordsAreComparedWholeWithTheirCase) {
  using devshot::scene_for;
  EXPECT_EQ(scene_for(std::nullopt), &devshot::scene_default);
  EXPECT_EQ(scene_for("team"), &devshot::scene_team);
  EXPECT_EQ(scene_for("acht"), scene_for("vier"));
  EXPECT_EQ(scene_for("lanhost"), scene_for("lanclient"));
  // The faction words get the same function as an unknown word. The line-up therefore has to read
  // the word again itself to choose its faction, which LineupScene checks further down.
  for (const char* other : {"", "Team", "team ", "guardians", "menschen", "skarrniden", "xyz"}) {
    EXPECT_EQ(scene_for(other), &devshot::scene_lineup) << other;
  }
  // Every word of the table has its own line, and "zurueck" runs nothing here.
  std::vector<std::string_view> words;
  // Sorting puts equal words next to each other, so a search for equal neighbours that reaches the
  // end proves that no word is listed twice.
  for (const devshot::SceneEntry& e : devshot::scene_table()) words.push_back(e.word);
  std::sort(words.begin(), words.end());
  EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
  // The word has to be found in its own right. If it were missing from the lookup it would get the
  // line-up like any unknown word, and a battle would be built here.
  EXPECT_NE(scene_for("zurueck"), &devshot::scene_lineup);
  EXPECT_NE(scene_for("zurueck"), &devshot::scene_default);
}

TEST(SceneDispatch, ZurueckBuildsNothingHere) {
  const SceneEnv env("zurueck");
  SceneWorld w;
  // Thirty seconds is far past the moment at which the other scenes have done their set-up, so a
  // step still at 0 means that nothing was started at all.
  w.frames(30, 1.0f);
  EXPECT_EQ(w.dev.step, 0u);
  EXPECT_TRUE(w.shots().empty());
  EXPECT_FALSE(w.quitting());
}

TEST(DefaultScene, SmallBattleFourPicturesAndQuit) {
  // An unset word is not the same as an empty one: unset gives this default battle, empty gives
  // the line-up.
  const SceneEnv env(std::nullopt);
  SceneWorld w;
  w.prefix = "bilder/lauf";
  // A quarter second is exact in binary, so the moments are met exactly and must be passed.
  w.frames(4, 0.25f);
  EXPECT_EQ(w.dev.step, 0u);  // 1.0 is not past 1.0
  w.frames(1, 0.25f);
  ASSERT_EQ(w.dev.step, 1u);
  EXPECT_EQ(w.world.resource<sim::Phase>(), sim::Phase::Playing);
  const sim::GameRes& g = w.game();
  EXPECT_EQ(g.match_counter, 1u);
  ASSERT_GE(g.names.size(), 2u);
  EXPECT_EQ(g.names[0], "Test");
  EXPECT_EQ(g.names[1], "Computer");
  EXPECT_FALSE(g.computers_active);
  EXPECT_EQ(g.players[0].faction, 1);
  int carriers = 0, own_fighters = 0, enemy_fighters = 0;
  // The selection stores object indices, so the loop counts by index. Flag and list must agree in
  // both directions, and a count of exactly 1 also catches an object listed twice. Every living
  // object of player 0 that is no structure belongs in the list.
  for (std::uint64_t i = 0; i < g.objects.size(); ++i) {
    const sim::SimObject& o = g.objects[i];
    const bool listed = std::count(g.selection.begin(), g.selection.end(), i) == 1;
    EXPECT_EQ(o.selected, listed) << i;
    EXPECT_EQ(listed, o.owner == 0 && o.alive && !sim::is_structure(o.kind)) << i;
    if (o.owner == 0 && o.kind == sim::kKindCarrier) {
      ++carriers;
      EXPECT_EQ(o.drone_timer, 0.0f);
    }
    // From here on only interceptors matter. Each side attacks towards its own point, so an order
    // given to the wrong side shows up in the coordinates.
    if (o.kind != sim::kKindInterceptor) continue;
    const auto* am = std::get_if<sim::order::AttackMove>(&o.order);
    // ASSERT leaves the test at once, which keeps the reads of the point below from going through
    // a null pointer.
    ASSERT_NE(am, nullptr);
    if (o.owner == 0) {
      ++own_fighters;
      EXPECT_EQ(am->point, (util::Vec2{-120.0f, -125.0f}));
    } else {
      ++enemy_fighters;
      EXPECT_EQ(am->point, (util::Vec2{-150.0f, -150.0f}));
    }
  }
  EXPECT_EQ(carriers, 2);
  EXPECT_EQ(own_fighters, 6);
  EXPECT_EQ(enemy_fighters, 10);
  // The list is in ascending object index, not in the order in which the ships were chosen.
  EXPECT_TRUE(std::is_sorted(g.selection.begin(), g.selection.end()));
  EXPECT_EQ(w.cam().pitch, 0.98f);

  // Timer 1.25 now; 4.0 is reached after 11 more frames and passed with the 12th.
  w.frames(11, 0.25f);
  EXPECT_TRUE(w.shots().empty());
  EXPECT_EQ(w.cam().focus_x, -190.0f);
  EXPECT_EQ(w.cam().distance, 150.0f);
  EXPECT_EQ(w.cam().yaw, 0.7853982f);
  w.frames(1, 0.25f);
  EXPECT_EQ(w.shots(), Shots{"bilder/lauf_1.png"});
  const int frames = w.until_quit(0.25f, 100);
  EXPECT_EQ(w.shots(), (Shots{"bilder/lauf_1.png", "bilder/lauf_2.png", "bilder/lauf_3.png",
                              "bilder/lauf_4.png"}));
  EXPECT_EQ(w.cam().distance, 330.0f);
  EXPECT_EQ(w.dev.timer, 11.75f);  // the first quarter past 11.5
  EXPECT_GT(frames, 0);
  EXPECT_EQ(w.cam().pitch, 0.98f);
}

// After the set-up the timer stands at 21.5, past all four picture moments and past the end at
// 11.5. Still only one step is taken per frame: one picture in the long frame, three in the next
// three, and the end in a frame of its own.
TEST(DefaultScene, ALongFramePassesOneMomentPerFrame) {
  const SceneEnv env(std::nullopt);
  SceneWorld w;
  w.frames(1, 1.5f);  // set-up
  w.frames(1, 20.0f);
  EXPECT_EQ(w.shots().size(), 1u);
  w.frames(3, 0.01f);
  EXPECT_EQ(w.shots().size(), 4u);
  EXPECT_FALSE(w.quitting());
  w.frames(1, 0.01f);
  EXPECT_TRUE(w.quitting());
}

TEST(FeuerScene, TwelveHeldGunshipsAndThreePictures) {
  const SceneEnv env("feuer");
  SceneWorld w;
  w.frames(1, 0.5f);
  // The pose is checked after half a second, before the set-up has run, so the scene must set the
  // camera in every phase and not only when it builds the ships.
  EXPECT_EQ(w.cam().focus_x, -158.0f);  // from the first frame on
  EXPECT_EQ(w.cam().yaw, -0.9f);
  EXPECT_EQ(w.cam().distance, 30.0f);
  w.frames(2, 0.5f);
  ASSERT_EQ(w.dev.step, 1u);
  const sim::GameRes& g = w.game();
  EXPECT_TRUE(g.fog_off);
  EXPECT_FALSE(g.computers_active);
  // Counted by faction, 0 to 2. Faction and owner are separate things here: the ships of faction 1
  // belong to player 1, those of factions 0 and 2 both to player 0.
  int gunships[3] = {0, 0, 0};
  for (const sim::SimObject& o : g.objects) {
    if (o.kind != sim::kKindGunship) continue;
    EXPECT_TRUE(holds_hold(o));
    ++gunships[o.faction];
    EXPECT_EQ(o.owner, o.faction == 1 ? 1u : 0u);
  }
  EXPECT_EQ(gunships[0], 4);
  EXPECT_EQ(gunships[1], 4);
  EXPECT_EQ(gunships[2], 4);
  w.until_quit(0.5f, 100);
  EXPECT_EQ(w.shots(), (Shots{"shots/x_feuer1.png", "shots/x_feuer2.png", "shots/x_feuer3.png"}));
  // With frames of half a second the timer holds only multiples of 0.5, which are exact in binary,
  // so it can be compared without a tolerance.
  EXPECT_EQ(w.dev.timer, 7.5f);
}

TEST(KlickScene, InspectedFieldAndOpenChat) {
  const SceneEnv env("klick");
  SceneWorld w;
  w.frames(3, 0.5f);
  ASSERT_EQ(w.dev.step, 1u);
  // The set-up puts the timer back to 0, so the moments that follow count from the set-up and not
  // from the start of the run.
  EXPECT_EQ(w.dev.timer, 0.0f);
  const sim::GameRes& g = w.game();
  EXPECT_TRUE(g.messages.empty());
  EXPECT_TRUE(g.computers_active);
  const auto field = w.world.resource<input::InputState>().selected_field;
  ASSERT_TRUE(field);
  // The field must be the same one the helper finds from the first start place. The camera checks
  // below then use its position, so they hold on whatever map the scene picks.
  EXPECT_EQ(field, devshot::nearest_ore_field(g, g.starts.front()));
  const sim::ResourceField& f = g.fields[*field];
  EXPECT_EQ(f.amount, f.start_amount * 0.6f);
  EXPECT_EQ(w.cam().focus_x, f.pos.x);
  EXPECT_EQ(w.cam().focus_z, f.pos.z);
  EXPECT_EQ(w.cam().distance, 60.0f);
  EXPECT_EQ(w.cam().target_distance, 60.0f);
  const chat::ChatState& chat = w.chat();
  EXPECT_TRUE(chat.open);
  EXPECT_EQ(chat.input, "/spawn schlachtkreuzer 2");
  // The largest value lies far beyond the end of the input, so it cannot be used as an index into
  // the text as it stands.
  EXPECT_EQ(chat.cursor, std::numeric_limits<std::size_t>::max());
  ASSERT_EQ(chat.lines.size(), 1u);
  EXPECT_EQ(chat.lines[0].colour, chat::kNoticeColour);
  EXPECT_NE(chat.lines[0].text.find("/spawn"), std::string::npos);
  w.frames(4, 0.5f);
  EXPECT_TRUE(w.shots().empty());  // 2.0 is not past 2.0
  w.frames(1, 0.5f);
  EXPECT_EQ(w.shots(), Shots{"shots/x_klick.png"});
  // The picture sets the timer back once more. The end then comes in the third frame after it, at
  // 1.5 s.
  EXPECT_EQ(w.dev.timer, 0.0f);
  EXPECT_EQ(w.until_quit(0.5f, 100), 3);
}

TEST(SchauScene, ModelShowFromFivePoses) {
  const SceneEnv env("schau");
  SceneWorld w;
  w.frames(3, 0.5f);
  EXPECT_TRUE(w.game().model_show);
  std::vector<float> distances;
  Shots expected;
  // Each round runs until one more picture is asked for and reads the distance right after that
  // frame, so it is the distance that belongs to this picture.
  for (int s = 1; s <= 5; ++s) {
    const std::size_t before = w.shots().size();
    while (w.shots().size() == before) w.frames(1, 0.1f);
    distances.push_back(w.cam().distance);
    expected.push_back("shots/x_s" + std::to_string(s) + ".png");
  }
  EXPECT_EQ(w.shots(), expected);
  EXPECT_EQ(distances, (std::vector<float>{420.0f, 150.0f, 120.0f, 120.0f, 120.0f}));
  EXPECT_EQ(w.cam().pitch, 0.9f);
  // The fifth picture is not the end. The run goes on until the timer is past 10.5.
  EXPECT_FALSE(w.quitting());
  w.until_quit(0.1f, 200);
  EXPECT_GT(w.dev.timer, 10.5f);
}

// The sites form a grid: the column comes from the kind of structure, the row from the faction.
TEST(BauScene, NineSitesWithBuilders) {
  const SceneEnv env("bau");
  SceneWorld w;
  w.frames(3, 0.5f);
  const sim::GameRes& g = w.game();
  EXPECT_TRUE(g.messages.empty());
  int sites = 0;
  for (std::uint64_t i = 0; i < g.objects.size(); ++i) {
    const sim::SimObject& o = g.objects[i];
    // Finished structures, and ships of any kind, are no sites and are passed over.
    if (o.finished || !sim::is_structure(o.kind)) continue;
    ++sites;
    // The column sets both the progress and x. A shipyard of faction 2 is in column 1 and row 2,
    // so it has a progress of 0.45 and stands at x = 100, z = 140.
    const int column = o.kind == sim::kKindMainBase ? 0 : o.kind == sim::kKindShipyard ? 1 : 2;
    EXPECT_EQ(o.build_progress, 0.2f * static_cast<float>(column) + 0.25f);
    EXPECT_EQ(o.pos.x, 40.0f * static_cast<float>(column) + 60.0f);
    EXPECT_EQ(o.pos.z, 40.0f * static_cast<float>(o.faction) + 60.0f);
    int builders = 0;
    for (const sim::SimObject& b : g.objects) {
      // A builder names its site by object index, so the match is made with i. For any other order
      // the pointer is null and the object is skipped.
      const auto* c = std::get_if<sim::order::Construct>(&b.order);
      if (c == nullptr || c->site != i) continue;
      ++builders;
      EXPECT_EQ(c->resume, 0u);
      EXPECT_EQ(b.kind, sim::kKindMiner);
      EXPECT_EQ(b.faction, o.faction);
      // The builder stands 14 units beside its site along x, in the same faction's row.
      EXPECT_EQ(b.pos.x, o.pos.x - 14.0f);
    }
    EXPECT_EQ(builders, 1);
  }
  EXPECT_EQ(sites, 9);
  w.until_quit(0.5f, 100);
  EXPECT_EQ(w.shots(), (Shots{"shots/x_bau1.png", "shots/x_bau2.png", "shots/x_bau3.png",
                              "shots/x_bau4.png"}));
  // The last pose is at the row of faction 2: 40 · 2 + 60 = 140.
  EXPECT_EQ(w.cam().focus_z, 140.0f);
}

TEST(NahScene, OneKindNamedInAnyAsciiCase) {
  const SceneEnv env("nah");
  const ScopedEnv kind("VANTORQUEL_DEVKIND", "TRäGER");
  const ScopedEnv yaw("VANTORQUEL_DEVYAW", "1.25");
  SceneWorld w;
  // This scene needs two steps before anything stands: the first passes the opening second, and
  // the next frame places the ships of the kind to be shown.
  w.frames(3, 0.5f);  // step 1
  w.frames(1, 0.5f);  // its set-up
  ASSERT_EQ(w.dev.step, 2u);
  // Camera distance and spacing both grow with the radius, so that small and large ships fit the
  // picture alike. A radius of 10 would give a distance of 71 and a spacing of 30.
  const float r = sim::kind_stats(sim::kKindCarrier).radius;
  EXPECT_EQ(w.cam().yaw, 1.25f);
  EXPECT_EQ(w.cam().distance, 6.5f * r + 6.0f);
  int carriers = 0;
  for (const sim::SimObject& o : w.game().objects) {
    if (o.kind != sim::kKindCarrier) continue;
    ++carriers;
    EXPECT_EQ(o.altitude, 0.0f);
    EXPECT_EQ(o.cruise_altitude, 0.0f);
    EXPECT_EQ(o.heading, 0.9f);
    EXPECT_TRUE(holds_hold(o));
    // The three factions stand side by side around x = 120: faction 0 one spacing below, faction 1
    // on it, faction 2 one spacing above.
    EXPECT_EQ(o.pos.x, static_cast<float>(o.faction - 1) * (2.7f * r + 3.0f) + 120.0f);
  }
  EXPECT_EQ(carriers, 3);
  w.until_quit(0.5f, 100);
  // The number in the name is the ship's place in the ship order, not its kind number, and it
  // stays the same when only one kind is shown.
  EXPECT_EQ(w.shots(), Shots{"shots/x_11_Carrier.png"});
}

TEST(NahScene, KindNumbersUnknownNamesAndTheFullRun) {
  {
    const SceneEnv env("nah");
    // A number names the object kind. The picture still carries 06, the place of that kind in the
    // ship order.
    const ScopedEnv kind("VANTORQUEL_DEVKIND", "17");
    const ScopedEnv yaw("VANTORQUEL_DEVYAW", "1,25");  // unreadable: 0
    SceneWorld w;
    w.frames(4, 0.5f);
    EXPECT_EQ(w.cam().yaw, 0.0f);
    w.until_quit(0.5f, 100);
    EXPECT_EQ(w.shots(), Shots{"shots/x_06_Torpedo.png"});
  }
  {
    const SceneEnv env("nah");
    // This names a structure and not a ship, so there is nothing to show and the run ends without
    // a picture.
    const ScopedEnv kind("VANTORQUEL_DEVKIND", "Hauptbasis");
    // Five frames of a quarter second are needed to get past 1.0, as 1.0 itself is not enough, and
    // five more for the second wait: 10 in all.
    SceneWorld w;
    // Step 1 after a second, then the end one second later.
    EXPECT_EQ(w.until_quit(0.25f, 100), 10);
    EXPECT_TRUE(w.shots().empty());
  }
  {
    // Without a wanted kind the scene goes through the whole ship order, one picture for each
    // place from 00 to 12.
    const SceneEnv env("nah");
    SceneWorld w;
    w.until_quit(0.5f, 400);
    const Shots shots = w.shots();
    ASSERT_EQ(shots.size(), 13u);
    EXPECT_EQ(shots.front(), "shots/x_00_Drone.png");
    EXPECT_EQ(shots[10], "shots/x_10_Cruiser.png");
    EXPECT_EQ(shots.back(), "shots/x_12_Capital.png");
  }
}

// The two switches are independent: one picks the faction of player 0, the other what is selected.
// An unset value leaves faction 0 and a miner.
TEST(BaukarteScene, FactionAndSelection) {
  struct Case {
    std::optional<std::string> faction;
    std::optional<std::string> select;
    sim::Faction own;
    sim::ObjectKind selected;
    std::vector<std::uint8_t> queue;
  };
  // Both words are compared with their case, so Guardians and Werft count as unknown and give the
  // same result as unset switches.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, 0, sim::kKindMiner, {}},
      {"guardians", "werft", 2, sim::kKindShipyard, {1, 2, 3}},
      {"skarrniden", "dock", 1, sim::kKindLargeShipyard, {6, 18, 19}},
      {"Guardians", "Werft", 0, sim::kKindMiner, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faction.value_or("-") + " " + c.select.value_or("-"));
    const SceneEnv env("baukarte");
    const ScopedEnv faction("VANTORQUEL_DEVFACTION", c.faction);
    const ScopedEnv select("VANTORQUEL_DEVSELECT", c.select);
    SceneWorld w;
    w.frames(3, 0.5f);
    const sim::GameRes& g = w.game();
    EXPECT_EQ(g.players[0].faction, c.own);
    EXPECT_EQ(g.players[1].faction, 0);
    EXPECT_FALSE(g.computers_active);
    ASSERT_EQ(g.selection.size(), 1u);
    const sim::SimObject& picked = g.objects[g.selection.front()];
    EXPECT_TRUE(picked.selected);
    EXPECT_EQ(picked.kind, c.selected);
    EXPECT_EQ(picked.owner, 0u);
    std::vector<std::uint8_t> queue;
    for (const sim::QueueEntry& q : picked.queue) queue.push_back(q.kind);
    EXPECT_EQ(queue, c.queue);
    // With a miner selected the scene also fixes the money at 140. The miner is the first one of
    // player 0, not just any.
    if (c.selected == sim::kKindMiner) {
      EXPECT_EQ(g.players[0].money, 140.0f);
      EXPECT_EQ(g.selection.front(), devshot::first_miner(g));
    } else {
      EXPECT_TRUE(picked.finished);
      const util::Vec2 p = g.starts.front();
      // The structure is 45 units closer to the origin than the start place, measured as a
      // difference of two lengths. Those go through square roots, hence the tolerance.
      EXPECT_NEAR(sim::length(p) - sim::length(picked.pos), 45.0f, 0.01f);
    }
    w.until_quit(0.5f, 100);
    EXPECT_EQ(w.shots(), Shots{"shots/x_baukarte.png"});
  }
}

TEST(MissionScene, CampaignAndMissionLimited) {
  struct Case {
    std::optional<std::string> value;
    std::string id;
  };
  // The value counts from 0 and the id from 1, so campaign 1 with mission 1 is skarrniden-2.
  // Numbers that are too large are brought down to the last campaign and mission, a missing
  // mission counts as 0, and a third number is ignored.
  const std::vector<Case> cases = {
      {std::nullopt, "menschen-3"},
      {"9,9", "guardians-5"},
      {"1", "skarrniden-1"},
      {"1,1,4", "skarrniden-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    const SceneEnv env("mission");
    const ScopedEnv mission("VANTORQUEL_DEVMISSION", c.value);
    SceneWorld w;
    w.frames(3, 0.5f);
    const sim::GameRes& g = w.game();
    ASSERT_TRUE(g.mission);
    EXPECT_EQ(g.mission->id, c.id);
    EXPECT_EQ(g.names.front(), "Testpilot");
    // The expected pose starts as a copy of the present camera, so fields that the start pose
    // leaves alone compare equal. Applying the pose must then change nothing.
    input::CamState expected = w.cam();
    input::start_camera_pose(expected, g.starts.front().x, g.starts.front().z);
    EXPECT_EQ(w.cam(), expected);
  }
}

TEST(LineupScene, FactionsShipsStructuresAndChat) {
  struct Case {
    std::string word;
    sim::Faction faction;
  };
  for (const Case& c : std::vector<Case>{
           {"menschen", 0}, {"skarrniden", 1}, {"", 2}, {"guardians", 2}, {"Team", 2}}) {
    SCOPED_TRACE(c.word);
    const SceneEnv env(c.word);
    SceneWorld w;
    w.frames(3, 0.5f);
    const sim::GameRes& g = w.game();
    EXPECT_EQ(g.players[0].faction, c.faction);
    EXPECT_FALSE(g.computers_active);
    // The line-up's ships stand on z = 0 in the ship order, spaced by their widths.
    std::vector<sim::ObjectKind> ships;
    // The position is rebuilt as a running sum. Each width is added once before and once after its
    // ship, so neighbours stand the sum of their two widths apart. Widths of 3 and 5 would put the
    // first ships at -49 and -41. The additions must run in the same order as in the scene, as the
    // floats are compared exactly.
    float x = -52.0f;
    for (const sim::SimObject& o : g.objects) {
      // The row z = 0 and the hold order together pick out the line-up from everything else that
      // the match has put on the map.
      if (o.pos.z != 0.0f || !holds_hold(o)) continue;
      ships.push_back(o.kind);
      x += devshot::lineup_ship_width(o.kind);
      EXPECT_EQ(o.pos.x, x);
      x += devshot::lineup_ship_width(o.kind);
      EXPECT_EQ(o.heading, 0.6f);
      EXPECT_EQ(o.faction, c.faction);
    }
    EXPECT_EQ(ships,
              std::vector<sim::ObjectKind>(devshot::kShipOrder.begin(), devshot::kShipOrder.end()));
    ASSERT_EQ(g.selection.size(), 1u);
    EXPECT_EQ(g.objects[g.selection.front()].kind, sim::kKindLab);
    EXPECT_EQ(g.objects[g.selection.front()].pos.z, 50.0f);

    const chat::ChatState& chat = w.chat();
    ASSERT_EQ(chat.lines.size(), 4u);
    EXPECT_EQ(chat.lines[0].colour, chat::kNoticeColour);
    EXPECT_EQ(chat.lines[2].colour, chat::kErrorColour);  // "spawnx" is no command
    EXPECT_EQ(chat.lines[3].text, "Test: Hallo zusammen!");
    EXPECT_EQ(chat.lines[3].colour, chat::kTextColour);
    // This text is still in the open input line and has not been sent, so it adds no fifth line to
    // the chat.
    EXPECT_EQ(chat.input, "/spawn träger 2");
    EXPECT_TRUE(chat.open);

    w.until_quit(0.5f, 100);
    EXPECT_EQ(w.shots(), (Shots{"shots/x_g1.png", "shots/x_g2.png", "shots/x_g3.png",
                                "shots/x_g4.png", "shots/x_g5.png"}));
  }
}

TEST(AbbauScene, FollowsAMiningMinerOnceThereIsOne) {
  const SceneEnv env("abbau");
  SceneWorld w;
  w.frames(3, 0.5f);
  ASSERT_EQ(w.dev.step, 1u);
  EXPECT_FALSE(w.game().computers_active);
  // No miner is at work yet, so distance and angle are checked on their own first. They do not
  // depend on there being a miner to follow.
  EXPECT_EQ(w.cam().distance, 16.0f);
  EXPECT_EQ(w.cam().yaw, 2.2f);
  // Put a miner to work by hand: the camera goes to it in the next frame.
  sim::GameRes& g = w.game();
  const std::uint64_t miner = *devshot::first_miner(g);
  // The order is written straight into its mining state, so the test need not wait for a miner to
  // fly to a field.
  g.objects[miner].order = sim::order::Mine{0, 1.0f, sim::order::kMineMining};
  w.frames(1, 0.5f);
  EXPECT_EQ(w.cam().focus_x, g.objects[miner].pos.x);
  EXPECT_EQ(w.cam().focus_z, g.objects[miner].pos.z);
  w.until_quit(0.5f, 100);
  EXPECT_EQ(w.shots(), (Shots{"shots/x_abbau1.png", "shots/x_abbau2.png"}));
}

}  // namespace
