/*
 * Checks how mouse and key input turns into queued commands, ground markers, messages and camera
 * moves. A test builds a Scene, adds objects, selects some of them, then feeds clicks and keys and
 * reads the queue, the armed states and the markers. The right-click table instead calls the order
 * function directly, with a prepared pick and ground point. Commands are only compared as queue
 * entries here, so costs and positions stay as the test set them. Armed states such as the build
 * kind live in the scene's state from frame to frame, and many checks concern when they are
 * dropped.
 */
#include "input/orders.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "input/card.hpp"
#include "sim/kinds.hpp"

namespace {

using engine::KeyCode;
using engine::MouseButton;
using input::Ids;
using input::Pick;
using input::Point2;
using input_test::kEnemy;
using input_test::kMe;
using input_test::Scene;
using sim::CommandRecord;
namespace cmd = sim::cmd;

constexpr util::Vec3 kGreen{0.3f, 1.0f, 0.55f};
constexpr util::Vec3 kRed{1.0f, 0.25f, 0.25f};
constexpr util::Vec3 kBlue{0.4f, 0.8f, 1.0f};
constexpr util::Vec3 kGold{1.0f, 0.82f, 0.38f};

// Expected markers lie on the ground plane: the height is fixed at 0, and the second component of
// the ground point becomes the z of the marker.
sim::effect::Marker marker_at(util::Vec2 p, util::Vec3 colour) {
  return {{p.x, 0.0f, p.z}, colour};
}

// One right click per row, with the selection, the pick and the ground point given and the full
// queue and marker list expected. Comparing whole lists means that an extra command or marker
// fails a row just as a missing one does.
TEST(Orders, RightClickTable) {
  Scene s;
  // The ship of this second player still gets an Attack command in the "ally" row: for a right
  // click, whatever does not belong to the local player is a target.
  const std::uint64_t ally = s.add_player(0, 0);
  const auto miner = s.add(kMe, 0, 0.0f, 0.0f);
  const auto fighter = s.add(kMe, 2, 5.0f, 0.0f);
  const auto other_ship = s.add(kMe, 3, 10.0f, 10.0f);
  const auto base = s.add(kMe, 10, -60.0f, 0.0f);
  const auto yard = s.add(kMe, 12, 60.0f, 0.0f);
  // The last argument false makes an unfinished structure. There are two sites because a click on
  // the ordinary one leaves a marker, while a click on the kind 10 site leaves none.
  const auto site = s.add(kMe, 14, 40.0f, 40.0f, false);
  const auto base_site = s.add(kMe, 10, -40.0f, 60.0f, false);
  const auto enemy = s.add(kEnemy, 2, 0.0f, -40.0f);
  const auto friend_ship = s.add(ally, 2, 20.0f, -40.0f);
  const auto field = s.add_field(-20.0f, -20.0f);
  const util::Vec2 ground{7.0f, 8.0f};
  // Positions are read from the scene instead of repeating the numbers, so that the expected
  // commands match exactly what the objects and fields hold after they were added.
  const util::Vec2 base_at = s.game.objects[base].pos;
  const util::Vec2 yard_at = s.game.objects[yard].pos;
  const util::Vec2 site_at = s.game.objects[site].pos;
  const util::Vec2 field_at = s.game.fields[field].pos;
  const util::Vec2 ship_at = s.game.objects[other_ship].pos;

  const Pick nothing{};
  auto object = [](std::uint64_t i) { return Pick{Pick::What::Object, i}; };
  // The order inside queued counts. A mixed selection is split into two records, the miners first
  // and the rest second, even where the selection names the fighter first: {fighter, miner} on the
  // field gives Mine for the miner, then Move for the fighter.
  const struct Case {
    const char* what;
    Ids selection;
    Pick pick;
    std::optional<util::Vec2> ground;
    std::vector<CommandRecord> queued;
    std::vector<sim::effect::Marker> markers;
  } cases[] = {
      {"ground",
       {miner, fighter},
       nothing,
       ground,
       {{{miner, fighter}, cmd::Move{ground, 0}}},
       {marker_at(ground, kGreen)}},
      {"sky", {miner, fighter}, nothing, std::nullopt, {}, {}},
      {"field",
       {fighter, miner},
       {Pick::What::Field, field},
       ground,
       {{{miner}, cmd::Mine{field}}, {{fighter}, cmd::Move{field_at, 0}}},
       {marker_at(field_at, kGold)}},
      {"field, fighters only",
       {fighter},
       {Pick::What::Field, field},
       ground,
       {{{fighter}, cmd::Move{field_at, 0}}},
       {marker_at(field_at, kGold)}},
      {"enemy",
       {miner, fighter},
       object(enemy),
       ground,
       {{{miner, fighter}, cmd::Attack{enemy}}},
       {marker_at(s.game.objects[enemy].pos, kRed)}},
      {"ally",
       {fighter},
       object(friend_ship),
       ground,
       {{{fighter}, cmd::Attack{friend_ship}}},
       {marker_at(s.game.objects[friend_ship].pos, kRed)}},
      {"own ship",
       {miner, fighter},
       object(other_ship),
       ground,
       {{{miner, fighter}, cmd::Move{ship_at, 0}}},
       {marker_at(ship_at, kGreen)}},
      {"own shipyard",
       {fighter},
       object(yard),
       ground,
       {{{fighter}, cmd::Move{yard_at, 0}}},
       {marker_at(yard_at, kGreen)}},
      {"own main base",
       {fighter, miner},
       object(base),
       ground,
       {{{miner}, cmd::MineNear{base_at}}, {{fighter}, cmd::Move{base_at, 0}}},
       {}},
      {"building site",
       {fighter, miner},
       object(site),
       ground,
       {{{miner}, cmd::Construct{site}}, {{fighter}, cmd::Move{site_at, 0}}},
       {marker_at(site_at, kGold)}},
      {"building site, no miner",
       {fighter},
       object(site),
       ground,
       {{{fighter}, cmd::Move{site_at, 0}}},
       {marker_at(site_at, kGreen)}},
      {"main-base site, no miner",
       {fighter},
       object(base_site),
       ground,
       {{{fighter}, cmd::Move{s.game.objects[base_site].pos, 0}}},
       {}},
      {"rally on ground",
       {yard, base},
       nothing,
       ground,
       {{{yard, base}, cmd::Rally{std::nullopt, ground}}},
       {marker_at(ground, kGold)}},
      {"rally on field",
       {yard},
       {Pick::What::Field, field},
       ground,
       {{{yard}, cmd::Rally{field, field_at}}},
       {marker_at(field_at, kGold)}},
      {"rally on an object",
       {yard},
       object(enemy),
       ground,
       {{{yard}, cmd::Rally{std::nullopt, s.game.objects[enemy].pos}}},
       {marker_at(s.game.objects[enemy].pos, kGold)}},
      {"rally to the sky", {yard}, nothing, std::nullopt, {}, {}},
      {"foreign selection", {enemy}, nothing, ground, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row works on a fresh copy of the scene, so commands, markers and selections of earlier
    // rows cannot leak into it. The object numbers in the table stay valid because the copy holds
    // the same objects.
    Scene t = s;
    input::set_selection(t.game, c.selection);
    input::issue_right_click(t.game, t.state, c.pick, c.ground);
    EXPECT_EQ(t.state.queue, c.queued);
    EXPECT_EQ(t.markers(), c.markers);
  }
}

// The key toggles the pause without a network role and also in the host lobby. In the two running
// network matches it changes nothing and shows one message instead.
TEST(Orders, PauseKeyInASingleMatchAndInANetworkGame) {
  const struct {
    std::uint8_t role;
    bool pauses;
  } cases[] = {{sim::kNetNone, true},
               {sim::kNetHostLobby, true},
               {sim::kNetHostMatch, false},
               {sim::kNetGuestMatch, false}};
  for (const auto& c : cases) {
    Scene s;
    s.net_role = c.role;
    s.tap_letter(U'I');
    EXPECT_EQ(s.paused.paused, c.pauses);
    EXPECT_EQ(s.messages().size(), c.pauses ? 0u : 1u);
    if (!c.pauses) {
      EXPECT_EQ(s.messages()[0], "Im LAN-Spiel gibt es keine Pause.");
    }
    // A second press ends the pause where the first one began it; in the network matches the game
    // simply stays unpaused.
    s.tap_letter(U'I');
    EXPECT_FALSE(s.paused.paused);
  }
  // A rebound pause key.
  Scene s;
  // Key bindings are kept outside the Scene, so the change would reach tests that run later in the
  // same process. The checks up to the reset use EXPECT, which carries on after a failure, so the
  // reset is still reached.
  settings::set_key_binding({settings::KeyTag::Pause}, U'Y');
  s.tap_letter(U'I');
  EXPECT_FALSE(s.paused.paused);
  s.tap_letter(U'Y');
  EXPECT_TRUE(s.paused.paused);
  settings::reset_key_bindings();
}

// Prepares something for each kind of input to act on: a selected ship, a stored group, an armed
// attack and a waiting card entry. While the pause lasts, none of the keys and clicks before
// Escape may queue a command or change the selection.
TEST(Orders, WhilePausedOnlyPauseAndEscapeActAndACardClickWaits) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  input::set_selection(s.game, {a});
  s.state.groups[2] = {a};
  s.state.attack_armed = true;
  s.paused.paused = true;
  const std::vector<input::CardEntry> card = input::command_card(s.game, s.state);
  // The entry is put in by hand, as if its button had been clicked. It has to survive the paused
  // frames, which is why blank is checked both during the pause and after it.
  s.state.pending_card = card[1];  // "Stopp"
  s.tap(KeyCode::Digit2);
  s.tap(KeyCode::Space);
  s.tap_letter(U'H');
  s.right_click(s.screen_of_ground(30.0f, 0.0f));
  s.left_click(s.screen_of_ground(30.0f, 0.0f));
  EXPECT_TRUE(s.state.queue.empty());
  EXPECT_EQ(s.game.selection, Ids{a});
  EXPECT_FALSE(s.state.pending_card.blank);
  EXPECT_EQ(s.cam.focus_x, 0.0f);
  // Escape still disarms the attack while the game is paused.
  s.tap(KeyCode::Escape);
  EXPECT_FALSE(s.state.attack_armed);

  // Ending the pause lets the waiting entry run. Exactly one Stop for the selected ship is in the
  // queue, so none of the clicks made during the pause was saved up along with it.
  s.tap_letter(U'I');
  EXPECT_FALSE(s.paused.paused);
  EXPECT_TRUE(s.state.pending_card.blank);
  EXPECT_EQ(s.state.queue, (std::vector<CommandRecord>{{{a}, cmd::Stop{}}}));
}

// Four separate conditions switch order input off: a match that is over, open settings, an open
// chat and the editor preview. Each pass sets just one of them, so each must be enough alone.
TEST(Orders, InactiveWhenNotPlayingOrAnotherWindowHasTheKeys) {
  for (int which = 0; which < 4; ++which) {
    Scene s;
    const auto a = s.add(kMe, 2, 0.0f, 0.0f);
    input::set_selection(s.game, {a});
    s.point(s.screen_of_ground(30.0f, 0.0f));
    s.button_down(MouseButton::Left);
    s.frame();
    // The drag must really have begun before input is switched off. Otherwise the later check that
    // it is gone would pass without showing anything, so a failure here ends the test.
    ASSERT_TRUE(s.state.drag_start);
    if (which == 0) s.phase = sim::Phase::Over;
    if (which == 1) s.settings_open = true;
    if (which == 2) s.chat_open = true;
    if (which == 3) s.game.editor_preview = true;
    s.tap_letter(U'X');
    s.tap_letter(U'I');
    s.right_click(s.screen_of_ground(30.0f, 0.0f));
    EXPECT_FALSE(s.state.drag_start) << which;
    EXPECT_TRUE(s.state.queue.empty()) << which;
    EXPECT_FALSE(s.paused.paused) << which;
  }
}

// The minimap turns with the camera, so the yaw of 0.5 goes into the conversion as well. Leaving
// it at 0 would hide a conversion that forgets the rotation.
TEST(Orders, MinimapRightClickOrdersAndLeftDragMovesTheCamera) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  input::set_selection(s.game, {a});
  s.cam.yaw = 0.5f;
  const input::Zones z = input::hud_zones(900.0f, 1.0f, 300.0f);
  // The scale is pixels per world unit: 200 pixels for 2.9 * 300 = 870 units, or about 0.23. Forty
  // pixels on the minimap are therefore about 174 units on the ground.
  EXPECT_EQ(z.map_scale, 200.0f / (2.9f * 300.0f));
  const Point2 spot{150.0f, 760.0f};
  const util::Vec2 world = input::minimap_to_world(z, spot, 0.5f);
  s.right_click(spot);
  ASSERT_EQ(s.state.queue.size(), 1u);
  EXPECT_EQ(s.state.queue[0], (CommandRecord{{a}, cmd::Move{world, 0}}));
  // Up on the minimap is the camera's forward direction.
  const util::Vec2 ahead = input::minimap_to_world(z, {110.0f, 700.0f}, 0.0f);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
  EXPECT_LT(ahead.z, 0.0f);

