/*
 * Checks what player commands do to a match: movement, mining, building, queues, research, and
 * input that must be refused. A test sets up a small match, sends a command through run, which
 * passes it to apply_command as one record, and reads orders, stocks and messages back. A
 * selection is a plain list of object numbers that may hold foreign, dead, repeated or nonexistent
 * entries, so much of the file pins what gets filtered out. For refusals the whole match state is
 * copied beforehand and compared afterwards, which also catches side effects that nobody thought
 * to list.
 */
#include "sim/player_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "small_match.hpp"

namespace {

using combat_test::SmallMatch;
using namespace sim;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Player 0 (local, faction 0) and an enemy, player 1, on a map of half-size 200.
SmallMatch duel(float money = 1000.0f, float gas = 1000.0f) {
  // Both sides start with the same stock. Prices are checked through what is left of it, so tests
  // of refunds pass 0 to read the refund directly.
  SmallMatch m;
  m.add_player(0, 0, money, gas);
  m.add_player(0, 1, money, gas);
  m.game.half_size = 200.0f;
  return m;
}

// The selection is handed over unfiltered, and the sender defaults to player 0. Tests of foreign
// or unknown senders pass the last argument.
void run(SmallMatch& m, std::vector<std::uint64_t> selection, CommandPayload payload,
         std::uint64_t player = 0) {
  apply_command(m.game, player, CommandRecord{std::move(selection), std::move(payload)});
}

// Returns the index in the field list, which is counted separately from object numbers: the first
// field and the first object are both 0.
std::uint64_t add_field(SmallMatch& m, float x, float z, bool active = true, bool gas = false) {
  ResourceField f;
  f.pos = {x, z};
  f.radius = 3.0f;
  f.amount = 500.0f;
  f.active = active;
  f.gas = gas;
  m.game.fields.push_back(f);
  return m.game.fields.size() - 1;
}

// ------------------------------------------------------------------------------------ moves

TEST(MoveCommand, OneShipGoesToThePointItself) {
  // The attack flag is a number, and a nonzero value turns the move into an attack move. A lone
  // ship gets the clicked point without a formation offset, and its old target is dropped in both
  // cases.
  for (const std::uint8_t attack : {0, 1}) {
    SmallMatch m = duel();
    const std::uint64_t s = m.add(0, kKindInterceptor, 10, 10);
    m.obj(s).target = 5;
    run(m, {s}, cmd::Move{{50, 60}, attack});
    if (attack != 0) {
      EXPECT_EQ(m.obj(s).order, (Order{order::AttackMove{{50, 60}, 0}}));
    } else {
      EXPECT_EQ(m.obj(s).order, (Order{order::Move{{50, 60}, 0}}));
    }
    EXPECT_FALSE(m.obj(s).target.has_value());
  }
}

TEST(MoveCommand, FiveShipsFormThreeColumnsAndTwoRows) {
  SmallMatch m = duel();
  std::vector<std::uint64_t> group;
  // The positions add up to zero, so the group's centre is the origin and the way to (0, 100)
  // points exactly along +z. Columns then lie along x and rows along z.
  for (const Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}}) {
    group.push_back(m.add(0, kKindInterceptor, p.x, p.z));
  }
  run(m, group, cmd::Move{{0, 100}, 0});
  // Slot spacing is 2.6 times the interceptor's radius, 4.94. The rows lie half a spacing before
  // and behind the point, at about 102.47 and 97.53. Slots are filled in selection order, front
  // row first, and the short last row starts at the left instead of being centred.
  const float s = 2.6f * 1.9f;
  const Vec2 expected[5] = {{-s, 100 + 0.5f * s},
                            {0, 100 + 0.5f * s},
                            {s, 100 + 0.5f * s},
                            {-s, 100 - 0.5f * s},
                            {0, 100 - 0.5f * s}};
  for (int j = 0; j < 5; ++j) {
    const auto* move = std::get_if<order::Move>(&m.obj(group[j]).order);
    // Stops the test before the pointer is read in case the ship holds some other order.
    ASSERT_NE(move, nullptr) << j;
    EXPECT_FLOAT_EQ(move->point.x, expected[j].x) << j;
    EXPECT_FLOAT_EQ(move->point.z, expected[j].z) << j;
  }
}

