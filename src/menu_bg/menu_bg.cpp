/*
 * Builds and runs the computer battle shown behind the menu. menu_bg_system hands the world's
 * resources to menu_bg_frame, which steps the match, sends reinforcements on a timer and swaps in
 * a new match from start_menu_battle once the old one has a result or runs too long. Starting
 * fleets and reinforcements both come from spawn_menu_fleet, which passes its ships on to
 * send_group_to_nearest_enemy. BgState carries the timer and the restart count between frames.
 */
#include "menu_bg/menu_bg.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/app/app.hpp"
#include "maps/builtin.hpp"
#include "maps/map_text.hpp"
#include "sim/kinds.hpp"
#include "sim/player_commands.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "sim/step.hpp"
#include "util/mathf.hpp"

namespace menu_bg {

namespace {

constexpr std::uint64_t kLcgMul = 6364136223846793005ull;
constexpr std::uint64_t kLcgAdd = 1442695040888963407ull;
// Upper limit for the half-size of a menu map, and the stand-by value when a match has no usable
// half-size.
constexpr float kMenuHalf = 300.0f;

// A linear congruential generator that relies on unsigned wrap-around modulo 2^64. Only the top 31
// bits are handed out, because the low bits of such a generator repeat after short periods.
struct Draws {
  std::uint64_t s;
  std::uint64_t next() {
    s = s * kLcgMul + kLcgAdd;
    return s >> 33;
  }
};

// `p` moved `by` toward the map centre; the centre itself stays.
util::Vec2 toward_centre(util::Vec2 p, float by) {
  // Nothing stops the step at the centre: a point 50 away moved by 70 ends 20 beyond it.
  return p - sim::normalize_or_zero(p) * by;
}

}  // namespace

std::uint64_t clock_seed(double seconds, double scale) {
  const double x = seconds * scale;
  // Written as a negated comparison so that NaN lands here too.
  if (!(x > 0.0)) return 0;
  // The bound is 2^64; converting a double that large to a 64-bit integer would be undefined.
  if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

sim::MatchState start_menu_battle(std::uint64_t seed) {
  // The order of draws (map, split, then one faction per player) is part of what a seed means: an
  // added or moved draw changes the battle it gives.
  Draws draws{seed ^ 0x0BA771E5ull};
  const std::vector<maps::MapDef> builtin = maps::builtin_maps();
  maps::MapDef map = builtin[draws.next() % builtin.size()];
  if (map.half_size > kMenuHalf) map = maps::scale_map(map, kMenuHalf);

  const std::uint64_t split = draws.next() % 2;
  std::vector<sim::PlayerSpec> players(4);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].computer = 1;
    players[i].faction = static_cast<sim::Faction>(draws.next() % 3);
  }
  // With split 0 the teams are 0, 1, 0, 1, two against two; with split 1 they are 0, 1, 2, 3, each
  // player alone.
  players[0].team = 0;
  players[1].team = 1;
  players[2].team = static_cast<std::uint8_t>(2 * split);
  players[3].team = static_cast<std::uint8_t>(2 * split + 1);

  sim::AiSettings ai;
  ai.reaction = 3;
  ai.first_attack_minutes = 0;
  ai.income_percent = 300;
  ai.army_max = 200;
  ai.aggression = sim::kAggressionAggressiv;
  ai.expand = true;
  ai.defend = true;

  sim::GameRes made = sim::new_game(players, ai, seed, map);
  // Moves only the MatchState part out of the new game; the rest of the GameRes is dropped.
  sim::MatchState game = std::move(static_cast<sim::MatchState&>(made));
  // Without this flag menu_bg_frame returns at once and the battle stands still.
  game.menu_battle = true;
  game.fog_off = true;

  for (std::uint64_t i = 0; i < 4; ++i) {
    sim::Player& p = game.players[i];
    p.money = 4000.0f;
    p.gas = 2000.0f;
    p.supply_cap = 200;
    for (int r = 0; r < sim::kResearchCount; ++r) {
      sim::grant_research(game, i, static_cast<sim::ResearchType>(r));
    }
    const util::Vec2 at = toward_centre(game.starts[i], 70.0f);
    // Fleets start one after another, so player 0's picks its target before the other three fleets
    // exist.
    spawn_menu_fleet(game, i, at.x, at.z, 1.0f);
  }

  game.messages.clear();
  // Comes after the spawning so that the new ships are covered as well.
  for (sim::SimObject& o : game.objects) o.visible = true;
  return game;
}

std::vector<std::uint64_t> spawn_menu_fleet(sim::MatchState& game, std::uint64_t player, float x,
                                            float z, float factor) {
  std::vector<std::uint64_t> ships;
  if (player >= game.players.size()) return ships;
  const sim::Faction faction = game.players[player].faction;
  const float h = game.half_size > 1.0f ? game.half_size : kMenuHalf;
  // Never a clamp whose lower bound lies above its upper one, however small the map.
  const float edge = std::max(h - 10.0f, 0.0f);
  std::uint32_t k = 0;
  for (const auto& [kind, count] : MENU_FLEET) {
    // Halves round up: at factor 0.5 a count of 3 gives 2 and a count of 1 still gives 1, so the
    // 22 ships become 14.
    std::uint32_t n = util::sat_cast<std::uint32_t>(std::round(static_cast<float>(count) * factor));
    if (factor >= 1.0f && n == 0) n = 1;
    // k runs on across the kinds, so all ships share one spiral and no two kinds start on the same
    // spot.
    for (std::uint32_t i = 0; i < n; ++i, ++k) {
      const float kf = static_cast<float>(k);
      // The square root keeps the spacing even while each ship turns on by about the golden angle:
      // ship 0 sits in the middle, ship 4 at radius 8, ship 21 at about 18.
      const float r = 4.0f * std::sqrt(kf);
      const float px = std::clamp(x + util::cos_f(2.399f * kf) * r, -edge, edge);
      const float pz = std::clamp(z + util::sin_f(2.399f * kf) * r, -edge, edge);
      ships.push_back(sim::spawn_ship(game, player, faction, kind, px, pz));
    }
  }
  send_group_to_nearest_enemy(game, player, ships);
  return ships;
}

