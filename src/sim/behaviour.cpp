/*
 * Runs one simulation step for the living objects of a match. object_pass walks the object list in
 * order, takes a copy of each object and hands it to ship_turn or structure_turn. A ship
 * regenerates, chooses a target, engages it or else follows its order, and the Intent gathered on
 * the way is flown by move; repair ships and drones branch off into turns of their own. A
 * structure builds up, researches, produces ships and shoots. Changes to the own object go into
 * the copy, which is stored after the turn, while changes to other objects, players and fields go
 * straight into the game.
 */
#include "sim/behaviour.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/checked.hpp"
#include "sim/combat.hpp"
#include "sim/kinds.hpp"
#include "sim/object_grid.hpp"
#include "sim/path.hpp"
#include "sim/production.hpp"
#include "sim/setup.hpp"
#include "sim/steering.hpp"
#include "util/mathf.hpp"

namespace sim {

namespace {

constexpr float kPi = 3.1415927f;

// Where a ship wants to go this step and what it looks at.
struct Intent {
  // Empty means that the turn asks for no movement; steering still gets called then.
  std::optional<Vec2> destination;
  // How close to the destination counts as arrived. Chasing turns set it to 0 so that the ship
  // keeps closing in until its range check stops it.
  float arrival = 0.8f;
  // Independent of the destination: a ship in weapon range has something to face but nowhere to
  // fly.
  std::optional<Vec2> face;
};

// Everything an object's turn needs besides the object itself.
struct Turn {
  GameRes& game;
  // Position of the own object in game.objects. The stored object there still holds the state from
  // before the turn, because the turn works on a copy.
  std::uint64_t index;
  float dt;
  const ObjectGrid* grid;       // null: searches look at every object
  const nav::WallIndex* walls;  // null: path searches test lines against every wall
};

float distance(Vec2 a, Vec2 b) {
  return std::sqrt(util::length_sq(b - a));
}

// The player's research is a bit set with the type as bit number: type 3 tests the bit of value 8.
bool has_research(const MatchState& game, std::uint64_t player, ResearchType type) {
  return (player_at(game, player).research >> type) & 1u;
}

// Field numbers come out of stored orders and rally settings, so they are checked before the
// access.
ResourceField& field_at(MatchState& game, std::uint64_t index) {
  check_index(index, game.fields.size(), "Feldnummer außerhalb der Feldliste");
  return game.fields[index];
}

// A miner that still carries something starts with the delivery, so a new mining order does not
// make it fly to the field first.
std::uint8_t mine_state_for(const SimObject& miner) {
  return miner.load > 0.0f ? order::kMineReturning : order::kMineFlying;
}

// The active field of one sort nearest to p with a squared distance below `limit_sq`; the first
// of equal distances wins.
std::optional<std::uint64_t> nearest_field(const MatchState& game, Vec2 p, bool gas,
                                           float limit_sq) {
  std::optional<std::uint64_t> best;
  float best_d2 = limit_sq;
  for (std::uint64_t f = 0; f < game.fields.size(); ++f) {
    const ResourceField& field = game.fields[f];
    if (!field.active || field.gas != gas) continue;
    const float d2 = util::length_sq(field.pos - p);
    // The strict comparison keeps the limit itself out. With 4900 a field 69 away (4761) counts,
    // one exactly 70 away does not.
    if (d2 < best_d2) {
      best = f;
      best_d2 = d2;
    }
  }
  return best;
}

// An idle miner looks for asteroids within 70 units.
void mine_nearby(const MatchState& game, SimObject& o) {
  if (!std::holds_alternative<order::Idle>(o.order)) return;
  // 4900 is 70 squared. Without a match the object stays idle.
  if (const auto f = nearest_field(game, o.pos, false, 4900.0f)) {
    o.order = order::Mine{*f, 0.0f, mine_state_for(o)};
  }
}

// A builder goes back to the field it worked before, or to asteroids nearby.
void back_to_mining(const MatchState& game, SimObject& o, std::optional<std::uint64_t> field) {
  // The number is tested against the list before the field is read, as it may be absent or stale.
  if (field && *field < game.fields.size() && game.fields[*field].active) {
    o.order = order::Mine{*field, 0.0f, mine_state_for(o)};
    o.target.reset();
    return;
  }
  // Acts only on an idle object, so callers that want this fallback set the order to Idle first.
  mine_nearby(game, o);
}

// With path search the destination is replaced by the point and arrival distance that find_path
// returns; without it the object steers straight at the destination. The direction to face is
// passed through unchanged in both cases.
void move(Turn t, SimObject& o, const Intent& intent, bool path_search) {
  if (!path_search) {
    steer_toward(o, intent.destination, intent.arrival, intent.face, t.dt);
    return;
  }
  const SteerTarget steer = find_path(t.game, o, intent.destination, intent.arrival, t.dt, t.walls);
  steer_toward(o, steer.point, steer.arrival, intent.face, t.dt);
}

// Move and attack-move fly to their point and end within 2.2 of it; a patrol flips its leg
// within 3 of the end it flies to. Returns false for any other order.
bool fly_moving_order(SimObject& o, Intent& intent) {
  std::optional<Vec2> point;
  if (const auto* m = std::get_if<order::Move>(&o.order)) point = m->point;
  if (const auto* m = std::get_if<order::AttackMove>(&o.order)) point = m->point;
  if (point) {
    // On arrival the order ends and no destination is set, yet the result is still true, so the
    // caller does not look for another order in the same step.
    if (distance(o.pos, *point) <= 2.2f) {
      o.order = order::Idle{};
    } else {
      intent.destination = point;
    }
    return true;
  }
  if (auto* p = std::get_if<order::Patrol>(&o.order)) {
    const Vec2 end = p->leg == 1 ? p->b : p->a;
    intent.destination = end;
    // The leg flips after the destination was set, so this step still steers to the old end. With
    // leg 1 the ship flies to b; within 3 of it the leg becomes 0 and the next step aims at a.
    if (distance(o.pos, end) <= 3.0f) p->leg = p->leg == 1 ? 0 : 1;
    return true;
  }
  return false;
}

// ---- ships: regeneration ----

void regenerate_ship(const GameRes& game, SimObject& o, float dt) {
  // For faction 0 this research shortens the wait after a hit from 6 to 2 seconds and triples the
  // rate. An empty shield then fills in about 4.2 seconds instead of 12.5.
  const bool fast_shield = o.faction == 0 && has_research(game, o.owner, kResearchFactionA);
  const float delay = fast_shield ? 2.0f : 6.0f;
  const float rate = fast_shield ? 0.24f : 0.08f;
  if (o.max_shield > 0.0f && game.time - o.last_hit_time > delay) {
    o.shield = std::min(o.shield + rate * o.max_shield * dt, o.max_shield);
  }
  // Hull repair needs no pause after a hit. From zero to full it would take about 83 seconds, or
  // 28 with the research.
  if (o.faction == 1) {
    const float hull_rate = has_research(game, o.owner, kResearchFactionB) ? 0.036f : 0.012f;
    o.hull = std::min(o.hull + hull_rate * o.max_hull * dt, o.max_hull);
  }
  // Counted down here for ships of all kinds, so repair_turn and drone_turn only test it. It may
  // fall below zero; the tests ask for zero or less.
  o.cooldown -= dt;
  o.shield_flash = std::max(o.shield_flash - dt, 0.0f);
}

// ---- repair ship ----

bool repairable(const SimObject& c, const SimObject& repairer) {
  // The margin of 0.5 ends a repair just short of the full hull, so that a target with 99.6 of 100
  // is let go and does not bind the repair ship.
  return c.alive && c.owner == repairer.owner && !c.docked && c.hull < c.max_hull - 0.5f;
}

bool repair_candidate(const Turn& t, const SimObject& o, std::uint64_t i) {
  const SimObject& c = t.game.objects[i];
  return i != t.index && repairable(c, o) && distance(o.pos, c.pos) <= o.sight;
}

// The own object within sight with the smallest share of its hull left; the first of equal
// shares wins.
std::optional<std::uint64_t> most_damaged_in_sight(const Turn& t, const SimObject& o) {
  const GameRes& game = t.game;
  std::optional<std::uint64_t> best;
  float best_fraction = 0.0f;
  auto consider = [&](std::uint64_t i) {
    const SimObject& c = game.objects[i];
    const float fraction = c.hull / c.max_hull;
    if (!best || fraction < best_fraction) {
      best = i;
      best_fraction = fraction;
    }
  };
  const ObjectGrid* grid = t.grid;
  // Without a usable grid or a finite position the whole list is scanned. Both ways must choose
  // the same object.
  if (grid == nullptr || grid->n == 0 || !std::isfinite(o.pos.x) || !std::isfinite(o.pos.z)) {
    for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
      if (repair_candidate(t, o, i)) consider(i);
    }
    return best;
  }
  // The candidates near by, then taken in list order as the plain scan takes them.
  thread_local std::vector<std::uint64_t> found_buffer;
  // The buffer keeps its memory between calls, so it has to be cleared before use.
  std::vector<std::uint64_t>& found = found_buffer;
  found.clear();
  // The extra 1 only widens the rough search; repair_candidate still applies the exact sight.
  const float half = std::fabs(o.sight) + 1.0f;
  const float half2 = half * half;
  visit_near(*grid, o.pos, half, [&](const GridEntry& e) {
    if (util::length_sq(e.pos - o.pos) <= half2 && repair_candidate(t, o, e.index)) {
      found.push_back(e.index);
    }
  });
  // Objects appended after the grid was built are not in it, so they are looked at one by one.
  for (std::uint64_t i = grid->filed; i < game.objects.size(); ++i) {
    if (repair_candidate(t, o, i)) found.push_back(i);
  }
  // The grid visits its cells in its own order. Sorting by list position makes equal hull shares
  // go to the same object as in the plain scan.
  std::sort(found.begin(), found.end());
  for (const std::uint64_t i : found) consider(i);
  return best;
}

void repair_turn(Turn t, SimObject& o) {
  GameRes& game = t.game;
  bool keep = false;
  if (o.target && *o.target != t.index) {
    const SimObject& c = object_at(game, *o.target);
    // A target is found within sight but kept up to 1.3 times that, so one at the edge is not
    // dropped and found again in turn. With a sight of 20 it is kept until 26.
    keep = repairable(c, o) && distance(o.pos, c.pos) < 1.3f * o.sight;
  }
  // Runs down even while a target is held, so after losing it the ship can often search at once.
  o.scan_timer -= t.dt;
  if (!keep) {
    o.target.reset();
    if (o.scan_timer <= 0.0f) {
      o.scan_timer = 0.4f;
      o.target = most_damaged_in_sight(t, o);
    }
  }

  Intent intent;
  // These orders have no meaning in this turn and would otherwise stay set for good.
  if (std::holds_alternative<order::Attack>(o.order) ||
      std::holds_alternative<order::Mine>(o.order) ||
      std::holds_alternative<order::PendingBuild>(o.order)) {
    o.order = order::Idle{};
  }
  // A moving order keeps control of the flight: the ship still heals what comes into range but
  // neither turns to it nor follows it.
  const bool moving_order = fly_moving_order(o, intent);

  if (o.target) {
    SimObject& c = object_at(game, *o.target);
    // Range is measured to the target's edge, so large targets can be reached from further away.
    if (o.range >= distance(o.pos, c.pos) - c.radius) {
      static constexpr std::array<float, 3> kHeal = {14.0f, 15.4f, 17.5f};
      const float heal = kHeal[std::min<std::size_t>(o.faction, 2)];
      // Healing goes on in every step within range. The cooldown below only paces the beam effect.
      // The target is changed in the list directly, not in a copy.
      c.hull = std::min(c.hull + heal * t.dt, c.max_hull);
      if (!moving_order) intent.face = c.pos;
      if (o.cooldown <= 0.0f) {
        o.cooldown = o.interval;
        game.effects.push_back(effect::Beam{{o.pos.x, aim_height(o, game.time), o.pos.z},
                                            {c.pos.x, aim_height(c, game.time), c.pos.z},
                                            0.25f,
                                            {0.4f, 1.0f, 0.6f}});
      }
    } else if (!moving_order && !std::holds_alternative<order::Hold>(o.order)) {
      // Reached only without a moving order and without Hold, so a holding repair ship waits for
      // damage to come into range.
      intent.destination = c.pos;
      intent.arrival = 0.0f;
    }
  }
  move(t, o, intent, true);
}

// ---- carrier and drones ----

void tend_drones(Turn t, SimObject& o) {
  GameRes& game = t.game;
  // Dead drones are removed before the count, which frees their places for new ones.
  std::erase_if(o.drones, [&](std::uint64_t d) { return !object_at(game, d).alive; });
  // Runs down with a full complement too, so a first loss can be replaced at once.
  o.drone_timer -= t.dt;
  const bool hangars = has_research(game, o.owner, kResearchHangars);
  const bool brood = o.faction == 1 && has_research(game, o.owner, kResearchFactionA);
  static constexpr std::array<std::size_t, 3> kBaseDrones = {6, 9, 5};
  // Faction 1 with both researches reaches 9 + 3 + 4 = 16 drones.
  const std::size_t max_drones =
      kBaseDrones[std::min<std::size_t>(o.faction, 2)] + (brood ? 3 : 0) + (hangars ? 4 : 0);
  if (o.drone_timer <= 0.0f && o.drones.size() < max_drones) {
    o.drone_timer = hangars || brood ? 1.75f : 3.5f;
    // The spawn may move the object list in memory, so the new drone is addressed by its number.
    // The carrier itself is a copy and stays valid. The drone starts docked and is launched by
    // drone_turn.
    const std::uint64_t d = spawn_ship(game, o.owner, o.faction, kKindDrone, o.pos.x, o.pos.z);
    game.objects[d].carrier = t.index;
    game.objects[d].docked = true;
    o.drones.push_back(d);
  }
}

util::Vec3 drone_explosion_colour(std::uint8_t faction) {
  static constexpr std::array<util::Vec3, 3> kColours = {util::Vec3{1.0f, 0.45f, 0.08f},
                                                         util::Vec3{0.16f, 1.0f, 0.45f},
                                                         util::Vec3{0.16f, 0.62f, 1.0f}};
  return kColours[std::min<std::size_t>(faction, 2)];
}

void drone_turn(Turn t, SimObject& o) {
  GameRes& game = t.game;
  if (!o.carrier) {
    // The model show lines up drones without carriers; they hover where they stand.
    if (game.model_show) {
      move(t, o, Intent{}, false);
    } else {
      o.alive = false;
    }
    return;
  }
  const SimObject& carrier = object_at(game, *o.carrier);
  if (!carrier.alive) {
    // Drones do not outlive their carrier.
    o.alive = false;
    game.effects.push_back(effect::Explosion{
        {o.pos.x, aim_height(o, game.time), o.pos.z}, 0.5f, drone_explosion_colour(o.faction)});
    return;
  }

  std::optional<std::uint64_t> wanted;
  if (carrier.target) {
    const SimObject& ct = object_at(game, *carrier.target);
    // Drones go out only for the carrier's own target, and only up to 28 beyond the carrier's
    // range. Otherwise they return.
    if (ct.alive && distance(carrier.pos, ct.pos) <= carrier.range + 28.0f) wanted = carrier.target;
  }

  Intent intent;
  intent.arrival = 0.0f;
  if (wanted) {
    if (o.docked) {
      o.docked = false;
      const float h = carrier.heading;
      // Each launch takes three random numbers in a fixed order. Changing their number or order
      // would shift all later draws from the same generator.
      const float u1 = rng_f32(game.rng);
      const float u2 = rng_f32(game.rng);
      const float back = 0.8f * carrier.radius;
      // The launch point lies behind the carrier, scattered by up to 1 on each axis. With heading
      // 0 and radius 5 it is at z - 4, give or take 1.
      o.pos = {carrier.pos.x - back * util::sin_f(h) + (2.0f * u1 - 1.0f),
               carrier.pos.z - back * util::cos_f(h) + (2.0f * u2 - 1.0f)};
      o.altitude = carrier.altitude + 2.0f;
      const float u3 = rng_f32(game.rng);
      o.cruise_altitude = carrier.altitude + 3.0f + 3.0f * u3;
      o.heading = h + kPi;
    }
    bool keep = false;
    if (o.target) {
      const SimObject& own = object_at(game, *o.target);
      // A drone may finish its own target after the carrier has switched to another, but only
      // while that target is within three times the drone's range. If it is the carrier's target,
      // distance does not matter.
      keep = own.alive && !own.docked &&
             !(*o.target != *wanted && distance(o.pos, own.pos) > 3.0f * o.range);
    }
    if (!keep) o.target = wanted;
    const std::uint64_t ti = *o.target;
    const SimObject& target = object_at(game, ti);
    if (o.range < distance(o.pos, target.pos) - target.radius) {
      intent.destination = target.pos;
    } else {
      // In range the drone circles the target at 1.6 radians per second, about 3.9 seconds a
      // round. bob_phase shifts the angle from drone to drone. The orbit is 0.7 of the range
      // outside the target's edge, so the drone stays able to fire.
      const float a = 1.6f * game.time + o.bob_phase;
      const float orbit = target.radius + 0.7f * o.range;
      intent.destination =
          Vec2{target.pos.x + util::cos_f(a) * orbit, target.pos.z + util::sin_f(a) * orbit};
      if (o.cooldown <= 0.0f) {
        intent.face = target.pos;
        fire_weapon(game, o, t.index, ti);
      }
    }
  } else {
    o.target.reset();
    if (o.docked) {
      // A docked drone is simply carried along and needs no steering.
      o.pos = carrier.pos;
      return;
    }
    if (distance(o.pos, carrier.pos) <= 3.0f) {
      o.docked = true;
      return;
    }
    intent.destination = carrier.pos;
  }
  // Drones fly straight, without path search.
  move(t, o, intent, false);
}

// ---- ships: targets and engagement ----

bool searches_targets(const Order& order) {
  return std::holds_alternative<order::Idle>(order) ||
         std::holds_alternative<order::AttackMove>(order) ||
         std::holds_alternative<order::Hold>(order) || std::holds_alternative<order::Patrol>(order);
}

void choose_target(Turn t, SimObject& o) {
  GameRes& game = t.game;
  if (o.target) {
    const SimObject& c = object_at(game, *o.target);
    if (!c.alive || c.docked) {
      o.target.reset();
    } else if (distance(o.pos, c.pos) > 1.5f * o.sight &&
               !std::holds_alternative<order::Attack>(o.order)) {
      o.target.reset();
    }
  }
  // Carriers count as armed whatever their own damage is, because their drones take the carrier's
  // target.
  const bool armed = o.damage > 0.0f || o.kind == kKindCarrier;
  if (!o.target && armed && o.kind != kKindMiner && searches_targets(o.order)) {
    o.scan_timer -= t.dt;
    if (o.scan_timer <= 0.0f) {
      o.scan_timer = 0.3f;
      const bool wide = std::holds_alternative<order::AttackMove>(o.order) ||
                        std::holds_alternative<order::Patrol>(o.order);
      // Attack-move and patrol search the full sight, idle and holding ships less: with range 10
      // and sight 20 they look 16 far.
      const float r = wide ? o.sight : std::max(o.range + 4.0f, 0.8f * o.sight);
      o.target = nearest_enemy_in_range(game, o, r, t.grid);
      if (o.target && std::holds_alternative<order::Idle>(o.order)) {
        // The attack-move points at the ship's present place, so after the fight it flies back
        // there and becomes idle again.
        o.order = order::AttackMove{o.pos, 1};
      }
    }
  }
  // Comes last so that an Attack order overrides any target kept or found above. When its victim
  // is dead, the order ends.
  if (const auto* attack = std::get_if<order::Attack>(&o.order)) {
    if (object_at(game, attack->target).alive) {
      o.target = attack->target;
    } else {
      o.order = order::Idle{};
      o.target.reset();
    }
  }
}

// Returns true when the ship engaged its target (which replaces its order's own movement).
bool engage(Turn t, SimObject& o, Intent& intent) {
  // Idle is not listed because choose_target has already turned an idle ship with a new target
  // into an attack-move.
  const bool engaging_order = std::holds_alternative<order::AttackMove>(o.order) ||
                              std::holds_alternative<order::Attack>(o.order) ||
                              std::holds_alternative<order::Hold>(o.order) ||
                              std::holds_alternative<order::Patrol>(o.order);
  if (!engaging_order || !o.target) return false;
  const std::uint64_t ti = *o.target;
  const SimObject& target = object_at(t.game, ti);
  if (o.range < distance(o.pos, target.pos) - target.radius) {
    // A holding ship never chases: it gives up the target and stays where it is.
    if (std::holds_alternative<order::Hold>(o.order)) {
      o.target.reset();
    } else {
      intent.destination = target.pos;
      intent.arrival = 0.0f;
    }
    return true;
  }
  // In range no destination is set, so the ship stops to fight and its order's flight waits.
  intent.face = target.pos;
  if (o.damage > 0.0f && o.cooldown <= 0.0f) fire_weapon(t.game, o, t.index, ti);
  return true;
}

// ---- ships: orders ----

void pending_build(Turn t, SimObject& o, Intent& intent) {
  GameRes& game = t.game;
  // A copy, because o.order is replaced below while site, kind and field are still needed.
  const order::PendingBuild pb = std::get<order::PendingBuild>(o.order);
  const float footprint = kind_stats(pb.kind).radius;
  // Building starts 3 away from touching the site, while the flight aims closer, at footprint + 1,
  // so the ship reliably gets near enough.
  if (distance(o.pos, pb.site) > o.radius + footprint + 3.0f) {
    intent.destination = pb.site;
    intent.arrival = footprint + 1.0f;
    return;
  }
  if (can_build_here(game, pb.kind, pb.site.x, pb.site.z, t.index)) {
    const std::uint8_t faction = player_at(game, o.owner).faction;
    const std::uint64_t site =
        spawn_structure(game, o.owner, faction, pb.kind, pb.site.x, pb.site.z, false);
    stats_at(game, o.owner).structures_placed += 1;
    // Faction 0 stays at the site and builds, faction 1 is used up, and the others go back to work
    // while the structure grows by itself.
    switch (o.faction) {
      case 0:
        // The first value records whether there was a field to return to; the field number counts
        // only when it is 1.
        o.order = order::Construct{pb.field ? 1u : 0u, pb.field.value_or(0), site};
        break;
      case 1:
        // The builder turns into the structure: it is retired after the pass.
        o.order = order::Idle{};
        game.despawn.push_back(t.index);
        break;
      default:
        o.order = order::Idle{};
        back_to_mining(game, o, pb.field);
        break;
    }
    return;
  }
  // The refund works on the stored object: hand it the copy and take it back.
  game.objects[t.index] = o;
  refund_blocked_site(game, t.index);
  // Without taking it back, the copy stored after the turn would undo what the refund changed.
  o = game.objects[t.index];
  back_to_mining(game, o, pb.field);
}

void construct(Turn t, SimObject& o, Intent& intent) {
  const GameRes& game = t.game;
  const order::Construct c = std::get<order::Construct>(o.order);
  const bool site_valid = c.site < game.objects.size();
  // The site number is tested first, since the later conditions read the object. A site that is
  // finished, dead or owned by someone else ends the order.
  if (!site_valid || !game.objects[c.site].alive || game.objects[c.site].finished ||
      game.objects[c.site].owner != o.owner) {
    o.order = order::Idle{};
    if (c.resume == 1 && c.field < game.fields.size() && game.fields[c.field].active) {
      o.order = order::Mine{c.field, 0.0f, mine_state_for(o)};
      o.target.reset();
    } else {
      mine_nearby(game, o);
    }
    return;
  }
  const SimObject& site = game.objects[c.site];
  const Vec2 d = normalize_or_zero(o.pos - site.pos);
  // Aims at the ring 2.5 outside the structure's edge, at the ship's own angle moved on a little.
  // Progress is not made here: structure_turn counts the builders at its site.
  const float a = util::atan2_f(d.z, d.x) + 0.15f * t.dt;
  const float ring = site.radius + 2.5f;
  intent.destination = Vec2{site.pos.x + util::cos_f(a) * ring, site.pos.z + util::sin_f(a) * ring};
  intent.arrival = 0.5f;
  intent.face = site.pos;
}

void push_field_explosion(GameRes& game, const ResourceField& f) {
  game.effects.push_back(
      effect::Explosion{{f.pos.x, f.height, f.pos.z}, 1.2f, {0.6f, 0.53f, 0.46f}});
}

bool is_depot_for(const SimObject& c, const SimObject& miner, ObjectKind kind) {
  return c.alive && c.finished && c.owner == miner.owner && c.kind == kind;
}

// The owner's nearest alive, finished depot for the sort of load; the first of equal distances
// wins. With a grid only its depots are looked at, which are every object that can be one
// (kinds never change, and those appended since it was filed are looked at as well).
std::optional<std::uint64_t> nearest_depot(const Turn& t, const SimObject& miner, bool gas) {
  const MatchState& game = t.game;
  const ObjectKind kind = gas ? kKindRefinery : kKindMainBase;
  std::optional<std::uint64_t> best;
  float best_d2 = 0.0f;
  auto consider = [&](std::uint64_t i) {
    const SimObject& c = game.objects[i];
    if (!is_depot_for(c, miner, kind)) return;
    const float d2 = util::length_sq(c.pos - miner.pos);
    if (!best || d2 < best_d2) {
      best = i;
      best_d2 = d2;
    }
  };
  std::uint64_t plain_from = 0;
  if (t.grid != nullptr && t.grid->n != 0) {
    for (const std::uint32_t i : t.grid->depots) consider(i);
    // The depot list covers the objects filed in the grid, so the plain scan only has to add the
    // later ones. Without a grid it starts at 0 and covers everything.
    plain_from = t.grid->filed;
  }
  for (std::uint64_t i = plain_from; i < game.objects.size(); ++i) consider(i);
  return best;
}

// A used-up field hands its miner on to the nearest field of the same sort within 90 of `from`.
bool move_to_next_field(const MatchState& game, order::Mine& m, Vec2 from, bool gas) {
  const auto next = nearest_field(game, from, gas, 8100.0f);
  // The order is changed only when a field was found. 8100 is 90 squared.
  if (next) m.field = *next;
  return next.has_value();
}

void mine(Turn t, SimObject& o, Intent& intent) {
  GameRes& game = t.game;
  // The states work on this copy, which is written back at the end. Branches that set the order to
  // Idle must return early, or that write would restore the mining order.
  order::Mine m = std::get<order::Mine>(o.order);
  switch (m.state) {
    case order::kMineFlying: {
      const ResourceField& old = field_at(game, m.field);
      if (!old.active && !move_to_next_field(game, m, old.pos, old.gas)) {
        o.order = order::Idle{};
        return;
      }
      // Read again because the field number may just have changed.
      const ResourceField& f = game.fields[m.field];
      intent.destination = f.pos;
      intent.arrival = f.radius + o.radius + 0.8f;
      // Mining begins at 1.6 from touching, while the ship is steered to 0.8, so the start does
      // not depend on a full stop.
      if (distance(o.pos, f.pos) <= f.radius + o.radius + 1.6f) {
        m.state = order::kMineMining;
        m.timer = 2.2f;
      }
      break;
    }
    case order::kMineMining: {
      ResourceField& f = field_at(game, m.field);
      intent.face = f.pos;
      // Another miner may have used the field up in the meantime. The flying state then looks for
      // the next one.
      if (!f.active) {
        m.state = order::kMineFlying;
        break;
      }
      m.timer -= t.dt;
      if (m.timer > 0.0f) break;
      // A trip brings 8 from asteroids or 6 gas, or the rest: a field with 5 left gives 5.
      const float take = std::min(f.amount, f.gas ? 6.0f : 8.0f);
      f.amount -= take;
      o.load += take;
      m.state = order::kMineReturning;
      if (f.amount <= 0.0f) {
        // The miner still delivers its last load. Only afterwards does it look for another field.
        f.active = false;
        push_field_explosion(game, f);
        if (f.gas) push_player_text(game, o.owner, "Ein Gasgeysir ist erschöpft");
      }
      break;
    }
    default: {
      // The field, even if used up, tells whether the load is gas and thus which depot takes it.
      const ResourceField& f = field_at(game, m.field);
      const auto depot_index = nearest_depot(t, o, f.gas);
      if (!depot_index) {
        // The load stays on board, so a later mining order begins with the delivery.
        o.order = order::Idle{};
        if (f.gas) {
          push_player_message(game, o.owner,
                              "Für Gas wird eine " +
                                  std::string(kind_name(o.faction, kKindRefinery)) + " gebraucht");
        }
        return;
      }
      const SimObject& depot = game.objects[*depot_index];
      intent.destination = depot.pos;
      intent.arrival = 0.6f * o.radius + depot.radius;
      if (distance(o.pos, depot.pos) <= depot.radius + o.radius + 1.8f) {
        Player& owner = player_at(game, o.owner);
        // The income factor applies on delivery: a load of 8 at factor 1.5 brings 12.
        const float amount = o.load * owner.income_factor;
        if (f.gas) {
          owner.gas += amount;
        } else {
          owner.money += amount;
          stats_at(game, o.owner).money_delivered += amount;
        }
        o.load = 0.0f;
        // The next field is searched around the depot, not around the old field. Without one the
        // miner goes idle with an empty hold.
        if (!f.active && !move_to_next_field(game, m, depot.pos, f.gas)) {
          o.order = order::Idle{};
          return;
        }
        m.state = order::kMineFlying;
      }
      break;
    }
  }
  o.order = m;
}

// Idle and Hold have no branch here and leave the intent empty, so the ship stays in place. Attack
// is carried out by engage.
void follow_order(Turn t, SimObject& o, Intent& intent) {
  if (fly_moving_order(o, intent)) return;
  if (std::holds_alternative<order::PendingBuild>(o.order)) {
    pending_build(t, o, intent);
  } else if (std::holds_alternative<order::Construct>(o.order)) {
    construct(t, o, intent);
  } else if (std::holds_alternative<order::Mine>(o.order)) {
    mine(t, o, intent);
  }
}

void ship_turn(Turn t, SimObject& o) {
  regenerate_ship(t.game, o, t.dt);
  if (o.kind == kKindRepair) {
    repair_turn(t, o);
    return;
  }
  if (o.kind == kKindDrone) {
    drone_turn(t, o);
    return;
  }
  if (o.kind == kKindCarrier) tend_drones(t, o);

  choose_target(t, o);
  Intent intent;
  // Fighting goes before the order: only a ship that did not engage follows it in this step.
  if (!engage(t, o, intent)) follow_order(t, o, intent);
  move(t, o, intent, true);
}

// ---- structures ----

constexpr std::array<float, kResearchCount> kResearchTime = {30, 40, 50, 30, 40, 50, 35,
                                                             35, 60, 45, 50, 45, 50};

void warn_supply(GameRes& game, SimObject& o) {
  // At most one warning in 8 seconds per structure, since a blocked queue asks again in every
  // step.
  if (!(game.time - o.supply_warn_time > 8.0f)) return;
  o.supply_warn_time = game.time;
  static constexpr std::array<const char*, 3> kLimitNames = {"Flottenkapazität", "Schwarmgröße",
                                                             "Konstrukt-Limit"};
  const std::uint8_t faction = std::min<std::uint8_t>(o.faction, 2);
  push_player_message(game, o.owner,
                      std::string(kLimitNames[faction]) + " erreicht – baue " +
                          std::string(kind_name(faction, kKindSupply)));
}

void release_ship(Turn t, SimObject& o, ObjectKind k) {
  GameRes& game = t.game;
  // Negated, not subtracted from zero: a structure at the very centre has the direction
  // (-0, -0), whose angle is -pi, so its ships leave along -z.
  const Vec2 direction =
      o.rally_kind != kRallyNone ? o.rally_point - o.pos : Vec2{-o.pos.x, -o.pos.z};
  // With x before z the angle is 0 along +z, matching the sine for x and cosine for z below.
  const float a = util::atan2_f(direction.x, direction.z);
  const float out = o.radius + 3.0f;
  const Vec2 at{o.pos.x + util::sin_f(a) * out, o.pos.z + util::cos_f(a) * out};
  const std::uint8_t faction = player_at(game, o.owner).faction;
  const std::uint64_t s = spawn_ship(game, o.owner, faction, k, at.x, at.z);
  SimObject& ship = game.objects[s];
  ship.heading = a;
  // A rally field sends only miners to work, and only while it is active. Other ships, or miners
  // for a used-up field, fly to the rally point.
  if (o.rally_kind == kRallyField && k == kKindMiner && field_at(game, o.rally_field).active) {
    ship.order = order::Mine{o.rally_field, 0.0f, mine_state_for(ship)};
    ship.target.reset();
  } else if (o.rally_kind == kRallyPoint || o.rally_kind == kRallyField) {
    ship.order = order::Move{o.rally_point, 0};
  } else if (k == kKindMiner) {
    // Without a rally a new miner looks for asteroids within 80 of the structure.
    if (const auto f = nearest_field(game, o.pos, false, 6400.0f)) {
      ship.order = order::Mine{*f, 0.0f, mine_state_for(ship)};
    }
  }
}

void produce(Turn t, SimObject& o) {
  GameRes& game = t.game;
  // The queue must not be empty. The kind is copied because its entry is erased before the ship is
  // released.
  const ObjectKind k = o.queue.front().kind;
  if (!o.producing) {
    Player& owner = player_at(game, o.owner);
    const std::uint32_t supply = kind_stats(k).supply;
    // The supply is taken when work starts, so several structures cannot promise the same room.
    // With a cap of 20 and 18 used, a ship of 2 starts; with 19 used it waits at the head of the
    // queue.
    if (owner.supply_cap < owner.supply_used + supply) {
      warn_supply(game, o);
      return;
    }
    o.producing = true;
    o.work_progress = 0.0f;
    owner.supply_used += supply;
    return;
  }
  // Progress is a share from 0 to 1. What goes beyond 1 is dropped, so a structure releases at
  // most one ship per step.
  o.work_progress += t.dt / kind_build_time(o.faction, k);
  if (o.work_progress < 1.0f) return;
  o.queue.erase(o.queue.begin());
  o.producing = false;
  o.work_progress = 0.0f;
  release_ship(t, o, k);
}

void defend(Turn t, SimObject& o) {
  GameRes& game = t.game;
  o.cooldown -= t.dt;
  if (o.target) {
    const SimObject& c = object_at(game, *o.target);
    // Structures cannot follow, so a target is dropped as soon as its edge leaves weapon range.
    if (!(c.alive && o.range >= distance(o.pos, c.pos) - c.radius)) o.target.reset();
  }
  if (!o.target) {
    o.scan_timer -= t.dt;
    if (o.scan_timer <= 0.0f) {
      o.scan_timer = 0.3f;
      o.target = nearest_enemy_in_range(game, o, o.range, t.grid);
    }
  }
  if (!o.target) return;
  const std::uint64_t ti = *o.target;
  const SimObject& c = object_at(game, ti);
  o.turret_angle = util::atan2_f(c.pos.x - o.pos.x, c.pos.z - o.pos.z);
  if (o.cooldown <= 0.0f) fire_weapon(game, o, t.index, ti);
}

// Returns false when the turn already stored the object (a finished research).
bool structure_turn(Turn t, SimObject& o) {
  GameRes& game = t.game;
  for (const auto& [site, phase] : game.looping_builds) {
    if (site != t.index) continue;
    // A loop lasts 17 seconds, 14 of growth and 3 of standing still. At phase 0, time 7 gives 0.5
    // and time 15 is capped at 0.999, so the building never counts as finished.
    o.build_progress = std::min(std::fmod(game.time + phase, 17.0f) / 14.0f, 0.999f);
    o.hull = o.max_hull;
    o.finished = false;
    return true;
  }
  o.shield_flash = std::max(o.shield_flash - t.dt, 0.0f);

  if (!o.finished) {
    const float time = kind_build_time(o.faction, o.kind);
    float factor = 1.0f;
    // Only faction 0 depends on builders: none gives 0 and work stands still, one gives 1, two
    // 1.5, three or more 2.
    if (o.faction == 0) {
      const auto n = static_cast<float>(builders_at_site(game.objects, t.index));
      factor = n == 0.0f ? 0.0f : std::min(1.0f + 0.5f * (n - 1.0f), 2.0f);
    }
    o.build_progress += t.dt / time * factor;
    // Over the whole building time the hull gains 90 percent of its maximum, in step with the
    // progress.
    o.hull = std::min(o.hull + 0.9f * o.max_hull * t.dt / time * factor, o.max_hull);
    if (o.build_progress >= 1.0f) {
      o.build_progress = 1.0f;
      o.finished = true;
      o.shield = o.max_shield;
      push_player_message(game, o.owner,
                          std::string(kind_name(o.faction, o.kind)) + " fertiggestellt");
    }
    return true;
  }

  if (o.max_shield > 0.0f && game.time - o.last_hit_time > 8.0f) {
    o.shield = std::min(o.shield + 0.05f * o.max_shield * t.dt, o.max_shield);
  }
  if (o.faction == 1) o.hull = std::min(o.hull + 0.006f * o.max_hull * t.dt, o.max_hull);

  if (o.researching) {
    check_index(o.research_type, kResearchCount, "Forschung außerhalb der Tabelle");
    o.work_progress += t.dt / kResearchTime[o.research_type];
    if (o.work_progress >= 1.0f) {
      o.researching = false;
      o.work_progress = 0.0f;
      // Both values are saved before o is moved from.
      const std::uint64_t owner = o.owner;
      const ResearchType type = o.research_type;
      // The object is stored before the research is granted, and false keeps object_pass from
      // writing the copy over whatever grant_research changes in the list.
      game.objects[t.index] = std::move(o);
      grant_research(game, owner, type);
      return false;
    }
  }
  if (!o.queue.empty()) produce(t, o);
  if (o.kind == kKindDefence) defend(t, o);
  return true;
}

}  // namespace