// The limit is 200 - 5 = 195 on both axes. The target lies so far outside that the slot offsets
// vanish in the clamp, and both ships get the same corner.
TEST(MoveCommand, SlotsStayFiveUnitsInsideTheMap) {
  SmallMatch m = duel();
  const std::uint64_t a = m.add(0, kKindInterceptor, 0, 0);
  const std::uint64_t b = m.add(0, kKindInterceptor, 0, 5);
  run(m, {a, b}, cmd::Move{{500, -900}, 0});
  for (const std::uint64_t i : {a, b}) {
    const auto& move = std::get<order::Move>(m.obj(i).order);
    EXPECT_EQ(move.point.x, 195.0f);
    EXPECT_EQ(move.point.z, -195.0f);
  }
}

TEST(MoveCommand, SlotsAndPatrolEndsArePushedOutOfWalls) {
  SmallMatch m = duel();
  // The wall runs along z = 100 with a half-width of 3.
  m.game.walls.push_back({{-50, 100}, {50, 100}, 3.0f});
  const std::uint64_t s = m.add(0, kKindInterceptor, 0, 0);
  run(m, {s}, cmd::Move{{0, 98}, 0});
  const Vec2 slot = std::get<order::Move>(m.obj(s).order).point;
  EXPECT_FLOAT_EQ(slot.x, 0.0f);
  // A move slot keeps wall half-width, ship radius and a margin of 1 clear: 3 + 1.9 + 1 = 5.9, so
  // z = 98 becomes 94.1, on the side where the point already lay.
  EXPECT_FLOAT_EQ(slot.z, 100.0f - (3.0f + 1.9f + 1.0f));
  run(m, {s}, cmd::Patrol{{0, 99}});
  const Vec2 end = std::get<order::Patrol>(m.obj(s).order).b;
  // A patrol end uses a fixed clearance of 2 in place of radius and margin: 100 - 5 = 95.
  EXPECT_FLOAT_EQ(end.z, 100.0f - (3.0f + 2.0f));
}

TEST(MoveCommand, LeavesStructuresDronesAndForeignShipsAlone) {
  SmallMatch m = duel();
  const std::uint64_t base = m.add(0, kKindMainBase, 0, 0);
  const std::uint64_t drone = m.add(0, kKindDrone, 5, 5);
  const std::uint64_t enemy = m.add(1, kKindInterceptor, 9, 9);
  // Taken before the command, so the comparison covers the whole state and not just the three
  // orders.
  const MatchState before = m.game;
  run(m, {base, drone, enemy}, cmd::Move{{50, 50}, 1});
  EXPECT_EQ(static_cast<const MatchState&>(m.game), before);
}

// Ships keep their offset from the group's centre at the far end, limited to 14: offsets of -20
// and 20 become -14 and 14, while -10 and 10 stay. The near end is the place where the ship
// stands.
TEST(PatrolCommand, OffsetsFromTheGroupCentreAreCappedAtFourteen) {
  SmallMatch m = duel();
  const std::uint64_t far_a = m.add(0, kKindInterceptor, -20, 0);
  const std::uint64_t far_b = m.add(0, kKindInterceptor, 20, 0);
  run(m, {far_a, far_b}, cmd::Patrol{{0, 100}});
  EXPECT_EQ(m.obj(far_a).order, (Order{order::Patrol{{-20, 0}, {-14, 100}, 1}}));
  EXPECT_EQ(m.obj(far_b).order, (Order{order::Patrol{{20, 0}, {14, 100}, 1}}));

  SmallMatch n = duel();
  const std::uint64_t near_a = n.add(0, kKindInterceptor, -10, 0);
  const std::uint64_t near_b = n.add(0, kKindInterceptor, 10, 0);
  n.obj(near_a).target = 1;
  // The offsets give x = 185 and 205. Patrol ends are clamped to the map edge at 200, not to the
  // 195 that applies to move slots.
  run(n, {near_a, near_b}, cmd::Patrol{{195, 100}});
  EXPECT_EQ(n.obj(near_a).order, (Order{order::Patrol{{-10, 0}, {185, 100}, 1}}));
  EXPECT_EQ(n.obj(near_b).order, (Order{order::Patrol{{10, 0}, {200, 100}, 1}}));  // clamped
  EXPECT_FALSE(n.obj(near_a).target.has_value());
}

