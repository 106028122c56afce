/*
 * Checks how objects and fields are selected: the list functions on the selection, projection and
 * picking, clicks, boxes, double clicks, control groups and centring with Space. The lower-level
 * tests call the input functions directly; the others send clicks and keys through a Scene and
 * read the selection, the state and the camera. Objects are known by their numbers, and old
 * numbers may outlive them in selections and groups, so dead and unknown ones come up repeatedly.
 * Time matters for repeated clicks and keys: tests raise the scene's clock to keep two presses
 * apart.
 */
#include "input/selection.hpp"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/render/camera_math.hpp"
#include "fixture.hpp"

namespace {

using engine::KeyCode;
using input::Ids;
using input::Pick;
using input::Point2;
using input_test::kEnemy;
using input_test::kMe;
using input_test::Scene;

Point2 offset(Point2 p, float dx, float dy) {
  return {p.x + dx, p.y + dy};
}

TEST(Selection, SetSelectionKeepsLiveObjectsInOrderAndMovesTheFlags) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  const auto b = s.add(kMe, 2, 10.0f, 0.0f);
  const auto dead = s.add(kMe, 2, 20.0f, 0.0f);
  s.game.objects[dead].alive = false;
  // Written directly, past set_selection, to leave an unknown number in the old selection. Taking
  // the flags off the old members must skip it instead of reaching past the objects.
  s.game.selection = {a, 999};  // a stale number from an earlier match
  input::set_selection(s.game, {b, dead, 999, b, a});
  // Dead and unknown numbers drop out and the rest keep their order. Duplicates are not removed: b
  // was passed twice and stays twice, so callers that need unique entries must see to it
  // themselves.
  EXPECT_EQ(s.game.selection, (Ids{b, b, a}));
  EXPECT_TRUE(s.game.objects[a].selected && s.game.objects[b].selected);
  EXPECT_FALSE(s.game.objects[dead].selected);
  input::set_selection(s.game, {});
  EXPECT_TRUE(s.game.selection.empty());
  EXPECT_FALSE(s.game.objects[a].selected || s.game.objects[b].selected);
}

TEST(Selection, OwnQueriesFollowSelectionOrder) {
  Scene s;
  const auto base = s.add(kMe, 10, -40.0f, 0.0f);
  const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
  const auto fighter = s.add(kMe, 2, 10.0f, 0.0f);
  const auto enemy = s.add(kEnemy, 2, 20.0f, 0.0f);
  // The order differs from the order in which the objects were added, so a query that walks the
  // objects instead of the selection would fail.
  input::set_selection(s.game, {fighter, enemy, base, miner});
  EXPECT_EQ(input::own_selected_ids(s.game), (Ids{fighter, base, miner}));
  EXPECT_EQ(input::own_selected_ships(s.game), (Ids{fighter, miner}));
  EXPECT_EQ(input::own_selected_structures(s.game), (Ids{base}));
  const Ids own = input::own_selected_ids(s.game);
  EXPECT_EQ(input::keep_miners(s.game, own), (Ids{miner}));
  EXPECT_TRUE(input::has_miner(s.game, own));
  EXPECT_FALSE(input::has_miner(s.game, Ids{fighter, base}));
  EXPECT_EQ(input::prefer_ships(s.game, own), (Ids{fighter, miner}));
  // Without a ship in the list the result is empty, not the list itself; a caller that wants the
  // structures then has to choose them on its own.
  EXPECT_TRUE(input::prefer_ships(s.game, Ids{base}).empty());
  const util::Vec2 sum = input::position_sum(s.game, own);
  // The sum is 10 - 40 + 0 = -30. It is not divided by the count.
  EXPECT_EQ(sum.x, -30.0f);
  EXPECT_EQ(sum.z, 0.0f);
}

TEST(Selection, ProjectionIsTheEnginesAndTheGroundPointLiesUnderTheCursor) {
  Scene s;
  s.cam.yaw = 0.6f;
  // The view is derived from the camera, so a changed yaw has no effect on it until it is
  // refreshed.
  s.refresh_view();
  for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(30, 5, -20), glm::vec3(-50, 0, 40)}) {
    const auto ours = input::project(s.view, p);
    const auto engines =
        engine::world_to_viewport(s.view.world_from_view, s.view.projection, s.view.size, p);
    ASSERT_TRUE(ours && engines);
    EXPECT_EQ(*ours, *engines);
    // Only points at height 0 can make the way back. The ray through the screen point of (30, 5,
    // -20) meets the ground somewhere else, farther from the camera.
    if (p.y != 0.0f) continue;
    const auto ground = input::cursor_ground_point(s.view, {ours->x, ours->y});
    ASSERT_TRUE(ground);
    EXPECT_NEAR(ground->x, p.x, 1e-2f);
    EXPECT_NEAR(ground->z, p.z, 1e-2f);
  }
  // Behind the camera nothing projects.
  EXPECT_FALSE(input::project(s.view, glm::vec3(0.0f, 500.0f, 800.0f)));
}