  s.point({110.0f, 700.0f});
  // The press happens on the minimap, and that decides what the whole drag does. It keeps moving
  // the camera after the cursor has left the minimap.
  s.button_down(MouseButton::Left);
  s.frame();
  s.point({20.0f, 880.0f});  // the dragged corner point, clamped to the map
  s.frame();
  s.point({800.0f, 300.0f});  // off the minimap the drag goes on
  s.frame();
  s.button_up(MouseButton::Left);
  s.frame();
  // The last cursor position lies far to the right of the minimap, so its world point is far
  // beyond the border. The camera focus must stop at 300 units on each axis instead of following
  // it.
  const util::Vec2 end = input::minimap_to_world(z, {800.0f, 300.0f}, 0.5f);
  EXPECT_EQ(s.cam.focus_x, std::clamp(end.x, -300.0f, 300.0f));
  EXPECT_EQ(s.cam.focus_z, std::clamp(end.z, -300.0f, 300.0f));
  // The release ends both kinds of drag state, and the ship stays selected: a drag that began on
  // the minimap is not taken for a selection box.
  EXPECT_FALSE(s.state.drag_start);
  EXPECT_FALSE(s.state.minimap_drag);
  EXPECT_EQ(s.game.selection, Ids{a});
}

// The same screen row can belong to the playing field at one scale and to a panel at another. At
// scale 1.5 the free strip runs from 60 to 570, so the rows 45 and 650 are both covered; at scale
// 1 both are free.
TEST(Orders, HudZonesFollowTheInterfaceScale) {
  const struct {
    float u;
    float y;
    bool selects;
  } cases[] = {
      {1.0f, 650.0f, true}, {1.5f, 650.0f, false}, {1.0f, 45.0f, true}, {1.5f, 45.0f, false}};
  for (const auto& c : cases) {
    Scene s;
    s.ui_scale = c.u;
    // A camera that puts the ship at the wanted screen row.
    const auto a = s.add(kMe, 2, 0.0f, 0.0f);
    // The ship is moved to the ground point under the wanted row, so that a click on the ship
    // lands on that row. The camera itself stays as it is.
    const auto ground = input::cursor_ground_point(s.view, {800.0f, c.y});
    ASSERT_TRUE(ground);
    s.game.objects[a].pos = *ground;
    s.left_click(s.screen_of(a));
    EXPECT_EQ(s.game.selection.size(), c.selects ? 1u : 0u) << c.u << " " << c.y;
  }
  const input::HudStrip usual = input::usual_hud_strip(900.0f, 1.5f);
  EXPECT_EQ(usual.top, 60.0f);
  EXPECT_EQ(usual.bottom, 570.0f);
  const input::Zones z = input::hud_zones(900.0f, 1.5f, 0.0f);
  // The minimap is a square of 200 * 1.5 = 300 pixels, 15 pixels from the left and from the bottom
  // edge. It spans 15 to 315 across and 585 to 885 down, with its edges included; x = 316 is
  // already outside.
  EXPECT_TRUE(input::on_minimap(z, {15.0f, 885.0f}));
  EXPECT_TRUE(input::on_minimap(z, {315.0f, 585.0f}));
  EXPECT_FALSE(input::on_minimap(z, {316.0f, 600.0f}));
  EXPECT_EQ(z.map_centre_x, 165.0f);
  EXPECT_EQ(z.map_centre_y, 735.0f);
}