TEST(StopAndHold, ClearOrdersAndTargetsOfOwnShips) {
  SmallMatch m = duel();
  const std::uint64_t ship = m.add(0, kKindInterceptor, 0, 0);
  const std::uint64_t drone = m.add(0, kKindDrone, 3, 0);
  const std::uint64_t yard = m.add(0, kKindShipyard, 40, 0);
  for (const std::uint64_t i : {ship, drone}) {
    m.obj(i).order = order::Move{{9, 9}, 0};
    m.obj(i).target = yard;
  }
  // Unlike a move, hold does reach drones.
  run(m, {ship, drone, yard}, cmd::Hold{});
  EXPECT_EQ(m.obj(ship).order, Order{order::Hold{}});
  EXPECT_EQ(m.obj(drone).order, Order{order::Hold{}});
  EXPECT_FALSE(m.obj(ship).target.has_value());
  // Only the ship is selected this time, so the drone must still be holding afterwards.
  run(m, {ship}, cmd::Stop{});
  EXPECT_EQ(m.obj(ship).order, Order{order::Idle{}});
  EXPECT_EQ(m.obj(drone).order, Order{order::Hold{}});
}

TEST(AttackCommand, NamedTargetIsSparedItsOwnOrder) {
  SmallMatch m = duel();
  const std::uint64_t a = m.add(0, kKindInterceptor, 0, 0);
  const std::uint64_t b = m.add(0, kKindInterceptor, 5, 0);
  const std::uint64_t enemy = m.add(1, kKindInterceptor, 50, 0);
  // One's own ship is a valid target. When it is part of the selection it is left out, so it does
  // not get an order to attack itself.
  run(m, {a, b}, cmd::Attack{b});
  EXPECT_EQ(m.obj(a).order, (Order{order::Attack{b}}));
  EXPECT_EQ(m.obj(a).target, b);
  EXPECT_EQ(m.obj(b).order, Order{order::Idle{}});

  run(m, {a, b}, cmd::Attack{enemy});
  EXPECT_EQ(m.obj(b).order, (Order{order::Attack{enemy}}));

  // A dead target and a number outside the list are both refused as a whole: the ships keep the
  // orders they had.
  m.obj(enemy).alive = false;
  const MatchState before = m.game;
  run(m, {a, b}, cmd::Attack{enemy});
  run(m, {a, b}, cmd::Attack{999});
  EXPECT_EQ(static_cast<const MatchState&>(m.game), before);
}

// ----------------------------------------------------------------------------------- mining

TEST(MineCommands, MineSendsMinersToTheFieldDeliveringFirst) {
  SmallMatch m = duel();
  const std::uint64_t field = add_field(m, 50, 0, true, true);  // a gas geyser is accepted
  const std::uint64_t empty = m.add(0, kKindMiner, 0, 0);
  const std::uint64_t loaded = m.add(0, kKindMiner, 0, 5);
  const std::uint64_t fighter = m.add(0, kKindInterceptor, 0, 9);
  // A miner with cargo on board is sent home first; its order already names the new field, but its
  // phase is returning instead of flying.
  m.obj(loaded).load = 8.0f;
  m.obj(empty).target = fighter;
  run(m, {empty, loaded, fighter}, cmd::Mine{field});
  EXPECT_EQ(m.obj(empty).order, (Order{order::Mine{field, 0.0f, order::kMineFlying}}));
  EXPECT_EQ(m.obj(loaded).order, (Order{order::Mine{field, 0.0f, order::kMineReturning}}));
  EXPECT_FALSE(m.obj(empty).target.has_value());
  EXPECT_EQ(m.obj(fighter).order, Order{order::Idle{}});

  // A field that is used up and an index beyond the list leave the miner's present order alone.
  const std::uint64_t used = add_field(m, 80, 0, false);
  const MatchState before = m.game;
  run(m, {empty}, cmd::Mine{used});
  run(m, {empty}, cmd::Mine{12345});
  EXPECT_EQ(static_cast<const MatchState&>(m.game), before);
}

TEST(MineCommands, MineNearestTakesTheFirstOfTheNearestAsteroidFields) {
  SmallMatch m = duel();
  // The two nearest fields, at 5 and 6, are there to be rejected: the first is gas, which this
  // command does not choose by itself although a direct mine order accepts it, and the second is
  // inactive.
  add_field(m, 5, 0, true, true);  // gas: never
  add_field(m, 6, 0, false);       // used up
  const std::uint64_t first = add_field(m, 30, 0);
  add_field(m, -30, 0);  // as near: the earlier wins
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  run(m, {miner}, cmd::MineNearest{});
  EXPECT_EQ(m.obj(miner).order, (Order{order::Mine{first, 0.0f, order::kMineFlying}}));
}

