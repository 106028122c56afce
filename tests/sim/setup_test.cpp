/*
 * Checks how a match is put together: an empty state, then resource fields, starts, players and
 * their first objects, and finally the model show and the refusal of bad input. The random
 * generator inside the match is shared by all placing and spawning, so the number and order of
 * draws is part of the tested behaviour. Several tests copy the generator beforehand, repeat the
 * expected draws on the copy and compare both at the end; one extra or missing draw would shift
 * everything placed later.
 */
#include "sim/setup.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "util/mathf.hpp"

namespace {

using namespace sim;

// Each entry serves a case: an arc of asteroids, a field with too small a count almost at the
// origin, a full ring, and one geyser. The single wall matters as well, because a map without
// walls gets no navigation grid.
maps::MapDef small_map() {
  maps::MapDef map;
  map.name = "Testfeld";
  map.half_size = 200.0f;
  map.starts = {{-150.0f, -150.0f}, {150.0f, 150.0f}, {150.0f, -150.0f}};
  map.fields = {{-100.0f, -120.0f, 4, 1500.0f, false},
                {0.5f, 0.0f, 1, 800.0f, false},
                {100.0f, 100.0f, 6, 1500.0f, true}};
  map.gas = {{-120.0f, -90.0f, 5000.0f}};
  map.walls = {{{-20.0f, 60.0f}, {20.0f, 60.0f}, 4.0f}};
  return map;
}

// Player 0 is human and all others are computers. Factions repeat after three, so five players get
// 0, 1, 2, 0, 1. Empty names make the game choose default ones.
std::vector<PlayerSpec> player_list(std::size_t n) {
  std::vector<PlayerSpec> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back({"", static_cast<std::uint8_t>(i == 0 ? 0 : 1), static_cast<Faction>(i % 3),
                   static_cast<std::uint8_t>(i)});
  }
  return out;
}

// Fog already has its full size and a default extent of 300 before any map is known, while
// half_size and the grid stay at zero until one is applied.
TEST(NewGameState, EmptyMatch) {
  const GameRes game = new_game_state();
  EXPECT_TRUE(game.objects.empty());
  EXPECT_FALSE(game.result.has_value());
  EXPECT_EQ(game.fog.cells.size(), 96u * 96u);
  EXPECT_EQ(game.fog.side, 96u);
  EXPECT_EQ(game.fog.extent, 300.0f);
  EXPECT_EQ(game.nav.n, 0u);
  EXPECT_EQ(game.ai_settings, AiSettings{});
  EXPECT_EQ(game.half_size, 0.0f);
  EXPECT_FALSE(game.computers_active);
}

TEST(NewGame, TwoPlayersOnTheFirstBuiltInMap) {
  const maps::MapDef map = maps::builtin_maps().front();
  const GameRes game = start_scripted_game(0, 2, AiSettings{}, 77, map);
  ASSERT_EQ(game.players.size(), 2u);
  EXPECT_EQ(game.names, (std::vector<std::string>{"Spieler 1", "Computer 1"}));
  EXPECT_EQ(game.objects.size(), 14u);  // a main base and six miners each
  std::size_t asteroids = 0;
  // A field never has fewer than two asteroids, whatever the map says, so the expected sum has to
  // raise small counts in the same way.
  for (const maps::MapField& f : map.fields) asteroids += std::max<std::uint64_t>(f.count, 2);
  EXPECT_EQ(game.fields.size(), asteroids + map.gas.size());
  EXPECT_EQ(game.deposits.size(), map.fields.size());
  EXPECT_EQ(game.starts, (std::vector<Vec2>{map.starts[0], map.starts[1]}));
  // The human player gets an entry too, which keeps the list indexed by player number.
  EXPECT_EQ(game.ai.size(), 2u);
  EXPECT_EQ(game.ai[1].attack_threshold, 10u);
  EXPECT_EQ(game.stats.size(), 2u);
  EXPECT_TRUE(game.computers_active);
  EXPECT_EQ(game.map_name, map.name);
  EXPECT_EQ(game.players[1].income_factor, 1.0f);
  ASSERT_EQ(game.messages.size(), 1u);  // the computer's is dropped
  EXPECT_EQ(game.messages[0].text,
            "Wähle Bergbauschiffe und baue eine Orbitalwerft (B) – zerstöre alle feindlichen "
            "Strukturen!");
  for (std::size_t j = 0; j < 2; ++j) {
    // Objects lie in blocks of seven per player, the base first and its six miners after it, so
    // the second base is object 7.
    const SimObject& base = game.objects[j * 7];
    EXPECT_EQ(base.kind, kKindMainBase);
    EXPECT_TRUE(base.finished);
    EXPECT_EQ(base.pos, game.starts[j]);
    EXPECT_EQ(base.faction, game.players[j].faction);
    for (std::size_t k = 1; k <= 6; ++k) {
      const SimObject& miner = game.objects[j * 7 + k];
      EXPECT_EQ(miner.kind, kKindMiner);
      EXPECT_EQ(miner.owner, j);
      ASSERT_TRUE(std::holds_alternative<order::Mine>(miner.order));
      const auto& mine = std::get<order::Mine>(miner.order);
      // Miners start with an order that holds a field index, so the resource fields have to be
      // placed before the miners receive it.
      EXPECT_EQ(mine.field, nearest_asteroid_field(game, miner.pos));
      EXPECT_EQ(mine.state, order::kMineFlying);
      EXPECT_LT(sim::length(miner.pos - base.pos), 21.0f);
    }
  }
}