TEST(Selection, NoGroundPointAboveTheHorizonOrAlongIt) {
  Scene s;
  // A camera at height 10 looking straight along the ground: the centre row is the horizon.
  const glm::mat4 level =
      engine::look_at_transform(glm::vec3(0, 10, 0), glm::vec3(0, 10, -1), glm::vec3(0, 1, 0));
  const input::View v = input::make_view(level, engine::Perspective{}, s.window);
  EXPECT_FALSE(input::cursor_ground_point(v, {800.0f, 100.0f}));  // sky
  EXPECT_FALSE(input::cursor_ground_point(v, {800.0f, 450.0f}));  // along the ground
  EXPECT_TRUE(input::cursor_ground_point(v, {800.0f, 800.0f}));
  // A camera whose pose is not finite gives no point either.
  glm::mat4 broken = level;
  // Column 3 of the matrix is the position, so this makes the camera height NaN. Comparisons such
  // as less-than are false for NaN, so a plain range check on the distance could let it through.
  broken[3][1] = NAN;
  EXPECT_FALSE(input::cursor_ground_point(input::make_view(broken, {}, s.window), {800, 800}));
}

// What cannot be picked here: a drone, docked or not, an enemy that is not visible, and a dead
// ship. Each of them stands apart from the living ships, so a wrong pick shows as its own number.
TEST(Selection, PickingSkipsDronesAndUnseenEnemiesAndTakesTheNearest) {
  Scene s;
  const auto ship = s.add(kMe, 2, 0.0f, 0.0f);
  const auto docked = s.add(kMe, 9, 30.0f, 0.0f);
  s.game.objects[docked].docked = true;
  const auto drone = s.add(kMe, 9, 40.0f, 0.0f);
  const auto hidden = s.add(kEnemy, 2, -30.0f, 0.0f);
  s.game.objects[hidden].visible = false;
  const auto seen = s.add(kEnemy, 2, -30.0f, 20.0f);
  const auto dead = s.add(kMe, 2, 15.0f, 20.0f);
  s.game.objects[dead].alive = false;
  const auto field = s.add_field(15.0f, 20.0f);

  const struct {
    std::uint64_t at;
    Pick expected;
  } cases[] = {
      {ship, {Pick::What::Object, ship}},
      {docked, {}},
      {drone, {}},
      {hidden, {}},
      {seen, {Pick::What::Object, seen}},
      {dead, {Pick::What::Field, field}},  // a dead ship over a field leaves the field
  };
  for (const auto& c : cases) {
    EXPECT_EQ(input::pick_at_cursor(s.game, s.view, s.screen_of(c.at), true), c.expected) << c.at;
  }
  // The last argument decides whether fields count. With false, the field under the dead ship is
  // left out and nothing is picked.
  EXPECT_EQ(input::pick_at_cursor(s.game, s.view, s.screen_of(dead), false), Pick{});

  // Two ships close together: the one nearer the cursor wins; on a tie the earlier one.
  const auto left = s.add(kMe, 2, 50.0f, 0.0f);
  const auto right = s.add(kMe, 2, 51.0f, 0.0f);
  const Point2 l = s.screen_of(left), r = s.screen_of(right);
  // The cursor is moved one pixel away from the other ship, so that the nearer one is clear
  // although both may be within reach.
  EXPECT_EQ(input::pick_at_cursor(s.game, s.view, offset(l, -1.0f, 0.0f), false).index, left);
  EXPECT_EQ(input::pick_at_cursor(s.game, s.view, offset(r, 1.0f, 0.0f), false).index, right);
  // The twin stands exactly on the left ship, so both are equally far from the cursor and the
  // lower number wins.
  const auto twin = s.add(kMe, 2, 50.0f, 0.0f);
  EXPECT_EQ(input::pick_at_cursor(s.game, s.view, l, false).index, left);
  (void)twin;
}