TEST(MineCommands, MineNearReturnsToTheCurrentFieldOrPicksOneWithinEighty) {
  SmallMatch m = duel();
  const std::uint64_t current = add_field(m, -100, 0);
  const std::uint64_t near = add_field(m, 100, 0);
  const std::uint64_t busy = m.add(0, kKindMiner, 0, 0);
  const std::uint64_t idle = m.add(0, kKindMiner, 0, 5);
  // A miner that already has a field keeps it, even though the clicked point lies near another.
  // Its cargo of 3 sends it home first, and the timer of 1.5 restarts at 0.
  m.obj(busy).order = order::Mine{current, 1.5f, order::kMineMining};
  m.obj(busy).load = 3.0f;
  // The idle miner has no field to return to, so it takes the one near the click: 150 - 100 = 50,
  // within the limit of 80.
  run(m, {busy, idle}, cmd::MineNear{{150, 0}});
  EXPECT_EQ(m.obj(busy).order, (Order{order::Mine{current, 0.0f, order::kMineReturning}}));
  EXPECT_EQ(m.obj(idle).order, (Order{order::Mine{near, 0.0f, order::kMineFlying}}));

  // Has to be idle again, since with a mine order the miner would fall under the rule of keeping
  // its field and the distance would not be tested.
  m.obj(idle).order = order::Idle{};
  run(m, {idle}, cmd::MineNear{{180, 0}});  // exactly 80 away: not below
  EXPECT_EQ(m.obj(idle).order, Order{order::Idle{}});
}

// ------------------------------------------------------------------------------------ build

TEST(BuildCommand, NearestFreeMinerPaysAndGoes) {
  // Distance decides, but among free miners. The fighter at 1 is no miner and the miner at 10
  // already has a building pending, so the one at 20 goes. The selection is deliberately out of
  // order, so that position in the list cannot give the right answer by chance.
  SmallMatch m = duel(1000, 0);
  m.add(0, kKindMainBase, -100, -100);
  const std::uint64_t pending = m.add(0, kKindMiner, 50, 10);
  const std::uint64_t free_near = m.add(0, kKindMiner, 50, 20);
  const std::uint64_t free_far = m.add(0, kKindMiner, 50, 30);
  const std::uint64_t fighter = m.add(0, kKindInterceptor, 50, 1);
  m.obj(pending).order = order::PendingBuild{std::nullopt, {90, 90}, 100.0f, kKindSupply};
  run(m, {free_far, fighter, pending, free_near}, cmd::Build{{50, 0}, kKindShipyard});
  EXPECT_EQ(m.obj(free_near).order,
            (Order{order::PendingBuild{std::nullopt, {50, 0}, 150.0f, kKindShipyard}}));
  EXPECT_EQ(m.obj(free_far).order, Order{order::Idle{}});
  // The price leaves the stock when the order is given, not on arrival: 1000 - 150 = 850. The
  // order remembers the amount so that it can be paid back.
  EXPECT_EQ(m.player(0).money, 850.0f);
}

TEST(BuildCommand, EveryMinerBusyGoesToTheNearest) {
  SmallMatch m = duel(1000, 0);
  m.add(0, kKindMainBase, -100, -100);
  const std::uint64_t near = m.add(0, kKindMiner, 50, 10);
  const std::uint64_t far = m.add(0, kKindMiner, 50, 20);
  // With no free miner left, the nearest one has its pending building replaced.
  for (const std::uint64_t i : {near, far}) {
    m.obj(i).order = order::PendingBuild{std::nullopt, {90, 90}, 100.0f, kKindSupply};
  }
  m.player(0).money = 800.0f;  // two depots were paid
  run(m, {far, near}, cmd::Build{{50, 0}, kKindDefence});
  EXPECT_EQ(m.obj(near).order,
            (Order{order::PendingBuild{std::nullopt, {50, 0}, 125.0f, kKindDefence}}));
  // The replaced order is refunded before the new one is paid: 800 + 100 - 125 = 775.
  EXPECT_EQ(m.player(0).money, 775.0f);
}

