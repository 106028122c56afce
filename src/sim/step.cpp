/*
 * Moves a match forward in time: the frame drivers cap a frame's time, cut it into equal steps and
 * pass each one to run_step, which runs its phases in a fixed order on the shared match state.
 * Positions are corrected against the map edge and walls before the shots aim at them. A shot that
 * lands only queues a damage event. Objects are referred to by their index in the object list, so
 * despawning marks them dead and leaves the list as it is.
 */
#include "sim/step.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sim/behaviour.hpp"
#include "sim/checked.hpp"
#include "sim/combat.hpp"
#include "sim/computer_players.hpp"
#include "sim/fog.hpp"
#include "sim/kinds.hpp"
#include "sim/movers.hpp"
#include "sim/path.hpp"
#include "sim/victory.hpp"
#include "util/mathf.hpp"

namespace sim {

namespace {

// Both totals are rebuilt from zero each step, so a dead object's supply is freed simply by
// skipping it.
void count_supply(GameRes& game) {
  for (Player& p : game.players) {
    p.supply_used = 0;
    p.supply_cap = 0;
  }
  for (const SimObject& o : game.objects) {
    if (!o.alive) continue;
    Player& owner = player_at(game, o.owner);
    if (is_ship(o.kind)) {
      owner.supply_used += kind_stats(o.kind).supply;
    } else {
      if (o.finished) owner.supply_cap += kind_stats(o.kind).capacity;
      // Only the front entry counts: three queued ships of supply 2 take up 2, not 6.
      if (o.producing && !o.queue.empty()) {
        owner.supply_used += kind_stats(o.queue.front().kind).supply;
      }
    }
  }
  for (Player& p : game.players) p.supply_cap = std::min<std::uint32_t>(p.supply_cap, 200);
}

// The point a ship's order makes it fly to, for the orders that can get stuck.
std::optional<Vec2> stuck_destination(const Order& order) {
  if (const auto* m = std::get_if<order::Move>(&order)) return m->point;
  if (const auto* m = std::get_if<order::AttackMove>(&order)) return m->point;
  if (const auto* b = std::get_if<order::PendingBuild>(&order)) return b->site;
  if (const auto* p = std::get_if<order::Patrol>(&order)) return p->leg == 1 ? p->b : p->a;
  return std::nullopt;
}

// The timer gains dt while a ship is slow and far from its destination and loses twice that
// otherwise. Past 1.2 s, about 25 slow steps of 0.05 s, the ship gets a side step. Ships skipped
// by the first test keep their timer unchanged.
void detect_stuck(GameRes& game, float dt) {
  for (SimObject& o : game.objects) {
    if (!o.alive || !is_ship(o.kind) || o.kind == kKindDrone || o.docked || o.target) continue;
    const std::optional<Vec2> destination = stuck_destination(o.order);
    if (!destination) {
      o.stuck_timer = 0.0f;
      continue;
    }
    const float dist = std::sqrt(util::length_sq(*destination - o.pos));
    const float v = std::sqrt(util::length_sq(o.vel));
    // With radius 3 and speed 10, the timer rises when the ship is more than 8 away and slower
    // than 1.5.
    if (dist > o.radius + 5.0f && v < 0.15f * o.speed) {
      o.stuck_timer += dt;
    } else {
      o.stuck_timer = std::max(o.stuck_timer - 2.0f * dt, 0.0f);
    }
    if (o.stuck_timer > 1.2f) {
      // The side comes from the match's own generator, so an added or removed draw here changes
      // its later draws.
      const float u = rng_f32(game.rng);
      const float s = u < 0.5f ? -1.0f : 1.0f;
      const Vec2 d = normalize_or_zero(*destination - o.pos);
      // Turns the heading by a right angle: (1, 0) gives (0, 1), or (0, -1) when s is -1.
      o.side_step_vel = Vec2{-d.z, d.x} * s * o.speed;
      o.altitude_offset = std::min(0.5f * o.radius + 10.0f, 14.0f);
      o.side_step_timer = 1.5f;
      o.stuck_timer = 0.0f;
    }
  }
}

void keep_in_bounds(GameRes& game, PairSearch search) {
  const float h = game.half_size > 1.0f ? game.half_size : 300.0f;
  // The index is filed again only when the walls, the map or the widest ship's margin change.
  thread_local nav::WallIndex index_buffer;
  // A full copy, so the comparison below notices walls edited in place as well as another match
  // with other walls stepped on this thread.
  thread_local std::vector<WallSegment> filed_walls;
  thread_local float filed_half = 0.0f;
  nav::WallIndex& index = index_buffer;
  const bool indexed = search == PairSearch::Grid && !game.walls.empty();
  if (indexed) {
    // Takes in the same ships as the loop that queries the index, so no query exceeds the filed
    // margin; radii 2 and 5 give 4.
    float margin = 0.0f;
    for (const SimObject& o : game.objects) {
      if (o.alive && is_ship(o.kind) && !o.docked) margin = std::max(margin, 0.8f * o.radius);
    }
    if (index.n == 0 || index.margin != margin || filed_half != h || filed_walls != game.walls) {
      build_wall_index(index, game.walls, h, margin);
      filed_walls = game.walls;
      filed_half = h;
    }
  }
  for (SimObject& o : game.objects) {
    if (!o.alive || !is_ship(o.kind) || o.docked) continue;
    const Vec2 clamped{std::clamp(o.pos.x, -h, h), std::clamp(o.pos.z, -h, h)};
    Vec2 q = clamped;
    if (indexed) {
      q = nav::push_out_of_walls(game.walls, index, q, 0.8f * o.radius);
    } else if (!game.walls.empty()) {
      q = push_out_of_walls(game, q, 0.8f * o.radius);
    }
    if (q != clamped) {
      const Vec2 n = normalize_or_zero(q - clamped);
      // Only the motion into the wall is removed, so the ship slides along it: normal (1, 0) and
      // velocity (-3, 2) leave (0, 2). Clamping at the map edge does not touch the velocity.
      const float into = util::dot(n, o.vel);
      if (into < 0.0f) o.vel = o.vel - n * into;
    }
    o.pos = q;
  }
}

// What a landed shot leaves behind, copied because the shot is erased before its effect and damage
// are queued.
struct ShotHit {
  std::uint64_t target;
  std::uint64_t shooter;
  float damage;
  util::Vec3 point;
  std::uint8_t faction;
  float size;
};

void fly_shots(GameRes& game, float dt) {
  std::vector<ShotHit> hits;
  for (Shot& s : game.shots) {
    const SimObject& target = object_at(game, s.target);
    if (!target.alive) {
      s.done = true;
      continue;
    }
    const util::Vec3 aim{target.pos.x, aim_height(target, game.time), target.pos.z};
    const float step = s.speed * dt;
    const float dist = std::sqrt(util::length_sq(aim - s.pos));
    // At speed 40 and dt 0.05 a shot lands from 2.8 away or nearer. With a step that is not
    // negative, the other branch therefore never divides by zero.
    if (step + 0.8f >= dist) {
      s.done = true;
      hits.push_back({s.target, s.shooter, s.damage, aim - s.dir * 0.6f, s.faction, s.size});
    } else {
      s.dir = (aim - s.pos) / dist;
      s.pos = s.pos + s.dir * step;
    }
  }
  std::erase_if(game.shots, [](const Shot& s) { return s.done; });
  for (const ShotHit& h : hits) {
    game.effects.push_back(effect::Hit{h.faction, h.point, h.size});
    game.damage_events.push_back({h.target, h.damage, h.shooter});
  }
}

void retire_despawned(GameRes& game) {
  const std::vector<std::uint64_t> despawn = std::move(game.despawn);
  game.despawn.clear();
  for (const std::uint64_t i : despawn) {
    SimObject& o = object_at(game, i);
    // An index listed twice is handled once, as the first pass clears alive.
    if (!o.alive) continue;
    o.alive = false;
    o.selected = false;
    std::erase(game.selection, i);
  }
}

// Adds the time since the last mark to a phase when there is a profile to fill.
class PhaseClock {
 public:
  explicit PhaseClock(StepProfile* profile) : profile_(profile) {
    if (profile_ != nullptr) last_ = now();
  }
  // Charges the time since the previous mark to the phase that has just ended, so a mark belongs
  // after its work; leaving one out adds that time to the next phase.
  void mark(StepPhase phase) {
    if (profile_ == nullptr) return;
    const double t = now();
    profile_->seconds[static_cast<std::size_t>(phase)] += t - last_;
    last_ = t;
  }

