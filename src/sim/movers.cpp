#include "sim/movers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "sim/kinds.hpp"

namespace sim {

namespace {

// What the pairwise phases read of one ship, taken once so the inner loops stay compact.
struct Mover {
  std::uint64_t index = 0;
  Vec2 pos;
  Vec2 vel;
  float radius = 0.0f;
  float altitude = 0.0f;
  bool miner = false;
  bool mining = false;  // order Mine
};

std::vector<Mover> collect_movers(const GameRes& game) {
  std::vector<Mover> movers;
  for (std::uint64_t i = 0; i < game.objects.size(); ++i) {
    const SimObject& o = game.objects[i];
    if (!o.alive || !is_ship(o.kind) || o.kind == kKindDrone || o.docked) continue;
    movers.push_back({i, o.pos, o.vel, o.radius, o.altitude, o.kind == kKindMiner,
                      std::holds_alternative<order::Mine>(o.order)});
  }
  return movers;
}

bool big_hull(ObjectKind kind) {
  return kind == kKindCarrier || kind == kKindBattleship || kind == kKindBattlecruiser;
}

Vec2 side_away(Vec2 dir, Vec2 rel) {
  const float s = dir.x * rel.z > dir.z * rel.x ? -1.0f : 1.0f;
  return Vec2{-dir.z, dir.x} * s;
}

struct Blocker {
  std::size_t mover = 0;
  Vec2 rel;
  float proj = 0.0f;
  float lateral = 0.0f;  // |rel − proj · dir|
};

struct Blocking {
  const Obstacle* obstacle = nullptr;
  Vec2 rel;
  float proj = 0.0f;
};

}  // namespace

void avoid_ahead(GameRes& game, std::span<const Obstacle> obstacles) {
  const std::vector<Mover> movers = collect_movers(game);
  for (std::size_t i = 0; i < movers.size(); ++i) {
    const Mover& me = movers[i];
    const float speed = std::sqrt(util::length_sq(me.vel));
    if (!(speed >= 0.6f)) continue;
    const float r = me.radius;
    const float alt = me.altitude;
    const Vec2 dir{me.vel.x / speed, me.vel.z / speed};
    const float reach = 2.0f * r + 1.6f * speed + 4.0f;

    std::optional<Blocker> blocker;
    for (std::size_t j = 0; j < movers.size(); ++j) {
      if (j == i) continue;
      const Mover& other = movers[j];
      if (me.mining && other.miner) continue;
      const Vec2 rel = other.pos - me.pos;
      const float proj = util::dot(dir, rel);
      if (!(proj > 0.0f) || !(proj <= reach + other.radius)) continue;
      const float lateral = std::sqrt(util::length_sq(rel - dir * proj));
      if (!(lateral <= other.radius + r + 1.0f)) continue;
      if (!(util::dot(dir, other.vel) < 0.85f * speed)) continue;
      if (!(std::fabs(alt - other.altitude) <= 0.8f * (other.radius + r))) continue;
      if (!blocker || proj < blocker->proj) blocker = Blocker{j, rel, proj, lateral};
    }

    std::optional<Blocking> blocking;
    for (const Obstacle& o : obstacles) {
      const Vec2 rel = o.point - me.pos;
      const float proj = util::dot(dir, rel);
      if (!(proj > -0.3f * o.radius) || !(proj <= reach + o.radius)) continue;
      const float lateral = std::sqrt(util::length_sq(rel - dir * proj));
      if (!(lateral <= 0.8f * r + o.radius + 1.0f)) continue;
      if (o.is_field && alt - 0.3f * r > o.top) continue;
      if (!blocking || proj < blocking->proj) blocking = Blocking{&o, rel, proj};
    }

    if (!blocker && !blocking) continue;
    SimObject& ship = game.objects[me.index];
    if (blocking) {
      const Obstacle& o = *blocking->obstacle;
      float f = 1.1f;
      if (o.is_field) {
        ship.altitude_offset = std::clamp(0.6f * r + o.top - ship.cruise_altitude, 0.0f, 14.0f);
        f = 0.3f;
      }
      const float c =
          std::clamp(1.0f - std::max(blocking->proj, 0.0f) / (reach + o.radius), 0.2f, 1.0f);
      ship.side_step_vel = side_away(dir, blocking->rel) * speed * f * c;
      ship.side_step_timer = 0.7f;
    }
    if (blocker) {
      const Mover& other = movers[blocker->mover];
      const float w = std::clamp((1.0f - blocker->proj / (reach + other.radius)) *
                                     (1.0f - 0.7f * blocker->lateral / (r + other.radius + 1.0f)),
                                 0.0f, 1.0f);
      const bool big = big_hull(ship.kind);
      const float k = big ? 0.9f : 0.55f;
      ship.side_step_vel = ship.side_step_vel + side_away(dir, blocker->rel) * speed * k * w;
      const float v = big ? 0.45f * (r + other.radius) : r + other.radius;
      const float wanted = other.altitude > alt ? other.altitude - v - ship.cruise_altitude
                                                : other.altitude + v - ship.cruise_altitude;
      ship.altitude_offset = std::clamp(wanted, -10.0f, 12.0f);
      ship.side_step_timer = 0.6f;
    }
  }
}

namespace {

void push_out_of(Vec2& pos, Vec2 centre, float m) {
  const Vec2 d = pos - centre;
  const float d2 = util::length_sq(d);
  if (!(1e-6f < d2 && d2 < m * m)) return;
  const float len = std::sqrt(d2);
  pos = centre + Vec2{d.x / len, d.z / len} * m;
}

}  // namespace

void separate(GameRes& game) {
  const std::vector<Mover> movers = collect_movers(game);
  struct Round {
    Vec2 pos;
    float radius;
  };
  struct Field {
    Vec2 pos;
    float radius;
    float height;
  };
  std::vector<Round> structures;
  for (const SimObject& o : game.objects) {
    if (o.alive && is_structure(o.kind)) structures.push_back({o.pos, o.radius});
  }
  std::vector<Field> fields;
  for (const ResourceField& f : game.fields) {
    if (f.active) fields.push_back({f.pos, f.radius, f.height});
  }

  for (std::size_t i = 0; i < movers.size(); ++i) {
    const Mover& a = movers[i];
    SimObject& si = game.objects[a.index];
    const float ri = a.radius;
    const bool i_moving = util::length_sq(si.vel) > 1.0f;
    for (std::size_t j = i + 1; j < movers.size(); ++j) {
      const Mover& b = movers[j];
      if (a.miner && a.mining && b.miner && b.mining) continue;
      const float rj = b.radius;
      if (std::fabs(a.altitude - b.altitude) > 0.6f * (ri + rj)) continue;
      SimObject& sj = game.objects[b.index];
      const Vec2 delta = sj.pos - si.pos;
      const float d2 = util::length_sq(delta);
      const float m = 0.75f * (ri + rj);
      if (!(1e-6f <= d2 && d2 < m * m)) continue;
      const float d = std::sqrt(d2);
      const bool j_moving = util::length_sq(sj.vel) > 1.0f;
      float strength = 0.35f;
      float share_i = rj / (ri + rj);
      float share_j = ri / (ri + rj);
      if (i_moving && !j_moving) {
        share_i = 1.0f;
        share_j = 0.0f;
      } else if (!i_moving && j_moving) {
        share_i = 0.0f;
        share_j = 1.0f;
      } else if (!i_moving && !j_moving) {
        strength = 0.12f;
      }
      const float push = (m - d) * strength;
      const Vec2 unit{delta.x / d, delta.z / d};
      si.pos = si.pos - unit * push * share_i;
      sj.pos = sj.pos + unit * push * share_j;
    }
    for (const Round& s : structures) push_out_of(si.pos, s.pos, 0.82f * s.radius + 0.5f * ri);
    for (const Field& f : fields) {
      if (a.altitude - 0.3f * ri > 0.8f * f.radius + f.height) continue;
      push_out_of(si.pos, f.pos, 0.9f * f.radius + 0.4f * ri);
    }
  }
}

}  // namespace sim
