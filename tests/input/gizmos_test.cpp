/*
 * Scenes with a selection, an order, a rally point or a pending placement are drawn through
 * input::draw_order_gizmos, and the recorded lines are compared with expected shapes. draw()
 * records into a fresh Gizmos, and read() folds that flat line list back into circles and single
 * lines. Circles keep their drawing order, so the tests index them: the ring under a selected
 * object comes before the ring at the end of its order line. The folding depends on a circle being
 * exactly 40 flat segments that start at +x, which the first test pins down.
 */
#include "input/gizmos.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "sim/combat.hpp"

namespace {

using input_test::kEnemy;
using input_test::kMe;
using input_test::Scene;

// The tests compare colours with ==, so these must match the drawn floats exactly. A move line has
// the green of an own ring, told apart only by alpha 0.6.
constexpr glm::vec4 kOwn{0.35f, 1.0f, 0.55f, 1.0f};
constexpr glm::vec4 kGold{1.0f, 0.82f, 0.4f, 1.0f};
constexpr glm::vec4 kMoveLine{0.35f, 1.0f, 0.55f, 0.6f};
constexpr glm::vec4 kAttackLine{1.0f, 0.3f, 0.3f, 0.6f};
constexpr glm::vec4 kInvalid{1.0f, 0.3f, 0.3f, 1.0f};

// The frame's drawing read back as circles (40 segments in a row) and single lines.
struct Circle {
  glm::vec3 centre;
  float radius;
  glm::vec4 colour;
};
// Each list keeps drawing order, but how circles and lines alternated is lost.
struct Drawing {
  std::vector<Circle> circles;
  std::vector<engine::gizmo::Line> lines;
};

Drawing read(const engine::gizmo::Gizmos& g) {
  Drawing d;
  const auto& all = g.lines();
  std::size_t i = 0;
  while (i < all.size()) {
    // A circle: 40 segments closing on their start, all on one height.
    if (i + 40 <= all.size() && all[i + 39].b == all[i].a && all[i].a.y == all[i + 20].a.y &&
        all[i].a != all[i].b) {
      const glm::vec3 first = all[i].a;          // angle 0: (cx + r, cy, cz)
      const glm::vec3 opposite = all[i + 20].a;  // angle π: (cx − r, cy, cz)
      // Half the x distance gives the radius: centre x 3 with radius 5 has ends at 8 and −2, so (8
      // + 2) / 2 = 5.
      d.circles.push_back({(first + opposite) * 0.5f, (first.x - opposite.x) * 0.5f, all[i].color});
      i += 40;
    } else {
      d.lines.push_back(all[i]);
      ++i;
    }
  }
  return d;
}

// Nothing carries over between calls, so a test can change the scene and draw it again.
Drawing draw(const Scene& s, sim::Phase phase = sim::Phase::Playing) {
  engine::gizmo::Gizmos g;
  input::draw_order_gizmos(s.game, s.state, phase, g);
  return read(g);
}

// For points that went through sine, cosine or other arithmetic; plain copied end points are
// compared exactly instead.
void expect_near(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Gizmos, ACircleIsTheFortyPointGroundRing) {
  engine::gizmo::Gizmos g;
  g.circle({3.0f, 2.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, 5.0f, kOwn);
  ASSERT_EQ(g.lines().size(), 40u);
  for (int i = 0; i < 40; ++i) {
    // Steps of 9 degrees: i = 10 is a quarter turn and must lie at (3, 2, 4), so the ring runs
    // from +x towards +z.
    const double a = 2.0 * 3.14159265358979323846 * i / 40;
    expect_near(g.lines()[i].a, glm::vec3(3.0f + 5.0f * float(std::cos(a)), 2.0f,
                                          -1.0f + 5.0f * float(std::sin(a))));
  }
  // Exact equality, because read() recognises a circle by comparing these two points with ==.
  EXPECT_EQ(g.lines().back().b, g.lines().front().a);
}

TEST(Gizmos, RingsUnderSelectedObjectsInTheirOwnersColours) {
  Scene s;
  const std::uint64_t ally = s.add_player(0, 0);
  const std::uint64_t second_enemy = s.add_player(2, 2);
  const auto ship = s.add(kMe, 2, 0.0f, 0.0f);
  s.game.objects[ship].altitude = 4.0f;
  s.game.objects[ship].bob_phase = 0.5f;
  s.game.time = 2.0f;
  const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
  const auto friend_ship = s.add(ally, 2, 10.0f, 0.0f);
  const auto enemy = s.add(kEnemy, 2, 20.0f, 0.0f);
  const auto enemy2 = s.add(second_enemy, 2, 30.0f, 0.0f);
  const auto unseen = s.add(kEnemy, 2, 50.0f, 0.0f);
  s.game.objects[unseen].visible = false;
  const auto docked = s.add(kMe, 9, 60.0f, 0.0f);
  s.game.objects[docked].docked = true;
  // Seven objects are selected but five rings are expected: the unseen enemy and the docked ship
  // get none, although both stay in the selection.
  input::set_selection(s.game, {ship, yard, friend_ship, enemy, enemy2, unseen, docked});

  const Drawing d = draw(s);
  ASSERT_EQ(d.circles.size(), 5u);
  EXPECT_TRUE(d.lines.empty());
  // The ring follows the bobbing hull: 4 + 0.35 · sin(3.3) is about 3.94, and the ring lies 0.6
  // below that, near 3.34.
  const float bob = 4.0f + 0.35f * float(std::sin(double(1.4f * 2.0f + 0.5f)));
  expect_near(d.circles[0].centre, {0.0f, bob - 0.6f, 0.0f});
  EXPECT_NEAR(d.circles[0].radius, 1.35f * s.game.objects[ship].radius, 1e-4f);
  EXPECT_EQ(d.circles[0].colour, kOwn);
  // A structure's ring has a fixed height of 0.3 and a tighter factor, 1.15 instead of the ship's
  // 1.35.
  expect_near(d.circles[1].centre, {40.0f, 0.3f, 0.0f});
  EXPECT_NEAR(d.circles[1].radius, 1.15f * s.game.objects[yard].radius, 1e-4f);
  EXPECT_EQ(d.circles[2].colour, glm::vec4(0.35f, 0.72f, 1.0f, 1.0f));
  EXPECT_EQ(d.circles[3].colour, glm::vec4(1.0f, 0.25f, 0.25f, 1.0f));
  const util::Vec3 orange = sim::relation_color(s.game, second_enemy);
  EXPECT_EQ(d.circles[4].colour, glm::vec4(orange.x, orange.y, orange.z, 1.0f));
  EXPECT_NE(d.circles[4].colour, d.circles[3].colour);
  EXPECT_GT(orange.x, orange.y);  // orange: much red, some green
  EXPECT_GT(orange.y, orange.z);
}

TEST(Gizmos, OrderLinesByOrder) {
  Scene s;
  const util::Vec2 p{30.0f, -20.0f};
  const struct {
    const char* what;
    sim::Order order;
    std::optional<glm::vec4> colour;
  } cases[] = {
      {"move", sim::order::Move{p, 0}, kMoveLine},
      {"attack-move", sim::order::AttackMove{p, 0}, kAttackLine},
      {"attack-move taken over by the step", sim::order::AttackMove{p, 1}, std::nullopt},
      {"pending build", sim::order::PendingBuild{std::nullopt, p, 100.0f, 11}, kGold},
      {"hold", sim::order::Hold{}, std::nullopt},
      {"attack", sim::order::Attack{0}, std::nullopt},
      {"mining", sim::order::Mine{}, std::nullopt},
      {"idle", sim::order::Idle{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy per case, so no ship or order from an earlier case is drawn along.
    Scene t = s;
    const auto ship = t.add(kMe, 2, 0.0f, 0.0f);
    t.game.objects[ship].order = c.order;
    input::set_selection(t.game, {ship});
    const Drawing d = draw(t);
    if (!c.colour) {
      EXPECT_TRUE(d.lines.empty());
      // The one circle left is the selection ring; an order without a line has no end ring either.
      EXPECT_EQ(d.circles.size(), 1u);
      continue;
    }
    ASSERT_EQ(d.lines.size(), 1u);
    ASSERT_EQ(d.circles.size(), 2u);
    EXPECT_EQ(d.lines[0].a, glm::vec3(0.0f, 0.0f, 0.0f));
    // The order's ground point (30, −20) becomes x and z, raised to 0.3; the line's start stays at
    // the ship's own height.
    EXPECT_EQ(d.lines[0].b, glm::vec3(30.0f, 0.3f, -20.0f));
    EXPECT_EQ(d.lines[0].color, *c.colour);
    expect_near(d.circles[1].centre, {30.0f, 0.3f, -20.0f});
    EXPECT_NEAR(d.circles[1].radius, 1.2f, 1e-5f);
    EXPECT_EQ(d.circles[1].colour, *c.colour);
  }
}

TEST(Gizmos, RallyLinesBesideShipsAndNoneWithoutARally) {
  Scene s;
  const auto ship = s.add(kMe, 2, 0.0f, 0.0f);
  const auto yard = s.add(kMe, 12, 40.0f, 0.0f);
  const auto lab = s.add(kMe, 15, -40.0f, 0.0f);
  s.game.objects[yard].rally_kind = sim::kRallyPoint;
  s.game.objects[yard].rally_point = {50.0f, 30.0f};
  s.game.objects[lab].rally_kind = sim::kRallyNone;
  // A mixed selection: the ship must not suppress the yard's rally line, and the lab without a
  // rally must not add one.
  input::set_selection(s.game, {ship, yard, lab});
  const Drawing d = draw(s);
  ASSERT_EQ(d.lines.size(), 1u);
  EXPECT_EQ(d.lines[0].a, glm::vec3(40.0f, 0.35f * s.game.objects[yard].radius, 0.0f));
  EXPECT_EQ(d.lines[0].b, glm::vec3(50.0f, 0.3f, 30.0f));
  EXPECT_EQ(d.lines[0].color, kGold);
  EXPECT_EQ(d.circles.size(), 4u);  // three rings and the rally point
}

TEST(Gizmos, SelectedFieldAndPlacement) {
  Scene s;
  const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
  input::set_selection(s.game, {});
  const auto field = s.add_field(20.0f, 20.0f, 6.0f);
  s.game.fields[field].height = 0.5f;
  s.state.selected_field = field;
  Drawing d = draw(s);
  ASSERT_EQ(d.circles.size(), 1u);
  // The ring sits below the field's height by 0.4 of its radius: 0.5 − 2.4 = −1.9. Its own radius
  // is 1.5 · 6 = 9.
  expect_near(d.circles[0].centre, {20.0f, 0.5f - 0.4f * 6.0f, 20.0f});
  EXPECT_NEAR(d.circles[0].radius, 9.0f, 1e-4f);
  EXPECT_EQ(d.circles[0].colour, kGold);
  s.game.fields[field].active = false;
  EXPECT_TRUE(draw(s).circles.empty());
  // The index lies past the end of the field list, so drawing has to check the range before
  // reading the field.
  s.state.selected_field = 500;  // from another match
  EXPECT_TRUE(draw(s).circles.empty());
  s.state.selected_field.reset();

  (void)miner;
  // The field selection was cleared first, so the single circle counted here can only be the
  // placement ring.
  s.state.build_kind = 11;
  s.state.cursor_ground = util::Vec2{-40.0f, -40.0f};
  d = draw(s);
  ASSERT_EQ(d.circles.size(), 1u);
  expect_near(d.circles[0].centre, {-40.0f, 0.2f, -40.0f});
  EXPECT_NEAR(d.circles[0].radius, 5.0f, 1e-4f);
  EXPECT_EQ(d.circles[0].colour, kOwn);
  // Only the fog changes, which turns the same spot from green to red.
  s.game.fog.cells.assign(s.game.fog.cells.size(), sim::kFogUnexplored);
  EXPECT_EQ(draw(s).circles.at(0).colour, kInvalid);
  s.game.fog.cells.assign(s.game.fog.cells.size(), sim::kFogExplored);
  // The field was switched off above and must be active again to block the placement.
  s.game.fields[field].active = true;
  s.state.cursor_ground = util::Vec2{20.0f, 20.0f};  // on a field
  EXPECT_EQ(draw(s).circles.at(0).colour, kInvalid);
  // The build kind is still set, but without a ground point under the cursor there is nowhere to
  // draw the ring.
  s.state.cursor_ground.reset();
  EXPECT_TRUE(draw(s).circles.empty());
}

TEST(Gizmos, DrawnInOverAndNotInTheMenu) {
  Scene s;
  const auto ship = s.add(kMe, 2, 0.0f, 0.0f);
  input::set_selection(s.game, {ship});
  EXPECT_EQ(draw(s, sim::Phase::Over).circles.size(), 1u);
  // The selection is still in place, so the phase alone keeps the drawing empty.
  const Drawing menu = draw(s, sim::Phase::Menu);
  EXPECT_TRUE(menu.circles.empty());
  EXPECT_TRUE(menu.lines.empty());
}

}  // namespace