 private:
  double now() const {
    if (profile_->clock != nullptr) return profile_->clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  StepProfile* profile_;
  double last_ = 0.0;
};

void run_step(GameRes& game, float dt, PairSearch search, StepProfile* profile) {
  PhaseClock clock(profile);
  game.time += dt;
  count_supply(game);
  clock.mark(StepPhase::Supply);
  const std::vector<Obstacle> obstacles = collect_obstacles(game);
  detect_stuck(game, dt);
  clock.mark(StepPhase::Obstacles);
  avoid_ahead(game, obstacles, search);
  clock.mark(StepPhase::Avoidance);
  object_pass(game, dt, search);
  clock.mark(StepPhase::Objects);
  retire_despawned(game);
  attack_alerts(game);
  clock.mark(StepPhase::Damage);
  separate(game, search);
  clock.mark(StepPhase::Separation);
  keep_in_bounds(game, search);
  clock.mark(StepPhase::Bounds);
  fly_shots(game, dt);
  attack_alerts(game);
  clock.mark(StepPhase::Shots);
  run_computer_players(game, dt);
  clock.mark(StepPhase::Computers);

  game.fog_timer -= dt;
  if (game.fog_timer <= 0.0f) {
    // The overshoot is dropped, not carried over: with dt 0.04 the fog updates every fourth step,
    // 0.16 s apart.
    game.fog_timer = 0.15f;
    update_fog(game);
  }

  game.victory_timer -= dt;
  // Once a result is set, neither the check nor the script runs again. The preview flag is tested
  // here too, since step_for_frame steps a match without looking at it.
  if (game.victory_timer <= 0.0f && !game.result && !game.model_show && !game.editor_preview) {
    game.victory_timer = 1.0f;
    check_victory(game);
    run_mission_script(game);
  }
  clock.mark(StepPhase::Rest);
}

}  // namespace

void sim_step(GameRes& game, float dt, PairSearch search) {
  run_step(game, dt, search, nullptr);
}

void sim_step(GameRes& game, float dt, StepProfile& profile) {
  run_step(game, dt, PairSearch::Grid, &profile);
}

// The cap comes before the speed: a 0.25 s frame at speed 2 counts as 0.1 s, becomes 0.2 s and
// gives four steps of 0.05 s. Zero time still gives one step, of length 0.
SubSteps sub_steps(float frame_seconds, float speed) {
  float t = std::min(frame_seconds, kMaxFrame) * speed;
  // A broken clock or setting must not stall or flood the match.
  if (!(t >= 0.0f) || !std::isfinite(t)) t = 0.0f;
  const std::uint32_t n =
      std::max<std::uint32_t>(1, util::sat_cast<std::uint32_t>(std::ceil(t / kMaxStep)));
  return {n, t / static_cast<float>(n)};
}

void step_for_frame(GameRes& game, float frame_seconds) {
  const SubSteps steps = sub_steps(frame_seconds, 1.0f);
  for (std::uint32_t i = 0; i < steps.count; ++i) sim_step(game, steps.dt);
}

void sim_frame(GameRes& game, const FrameInput& frame) {
  if (frame.phase != Phase::Playing || frame.paused || frame.net_role == kNetGuestMatch ||
      game.editor_preview) {
    return;
  }
  // A host ignores the tempo setting and runs at normal speed.
  const float speed = frame.net_role == kNetHostMatch ? 1.0f : frame.tempo;
  const SubSteps steps = sub_steps(frame.frame_seconds, speed);
  for (std::uint32_t i = 0; i < steps.count; ++i) sim_step(game, steps.dt);
}

}  // namespace sim
