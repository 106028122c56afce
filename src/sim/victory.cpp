/*
 * Settles who is beaten and who wins, and plays the campaign script, on the victory timer of
 * run_step. check_victory goes first and leaves defeated flags and perhaps a result;
 * run_mission_script then reads both, to drop the waves of beaten players and to leave a decided
 * match alone. The result holds either a team number or kNoWinner, and stays empty while the match
 * goes on.
 */
#include "sim/victory.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/checked.hpp"
#include "sim/combat.hpp"
#include "sim/path.hpp"
#include "sim/player_commands.hpp"
#include "sim/setup.hpp"
#include "util/mathf.hpp"

namespace sim {

namespace {

// Structures still being built count as well, so an unfinished one keeps its owner in the match.
bool owns_alive_structure(const MatchState& game, std::uint64_t player) {
  return std::any_of(game.objects.begin(), game.objects.end(), [&](const SimObject& o) {
    return o.alive && o.owner == player && is_structure(o.kind);
  });
}

std::string player_name(const MatchState& game, std::uint64_t player) {
  if (player < game.names.size()) return game.names[player];
  // Shown numbers start at 1: index 2 without a name becomes "Spieler 3".
  return "Spieler " + std::to_string(player + 1);
}

bool is_addressed_human(const MatchState& game, std::uint64_t player) {
  return player == game.local_player ||
         std::find(game.remote_humans.begin(), game.remote_humans.end(), player) !=
             game.remote_humans.end();
}

void beat_player(GameRes& game, std::uint64_t player) {
  game.players[player].defeated = true;
  // Destroying never appends, so the list keeps its length through this loop.
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    if (game.objects[i].alive && game.objects[i].owner == player) destroy_object(game, i, false);
  }
  if (game.players.size() <= 2) return;
  const std::string text = player_name(game, player) + " wurde besiegt.";
  // The beaten player is not left out, so a human among the beaten gets the message too.
  for (std::uint64_t q = 0; q < game.players.size(); ++q) {
    if (is_addressed_human(game, q)) push_player_message(game, q, text);
  }
}

void decide_result(GameRes& game) {
  std::vector<std::uint8_t> teams;
  for (const Player& p : game.players) {
    if (!p.defeated) teams.push_back(p.team);
  }
  if (teams.empty()) {
    game.result = kNoWinner;
    return;
  }
  // unique only removes equal neighbours, hence the sort. Standing teams 2, 1, 2 become 1, 2 and
  // the match goes on; 2, 2 becomes 2, which wins.
  std::sort(teams.begin(), teams.end());
  teams.erase(std::unique(teams.begin(), teams.end()), teams.end());
  if (teams.size() == 1) game.result = teams.front();
}

// Where a wave starts: the wave player's first main base, else its first structure, else its
// start point.
Vec2 wave_origin(const MatchState& game, std::uint64_t player) {
  // Remembers the first structure in list order while the loop keeps looking for a main base
  // further on.
  const SimObject* structure = nullptr;
  for (const SimObject& o : game.objects) {
    if (!o.alive || o.owner != player) continue;
    if (o.kind == kKindMainBase) return o.pos;
    if (structure == nullptr && is_structure(o.kind)) structure = &o;
  }
  if (structure != nullptr) return structure->pos;
  if (player < game.starts.size()) return game.starts[player];
  return {};
}

// What a wave attacks: the local player's structure nearest to the origin, else its start.
Vec2 wave_goal(const MatchState& game, Vec2 origin) {
  std::optional<Vec2> best;
  float best_d2 = 0.0f;
  for (const SimObject& o : game.objects) {
    if (!o.alive || o.owner != game.local_player || !is_structure(o.kind)) continue;
    const float d2 = util::length_sq(o.pos - origin);
    // On equal distance the earlier object in the list stays the goal.
    if (!best || d2 < best_d2) {
      best = o.pos;
      best_d2 = d2;
    }
  }
  if (best) return *best;
  if (game.local_player < game.starts.size()) return game.starts[game.local_player];
  return {};
}

// The caller must have checked that wave.player is a valid index. Ships are placed on a spiral 30
// units from the origin towards the goal, then ordered off together; if origin and goal coincide,
// the spiral sits on the origin.
void send_wave(GameRes& game, const MissionWave& wave) {
  const Player& owner = game.players[wave.player];
  const Vec2 origin = wave_origin(game, wave.player);
  const Vec2 goal = wave_goal(game, origin);
  const Vec2 centre = origin + normalize_or_zero(goal - origin) * 30.0f;
  // On a map too small for the margin the whole wave stands at the map centre.
  const float bound = std::max(game.half_size > 1.0f ? game.half_size - 8.0f : 292.0f, 0.0f);
  const std::uint8_t faction = owner.faction;

  std::vector<std::uint64_t> ships;
  // Runs on across the unit kinds, so a second kind continues the spiral instead of starting again
  // on top of the first.
  std::uint64_t i = 0;
  for (const auto& [kind, count] : wave.units) {
    for (std::uint64_t n = 0; n < count; ++n, ++i) {
      const float fi = static_cast<float>(i);
      // The square root keeps the spacing roughly even as the wave grows: ships 0, 1, 4 and 9
      // stand 0, 4, 8 and 12 from the centre.
      const float r = 4.0f * std::sqrt(fi);
      const float a = 2.399f * fi;
      Vec2 p{centre.x + r * util::cos_f(a), centre.z + r * util::sin_f(a)};
      p.x = std::clamp(p.x, -bound, bound);
      p.z = std::clamp(p.z, -bound, bound);
      p = push_out_of_walls(game, p, 3.0f);
      ships.push_back(spawn_ship(game, wave.player, faction, kind, p.x, p.z));
    }
  }
  group_move(game, ships, goal, true);
}

bool goal_reached(const MatchState& game, const MissionGoal& goal, std::uint64_t local,
                  std::uint64_t team) {
  switch (goal.kind) {
    case kGoalDestroyKind:
      // Also true when no such object ever existed. Objects of the local player's team do not
      // count, but unfinished enemy ones do.
      return std::none_of(game.objects.begin(), game.objects.end(), [&](const SimObject& o) {
        return o.alive && o.owner != local && team_of(game, o.owner) != team &&
               o.kind == goal.object_kind;
      });
    case kGoalHoldOut:
      return game.time >= goal.value;
    case kGoalDeliver:
      return local < game.stats.size() && game.stats[local].money_delivered >= goal.value;
    case kGoalOwnKind: {
      const auto owned =
          std::count_if(game.objects.begin(), game.objects.end(), [&](const SimObject& o) {
            return o.alive && o.finished && o.owner == local && o.kind == goal.object_kind;
          });
      return static_cast<std::uint64_t>(owned) >= goal.count;
    }
    // An unknown goal is never reached, so the match can then end only by defeat or by one team
    // being left.
    default:
      return false;
  }
}

}  // namespace

