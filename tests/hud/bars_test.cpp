/*
 * Checks which objects get a bar above them, how wide and in which colours it is drawn, and how
 * the interface shows it. The first two tests go from a match and a camera pose through
 * bar_records to a plain list, without any interface. The last one runs bars_system on a whole
 * world and reads the result from the BarSlot and BarFill nodes, which exist from the start and
 * are only shown or hidden.
 */
#include <gtest/gtest.h>

#include <functional>

#include "hud/hud_world.hpp"
#include "sim/setup.hpp"
#include "ui/hud.hpp"

namespace {

using hud_test::same;
using hud_test::test_pose;

// Takes the HUD strip from the pose's own viewport height and at the same scale of 1 that
// bar_records gets, so that the strip and the projection describe the same screen.
std::vector<ui::BarRecord> records(const sim::GameRes& g,
                                   const ui::CameraPose& pose = test_pose()) {
  std::vector<ui::BarRecord> out;
  ui::bar_records(g, pose, input::usual_hud_strip(pose.viewport.y, 1.0f), 1.0f, out);
  return out;
}

TEST(Bars, WhichObjectsGetBars) {
  // The change is applied after the spawn and before the records are taken. Owner 0 is the local
  // player, owner 1 the opponent.
  struct Case {
    const char* name;
    std::function<void(sim::GameRes&, sim::SimObject&)> change;
    std::uint8_t kind;
    std::uint64_t owner;
    std::size_t bars;
    bool progress;
  };
  // Read together, the rows give the rule: a ship earns its bar by selection or damage, a drone by
  // damage alone, a healthy structure by work in progress. An opponent's object must be visible as
  // well.
  const std::vector<Case> cases = {
      {"healthy ship", [](auto&, auto&) {}, sim::kKindInterceptor, 0, 0, false},
      {"selected ship", [](auto&, auto& o) { o.selected = true; }, sim::kKindInterceptor, 0, 1,
       false},
      {"damaged ship", [](auto&, auto& o) { o.hull -= 1.0f; }, sim::kKindInterceptor, 0, 1, false},
      {"selected drone", [](auto&, auto& o) { o.selected = true; }, sim::kKindDrone, 0, 0, false},
      {"damaged drone", [](auto&, auto& o) { o.hull -= 1.0f; }, sim::kKindDrone, 0, 1, false},
      {"damaged drone out of its carrier",
       [](auto&, auto& o) {
         o.hull -= 1.0f;
         o.carrier = 0;
       },
       sim::kKindDrone, 0, 1, false},
      {"damaged drone in its carrier",
       [](auto&, auto& o) {
         o.hull -= 1.0f;
         o.carrier = 0;
         // The only difference from the case before: same damage, same carrier, but a docked drone
         // loses its bar.
         o.docked = true;
       },
       sim::kKindDrone, 0, 0, false},
      {"healthy structure", [](auto&, auto&) {}, sim::kKindShipyard, 0, 0, false},
      {"producing structure",
       [](auto&, auto& o) {
         o.queue.push_back({2, 0});
       },
       sim::kKindShipyard, 0, 1, true},
      {"enemy structure with queue",
       [](auto&, auto& o) {
         // The opponent's structure is visible here, so it is the queue that must not count: what
         // an opponent produces stays undisclosed.
         o.queue.push_back({2, 0});
         o.visible = true;
       },
       sim::kKindShipyard, 1, 0, false},
      {"visible enemy site",
       [](auto&, auto& o) {
         // Unlike a queue, construction does show on an opponent's structure, as a progress bar.
         o.finished = false;
         o.visible = true;
       },
       sim::kKindShipyard, 1, 1, true},
      {"hidden enemy damaged", [](auto&, auto& o) { o.hull -= 10.0f; }, sim::kKindInterceptor, 1, 0,
       false},
      {"dead",
       [](auto&, auto& o) {
         o.hull -= 10.0f;
         o.alive = false;
       },
       sim::kKindInterceptor, 0, 0, false},
  };
  for (const Case& c : cases) {
    sim::GameRes g = hud_test::two_player_match();
    const std::uint64_t i = sim::is_structure(c.kind)
                                ? sim::spawn_structure(g, c.owner, 0, c.kind, 0, 0, true)
                                : sim::spawn_ship(g, c.owner, 0, c.kind, 0, 0);
    c.change(g, g.objects[i]);
    const auto r = records(g);
    // The name tells which row failed, since all rows share this line.
    ASSERT_EQ(r.size(), c.bars) << c.name;
    if (!r.empty()) {
      EXPECT_EQ(r[0].has_progress, c.progress) << c.name;
    }
  }
}

TEST(Bars, CullingWidthsColoursAndTheCap) {
  sim::GameRes g = hud_test::two_player_match();
  const auto add = [&](float x, float z) {
    const auto i = sim::spawn_ship(g, 0, 0, sim::kKindInterceptor, x, z);
    g.objects[i].selected = true;
    return i;
  };
  add(0, 0);
  add(0, 400);   // behind the camera
  add(0, -700);  // far up the screen, above the top bar
  add(2000, 0);  // far beyond the right edge
  auto r = records(g);
  // All four ships are selected, so only their place on the screen can have dropped three of them.
  ASSERT_EQ(r.size(), 1u);
  // The camera looks straight at the origin, so the ship there sits in the middle of the 1600 wide
  // view.
  EXPECT_NEAR(r[0].x, 800.0f, 0.5f);
  EXPECT_GE(r[0].width, 30.0f);
  EXPECT_LE(r[0].width, 130.0f);

  // A far camera gives the minimum width, a close one the maximum.
  ui::CameraPose far = test_pose();
  // The camera is about 1140 from the origin here, against 250 in the test pose and 10 in the
  // close one below.
  far.world_from_view = engine::look_at_transform({0, 900, 700}, {0, 0, 0}, {0, 1, 0});
  EXPECT_EQ(records(g, far).at(0).width, 30.0f);
  ui::CameraPose close = test_pose();
  close.world_from_view = engine::look_at_transform({0, 8, 6}, {0, 0, 0}, {0, 1, 0});
  const auto near_records = records(g, close);
  if (!near_records.empty()) {
    EXPECT_EQ(near_records[0].width, 130.0f);
  }

  // Own hull colours at 60 % and 30 %; an enemy's colour is its player colour.
  sim::GameRes h = hud_test::two_player_match();
  const auto ship = sim::spawn_ship(h, 0, 0, sim::kKindInterceptor, 0, 0);
  // This reference points into the object list, so spawn nothing more into h while it is used: a
  // growing list may move its objects.
  sim::SimObject& o = h.objects[ship];
  o.hull = 0.6f * o.max_hull;
  EXPECT_TRUE(same(records(h).at(0).hull_colour, {1.0f, 0.82f, 0.25f, 1.0f}));
  o.hull = 0.3f * o.max_hull;
  EXPECT_TRUE(same(records(h).at(0).hull_colour, {1.0f, 0.3f, 0.25f, 1.0f}));
  // Just above 60 % is still green, so both limits belong to the lower band: exactly 0.6 is yellow
  // and exactly 0.3 red.
  o.hull = 0.61f * o.max_hull;
  EXPECT_TRUE(same(records(h).at(0).hull_colour, {0.3f, 1.0f, 0.45f, 1.0f}));
  // The hull stays at 61 %, which was green a moment ago; with the new owner the hull level no
  // longer decides the colour.
  o.owner = 1;
  o.visible = true;
  EXPECT_TRUE(same(records(h).at(0).hull_colour, {1.0f, 0.25f, 0.25f, 1.0f}));
  if (o.max_shield > 0.0f) {
    EXPECT_TRUE(records(h).at(0).has_shield);
    // The shield keeps the colour of faction 0, the one the ship was spawned with, although its
    // new owner plays faction 1.
    EXPECT_TRUE(same(records(h).at(0).shield_colour, ui::ui_color(ui::faction_color(0))));
  }

  // More than 160 qualifying objects: the first 160 of the list.
  sim::GameRes many = hud_test::two_player_match();
  // The ships share twenty places from x = -10 to 9, all close to the origin, so that the cap and
  // not the culling limits the count.
  for (int k = 0; k < 200; ++k) {
    const auto i = sim::spawn_ship(many, 0, 0, sim::kKindInterceptor, float(k % 20) - 10.0f, 0);
    many.objects[i].selected = true;
  }
  EXPECT_EQ(records(many).size(), 160u);
}

TEST(Bars, SystemPlacesSlotsAndHidesThemInTheMenu) {
  hud_test::HudWorld h;
  // bars_system takes the view from the world, so the window and a main camera must be there
  // before it runs.
  h.w.insert_resource(engine::PrimaryWindow{.physical_width = 1600, .physical_height = 900});
  h.w.spawn(engine::Camera{}, engine::GlobalTransform{test_pose().world_from_view},
            world::MainCam{});
  // The last argument is false, unlike in the table above: the shipyard starts as a building site,
  // and its build_progress of 0.25 becomes a fill 25 % wide.
  const auto i = sim::spawn_structure(h.game(), 0, 0, sim::kKindShipyard, 0, 0, false);
  h.game().objects[i].build_progress = 0.25f;
  ui::bars_system(h.w);
  int shown = 0;
  for (auto [node, slot] : h.w.query<const engine::ui::Node, const ui::BarSlot>()) {
    if (node.display == engine::ui::Display::Flex) {
      ++shown;
      EXPECT_EQ(slot.slot, 0u);
    }
  }
  EXPECT_EQ(shown, 1);
  for (auto [node, fill] : h.w.query<const engine::ui::Node, const ui::BarFill>()) {
    if (fill.slot == 0 && fill.kind == ui::kBarProgress) {
      EXPECT_EQ(node.width, engine::ui::pct(25));
    }
  }
  // The slot shown a moment ago must disappear too, so the menu has to hide bars actively and not
  // just stop updating them.
  h.phase(sim::Phase::Menu);
  ui::bars_system(h.w);
  for (auto [node, slot] : h.w.query<const engine::ui::Node, const ui::BarSlot>()) {
    EXPECT_EQ(node.display, engine::ui::Display::None);
  }
}

}  // namespace