TEST(Orders, AClickOnABlockingPanelReachesNothing) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  const auto b = s.add(kMe, 2, 20.0f, 0.0f);
  // Another ship than the clicked one is selected beforehand. A left click that gets through would
  // change the selection, and a right click that gets through would have a ship to give a command
  // to.
  input::set_selection(s.game, {b});
  s.over_ui = true;
  s.left_click(s.screen_of(a));
  s.right_click(s.screen_of_ground(-20.0f, 0.0f));
  EXPECT_EQ(s.game.selection, Ids{b});
  EXPECT_TRUE(s.state.queue.empty());
  EXPECT_FALSE(s.state.drag_start);
}

// Each refusal shows exactly one message and queues nothing. The placement stays armed, so the
// player can try another spot at once.
TEST(Orders, PlacementChecksBuildingRulesThenFogThenMoneyThenGas) {
  const util::Vec2 clear{40.0f, -20.0f};
  const util::Vec2 blocked{0.0f, 0.0f};  // on the yard below
  const struct {
    const char* what;
    util::Vec2 at;
    bool unexplored;
    sim::Faction faction;
    float money, gas;
    std::uint8_t kind;
    std::string message;
  } cases[] = {
      {"blocked in the fog", blocked, true, 0, 1000.0f, 500.0f, 11,
       "Hier kann nicht gebaut werden"},
      {"fog", clear, true, 0, 1000.0f, 500.0f, 11, "Unerforschtes Gebiet – erst erkunden"},
      // Step 11 keeps the placement only while the money suffices, so the money refusal is
      // the one of a structure that the step does not check: gas.
      {"gas", clear, false, 0, 1000.0f, 0.0f, 13, "Nicht genug Tritium"},
      {"gas, faction 1", clear, false, 1, 1000.0f, 0.0f, 13, "Nicht genug Sporengas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    s.game.players[kMe].faction = c.faction;
    s.game.players[kMe].money = c.money;
    s.game.players[kMe].gas = c.gas;
    s.add(kMe, 12, 0.0f, 0.0f);
    const auto miner = s.add(kMe, 0, 20.0f, 30.0f);
    // The miner has to be selected, because an armed placement is dropped in the next frame when
    // no miner is.
    input::set_selection(s.game, {miner});
    if (c.unexplored) s.game.fog.cells.assign(s.game.fog.cells.size(), sim::kFogUnexplored);
    s.state.build_kind = c.kind;
    s.left_click(s.screen_of_ground(c.at.x, c.at.z));
    EXPECT_EQ(s.messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(s.state.queue.empty());
    EXPECT_EQ(s.state.build_kind, c.kind);
    // The refused click is still used up by the placement and does not begin a selection box.
    EXPECT_FALSE(s.state.drag_start);
  }
}

TEST(Orders, ShiftKeepsPlacingWhileMoneyCoversTwo) {
  const float cost = sim::kind_money_cost(0, 11);
  const struct {
    float money;
    bool shift;
    bool armed;
  } cases[] = {{2.0f * cost, true, true}, {1.5f * cost, true, false}, {5.0f * cost, false, false}};
  for (const auto& c : cases) {
    Scene s;
    s.game.players[kMe].money = c.money;
    const auto miner = s.add(kMe, 0, 20.0f, 30.0f);
    const auto fighter = s.add(kMe, 2, 25.0f, 30.0f);
    // The fighter comes first in the selection, yet only the miner may appear in the Build record.
    input::set_selection(s.game, {fighter, miner});
    s.state.build_kind = 11;
    if (c.shift) s.key_down(KeyCode::ShiftLeft);
    const Point2 at = s.screen_of_ground(40.0f, -20.0f);
    s.left_click(at);
    ASSERT_EQ(s.state.queue.size(), 1u);
    const auto& build = std::get<cmd::Build>(s.state.queue[0].payload);
    EXPECT_EQ(s.state.queue[0].selection, Ids{miner});
    EXPECT_EQ(build.kind, 11);
    // The point went from the ground to the screen and back, so it is compared with a small
    // tolerance. The marker below must match the point in the command exactly.
    EXPECT_NEAR(build.point.x, 40.0f, 1e-2f);
    EXPECT_NEAR(build.point.z, -20.0f, 1e-2f);
    EXPECT_EQ(s.markers(), (std::vector<sim::effect::Marker>{marker_at(build.point, kGreen)}));
    EXPECT_EQ(s.state.build_kind, c.armed ? 11 : input::kNoBuild) << c.money;
  }
}

// An armed placement is checked anew every frame, even without a click. A selection without a
// miner ends it, and so does money just 1.0 short of the cost.
TEST(Orders, ArmedPlacementNeedsAMinerAndMoney) {
  Scene s;
  const auto miner = s.add(kMe, 0, 20.0f, 30.0f);
  const auto fighter = s.add(kMe, 2, 25.0f, 30.0f);
  input::set_selection(s.game, {fighter});
  s.state.build_kind = 11;
  s.frame();
  EXPECT_EQ(s.state.build_kind, input::kNoBuild);
  input::set_selection(s.game, {miner});
  s.state.build_kind = 10;
  s.game.players[kMe].money = sim::kind_money_cost(0, 10) - 1.0f;
  s.frame();
  EXPECT_EQ(s.state.build_kind, input::kNoBuild);
  // Right click disarms the placement before it orders anything.
  s.game.players[kMe].money = 1000.0f;
  s.state.build_kind = 11;
  s.right_click(s.screen_of_ground(0.0f, 0.0f));
  EXPECT_EQ(s.state.build_kind, input::kNoBuild);
  // The miner is still selected and could have moved to the clicked point, so the empty queue
  // shows that the right click was used up by disarming.
  EXPECT_TRUE(s.state.queue.empty());
}

// Runs through the armed clicks one after another in a single scene. The queue is emptied between
// the steps, because the checks count its entries or read the first one.
TEST(Orders, AttackMoveAndPatrol) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  const auto b = s.add(kMe, 2, 10.0f, 0.0f);
  const auto enemy = s.add(kEnemy, 2, -30.0f, -20.0f);

  // Attack-move on the single selected ship itself is a move to the ground there.
  input::set_selection(s.game, {a});
  s.state.attack_armed = true;
  s.left_click(s.screen_of(a));
  ASSERT_EQ(s.state.queue.size(), 1u);
  const auto& move = std::get<cmd::Move>(s.state.queue[0].payload);
  EXPECT_EQ(move.attack, 1);
  EXPECT_EQ(s.markers().back().colour, kRed);
  EXPECT_FALSE(s.state.attack_armed);
  s.state.queue.clear();

  // On one of two selected ships: the other attacks it.
  input::set_selection(s.game, {a, b});
  s.state.attack_armed = true;
  s.left_click(s.screen_of(a));
  // The clicked ship is taken out of the attackers, so it never gets a command to attack itself.
  // The target may be an own ship.
  EXPECT_EQ(s.state.queue, (std::vector<CommandRecord>{{{b}, cmd::Attack{a}}}));
  s.state.queue.clear();

  // With shift the attack-move stays armed.
  s.key_down(KeyCode::ShiftLeft);
  s.state.attack_armed = true;
  s.left_click(s.screen_of(enemy));
  // The first click must leave the attack armed for this one to queue a second command at all.
  s.left_click(s.screen_of_ground(20.0f, -30.0f));
  ASSERT_EQ(s.state.queue.size(), 2u);
  EXPECT_EQ(s.state.queue[0], (CommandRecord{{a, b}, cmd::Attack{enemy}}));
  EXPECT_TRUE(s.state.attack_armed);
  // Shift is released before the patrol step, which checks that a click without it disarms the
  // patrol.
  s.key_up(KeyCode::ShiftLeft);
  s.state.queue.clear();

  s.state.attack_armed = false;
  s.state.patrol_armed = true;
  s.left_click(s.screen_of_ground(20.0f, -30.0f));
  ASSERT_EQ(s.state.queue.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<cmd::Patrol>(s.state.queue[0].payload));
  EXPECT_EQ(s.markers().back().colour, kBlue);
  EXPECT_FALSE(s.state.patrol_armed);
  EXPECT_FALSE(s.state.drag_start);

  // Armed orders go when no own ship is left selected; right click and Escape disarm.
  s.state.patrol_armed = true;
  // An enemy can be selected but takes no orders, so the selection is not empty here and the
  // patrol must still be dropped.
  input::set_selection(s.game, {enemy});
  s.frame();
  EXPECT_FALSE(s.state.patrol_armed);
  input::set_selection(s.game, {a});
  s.state.attack_armed = true;
  s.right_click(s.screen_of_ground(20.0f, -30.0f));
  EXPECT_FALSE(s.state.attack_armed);
  s.state.queue.clear();
  s.state.patrol_armed = true;
  s.tap(KeyCode::Escape);
  EXPECT_FALSE(s.state.patrol_armed);
  EXPECT_TRUE(s.state.queue.empty());
}

// With ctrl held, the letter of a card entry does nothing, while a digit stores the selection as a
// group.
TEST(Orders, CtrlSilencesCardHotkeysButNotGroupKeys) {
  Scene s;
  const auto a = s.add(kMe, 2, 0.0f, 0.0f);
  input::set_selection(s.game, {a});
  s.key_down(KeyCode::ControlLeft);
  s.tap_letter(U'X');
  s.tap(KeyCode::Digit1);
  s.key_up(KeyCode::ControlLeft);
  EXPECT_TRUE(s.state.queue.empty());
  EXPECT_EQ(s.state.groups[1], Ids{a});
  // Without ctrl the same letter presses "Stopp"; only one entry per frame.
  s.letter(U'X');
  s.letter(U'H');
  s.frame();
  EXPECT_EQ(s.state.queue, (std::vector<CommandRecord>{{{a}, cmd::Stop{}}}));
}

// The stored ground point is cleared when the cursor leaves the window, so no later step can use
// an outdated position.
TEST(Orders, CursorOutsideTheWindowLeavesNoGroundPoint) {
  Scene s;
  s.point(s.screen_of_ground(0.0f, 0.0f));
  s.frame();
  ASSERT_TRUE(s.state.cursor_ground);
  s.hands.cursor_inside = false;
  s.frame();
  EXPECT_FALSE(s.state.cursor_ground);
  // Without a local player the system does nothing at all.
  s.game.local_player = 7;
  s.point(s.screen_of_ground(0.0f, 0.0f));
  s.frame();
  EXPECT_FALSE(s.state.cursor_ground);
}

}  // namespace