void check_victory(GameRes& game) {
  // Every player is checked before the result is decided, so sides that lose their last structures
  // between two checks fall together and nobody wins.
  for (std::uint64_t p = 0; p < game.players.size(); ++p) {
    if (game.players[p].defeated || owns_alive_structure(game, p)) continue;
    beat_player(game, p);
  }
  decide_result(game);
}

void run_mission_script(GameRes& game) {
  if (!game.mission) return;

  for (MissionMessage& m : game.mission->timed_messages) {
    if (m.shown || !(m.time <= game.time)) continue;
    m.shown = true;
    push_player_text(game, game.local_player, m.text);
  }

  // Spawning appends objects but never touches the mission, so the wave stays put.
  for (std::size_t w = 0; w < game.mission->waves.size(); ++w) {
    MissionWave& wave = game.mission->waves[w];
    if (wave.sent || !(wave.time <= game.time)) continue;
    // Set before the owner is checked, so a beaten player's wave is used up and not looked at
    // again.
    wave.sent = true;
    if (wave.player >= game.players.size() || game.players[wave.player].defeated) continue;
    const MissionWave copy = wave;
    send_wave(game, copy);
  }

  // Messages and waves that fell due have already gone out; only the goal is skipped when
  // check_victory has decided the match.
  if (game.result) return;
  const std::uint64_t local = game.local_player;
  const bool local_valid = local < game.players.size();
  const std::uint64_t team = local_valid ? game.players[local].team : local;
  // The goal is tested before the defeat, so a local player who reaches it and is beaten in the
  // same check still wins.
  if (goal_reached(game, game.mission->goal, local, team)) {
    game.result = team;
  } else if (local_valid && game.players[local].defeated) {
    game.result = kNoWinner;
  }
}

}  // namespace sim