void send_group_to_nearest_enemy(sim::MatchState& game, std::uint64_t player,
                                 std::span<const std::uint64_t> ships) {
  // Also keeps the average below from dividing by zero.
  if (ships.empty()) return;
  util::Vec2 sum{0.0f, 0.0f};
  for (std::uint64_t s : ships) sum = sum + game.objects[s].pos;
  const float n = static_cast<float>(ships.size());
  const util::Vec2 c{sum.x / n, sum.z / n};
  const std::uint8_t team = sim::team_of(game, player);

  const sim::SimObject* best = nullptr;
  float best_distance = 0.0f;
  for (const sim::SimObject& o : game.objects) {
    if (!o.alive || o.docked || o.owner == player) continue;
    if (sim::team_of(game, o.owner) == team) continue;
    // A structure 100 away counts as 80 and so wins over a ship at 90.
    const float d = sim::length(o.pos - c) * (sim::is_structure(o.kind) ? 0.8f : 1.0f);
    if (best == nullptr || d < best_distance) {
      best = &o;
      best_distance = d;
    }
  }
  if (best == nullptr) return;
  sim::group_move(game, ships, best->pos, true);
}

void menu_bg_frame(sim::GameRes& game, BgState& state, sim::Phase phase, float frame_seconds,
                   double elapsed_seconds, input::CamState* cam) {
  if (phase != sim::Phase::Menu || !game.menu_battle) return;
  // A broken clock neither stalls nor floods the battle.
  float dt = std::min(frame_seconds, 0.1f);
  // std::min returns a NaN frame time unchanged, and this test turns it into 0 along with negative
  // ones. A hitch of 0.5 seconds advances the battle by 0.1.
  if (!(dt >= 0.0f)) dt = 0.0f;
  sim::step_for_frame(game, dt);

  state.reinforce_timer += dt;
  if (state.reinforce_timer > kReinforceSeconds) {
    state.reinforce_timer = 0.0f;
    for (std::uint64_t p = 0; p < game.players.size(); ++p) {
      if (game.players[p].defeated) continue;
      const auto base = std::find_if(game.objects.begin(), game.objects.end(), [&](const auto& o) {
        return o.alive && o.owner == p && sim::is_structure(o.kind);
      });
      // A player without a live structure gets no new ships, and its idle ones are not sent out
      // again either.
      if (base == game.objects.end()) continue;
      const util::Vec2 at = toward_centre(base->pos, 40.0f);
      // Spawning may grow game.objects, so the iterator base must not be used from here on.
      spawn_menu_fleet(game, p, at.x, at.z, kReinforceFactor);
      std::vector<std::uint64_t> idle;
      for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
        const sim::SimObject& o = game.objects[i];
        // Picks fighting ships that have run out of orders; miners and drones are left out so they
        // are not sent to attack.
        if (o.alive && o.owner == p && o.kind != sim::kKindMiner && o.kind != sim::kKindDrone &&
            !sim::is_structure(o.kind) && !o.target &&
            std::holds_alternative<sim::order::Idle>(o.order)) {
          idle.push_back(i);
        }
      }
      send_group_to_nearest_enemy(game, p, idle);
    }
  }

  // Done each frame, after the step and the reinforcements, so that messages from neither pile up.
  game.messages.clear();

  if (game.result.has_value() || game.time > kMaxBattleSeconds) {
    state.restarts += 1;
    // The restart count keeps seeds apart even if the clock stands still: at clock value 0 the
    // first two restarts get 40503 and 81006.
    const std::uint64_t seed = clock_seed(elapsed_seconds, 1000.0) ^ (state.restarts * 40503ull);
    sim::replace_match(game, start_menu_battle(seed));
    // The new match already has its starting fleets, so its first reinforcements wait the full
    // interval.
    state.reinforce_timer = 0.0f;
  }

  if (cam != nullptr) {
    // Closes a share of the remaining gap each frame, 1 percent at 60 frames per second. A share
    // of at most 1 cannot overshoot the target pitch.
    const float k = std::min(0.6f * dt, 1.0f);
    cam->pitch += (kMenuPitch - cam->pitch) * k;
  }
}

void menu_bg_system(engine::World& world) {
  const engine::Time& time = world.resource<engine::Time>();
  menu_bg_frame(world.resource<sim::GameRes>(), world.init_resource<BgState>(),
                world.resource<sim::Phase>(), time.delta, time.elapsed_exact,
                world.try_resource<input::CamState>());
}

}  // namespace menu_bg