TEST(Selection, AnUnexploredFieldIsNotPicked) {
  Scene s;
  const auto field = s.add_field(20.0f, -10.0f);
  const Point2 at = s.screen_of_ground(20.0f, -10.0f);
  // The same point is picked once before the fog changes, which shows that the later empty result
  // comes from the fog and not from a missed field.
  EXPECT_EQ(input::pick_at_cursor(s.game, s.view, at, true), (Pick{Pick::What::Field, field}));
  s.game.fog.cells.assign(s.game.fog.cells.size(), sim::kFogUnexplored);
  EXPECT_EQ(input::pick_at_cursor(s.game, s.view, at, true), Pick{});
  s.left_click(at);
  EXPECT_FALSE(s.state.selected_field);
}

// The rows fit a limit on |dx| + |dy|, not on the straight distance: (-4, 2.9) adds up to 6.9 and
// is a click, (4, -3) adds up to 7 and is a box, though it is only 5 pixels long.
TEST(Selection, SixPixelsAreAClickSevenABox) {
  const struct {
    float dx, dy;
    bool click;
  } cases[] = {{6.0f, 0.0f, true},
               {3.0f, 3.0f, true},
               {-4.0f, 2.9f, true},
               {7.0f, 0.0f, false},
               {4.0f, -3.0f, false}};
  for (const auto& c : cases) {
    Scene s;
    const auto field = s.add_field(0.0f, 0.0f);
    const Point2 at = s.screen_of_ground(0.0f, 0.0f);
    s.drag(at, offset(at, c.dx, c.dy));
    // A click lands on the field; a box selects no field.
    EXPECT_EQ(s.state.selected_field, c.click ? std::optional<std::uint64_t>(field) : std::nullopt)
        << c.dx << ", " << c.dy;
    EXPECT_FALSE(s.state.drag_start);
  }
}

// A box that holds ships and structures selects the ships alone; structures are taken only when no
// ship is inside. With shift, the own part of the old selection stays in front and new objects
// follow.
TEST(Selection, BoxPrefersShipsAndShiftBoxAddsOwnObjectsOnly) {
  Scene s;
  const auto a = s.add(kMe, 2, -10.0f, 0.0f);
  const auto b = s.add(kMe, 3, 10.0f, 0.0f);
  const auto yard = s.add(kMe, 12, 0.0f, 25.0f);
  const auto depot = s.add(kMe, 11, 25.0f, 25.0f);
  const auto enemy = s.add(kEnemy, 2, -40.0f, -20.0f);
  const Point2 everything_from = s.screen_of_ground(-20.0f, -10.0f);
  const Point2 everything_to = s.screen_of_ground(35.0f, 35.0f);

  s.drag(everything_from, everything_to);
  EXPECT_EQ(s.game.selection, (Ids{a, b}));

  // This box starts at z = 15, below both ships at z = 0, so only the yard and the depot are left
  // inside.
  const Point2 structures_from = s.screen_of_ground(-15.0f, 15.0f);
  s.drag(structures_from, everything_to);
  EXPECT_EQ(s.game.selection, (Ids{yard, depot}));

  // An empty box: with shift nothing changes, without it the selection goes.
  const Point2 empty_from = s.screen_of_ground(-60.0f, -40.0f);
  const Point2 empty_to = s.screen_of_ground(-50.0f, -30.0f);
  s.key_down(KeyCode::ShiftLeft);
  s.drag(empty_from, empty_to);
  EXPECT_EQ(s.game.selection, (Ids{yard, depot}));
  s.key_up(KeyCode::ShiftLeft);
  s.drag(empty_from, empty_to);
  EXPECT_TRUE(s.game.selection.empty());

  // Shift-box over a and b with an enemy and b selected: b stays once, a joins, the enemy goes.
  input::set_selection(s.game, {enemy, b});
  s.key_down(KeyCode::ShiftLeft);
  s.drag(everything_from, everything_to);
  EXPECT_EQ(s.game.selection, (Ids{b, a}));
}