void object_pass(GameRes& game, float dt, PairSearch search) {
  // Only the pass's buffers live on between calls, never what they hold.
  thread_local ObjectGrid grid_buffer;
  ObjectGrid& grid = grid_buffer;
  const ObjectGrid* searches = nullptr;
  if (search == PairSearch::Grid) {
    build_object_grid(grid, game);
    // Left null in the other search mode, which makes the searches fall back to looking at every
    // object.
    searches = &grid;
  }
  // The walls as the path search's line tests see them; filed again only when they change.
  thread_local nav::WallIndex wall_buffer;
  thread_local std::vector<WallSegment> filed_walls;
  thread_local float filed_half = 0.0f;
  const nav::WallIndex* walls = nullptr;
  if (search == PairSearch::Grid && !game.walls.empty()) {
    // Compares the whole wall list and the map size with what was filed last, because the buffer
    // outlives the match it was built for.
    if (filed_walls != game.walls || filed_half != game.half_size || wall_buffer.n == 0) {
      build_wall_index(wall_buffer, game.walls, game.half_size, nav::kMaxLineClearance);
      filed_walls = game.walls;
      filed_half = game.half_size;
    }
    walls = &wall_buffer;
  }
  // Fixed before the loop, so objects spawned during the pass get their first turn in the next
  // one.
  const std::size_t count = game.objects.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!game.objects[i].alive) continue;
    // The copy keeps its own turn consistent while spawns reallocate the list; changes to other
    // objects go to them directly.
    SimObject o = game.objects[i];
    const Turn turn{game, i, dt, searches, walls};
    bool store = true;
    if (is_ship(o.kind)) {
      ship_turn(turn, o);
    } else {
      store = structure_turn(turn, o);
    }
    if (store) game.objects[i] = std::move(o);
    // A turn moves only its own object, and may append new ones.
    if (searches != nullptr) refile_object(grid, game, i);
  }
}

}  // namespace sim