TEST(NewGame, SameSeedSameMatchOtherSeedOther) {
  const maps::MapDef map = small_map();
  AiSettings ai;
  ai.aggression = kAggressionAggressiv;
  ai.income_percent = 150;
  const GameRes a = new_game(player_list(3), ai, 1234, map);
  const GameRes b = new_game(player_list(3), ai, 1234, map);
  // Compares the complete state, so anything that depends on more than the arguments would show up
  // here.
  EXPECT_EQ(a, b);
  const GameRes c = new_game(player_list(3), ai, 1236, map);  // 1235 is 1234 with its low bit set
  EXPECT_NE(a, c);
  // The threshold follows the aggression setting: 7 here against 10 by default. The income
  // percentage becomes a factor, 150 / 100 = 1.5, for computers only.
  EXPECT_EQ(a.ai[2].attack_threshold, 7u);
  EXPECT_EQ(a.players[1].income_factor, 1.5f);
  EXPECT_EQ(a.players[0].income_factor, 1.0f);
}

TEST(NewGame, MissingStartsAreDerived) {
  maps::MapDef map = small_map();
  const GameRes five = new_game(player_list(5), AiSettings{}, 9, map);
  ASSERT_EQ(five.starts.size(), 5u);
  EXPECT_EQ(five.starts[2], map.starts[2]);
  // Starts given by the map are used first. The missing ones are derived from the first start, the
  // player's index and the half size.
  EXPECT_EQ(five.starts[3], maps::derived_start_point(-150.0f, -150.0f, 3, 200.0f));
  EXPECT_EQ(five.starts[4], maps::derived_start_point(-150.0f, -150.0f, 4, 200.0f));

  map.starts.clear();
  // A half size of 0 counts as 300. With no start to derive from, the point (-215, -215) takes its
  // place, and even player 0 gets a derived position.
  map.half_size = 0.0f;
  const GameRes none = new_game(player_list(2), AiSettings{}, 9, map);
  EXPECT_EQ(none.starts[0], maps::derived_start_point(-215.0f, -215.0f, 0, 300.0f));
  EXPECT_EQ(none.starts[1], maps::derived_start_point(-215.0f, -215.0f, 1, 300.0f));
}

TEST(NewGame, NamesAndComputerThresholds) {
  std::vector<PlayerSpec> players = {{"Ada", 0, 0, 0}, {"", 1, 1, 1}, {"", 0, 2, 2}, {"", 1, 0, 3}};
  AiSettings ai;
  ai.aggression = kAggressionPassiv;
  const GameRes game = new_game(players, ai, 5, small_map());
  // The two default names count differently: a human gets index + 1, a computer its plain index.
  // Index 2 becomes "Spieler 3" and index 3 becomes "Computer 3".
  EXPECT_EQ(game.names, (std::vector<std::string>{"Ada", "Computer 1", "Spieler 3", "Computer 3"}));
  // Passive play is expressed as the largest 32-bit unsigned number. Entry 0 belongs to a human,
  // so the setting is applied there too.
  EXPECT_EQ(game.ai[0].attack_threshold, 4294967295u);
}

