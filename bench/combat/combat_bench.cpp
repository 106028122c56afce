// The combat and command paths that run per ship: target search, volleys, hits, formations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sim/combat.hpp"
#include "sim/game_res.hpp"
#include "sim/player_commands.hpp"
#include "sim/setup.hpp"

namespace {

// Two armies of `per_side` ships facing each other across the middle of the map.
sim::GameRes battle(int per_side) {
  // Players and their stats are added in pairs, so that one index serves both lists. Each player
  // has a team of its own, which makes the two armies enemies.
  sim::GameRes game = sim::new_game_state();
  game.half_size = 300.0f;
  for (std::uint8_t p = 0; p < 2; ++p) {
    sim::Player player;
    player.team = p;
    game.players.push_back(player);
    game.stats.emplace_back();
  }
  const sim::ObjectKind kinds[] = {2, 3, 4, 17, 18, 0, 6};
  for (int i = 0; i < per_side; ++i) {
    // Rows of twenty, six units apart: i = 45 stands at x = -30, z = 20. The other army mirrors z,
    // so the front rows are 16 apart.
    const float x = static_cast<float>(i % 20) * 6.0f - 60.0f;
    const float z = static_cast<float>(i / 20) * 6.0f + 8.0f;
    const sim::ObjectKind kind = kinds[i % 7];
    // The sides are spawned alternately. The benchmarks below rely on this: even indices belong to
    // player 0, and i + 1 is the mirrored enemy of i.
    sim::spawn_ship(game, 0, 0, kind, x, -z);
    sim::spawn_ship(game, 1, 2, kind, x, z);
  }
  return game;
}

// One iteration is one search; the searching ship changes each time, so the result averages over
// front and rear rows and all ship kinds.
void BM_NearestEnemyInRange(benchmark::State& state) {
  const sim::GameRes game = battle(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const sim::SimObject& o = game.objects[i];
    benchmark::DoNotOptimize(sim::nearest_enemy_in_range(game, o, o.sight));
    i = (i + 1) % game.objects.size();
  }
}
BENCHMARK(BM_NearestEnemyInRange)->Arg(100)->Arg(400);

void BM_FireWeaponAndApplyHits(benchmark::State& state) {
  sim::GameRes game = battle(200);
  const std::size_t n = game.objects.size();
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; i += 2) {
      sim::fire_weapon(game, game.objects[i], i, i + 1);
      // The damage is tiny because the same 400 ships take hits in every iteration.
      game.damage_events.push_back({i + 1, 0.001f, i});
    }
    sim::attack_alerts(game);
    // Without this the shots of all iterations would pile up in the list.
    game.shots.clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n / 2));
}
BENCHMARK(BM_FireWeaponAndApplyHits);

void BM_GroupMoveCommand(benchmark::State& state) {
  sim::GameRes game = battle(static_cast<int>(state.range(0)));
  sim::CommandRecord command;
  // Selects player 0's ships only, the player for whom the command is applied below.
  for (std::uint64_t i = 0; i < game.objects.size(); i += 2) command.selection.push_back(i);
  command.payload = sim::cmd::Move{{40.0f, 120.0f}, 1};
  for (auto _ : state) {
    sim::apply_command(game, 0, command);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GroupMoveCommand)->Arg(100)->Arg(400);

}  // namespace
