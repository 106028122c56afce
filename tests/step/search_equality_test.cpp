// Whole steps with the grid searches (and the path search's archive) must leave exactly the
// match that the plain searches of every object and every pair leave, in crowded battles of
// several factions, with and without walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "maps/builtin.hpp"
#include "nav/nav.hpp"
#include "sim/digest.hpp"
#include "sim/kinds.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"

namespace {

using namespace sim;

maps::MapDef builtin(const std::string& name) {
  std::optional<maps::MapDef> map = maps::builtin_map_named(name);
  if (!map) ADD_FAILURE() << "no built-in map " << name;
  return map.value_or(maps::MapDef{});
}

struct Battle {
  std::uint64_t seed;
  const char* map;
  std::size_t objects;  // alive objects to reach
  int steps;
};

// Six players of the three factions, two to a team, each with defences, a producing shipyard
// and a fleet of every ship kind; half the fleet is spread over the whole map so that the fights
// start at once. Orders, scan timers and hulls are mixed so that every search runs: attack-move,
// patrol, hold and idle ships scan for enemies, repair ships look for damaged friends, carriers
// launch drones in the middle of the pass, miners mine.
GameRes battle(const Battle& b) {
  std::vector<PlayerSpec> players;
  for (std::uint8_t p = 0; p < 6; ++p) {
    players.push_back({"", 0, static_cast<Faction>(p % 3), static_cast<std::uint8_t>(p / 2)});
  }
  GameRes game = new_game(players, AiSettings{}, b.seed, builtin(b.map));
  const float h = game.half_size;
  auto u = [&] { return rng_f32(game.rng); };
  static constexpr std::array<ObjectKind, 13> kFleet = {
      kKindMiner,  kKindScout,         kKindInterceptor,   kKindFlakFrigate, kKindGunship,
      kKindBomber, kKindRepair,        kKindCarrier,       kKindBattleship,  kKindTorpedoBoat,
      kKindDrone,  kKindShieldCruiser, kKindBattlecruiser,
  };
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    const Vec2 start = game.starts[p];
    const Faction faction = game.players[p].faction;
    game.players[p].money = 20000;
    game.players[p].gas = 20000;
    for (int d = 0; d < 3; ++d) {
      spawn_structure(game, p, faction, kKindDefence,
                      start.x * 0.7f + 12.0f * static_cast<float>(d), start.z * 0.7f, true);
    }
    const std::uint64_t yard =
        spawn_structure(game, p, faction, kKindShipyard, start.x * 0.75f, start.z * 0.6f, true);
    for (int q = 0; q < 5; ++q) enqueue_production(game, yard, kKindInterceptor);
  }
  std::size_t alive = 0;
  for (const SimObject& o : game.objects) alive += o.alive ? 1 : 0;
  for (std::size_t k = 0; alive < b.objects; ++k, ++alive) {
    const std::uint64_t p = k % game.players.size();
    const Vec2 start = game.starts[p];
    const ObjectKind kind = kFleet[(k / game.players.size()) % kFleet.size()];
    const bool spread = u() < 0.5f;
    const float x = spread ? (2.0f * u() - 1.0f) * h : start.x * 0.8f + 40.0f * (u() - 0.5f);
    const float z = spread ? (2.0f * u() - 1.0f) * h : start.z * 0.8f + 40.0f * (u() - 0.5f);
    const std::uint64_t s = spawn_ship(game, p, game.players[p].faction, kind, x, z);
    SimObject& o = game.objects[s];
    o.scan_timer = 0.3f * u();
    if (u() < 0.3f) o.hull = 0.4f * o.max_hull;
    const float pick = u();
    const Vec2 enemy = game.starts[(p + 2) % game.players.size()];
    if (kind == kKindMiner) {
      if (const auto f = nearest_asteroid_field(game, o.pos)) {
        o.order = order::Mine{*f, 0.0f, order::kMineFlying};
      }
    } else if (pick < 0.45f) {
      o.order = order::AttackMove{{0.3f * enemy.x, 0.3f * enemy.z}, 0};
    } else if (pick < 0.6f) {
      o.order = order::Patrol{o.pos, enemy * 0.5f, 1};
    } else if (pick < 0.7f) {
      o.order = order::Hold{};
    } else if (pick < 0.8f) {
      o.order = order::Move{enemy * 0.6f, 0};
    }
  }
  return game;
}

// The first object whose record differs, for the failure message.
std::string first_difference(const MatchState& a, const MatchState& b) {
  if (a.objects.size() != b.objects.size()) return "object count";
  for (std::size_t i = 0; i < a.objects.size(); ++i) {
    if (!(a.objects[i] == b.objects[i])) return "object " + std::to_string(i);
  }
  return "outside the objects";
}