TEST(BuildCommand, PlacementRefusalIsTheOnlyMessage) {
  SmallMatch m = duel();
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  // Missing shipyard: silent.
  run(m, {miner}, cmd::Build{{50, 0}, kKindLab});
  // A missing requirement gives no message; a bad position does, as the next step shows.
  EXPECT_TRUE(m.game.messages.empty());
  // A main base needs nothing, but not off the map, and the message comes without a miner.
  run(m, {}, cmd::Build{{199, 0}, kKindMainBase});
  EXPECT_EQ(m.texts_for(0), std::vector<std::string>{"Hier kann nicht gebaut werden"});
  // A withheld kind: silent wherever it would stand.
  m.player(0).locked_kinds = 1u << kKindMainBase;
  // The same off-map spot that brought a message before is now silent, so the lock must be checked
  // ahead of the placement.
  run(m, {miner}, cmd::Build{{199, 0}, kKindMainBase});
  run(m, {miner}, cmd::Build{{-50, -50}, kKindMainBase});
  // Not a structure kind.
  run(m, {miner}, cmd::Build{{50, 0}, kKindInterceptor});
  run(m, {miner}, cmd::Build{{50, 0}, 200});
  // Still the one message from the off-map attempt: the locked kind, the ship kind and the number
  // 200 added none, and no money was spent.
  EXPECT_EQ(m.game.messages.size(), 1u);
  EXPECT_EQ(m.obj(miner).order, Order{order::Idle{}});
  EXPECT_EQ(m.player(0).money, 1000.0f);
}

// ------------------------------------------------------------------------ queues and sites

TEST(ProduceCommand, ShortestQueueFirstTiesToTheFirstSelected) {
  SmallMatch m = duel();
  const std::uint64_t a = m.add(0, kKindShipyard, 0, 0);
  const std::uint64_t b = m.add(0, kKindShipyard, 40, 0);
  const std::uint64_t unfinished = m.add(0, kKindShipyard, 80, 0, false);
  const std::uint64_t base = m.add(0, kKindMainBase, 120, 0);
  // An entry is a kind with the price paid for it. Yard a starts with two, b with one.
  m.obj(a).queue = {{kKindScout, 50}, {kKindScout, 50}};
  m.obj(b).queue = {{kKindScout, 50}};
  // Goes to b, as 1 is less than 2. The next order finds both at 2 and goes to a, which stands
  // first in the selection. The unfinished yard is passed over although its queue is empty.
  run(m, {unfinished, base, a, b}, cmd::Produce{kKindInterceptor});
  EXPECT_EQ(m.obj(b).queue.size(), 2u);
  run(m, {unfinished, base, a, b}, cmd::Produce{kKindInterceptor});
  EXPECT_EQ(m.obj(a).queue.size(), 3u);
  EXPECT_EQ(m.obj(b).queue.size(), 2u);
  EXPECT_TRUE(m.obj(unfinished).queue.empty());
  // Nobody selected makes it, or it is no kind at all.
  run(m, {a, b}, cmd::Produce{kKindMiner});
  run(m, {a, b}, cmd::Produce{kKindDrone});
  run(m, {a, b}, cmd::Produce{250});
  EXPECT_TRUE(m.obj(base).queue.empty());
  // 3 + 2 entries, as before: the miner, the drone and the unknown kind were not queued anywhere.
  EXPECT_EQ(m.obj(a).queue.size() + m.obj(b).queue.size(), 5u);
}

TEST(CancelLastCommand, RemovesTheLastEntryWithAFullRefund) {
  SmallMatch m = duel(0, 0);
  const std::uint64_t yard = m.add(0, kKindShipyard, 0, 0);
  m.obj(yard).queue = {{kKindScout, 50}, {kKindGunship, 200}, {kKindFlakFrigate, 125}};
  m.obj(yard).producing = true;
  m.obj(yard).work_progress = 0.4f;
  // Removes the flak frigate at the back for its 125 money. The 25 gas is not stored in the entry
  // and has to come from the kind. Work on the front entry carries on, so the flag and the
  // progress of 0.4 must stay.
  run(m, {yard}, cmd::CancelLast{});
  EXPECT_EQ(m.obj(yard).queue.size(), 2u);
  EXPECT_EQ(m.player(0).money, 125.0f);
  EXPECT_EQ(m.player(0).gas, 25.0f);
  EXPECT_TRUE(m.obj(yard).producing);
  EXPECT_EQ(m.obj(yard).work_progress, 0.4f);

  // Shortens the queue directly, without a refund, so the stock is still 125 for the next step.
  m.obj(yard).queue.resize(1);
  run(m, {yard}, cmd::CancelLast{});
  EXPECT_TRUE(m.obj(yard).queue.empty());
  // The last entry was also the one in work, so the flag and the progress must be reset with it;
  // otherwise the next entry could start with borrowed progress. It is refunded in full, 125 + 50
  // = 175, despite the work done.
  EXPECT_FALSE(m.obj(yard).producing);
  EXPECT_EQ(m.obj(yard).work_progress, 0.0f);
  EXPECT_EQ(m.player(0).money, 175.0f);
}