TEST(Selection, DoubleClickSelectsTheKindOnScreen) {
  Scene s;
  const auto a = s.add(kMe, 2, -10.0f, 0.0f);
  const auto b = s.add(kMe, 2, 10.0f, 0.0f);
  const auto far = s.add(kMe, 2, 250.0f, 250.0f);  // off screen
  const auto low = s.add(kMe, 2, 0.0f, 45.0f);     // behind the bottom panel
  const auto other_kind = s.add(kMe, 3, 0.0f, 10.0f);
  // The test depends on this ship being within the window but under the bottom panel, whose upper
  // edge is at 680. If the camera were changed, these checks would fail first.
  ASSERT_GT(s.screen_of(low).y, 680.0f);
  ASSERT_LT(s.screen_of(low).y, 900.0f);
  (void)far;
  (void)other_kind;

  // Gaps between the two clicks' frames; each click takes two frames of 0.02 s.
  const struct {
    float gap;
    bool twice;
  } cases[] = {{0.0f, true}, {0.28f, true}, {0.32f, false}, {1.0f, false}};
  // The two frames of a click add 0.04 s to the gap. A gap of 0.28 gives 0.32 s, which is within
  // the limit of 0.35 s; a gap of 0.32 gives 0.36 s, which is too late.
  for (const auto& c : cases) {
    // Without the reset, the first click of a row could pair with the last click of the row
    // before.
    s.state.last_click.reset();
    s.left_click(s.screen_of(a));
    s.now += c.gap;
    s.left_click(s.screen_of(a));
    EXPECT_EQ(s.game.selection, (c.twice ? Ids{a, b} : Ids{a})) << c.gap;
  }
  // A third click within 0.35 s of the second is a double click again.
  s.state.last_click.reset();
  s.left_click(s.screen_of(a));
  s.now += 0.32f;
  s.left_click(s.screen_of(a));
  ASSERT_EQ(s.game.selection, Ids{a});
  // The late second click has started a new pair, so this click, 0.04 s after it, completes a
  // double click.
  s.left_click(s.screen_of(a));
  EXPECT_EQ(s.game.selection, (Ids{a, b}));
}

TEST(Selection, DoubleClickOnAStructureOrAnEnemyIsASingleClick) {
  Scene s;
  const auto yard = s.add(kMe, 12, -20.0f, 0.0f);
  // A second yard, and below a second enemy ship, give a double click something more to select, so
  // that a wrong expansion would be seen.
  s.add(kMe, 12, 30.0f, 0.0f);
  const auto enemy = s.add(kEnemy, 2, 10.0f, 20.0f);
  s.add(kEnemy, 2, 20.0f, 20.0f);
  for (auto o : {yard, enemy}) {
    s.left_click(s.screen_of(o));
    s.left_click(s.screen_of(o));
    EXPECT_EQ(s.game.selection, Ids{o});
  }
}

TEST(Selection, ShiftClickTogglesOwnObjectsButNotBesideAnEnemy) {
  Scene s;
  const auto a = s.add(kMe, 2, -10.0f, 0.0f);
  const auto b = s.add(kMe, 2, 10.0f, 0.0f);
  const auto enemy = s.add(kEnemy, 2, 0.0f, 20.0f);
  s.left_click(s.screen_of(a));
  s.key_down(KeyCode::ShiftLeft);
  // The clock moves on a whole second so that the clicks count as separate ones and not as a
  // double click.
  s.now += 1.0f;
  s.left_click(s.screen_of(b));
  EXPECT_EQ(s.game.selection, (Ids{a, b}));
  s.now += 1.0f;
  s.left_click(s.screen_of(a));
  EXPECT_EQ(s.game.selection, Ids{b});
  // Shift-click on nothing keeps the selection.
  s.left_click(s.screen_of_ground(-60.0f, -30.0f));
  EXPECT_EQ(s.game.selection, Ids{b});

  input::set_selection(s.game, {enemy});
  s.now += 1.0f;
  s.left_click(s.screen_of(a));
  // Only own objects can be combined with shift. With an enemy selected, the click replaces the
  // selection instead of adding to it.
  EXPECT_EQ(s.game.selection, Ids{a});
}