TEST(PlaceResourceFields, LayoutOfFieldsAndGeysers) {
  const GameRes game = new_game(player_list(2), AiSettings{}, 3, small_map());
  ASSERT_EQ(game.deposits.size(), 3u);
  // Count 1 still gives two asteroids; a centre within 1 of the origin faces +x.
  const Deposit& tiny = game.deposits[1];
  ASSERT_EQ(tiny.members.size(), 2u);
  // Two asteroids stand 0.95 radians to either side of +x and at least 25 out, so x is at least
  // about 0.5 + 25 × 0.58 = 15.
  for (std::uint64_t i : tiny.members) EXPECT_GT(game.fields[i].pos.x, 10.0f);
  for (const ResourceField& f : game.fields) {
    EXPECT_LT(f.variant, 6u);
    EXPECT_TRUE(f.active);
    if (f.gas) {
      EXPECT_EQ(f.radius, 3.4f);
      EXPECT_EQ(f.height, -0.5f);
      EXPECT_EQ(f.amount, 5000.0f);
    } else {
      EXPECT_GE(f.radius, 3.0f);
      EXPECT_LT(f.radius, 4.6f);
      EXPECT_GE(f.height, -1.0f);
      EXPECT_LT(f.height, 1.0f);
      EXPECT_EQ(f.amount, f.start_amount);
    }
  }
  // The ring lies 26 … 33 units from its centre, alternate asteroids 5 farther out.
  for (std::uint64_t i : game.deposits[2].members) {
    const float r = sim::length(game.fields[i].pos - game.deposits[2].centre);
    // The distance is computed back from rounded positions, hence the small tolerance at both
    // ends.
    EXPECT_GE(r, 26.0f - 1e-3f);
    EXPECT_LT(r, 33.0f + 1e-3f);
  }
  // Geysers are appended after all asteroids, so the last field must be the gas one.
  EXPECT_TRUE(game.fields.back().gas);
  EXPECT_EQ(game.walls.size(), 1u);
  EXPECT_GT(game.nav.n, 0u);
}