TEST(CancelLastCommand, LongestQueueFirstAndResearchBeforeQueue) {
  SmallMatch m = duel(0, 0);
  const std::uint64_t short_q = m.add(0, kKindShipyard, 0, 0);
  const std::uint64_t long_q = m.add(0, kKindShipyard, 40, 0);
  m.obj(short_q).queue = {{kKindScout, 50}};
  m.obj(long_q).queue = {{kKindScout, 50}, {kKindScout, 50}};
  // Here the longer queue gives way, the reverse of producing, where the shorter one receives.
  run(m, {short_q, long_q}, cmd::CancelLast{});
  EXPECT_EQ(m.obj(long_q).queue.size(), 1u);
  EXPECT_EQ(m.obj(short_q).queue.size(), 1u);

  const std::uint64_t lab = m.add(0, kKindLab, 80, 0);
  m.obj(lab).researching = true;
  m.obj(lab).research_type = 3;
  m.obj(lab).work_progress = 0.7f;
  run(m, {lab}, cmd::CancelLast{});
  EXPECT_FALSE(m.obj(lab).researching);
  EXPECT_EQ(m.obj(lab).work_progress, 0.0f);
  // 50 from the cancelled scout plus 100 for the research, in full although it was 0.7 done.
  EXPECT_EQ(m.player(0).money, 150.0f);
  EXPECT_EQ(m.player(0).gas, 50.0f);
}

