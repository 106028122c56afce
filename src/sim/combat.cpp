/*
 * Takes a fight from target choice to lost objects. A target scan scores enemies by distance plus
 * a penalty for unarmed ones, and fire_weapon turns shooter and target into entries in the shot
 * list without touching the target. Hits come back as damage events, which attack_alerts drains
 * through cruiser protection, shield and hull, calling destroy_object when the hull is used up.
 * Destroyed objects stay in the list and only lose their alive flag, so stored object numbers keep
 * their meaning; code that reads them must check that flag.
 */
#include "sim/combat.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sim/checked.hpp"
#include "sim/kinds.hpp"
#include "sim/muzzles.hpp"
#include "util/mathf.hpp"

namespace sim {
namespace {

struct FactionCombat {
  float structure_muzzle_height;
  float shot_speed;
  util::Vec3 explosion_color;
};

// Indexed directly by faction number, so the row order is part of the data; faction_combat stops
// the program for a number past the end.
constexpr std::array<FactionCombat, kFactionCount> kFactionCombat = {{
    {1.4f, 125.0f, {1.0f, 0.45f, 0.08f}},
    {6.5f, 70.0f, {0.16f, 1.0f, 0.45f}},
    {7.5f, 90.0f, {0.16f, 0.62f, 1.0f}},
}};

constexpr util::Vec3 kOwnColor{0.31f, 1.0f, 0.54f};
constexpr util::Vec3 kAlliedColor{0.35f, 0.72f, 1.0f};
constexpr std::array<util::Vec3, 7> kEnemyColors = {{
    {1.0f, 0.25f, 0.25f},
    {1.0f, 0.6f, 0.12f},
    {0.95f, 0.35f, 0.95f},
    {1.0f, 0.92f, 0.25f},
    {0.62f, 0.42f, 1.0f},
    {1.0f, 0.68f, 0.72f},
    {0.78f, 0.58f, 0.38f},
}};

const FactionCombat& faction_combat(Faction faction) {
  if (faction >= kFactionCount) fatal("Fraktion außerhalb der Tabelle");
  return kFactionCombat[faction];
}

float shot_size(ObjectKind kind) {
  switch (kind) {
    case kKindFlakFrigate:
      return 0.7f;
    case kKindGunship:
      return 1.35f;
    case kKindBattleship:
      return 1.8f;
    case kKindDrone:
      return 0.6f;
    case kKindBattlecruiser:
      return 1.55f;
    default:
      return is_structure(kind) ? 1.4f : 1.0f;
  }
}

struct VolleyShape {
  int shots = 1;
  float spread = 0.0f;  // lateral half-width of the default muzzle's fan
};

// The shot count does not change the total damage, because fire_weapon divides the volley's damage
// by it. A heavy strike falls back to the default single shot, which then carries everything.
VolleyShape volley_shape(ObjectKind kind, bool heavy_strike) {
  switch (kind) {
    case kKindGunship:
    case kKindTorpedoBoat:
      return {2, 1.1f};
    case kKindBattleship:
      return {4, 2.2f};
    case kKindBattlecruiser:
      return heavy_strike ? VolleyShape{} : VolleyShape{3, 2.2f};
    default:
      return {};
  }
}

struct ShotLook {
  float speed;
  float size;
};

// Damage of one volley before it is split over its shots.
float volley_damage(const SimObject& s, const SimObject& t) {
  const float m = s.damage;
  const bool ship = is_ship(t.kind);
  // With damage 10, a torpedo boat deals 18 to a ship of radius 3, 10 at radius 2.5, 4 below that,
  // and 10 to a structure; a flak frigate deals 20 to a ship under radius 2.5 and 8 to everything
  // else.
  switch (s.kind) {
    case kKindFlakFrigate:
      return ship && t.radius < 2.5f ? m * 2.0f : m * 0.8f;
    case kKindBomber:
      return ship ? m * 0.6f : m * 2.5f;
    case kKindTorpedoBoat:
      if (!ship) return m * 1.0f;
      if (t.radius >= 3.0f) return m * 1.8f;
      if (t.radius >= 2.5f) return m * 1.0f;
      return m * 0.4f;
    default:
      return m;
  }
}

bool enemies(const MatchState& game, std::uint64_t a, std::uint64_t b) {
  return a != b && team_of(game, a) != team_of(game, b);
}

void push_explosion(MatchState& game, util::Vec3 pos, float size, util::Vec3 color) {
  game.effects.push_back(effect::Explosion{pos, size, color});
}

}  // namespace

namespace {

// Whether c is a target for `object` within r, and its score then.
bool enemy_score(const MatchState& game, const SimObject& c, const SimObject& object, float r,
                 float r2, float& score) {
  if (!c.alive || c.docked || !enemies(game, c.owner, object.owner)) return false;
  const float d2 = util::length_sq(c.pos - object.pos);
  // Range is measured to the target's rim: with r 10, a target of radius 2 is in reach up to 12
  // from its centre.
  const float reach = c.radius + r;
  // Written as a negated comparison so that a NaN distance is rejected instead of slipping through
  // as a match.
  if (!(d2 <= reach * reach)) return false;
  float w = 0.0f;
  // The penalty scales with the square of the range: an unarmed structure costs one full r2, an
  // unarmed ship 0.375 of it. With r 20, an unarmed ship at distance 10 scores 100 + 150 = 250 and
  // loses to an armed one at 15 with 225. Carriers are exempt even with zero damage.
  if (!(c.damage > 0.0f) && c.kind != kKindCarrier) w = is_structure(c.kind) ? 400.0f : 150.0f;
  score = d2 + w * r2 / 400.0f;
  return true;
}

// Candidates are kept with their index because the grid does not deliver them in list order, on
// which ties depend.
struct Scored {
  std::uint64_t index;
  float score;
};

}  // namespace

std::optional<std::uint64_t> nearest_enemy_in_range(const MatchState& game, const SimObject& object,
                                                    float r) {
  const float r2 = r * r;
  std::optional<std::uint64_t> best;
  float best_score = 0.0f;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    float score = 0.0f;
    if (!enemy_score(game, game.objects[i], object, r, r2, score)) continue;
    // The strict comparison leaves equal scores with the lower index; the grid version must break
    // ties the same way.
    if (!best || score < best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

std::optional<std::uint64_t> nearest_enemy_in_range(const MatchState& game, const SimObject& object,
                                                    float r, const ObjectGrid* grid) {
  // A position that is not finite cannot be placed among grid cells, so such an object takes the
  // plain scan, as does a missing or empty grid.
  if (grid == nullptr || grid->n == 0 || !std::isfinite(object.pos.x) ||
      !std::isfinite(object.pos.z)) {
    return nearest_enemy_in_range(game, object, r);
  }
  const float r2 = r * r;
  // Nobody farther than the widest object's radius + |r| is in reach; a unit spare for the
  // rounding of the square.
  const float half = std::fabs(r) + grid->largest_radius + 1.0f;
  const float half2 = half * half;
  // The candidates in reach, then picked in list order exactly as the plain scan picks them.
  thread_local std::vector<Scored> found_buffer;
  // The buffer keeps its capacity between calls on a thread, so it has to be emptied before each
  // search.
  std::vector<Scored>& found = found_buffer;
  found.clear();
  visit_near(*grid, object.pos, half, [&](const GridEntry& e) {
    // A cheap first cut on the position stored in the grid entry; enemy_score then decides on the
    // object's own record.
    if (!(util::length_sq(e.pos - object.pos) <= half2)) return;
    float score = 0.0f;
    if (enemy_score(game, game.objects[e.index], object, r, r2, score)) {
      found.push_back({e.index, score});
    }
  });
  // Objects numbered from `filed` upward are not in the grid and are tested one by one, otherwise
  // a newly appended enemy would be overlooked.
  for (std::uint64_t i = grid->filed; i < game.objects.size(); ++i) {
    float score = 0.0f;
    if (enemy_score(game, game.objects[i], object, r, r2, score)) found.push_back({i, score});
  }
  // Restores list order before the pick, so that equal scores go to the lower index whatever order
  // the cells were visited in.
  std::sort(found.begin(), found.end(),
            [](const Scored& a, const Scored& b) { return a.index < b.index; });
  std::optional<std::uint64_t> best;
  float best_score = 0.0f;
  for (const Scored& s : found) {
    if (!best || s.score < best_score) {
      best = s.index;
      best_score = s.score;
    }
  }
  return best;
}

// Changes only the shooter's record and the match's random state, shot counter and shot list. When
// `s` is a working copy, the new cooldown, strike time and muzzle index take effect only once the
// caller stores it back.
void fire_weapon(MatchState& game, SimObject& s, std::uint64_t shooter_index,
                 std::uint64_t target_index) {
  const SimObject& t = object_at(game, target_index);
  const Player& owner = player_at(game, s.owner);
  const FactionCombat& fc = faction_combat(s.faction);

  // One draw per volley, whatever its shot count; a further draw would shift every later random
  // value of the match. A draw from 0 to 1 gives 0.9 to 1.1 intervals, so an interval of 2 becomes
  // 1.8 to 2.2.
  s.cooldown = (0.9f + 0.2f * rng_f32(game.rng)) * s.interval;

  const bool ship = is_ship(s.kind);
  const float sin_h = util::sin_f(s.heading);
  const float cos_h = util::cos_f(s.heading);
  const float height = aim_height(s, game.time);
  const util::Vec3 default_muzzle = ship ? util::Vec3{s.pos.x + 0.6f * s.radius * sin_h, height,
                                                      s.pos.z + 0.6f * s.radius * cos_h}
                                         : util::Vec3{s.pos.x, fc.structure_muzzle_height, s.pos.z};
  const util::Vec3 aim{t.pos.x, aim_height(t, game.time), t.pos.z};

  float m = volley_damage(s, t);
  bool heavy = false;
  // A heavy strike replaces an ordinary volley when researched and ready, then blocks the next for
  // 15 units of game time. With damage 30 it sends one shot of 120 instead of three of 10.
  if (s.kind == kKindBattlecruiser && (owner.research >> kResearchHeavyStrike & 1u) != 0 &&
      game.time >= s.strike_ready_time) {
    heavy = true;
    s.strike_ready_time = game.time + 15.0f;
    m = m * 4.0f;
  }

  const VolleyShape shape = volley_shape(s.kind, heavy);
  const int n = shape.shots;
  const float spread = shape.spread;
  const ShotLook look = heavy                        ? ShotLook{60.0f, 3.4f}
                        : s.kind == kKindBomber      ? ShotLook{55.0f, 2.2f}
                        : s.kind == kKindTorpedoBoat ? ShotLook{48.0f, 1.7f}
                                                     : ShotLook{fc.shot_speed, shot_size(s.kind)};

  static const std::vector<MuzzlePoint> kNoMuzzles;
  // Structures get the empty list and so fire from the default muzzle, like a ship whose own list
  // is empty.
  const std::vector<MuzzlePoint>& muzzles = ship ? muzzle_points(s.faction, s.kind) : kNoMuzzles;

  for (int i = 0; i < n; ++i) {
    util::Vec3 start;
    if (!muzzles.empty()) {
      // Successive volleys continue round the list: with four muzzles and two shots, the first
      // volley uses 0 and 1, the next 2 and 3.
      const MuzzlePoint& p = muzzles[(s.muzzle_index + i) % muzzles.size()];
      // Turns the muzzle offset from ship axes into world axes. At heading 0 the offset is
      // unchanged; at a quarter turn, local z points along world x.
      const float ox = p.position.x * cos_h + p.position.z * sin_h;
      const float oz = p.position.z * cos_h - p.position.x * sin_h;
      start = {s.pos.x + ox, height + p.position.y, s.pos.z + oz};
      // The start moves toward the target by the muzzle's reach, so the shot's direction is worked
      // out again below from the moved point.
      const util::Vec3 toward = normalize_or_zero(aim - start);
      if (toward != util::Vec3{}) start = start + toward * p.reach;
    } else {
      float j = 0.0f;
      if (n > 1) {
        // Spreads the shots evenly from -spread to +spread: four shots with spread 2.2 sit at
        // about -2.2, -0.73, 0.73 and 2.2. The guard on n avoids dividing by zero for a single
        // shot.
        j = (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f) * 2.0f * spread;
      }
      start = {default_muzzle.x + cos_h * j, default_muzzle.y, default_muzzle.z + -sin_h * j};
    }
    game.next_shot_id += 1;
    game.shots.push_back(Shot{.id = game.next_shot_id,
                              .target = target_index,
                              .shooter = shooter_index,
                              .pos = start,
                              .dir = normalize_or_zero(aim - start),
                              .damage = m / static_cast<float>(n),
                              .speed = look.speed,
                              .size = look.size,
                              .faction = s.faction,
                              .done = false});
  }
  // The byte wraps, 254 + 4 becoming 2; the modulo at the lookup keeps any value inside the muzzle
  // list.
  s.muzzle_index = static_cast<std::uint8_t>(s.muzzle_index + n);
}

void attack_alerts(MatchState& game) {
  // The shield cruisers, gathered when the first ship is hit: applying damage neither adds
  // objects nor changes kinds, and which cruiser shields a ship makes no difference.
  thread_local std::vector<std::uint64_t> cruisers_buffer;
  std::vector<std::uint64_t>& cruisers = cruisers_buffer;
  bool gathered = false;
  while (!game.damage_events.empty()) {
    const DamageEvent event = game.damage_events.back();
    game.damage_events.pop_back();
    SimObject& t = object_at(game, event.target);
    // Several events may name the same target; once one has destroyed it, the rest are dropped, so
    // a kill is counted once.
    if (!t.alive) continue;
    float d = event.damage;

    if (is_ship(t.kind)) {
      if (!gathered) {
        cruisers.clear();
        for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
          if (game.objects[i].kind == kKindShieldCruiser) cruisers.push_back(i);
        }
        gathered = true;
      }
      for (const std::uint64_t i : cruisers) {
        const SimObject& k = game.objects[i];
        // Alive is tested again for each hit, since an earlier event in this same drain may have
        // destroyed the cruiser.
        if (!k.alive || k.kind != kKindShieldCruiser || k.docked) continue;
        if (k.owner != t.owner && team_of(game, k.owner) != team_of(game, t.owner)) continue;
        // The radius is 16, compared squared. The first cruiser found ends the search, so
        // protection does not stack: a hit of 10 becomes 7 with one or five nearby. A cruiser also
        // protects itself.
        if (util::length_sq(k.pos - t.pos) < 256.0f) {
          d = 0.7f * d;
          break;
        }
      }
    }

    t.last_hit_time = game.time;
    if (t.shield > 0.0f) {
      // The shield takes what it can and the rest reaches the hull: shield 30 against 50 leaves
      // 20. NaN damage uses up the whole shield.
      const float absorbed = std::isnan(d) ? t.shield : std::min(t.shield, d);
      t.shield -= absorbed;
      t.shield_flash = 0.3f;
      d -= absorbed;
    }
    t.hull -= d;

    const SimObject& a = object_at(game, event.attacker);
    const std::uint64_t attacker_owner = a.owner;
    // Hits from the same team still cost shield and hull, but provoke neither return fire nor an
    // alert.
    if (enemies(game, attacker_owner, t.owner)) {
      const bool idle_or_hold = std::holds_alternative<order::Idle>(t.order) ||
                                std::holds_alternative<order::Hold>(t.order);
      // Only a ship without a target that is idle or holding turns on its attacker, so explicit
      // orders are not overridden. Carriers qualify even with zero damage.
      if (is_ship(t.kind) && a.alive && !t.target && (t.kind == kKindCarrier || t.damage > 0.0f) &&
          idle_or_hold) {
        t.target = event.attacker;
      }
      Player& victim = player_at(game, t.owner);
      if (game.time - victim.last_alert_time > 12.0f) {
        victim.last_alert_time = game.time;
        push_player_text(game, t.owner,
                         is_structure(t.kind) ? "Unsere Basis wird angegriffen!"
                                              : "Unsere Einheiten werden angegriffen!");
      }
    }

    if (t.hull <= 0.0f) {
      // Destroying an ally's object counts as a kill; destroying one's own does not.
      if (attacker_owner != t.owner) stats_at(game, attacker_owner).kills += 1;
      destroy_object(game, event.target, false);
    }
  }
}

void destroy_object(MatchState& game, std::uint64_t index, bool silent) {
  {
    SimObject& o = object_at(game, index);
    // Makes a repeated call harmless, so losses and refunds are booked once. The flag is cleared
    // before the drones are handled.
    if (!o.alive) return;
    o.alive = false;
    o.selected = false;
    if (!silent) {
      const util::Vec3 color = faction_combat(o.faction).explosion_color;
      if (is_ship(o.kind)) {
        push_explosion(game, {o.pos.x, aim_height(o, game.time), o.pos.z},
                       std::max(0.45f * o.radius, 0.55f), color);
      } else {
        const float h = 0.35f * o.radius;
        push_explosion(game, {o.pos.x, h, o.pos.z}, 0.12f * o.radius + 2.6f, color);
        push_explosion(game, {o.pos.x + 0.4f * o.radius, h + 2.0f, o.pos.z - 0.3f * o.radius}, 1.6f,
                       {1.0f, 0.67f, 0.33f});
      }
    }
  }

  // By index: destroying a drone touches the object list, not this carrier's drone list.
  for (std::size_t i = 0; i < game.objects[index].drones.size(); ++i) {
    // Drones go down with their carrier and show their explosions even when the carrier itself is
    // removed silently.
    destroy_object(game, game.objects[index].drones[i], false);
  }

  const SimObject& o = game.objects[index];
  if (o.kind != kKindDrone) {
    stats_at(game, o.owner).units_lost += 1;
    if (is_structure(o.kind)) {
      push_player_message(game, o.owner,
                          std::string(kind_name(o.faction, o.kind)).append(" zerstört!"));
    }
  }
  // An order not yet turned into a building is refunded: the money actually paid, and the gas cost
  // looked up from the owner's faction and the kind.
  if (const auto* pending = std::get_if<order::PendingBuild>(&o.order)) {
    Player& p = player_at(game, o.owner);
    p.money += pending->paid;
    p.gas += kind_gas_cost(p.faction, pending->kind);
  }
  std::erase(game.selection, index);
}

util::Vec3 relation_color(const MatchState& game, std::uint64_t player) {
  const std::uint64_t local = game.local_player;
  if (player == local) return kOwnColor;
  const std::uint8_t local_team = team_of(game, local);
  if (team_of(game, player) == local_team) return kAlliedColor;
  // Counts the enemies numbered below this player, which gives each its own colour until the table
  // repeats. With local player 0, ally 1 and enemies 2 and 3, they get colours 0 and 1.
  std::uint64_t e = 0;
  const std::uint64_t listed = std::min<std::uint64_t>(player, game.players.size());
  for (std::uint64_t j = 0; j < listed; ++j) {
    if (j != local && team_of(game, j) != local_team) ++e;
  }
  // Beyond the player list an index is its own team byte: count the indices in
  // [listed, player) whose low byte differs from the local team, without walking them (a
  // guest's copy may name owners far beyond the list). The local player, when it lies there,
  // has the local team byte and is already left out.
  if (player > listed) {
    const auto at_or_below = [&](std::uint64_t end) {  // indices j < end with j mod 256 == team
      // For team 3, an end of 259 gives 1 (index 3), while 260 gives 2 (indices 3 and 259).
      return end / 256 + (end % 256 > local_team ? 1 : 0);
    };
    const std::uint64_t same = at_or_below(player) - at_or_below(listed);
    e += (player - listed) - same;
  }
  return kEnemyColors[e % kEnemyColors.size()];
}

std::optional<std::uint64_t> nearest_main_base(std::span<const SimObject> objects,
                                               std::uint64_t player, float x, float z) {
  std::optional<std::uint64_t> best;
  float best_d2 = 0.0f;
  for (std::uint64_t i = 0; i < objects.size(); ++i) {
    const SimObject& o = objects[i];
    // Bases still under construction do not count, so the result can be empty for a player who has
    // only started one.
    if (!o.alive || !o.finished || o.kind != kKindMainBase || o.owner != player) continue;
    const float d2 = util::length_sq(o.pos - util::Vec2{x, z});
    if (!best || d2 < best_d2) {
      best = i;
      best_d2 = d2;
    }
  }
  return best;
}

}  // namespace sim