TEST(PlaceResourceFields, EachAsteroidTakesFiveDrawsInOrder) {
  GameRes game = new_game_state();
  rng_seed(game.rng, 77);
  // A copy taken before placing yields the same numbers as the match's own generator, in the same
  // order.
  Rng mirror = game.rng;
  maps::MapDef map = small_map();
  map.fields = {{-100.0f, -120.0f, 3, 1500.0f, false}, {100.0f, 100.0f, 2, 900.0f, true}};
  place_resource_fields(game, map);
  ASSERT_EQ(game.fields.size(), 6u);

  // The direction from the origin to the field centre, where 24400 = 100² + 120². The x part comes
  // first because angles here run from +z, with sine giving x and cosine giving z.
  const float a0 = util::atan2_f(-100.0f / std::sqrt(24400.0f), -120.0f / std::sqrt(24400.0f));
  struct Case {
    std::uint64_t field;
    Vec2 centre;
    float angle;
    float ring_base;
    float odd;
  };
  // An arc divides by count - 1, so three asteroids sit at -0.95, 0 and +0.95 around a0; a count
  // of 1 would divide by zero. A ring divides by the count, so that the last asteroid does not
  // land on the first.
  const Case cases[] = {
      {0, {-100.0f, -120.0f}, (0.0f / 2.0f - 0.5f) * 1.9f + a0, 25.0f, 0.0f},
      {1, {-100.0f, -120.0f}, (1.0f / 2.0f - 0.5f) * 1.9f + a0, 25.0f, 5.0f},
      {2, {-100.0f, -120.0f}, (2.0f / 2.0f - 0.5f) * 1.9f + a0, 25.0f, 0.0f},
      {3, {100.0f, 100.0f}, 0.0f / 2.0f * 6.2831855f, 26.0f, 0.0f},
      {4, {100.0f, 100.0f}, 1.0f / 2.0f * 6.2831855f, 26.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Declarators in one declaration are evaluated from left to right, so the draws keep their
    // order. As function arguments they would have no fixed order.
    const float u1 = rng_f32(mirror), u2 = rng_f32(mirror), u3 = rng_f32(mirror);
    const float u4 = rng_f32(mirror), u5 = rng_f32(mirror);
    // The terms are added in this order on purpose: float addition is not associative and the
    // position is compared exactly.
    const float r = 2.0f * u1 + c.odd + c.ring_base;
    const ResourceField& f = game.fields[c.field];
    EXPECT_EQ(f.pos,
              (Vec2{util::sin_f(c.angle) * r + c.centre.x, util::cos_f(c.angle) * r + c.centre.z}));
    EXPECT_EQ(f.height, 2.0f * u2 - 1.0f);
    EXPECT_EQ(f.radius, 1.6f * u3 + 3.0f);
    EXPECT_EQ(f.variant, static_cast<std::uint64_t>(std::floor(6.0f * u4)));
    EXPECT_EQ(f.spin, (u5 - 0.5f) * 0.2f);
  }
  // The geyser takes one draw, for its variant only.
  EXPECT_EQ(game.fields[5].variant, static_cast<std::uint64_t>(std::floor(6.0f * rng_f32(mirror))));
  // Equal generators prove that nothing was drawn beyond the five numbers per asteroid and one per
  // geyser.
  EXPECT_EQ(game.rng, mirror);
  EXPECT_EQ(game.deposits[0].members, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(game.deposits[1].members, (std::vector<std::uint64_t>{3, 4}));
}

// The search for a miner's first field skips gas, so a map with geysers alone must leave no mining
// order behind.
TEST(NewGame, OnlyGeysersLeaveMinersIdle) {
  maps::MapDef map = small_map();
  map.fields.clear();
  const GameRes game = new_game(player_list(2), AiSettings{}, 3, map);
  for (const SimObject& o : game.objects) {
    EXPECT_TRUE(std::holds_alternative<order::Idle>(o.order));
  }
}

TEST(Spawn, UnfinishedGuardianMainBase) {
  GameRes game = new_game_state();
  game.players.resize(1);
  const Rng before = game.rng;
  const std::uint64_t i = spawn_structure(game, 0, 2, kKindMainBase, 5.0f, 6.0f, false);
  const SimObject& o = game.objects[i];
  // A building site begins with a tenth of its full hull, 2310 / 10 = 231, and with no shield,
  // although both maximum values are already set.
  EXPECT_EQ(o.hull, 231.0f);
  EXPECT_EQ(o.max_hull, 2310.0f);
  EXPECT_EQ(o.shield, 0.0f);
  EXPECT_EQ(o.max_shield, 660.0f);
  EXPECT_EQ(o.build_progress, 0.0f);
  EXPECT_FALSE(o.finished);
  EXPECT_TRUE(o.alive);
  EXPECT_EQ(o.last_hit_time, -99.0f);
  EXPECT_EQ(o.rally_kind, kRallyNone);
  EXPECT_EQ(game.rng, before);  // structures draw nothing
}

TEST(Spawn, ShipsDrawAltitudeHeadingPhaseCooldown) {
  GameRes game = new_game_state();
  game.players.resize(2);
  // Research is read from the owner's record, while the faction comes from the argument. It has to
  // be set before spawning to count in the new ship's values.
  game.players[1].research = 0b111000;
  rng_seed(game.rng, 99);
  Rng mirror = game.rng;
  const std::uint64_t i = spawn_ship(game, 1, 2, kKindGunship, 1.0f, 2.0f);
  const SimObject& o = game.objects[i];
  // These checks consume the copy as they go, so their order must stay the order of the draws.
  EXPECT_EQ(o.altitude, 2.0f * rng_f32(mirror));
  EXPECT_EQ(o.cruise_altitude, o.altitude);
  EXPECT_EQ(o.heading, 6.2831855f * rng_f32(mirror));
  EXPECT_EQ(o.bob_phase, 10.0f * rng_f32(mirror));
  EXPECT_EQ(o.cooldown, 0.5f * rng_f32(mirror));
  EXPECT_EQ(game.rng, mirror);
  // 340 × 1.05 × 1.45 is 517.65, rounded once at the end to 518.
  EXPECT_EQ(o.max_hull, std::round(340.0f * 1.05f * 1.45f));
  EXPECT_EQ(o.hull, o.max_hull);
  EXPECT_EQ(o.drone_timer, 2.0f);
  EXPECT_TRUE(o.finished);

  // Carriers fly at a fixed height and draw only three numbers.
  Rng before = game.rng;
  const std::uint64_t c = spawn_ship(game, 0, 0, kKindCarrier, 0.0f, 0.0f);
  EXPECT_EQ(game.objects[c].altitude, 1.0f);
  // Stands for heading, phase and cooldown; the fixed height needs no number.
  for (int k = 0; k < 3; ++k) rng_next(before);
  EXPECT_EQ(game.rng, before);

  for (Faction f = 0; f < kFactionCount; ++f) {
    const std::uint64_t d = spawn_ship(game, 0, f, kKindDrone, 0.0f, 0.0f);
    EXPECT_EQ(game.objects[d].max_shield, 0.0f);
    EXPECT_GE(game.objects[d].altitude, -1.0f);
    EXPECT_LT(game.objects[d].altitude, 3.0f);
  }
}

TEST(ModelShow, EveryKindOfEveryFaction) {
  const GameRes game = model_show_scenario();
  EXPECT_EQ(game.objects.size(), 85u);
  EXPECT_EQ(game.looping_builds.size(), 21u);
  EXPECT_TRUE(game.model_show);
  EXPECT_FALSE(game.computers_active);
  EXPECT_TRUE(game.ai.empty());
  EXPECT_EQ(game.stats.size(), 2u);
  EXPECT_EQ(game.names, (std::vector<std::string>{"Modellschau", "–"}));
  EXPECT_EQ(game.players[0].money, 99999.0f);
  EXPECT_EQ(game.players[0].supply_cap, 200u);
  EXPECT_EQ(game.players[1].money, 0.0f);
  EXPECT_EQ(game.players[1].faction, 1);
  EXPECT_EQ(game.half_size, 0.0f);
  ASSERT_EQ(game.messages.size(), 1u);
  for (const SimObject& o : game.objects) {
    EXPECT_TRUE(o.visible);
    // Everything belongs to player 0, although objects of other factions are shown, so an object's
    // look must come from its own faction and not from its owner's.
    EXPECT_EQ(o.owner, 0u);
  }
  std::size_t builders = 0;
  for (const SimObject& o : game.objects) {
    if (const auto* c = std::get_if<order::Construct>(&o.order)) {
      ++builders;
      // The order stores the site as an index into game.objects, so that list must keep its order
      // once the orders are given.
      EXPECT_FALSE(game.objects[c->site].finished);
      EXPECT_EQ(game.objects[c->site].faction, 0);
    }
  }
  EXPECT_EQ(builders, 7u);
  EXPECT_EQ(game.looping_builds[6].second, 0.8f * 6.0f);
  EXPECT_EQ(game.objects[0].kind, kKindDrone);
  EXPECT_EQ(game.objects[0].heading, 0.0f);
  EXPECT_EQ(game.objects[0].pos, (Vec2{-250.0f + 0.9f + 4.0f, -170.0f}));
  // The scenario takes no seed, so two calls must give identical states.
  EXPECT_EQ(model_show_scenario(), game);
}

// A death test runs the call in a child process and matches the text against its error output, so
// the wording of the message is part of the check.
TEST(NewGameDeath, EmptyPlayerListStops) {
  EXPECT_DEATH(new_game({}, AiSettings{}, 1, small_map()), "ohne Spieler");
}

}  // namespace

namespace {

// This shortcut takes no owner or faction: it uses player 0 and reads the faction from that
// player's record, which therefore has to be set first.
TEST(Spawn, FinishedStructureOfPlayerZero) {
  GameRes game = new_game_state();
  game.players.resize(2);
  game.players[0].faction = 1;
  const std::uint64_t i = spawn_finished_structure(game, kKindLab, 3.0f, 4.0f);
  const SimObject& o = game.objects[i];
  EXPECT_EQ(o.owner, 0u);
  EXPECT_EQ(o.faction, 1);
  EXPECT_TRUE(o.finished);
  EXPECT_EQ(o.hull, o.max_hull);
  // 950 × 0.95 is 902.5, and std::round takes halves away from zero, giving 903.
  EXPECT_EQ(o.max_hull, std::round(950.0f * 0.95f));
  EXPECT_EQ(o.shield, 0.0f);
}

TEST(SpawnDeath, UnknownPlayerStops) {
  // The fresh state has no players, so even number 0 is out of range. The second call names no
  // player but depends on player 0 all the same.
  GameRes game = new_game_state();
  EXPECT_DEATH(spawn_ship(game, 0, 0, kKindMiner, 0.0f, 0.0f), "Spielernummer");
  EXPECT_DEATH(spawn_finished_structure(game, kKindLab, 0.0f, 0.0f), "Spielernummer");
}

}  // namespace