TEST(Selection, ControlGroups) {
  Scene s;
  const auto a = s.add(kMe, 2, -10.0f, 0.0f);
  const auto b = s.add(kMe, 2, 30.0f, 10.0f);
  input::set_selection(s.game, {a, b});

  // Ctrl+0 and 0 do nothing.
  s.key_down(KeyCode::ControlLeft);
  s.tap(KeyCode::Digit0);
  s.key_up(KeyCode::ControlLeft);
  s.tap(KeyCode::Digit0);
  EXPECT_TRUE(s.messages().empty());
  EXPECT_EQ(s.game.selection, (Ids{a, b}));

  s.key_down(KeyCode::ControlRight);
  s.tap(KeyCode::Digit3);
  // The selection is emptied while ctrl is still held, so the next digit stores a group without
  // members.
  input::set_selection(s.game, {});
  s.tap(KeyCode::Digit5);  // an empty group is stored and still named
  s.key_up(KeyCode::ControlRight);
  EXPECT_EQ(s.messages(),
            (std::vector<std::string>{"Gruppe 3 gespeichert", "Gruppe 5 gespeichert"}));
  EXPECT_EQ(s.state.groups[3], (Ids{a, b}));
  EXPECT_TRUE(s.state.groups[5].empty());

  // Recall; a second press within 0.4 s centres the camera, a third within 0.4 s again.
  s.tap(KeyCode::Digit3);
  EXPECT_EQ(s.game.selection, (Ids{a, b}));
  EXPECT_EQ(s.cam.focus_x, 0.0f);
  s.now += 0.3f;
  s.tap(KeyCode::Digit3);
  // The camera goes to the mean position of the members: (-10 + 30) / 2 = 10 and (0 + 10) / 2 = 5.
  EXPECT_EQ(s.cam.focus_x, 10.0f);
  EXPECT_EQ(s.cam.focus_z, 5.0f);
  // The focus is moved away by hand, otherwise the next jump to the same place could not be told
  // from no jump.
  s.cam.focus_x = 0.0f;
  s.now += 0.3f;
  s.tap(KeyCode::Digit3);
  EXPECT_EQ(s.cam.focus_x, 10.0f);
  // Too late: selects, no jump.
  s.cam.focus_x = 0.0f;
  s.now += 0.5f;
  s.tap(KeyCode::Digit3);
  EXPECT_EQ(s.cam.focus_x, 0.0f);

  // The recall of an empty group clears the selection; the group is left as it was.
  s.tap(KeyCode::Digit5);
  EXPECT_TRUE(s.game.selection.empty());

  // All members dead: nothing selected, no jump, even on a double tap.
  s.game.objects[a].alive = s.game.objects[b].alive = false;
  s.tap(KeyCode::Digit3);
  s.tap(KeyCode::Digit3);
  EXPECT_TRUE(s.game.selection.empty());
  EXPECT_EQ(s.cam.focus_x, 0.0f);
  EXPECT_EQ(s.state.groups[3], (Ids{a, b}));

  // Numbers from an earlier, larger match are dead members too.
  s.state.groups[4] = {12345};
  s.tap(KeyCode::Digit4);
  EXPECT_TRUE(s.game.selection.empty());
}

TEST(Selection, SpaceCentresOnTheSelectionOrTheNearestBase) {
  Scene s;
  s.tap(KeyCode::Space);  // nothing selected, no base
  EXPECT_EQ(s.cam.focus_x, 0.0f);
  EXPECT_EQ(s.cam.focus_z, 0.0f);

  const auto far_base = s.add(kMe, 10, 200.0f, 200.0f);
  const auto near_base = s.add(kMe, 10, -100.0f, 20.0f);
  // The unfinished base is by far the closest to the camera focus at (0, 0), so it would win if
  // unfinished structures counted. Of the finished ones, the base about 102 units away beats the
  // one about 283 units away.
  const auto unfinished = s.add(kMe, 10, 10.0f, 10.0f, false);
  (void)far_base;
  (void)unfinished;
  s.tap(KeyCode::Space);
  EXPECT_EQ(s.cam.focus_x, s.game.objects[near_base].pos.x);
  EXPECT_EQ(s.cam.focus_z, s.game.objects[near_base].pos.z);

  const auto a = s.add(kMe, 2, 40.0f, 0.0f);
  const auto b = s.add(kMe, 2, 60.0f, 30.0f);
  input::set_selection(s.game, {a, b});
  s.tap(KeyCode::Space);
  // A selection goes before any base. The focus is the mean of both ships: (40 + 60) / 2 = 50 and
  // (0 + 30) / 2 = 15.
  EXPECT_EQ(s.cam.focus_x, 50.0f);
  EXPECT_EQ(s.cam.focus_z, 15.0f);
}

TEST(Selection, StaleNumbersAreNeverFollowed) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  // The scene has a single object and no field, so these numbers point past the end of both lists.
  // The click has to work without using them as an index.
  s.state.last_click = 999;
  s.state.selected_field = 77;
  s.game.selection = {999, a};
  s.left_click(s.screen_of(a));
  EXPECT_EQ(s.game.selection, Ids{a});
  s.state.selected_field = 77;
  s.key_down(KeyCode::ShiftLeft);
  // With shift held the old selection is looked through for members to keep. The unknown number is
  // neither followed nor carried over into the new selection.
  s.game.selection = {5000};
  s.left_click(s.screen_of(a));
  EXPECT_EQ(s.game.selection, Ids{a});
}

}  // namespace