TEST(SearchEquality, GridStepsGiveThePlainMatch) {
  const Battle battles[] = {
      {1, "Zitadelle", 500, 160},
      {2, "Zwillingsringe", 1500, 60},
      {3, "Zitadelle", 3000, 25},
  };
  for (const Battle& b : battles) {
    GameRes plain = battle(b);
    GameRes grid = plain;
    std::size_t fired = 0;
    const nav::SearchWork before = nav::search_work();
    for (int step = 0; step < b.steps; ++step) {
      nav::set_search_archive_enabled(false);
      sim_step(plain, kMaxStep, PairSearch::Plain);
      nav::set_search_archive_enabled(true);
      sim_step(grid, kMaxStep, PairSearch::Grid);
      const MatchState& p = plain;
      const MatchState& g = grid;
      ASSERT_TRUE(p == g) << b.map << " seed " << b.seed << " step " << step << ": "
                          << first_difference(p, g);
      fired += plain.shots.size();
      plain.effects.clear();
      grid.effects.clear();
    }
    // The battle is a battle: shots flew; on walls, ships searched paths.
    EXPECT_GT(fired, 0u) << b.map << " seed " << b.seed;
    if (!plain.walls.empty()) {
      EXPECT_GT(nav::search_work().rebuilt, before.rebuilt) << b.seed;
    }
  }
}

// Two dense clumps of every ship size flown through each other: separation pushes ships by
// several units within one pass (its look-ups must follow partners that moved since they were
// filed), and every ship has many movers in its look-ahead box. Grid and plain steps must leave
// the same match.
TEST(SearchEquality, CrowdsFlownThroughEachOtherGiveThePlainMatch) {
  const std::vector<PlayerSpec> players = {{"", 0, 0, 0}, {"", 0, 1, 1}};
  GameRes plain = new_game(players, AiSettings{}, 11, builtin("Zwillingsringe"));
  static constexpr std::array<ObjectKind, 6> kSizes = {
      kKindScout, kKindMiner, kKindGunship, kKindCarrier, kKindBattleship, kKindInterceptor};
  auto u = [&] { return rng_f32(plain.rng); };
  for (std::size_t k = 0; k < 1200; ++k) {
    const std::uint64_t p = k % 2;
    const float side = p == 0 ? -1.0f : 1.0f;
    const std::uint64_t s = spawn_ship(plain, p, plain.players[p].faction, kSizes[k % 6],
                                       side * 25.0f + 12.0f * (u() - 0.5f), 30.0f * (u() - 0.5f));
    plain.objects[s].order = order::Move{{-side * 80.0f, 20.0f * (u() - 0.5f)}, 0};
  }
  GameRes grid = plain;
  float largest_push = 0.0f;
  for (int step = 0; step < 60; ++step) {
    std::vector<Vec2> before;
    for (const SimObject& o : plain.objects) before.push_back(o.pos);
    sim_step(plain, kMaxStep, PairSearch::Plain);
    sim_step(grid, kMaxStep, PairSearch::Grid);
    const MatchState& p = plain;
    const MatchState& g = grid;
    ASSERT_TRUE(p == g) << "step " << step << ": " << first_difference(p, g);
    for (std::size_t i = 0; i < before.size(); ++i) {
      largest_push = std::max(largest_push, std::fabs(plain.objects[i].pos.x - before[i].x));
    }
    plain.effects.clear();
    grid.effects.clear();
  }
  // Ships were shoved farther in one step than they fly in it.
  EXPECT_GT(largest_push, 3.0f);
}

// The path search's archive alone: the same grid steps with it off and on (with room for every
// search, and with so little that it keeps dropping them) leave the same match after every step.
TEST(SearchEquality, PathSearchArchiveKeepsTheMatch) {
  struct Restore {
    ~Restore() {
      nav::set_search_archive_enabled(true);
      nav::set_search_archive_limit(nav::kSearchArchiveDefault);
    }
  } restore;
  const Battle b{4, "Zitadelle", 1500, 80};
  for (const std::size_t limit : {nav::kSearchArchiveDefault, std::size_t{512} << 10}) {
    nav::set_search_archive_limit(0);
    nav::set_search_archive_limit(limit);
    GameRes off = battle(b);
    GameRes on = off;
    const nav::SearchWork before = nav::search_work();
    for (int step = 0; step < b.steps; ++step) {
      nav::set_search_archive_enabled(false);
      sim_step(off, kMaxStep);
      nav::set_search_archive_enabled(true);
      sim_step(on, kMaxStep);
      const MatchState& x = off;
      const MatchState& y = on;
      ASSERT_TRUE(x == y) << "limit " << limit << " step " << step << ": "
                          << first_difference(x, y);
      off.effects.clear();
      on.effects.clear();
    }
    EXPECT_EQ(match_digest(off), match_digest(on));
    EXPECT_GT(nav::search_work().rebuilt, before.rebuilt) << limit;
  }
}

}  // namespace