// Money and gas are each multiplied by 0.75 and rounded on their own, halves away from zero: 140
// gives 105, 150 gives 112.5 and so 113, 75 gas gives 56.25 and so 56.
TEST(CancelSiteCommand, RefundsThreeQuartersRoundedAndLeavesGreySmoke) {
  struct Case {
    // Part of the case because prices depend on it: a defence costs 140 here for faction 2 and 125
    // for faction 0 in the build test.
    Faction faction;
    ObjectKind kind;
    float money_back;
    float gas_back;
  };
  const std::vector<Case> cases = {
      {2, kKindDefence, 105, 0},   // 140
      {0, kKindShipyard, 113, 0},  // 150: 112.5 away from zero
      {0, kKindLab, 113, 56},      // gas 75: 56.25
  };
  for (const Case& c : cases) {
    SmallMatch m;
    m.add_player(c.faction, 0, 0, 0);
    const std::uint64_t site = m.add(0, c.kind, 10, 20, false);
    const std::uint64_t done = m.add(0, kKindSupply, 60, 20);
    // The finished structure must be left standing, and the repeated site may pay just once.
    run(m, {done, site, site}, cmd::CancelSite{});
    EXPECT_EQ(m.player(0).money, c.money_back);
    EXPECT_EQ(m.player(0).gas, c.gas_back);
    EXPECT_FALSE(m.obj(site).alive);
    EXPECT_TRUE(m.obj(done).alive);
    EXPECT_EQ(m.game.stats[0].units_lost, 1u);
    // A single smoke puff in place of the two blasts of a destroyed structure, while the loss
    // count and the message remain.
    ASSERT_EQ(m.game.effects.size(), 1u);
    const auto& smoke = std::get<effect::Explosion>(m.game.effects[0]);
    EXPECT_EQ(smoke.pos, (Vec3{10.0f, 0.35f * m.obj(site).radius, 20.0f}));
    EXPECT_EQ(smoke.size, 1.0f);
    EXPECT_EQ(smoke.colour, (Vec3{0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(m.texts_for(0).size(), 1u);
  }
}

TEST(RallyCommand, FieldOnlyWhenActive) {
  SmallMatch m = duel();
  const std::uint64_t active = add_field(m, 30, 30);
  const std::uint64_t used = add_field(m, 60, 30, false);
  const std::uint64_t base = m.add(0, kKindMainBase, 0, 0);
  const std::uint64_t site = m.add(0, kKindLargeShipyard, 50, 0, false);
  const std::uint64_t tower = m.add(0, kKindDefence, 80, 0);
  // An unfinished yard accepts a rally point ahead of its completion; the tower does not take one.
  run(m, {base, site, tower}, cmd::Rally{active, {30, 30}});
  for (const std::uint64_t i : {base, site}) {
    EXPECT_EQ(m.obj(i).rally_kind, kRallyField);
    EXPECT_EQ(m.obj(i).rally_field, active);
    EXPECT_EQ(m.obj(i).rally_point, (Vec2{30, 30}));
  }
  EXPECT_EQ(m.obj(tower).rally_kind, kRallyNone);
  run(m, {base}, cmd::Rally{used, {-5, 7}});
  EXPECT_EQ(m.obj(base).rally_kind, kRallyPoint);
  EXPECT_EQ(m.obj(base).rally_point, (Vec2{-5, 7}));
  // The number of the inactive field is stored even though the rally falls back to the plain
  // point. Code that reads rally_field must therefore look at rally_kind first.
  EXPECT_EQ(m.obj(base).rally_field, used);
  // A number far beyond the list also falls back to the point, and the stored field reads 0
  // afterwards. That is a valid index, so again the kind has to decide.
  run(m, {base}, cmd::Rally{std::uint64_t{1} << 40, {1, 2}});
  EXPECT_EQ(m.obj(base).rally_kind, kRallyPoint);
  EXPECT_EQ(m.obj(base).rally_field, 0u);
}

TEST(ConstructCommand, OnlyOwnUnfinishedSites) {
  SmallMatch m = duel();
  const std::uint64_t site = m.add(0, kKindShipyard, 50, 0, false);
  const std::uint64_t finished = m.add(0, kKindSupply, 90, 0);
  const std::uint64_t foreign = m.add(1, kKindSupply, 130, 0, false);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  const std::uint64_t fighter = m.add(0, kKindInterceptor, 0, 5);
  m.obj(miner).order = order::Mine{0, 0.0f, order::kMineMining};
  const MatchState before = m.game;
  // Four ways to be wrong: already finished, owned by the enemy, not a structure, and outside the
  // list. The miner's existing mine order has to survive them all.
  for (const std::uint64_t bad : {finished, foreign, miner, std::uint64_t{77}}) {
    run(m, {miner}, cmd::Construct{bad});
  }
  EXPECT_EQ(static_cast<const MatchState&>(m.game), before);
  run(m, {miner, fighter}, cmd::Construct{site});
  EXPECT_EQ(m.obj(miner).order, (Order{order::Construct{1, 0, site}}));
  EXPECT_EQ(m.obj(fighter).order, Order{order::Idle{}});
}

TEST(ResearchCommand, FirstFreeBuildingOfTheRightKind) {
  SmallMatch m = duel();
  const std::uint64_t lab = m.add(0, kKindLab, 0, 0);
  const std::uint64_t big_yard = m.add(0, kKindLargeShipyard, 40, 0);
  // The lab stands first in the selection but is the wrong kind for this item, so the search must
  // go on to the large yard.
  run(m, {lab, big_yard}, cmd::Research{kResearchHangars});
  EXPECT_FALSE(m.obj(lab).researching);
  EXPECT_TRUE(m.obj(big_yard).researching);
  EXPECT_EQ(m.obj(big_yard).research_type, kResearchHangars);

  const std::uint64_t unfinished_lab = m.add(0, kKindLab, 80, 0, false);
  // The yard is busy and the lab unfinished, so nothing can start and the player is told. An empty
  // selection in the next call gives the same message.
  run(m, {big_yard, unfinished_lab}, cmd::Research{kResearchHeavyStrike});
  run(m, {}, cmd::Research{0});
  EXPECT_EQ(m.texts_for(0),
            (std::vector<std::string>{"Alle gewählten Forschungsbauten sind beschäftigt",
                                      "Alle gewählten Forschungsbauten sind beschäftigt"}));
}

// --------------------------------------------------------------------------------- hostile

TEST(HostileCommands, NonFinitePointsAreIgnored) {
  SmallMatch m = duel();
  // The base, the field and the miner give the commands something to work with, so a refusal
  // cannot be put down to an empty map.
  m.add(0, kKindMainBase, -100, -100);
  add_field(m, 30, 30);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  const std::uint64_t fighter = m.add(0, kKindInterceptor, 5, 0);
  const std::uint64_t base = m.add(0, kKindShipyard, 60, 60);
  const MatchState before = m.game;
  // One bad coordinate is enough to refuse the point. Comparisons with NaN are false, so it can
  // slip through a plain range check; and a NaN stored in the state would be unequal to its own
  // copy, which the final comparison notices.
  for (const Vec2 bad : {Vec2{kNaN, 0}, Vec2{0, kInf}, Vec2{-kInf, kNaN}}) {
    run(m, {miner, fighter}, cmd::Move{bad, 0});
    run(m, {miner}, cmd::MineNear{bad});
    run(m, {miner}, cmd::Build{bad, kKindSupply});
    run(m, {base}, cmd::Rally{std::nullopt, bad});
    run(m, {fighter}, cmd::Patrol{bad});
  }
  EXPECT_EQ(static_cast<const MatchState&>(m.game), before);
}

TEST(HostileCommands, DuplicateAndOutOfRangeIndicesChangeNothingMore) {
  SmallMatch m = duel(0, 0);
  const std::uint64_t site = m.add(0, kKindShipyard, 10, 20, false);
  run(m, {site, site, site}, cmd::CancelSite{});
  EXPECT_EQ(m.player(0).money, 113.0f);  // refunded once
  EXPECT_EQ(m.game.effects.size(), 1u);
  EXPECT_EQ(m.game.stats[0].units_lost, 1u);

  SmallMatch n = duel(1000, 0);
  const std::uint64_t yard = n.add(0, kKindShipyard, 0, 0);
  // A repeated yard counts once and gets a single entry, not two.
  run(n, {yard, yard}, cmd::Produce{kKindScout});
  EXPECT_EQ(n.obj(yard).queue.size(), 1u);
  const MatchState before = n.game;
  // The largest number wraps to 0 when 1 is added, so a bounds check written as index + 1 <= size
  // would let it pass. The 5 below is an ordinary miss, as this match holds one object.
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  run(n, {huge, 5, huge - 1}, cmd::Stop{});
  run(n, {huge}, cmd::Produce{kKindScout});
  run(n, {yard}, cmd::Attack{huge});
  run(n, {yard}, cmd::Mine{huge});
  run(n, {yard}, cmd::Construct{huge});
  run(n, {yard}, cmd::Research{13});
  run(n, {yard}, cmd::Research{255});
  EXPECT_EQ(static_cast<const MatchState&>(n.game), before);
}

TEST(HostileCommands, ForeignObjectsAndUnknownPlayersAreIgnored) {
  SmallMatch m = duel();
  const std::uint64_t mine = m.add(0, kKindInterceptor, 0, 0);
  const std::uint64_t yard = m.add(0, kKindShipyard, 40, 0);
  const MatchState before = m.game;
  run(m, {mine}, cmd::Move{{50, 50}, 0}, 1);
  run(m, {yard}, cmd::Produce{kKindScout}, 1);
  // Player 2 does not exist in this match, and the next line uses the largest possible number. The
  // sender must be checked before it is used as an index.
  run(m, {mine}, cmd::Move{{50, 50}, 0}, 2);
  run(m, {yard}, cmd::Produce{kKindScout}, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(static_cast<const MatchState&>(m.game), before);
}

TEST(SelectionFilters, KeepOrderAndDropMisfits) {
  SmallMatch m = duel();
  const std::uint64_t ship = m.add(0, kKindInterceptor, 0, 0);
  const std::uint64_t miner = m.add(0, kKindMiner, 0, 0);
  const std::uint64_t base = m.add(0, kKindMainBase, 0, 0);
  const std::uint64_t enemy = m.add(1, kKindMiner, 0, 0);
  const std::uint64_t dead = m.add(0, kKindMiner, 0, 0);
  m.obj(dead).alive = false;
  const std::vector<std::uint64_t> sel = {base, miner, 99, enemy, dead, ship};
  // The flag picks ships or structures. The number 99, the enemy's miner and the dead one drop
  // out, and the rest keeps the order of the selection, on which the tie rules of other commands
  // depend.
  EXPECT_EQ(own_selection(m.game.objects, 0, sel, false),
            (std::vector<std::uint64_t>{miner, ship}));
  EXPECT_EQ(own_selection(m.game.objects, 0, sel, true), std::vector<std::uint64_t>{base});
  std::vector<std::uint64_t> list = {ship, miner, base, enemy};
  // Filters in place by kind and does not look at the owner: the enemy miner stays. Ownership has
  // to be settled beforehand, as own_selection does.
  filter_miners(list, m.game.objects);
  EXPECT_EQ(list, (std::vector<std::uint64_t>{miner, enemy}));
  m.obj(miner).order = order::PendingBuild{};
  // Takes the first in list order without a pending building, not the nearest. A list of busy
  // miners gives no result, which the caller has to handle.
  EXPECT_EQ(first_free_builder(list, m.game.objects), enemy);
  EXPECT_EQ(first_free_builder(std::vector<std::uint64_t>{miner}, m.game.objects), std::nullopt);
}

}  // namespace
